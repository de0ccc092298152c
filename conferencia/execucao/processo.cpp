// Roda os programas: fork e exec, com tubos para entrada, saida e erro.
#include "processo.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "descritores.h"

configuracao configuracao_da_suite()
{
	configuracao c;
	c.pasta = DIRETORIO_PROGRAMAS;
	c.lancador = LANCADOR_PROGRAMAS;
	c.sufixo = SUFIXO_PROGRAMAS;
	c.windows = PROGRAMAS_WINDOWS != 0;
	c.libcxx = PROGRAMAS_LIBCXX != 0;
	return c;
}

std::string usa_pasta_do_aluno(sessao *ses, configuracao c)
{
	larga_pasta_do_aluno(ses);
	if (c.isolado) {
		std::string erro;
		std::string copia = prepara_pasta_do_aluno(c.pasta, &erro);
		if (copia.empty())
			return erro;
		ses->copia_do_aluno = copia;
		c.pasta = copia;
	}
	ses->config = c;
	ses->gasto = gastos();
	return "";
}

void larga_pasta_do_aluno(sessao *ses)
{
	descarta_pasta_do_aluno(ses->copia_do_aluno);
	ses->copia_do_aluno.clear();
}

bool orcamento_esgotado(const sessao &ses, const std::string &programa)
{
	const configuracao &c = ses.config;
	auto it = ses.gasto.por_programa.find(programa);
	long gasto_do_programa = it == ses.gasto.por_programa.end() ? 0 : it->second;
	return (c.orcamento_programa_ms > 0 && gasto_do_programa >= c.orcamento_programa_ms) ||
	       (c.orcamento_pasta_ms > 0 && ses.gasto.da_pasta >= c.orcamento_pasta_ms);
}

void desconta(sessao *ses, const std::string &programa, const execucao &e)
{
	long custo = std::max(e.relogio_ms, e.cpu_ms);
	ses->gasto.por_programa[programa] += custo;
	ses->gasto.da_pasta += custo;
}

std::string caminho_do_programa(const configuracao &c, const std::string &programa)
{
	if (!c.nome_do_arquivo.empty())
		return c.pasta + "/" + c.nome_do_arquivo;
	return c.pasta + "/" + programa + c.sufixo;
}

std::string com_fim_de_linha_do_windows(const std::string &texto)
{
	std::string r;
	for (char c : texto) {
		if (c == '\n')
			r += '\r';
		r += c;
	}
	return r;
}

std::string com_fim_de_linha(const configuracao &c, const std::string &texto)
{
	return c.windows ? com_fim_de_linha_do_windows(texto) : texto;
}

static std::string com_opcoes_de_antes(const char *variavel, const char *nossas)
{
	const char *antes = std::getenv(variavel);
	return antes != nullptr ? std::string(antes) + ":" + nossas : nossas;
}

pid_t inicia(sessao *ses, const std::string &programa, int fd_entrada, int fd_saida, int fd_erro)
{
	const configuracao &c = ses->config;
	std::string caminho = caminho_do_programa(c, programa);
	std::vector<char *> args;
	// Um relatorio de sanitizador nunca se passa pelo status do proprio programa: os
	// status 86 e 87 vem por ultimo, e por isso valem sobre outras opcoes dadas.
	std::string asan = com_opcoes_de_antes("ASAN_OPTIONS", "exitcode=86");
	std::string ubsan = com_opcoes_de_antes("UBSAN_OPTIONS", "exitcode=87:print_stacktrace=1");
	std::string lancador = c.lancador;
	std::string enchimento(static_cast<size_t>(ses->enchimento), 'x');

	if (c.isolado) {
		pedido_isolado p;
		std::string arquivo =
			c.nome_do_arquivo.empty() ? programa + c.sufixo : c.nome_do_arquivo;
		p.argumentos = {std::string(pasta_do_aluno_isolada) + "/" + arquivo};
		p.pasta_do_aluno = c.pasta;
		p.com_sanitizador = c.com_sanitizador;
		// Isolado, so as opcoes nossas: nada do ambiente de quem confere entra. Sem cgroup,
		// o ASan mede a propria memoria residente e, como sob o RLIMIT_AS, o malloc que
		// passa do orcamento devolve nulo; o porteiro vigia a execucao inteira.
		std::string opcoes = "ASAN_OPTIONS=exitcode=" + std::to_string(status_do_asan);
		if (c.com_sanitizador && !memoria_contada_num_cgroup()) {
			std::string mib = std::to_string(p.limites.memoria_mib);
			opcoes += ":hard_rss_limit_mb=" + mib + ":max_allocation_size_mb=" + mib +
				  ":allocator_may_return_null=1";
		}
		p.ambiente = {opcoes, "UBSAN_OPTIONS=exitcode=87:print_stacktrace=1"};
		if (!enchimento.empty())
			p.ambiente.push_back("CONFERE_ENCHIMENTO=" + enchimento);
		return inicia_no_porteiro(&ses->isoladas, p, fd_entrada, fd_saida, fd_erro);
	}
	if (!lancador.empty())
		args.push_back(lancador.data());
	args.push_back(caminho.data());
	args.push_back(nullptr);

	rastreio r;
	if (c.sem_sobreviventes)
		r = inicia_rastreio();
	pid_t pid = fork();
	if (pid == 0) {
		// Sem entrar no cgroup, os processos que o programa deixasse nao seriam achados.
		if (!entra_no_rastreio(r))
			_exit(127);
		// Um grupo de processos proprio: morto o programa, morrem tambem os seus filhos.
		setpgid(0, 0);
		// Quem chama ignora SIGPIPE; o programa deve recebe-lo como de costume.
		signal(SIGPIPE, SIG_DFL);
		if (!enchimento.empty())
			setenv("CONFERE_ENCHIMENTO", enchimento.c_str(), 1);
		setenv("ASAN_OPTIONS", asan.c_str(), 1);
		setenv("UBSAN_OPTIONS", ubsan.c_str(), 1);
		if (!lancador.empty()) {
			setenv("WINEPREFIX", PREFIXO_WINE, 1);
			setenv("WINEDEBUG", "-all", 1);
		}
		liga(fd_entrada, 0);
		liga(fd_saida, 1);
		liga(fd_erro, 2);
		execv(args[0], args.data());
		_exit(127);
	}
	if (pid > 0 && c.sem_sobreviventes)
		ses->rastreios[pid] = r;
	else if (c.sem_sobreviventes)
		encerra_rastreio(r);
	return pid;
}

long agora_ms()
{
	using namespace std::chrono;
	return static_cast<long>(
		duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Um descritor que fica legivel quando o processo termina; -1 se o nucleo nao tem.
static int abre_pidfd(pid_t pid)
{
#ifdef SYS_pidfd_open
	return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
	(void)pid;
	return -1;
#endif
}

static long ms_de(const struct timeval &t)
{
	return static_cast<long>(t.tv_sec) * 1000 + static_cast<long>(t.tv_usec) / 1000;
}

static void colhe(sessao *ses, pid_t pid, int opcoes, execucao *e, bool *terminou)
{
	int estado = 0;
	struct rusage uso = {};

	*terminou = wait4(pid, &estado, opcoes, &uso) == pid;
	if (!*terminou)
		return;
	e->memoria_kb = uso.ru_maxrss;
	e->cpu_ms = ms_de(uso.ru_utime) + ms_de(uso.ru_stime);
	fim_isolado f;
	if (encerra_isolado(&ses->isoladas, pid, estado, &f)) {
		e->status = f.status;
		e->sinal = f.sinal;
		e->sem_memoria = f.sem_memoria;
		e->violacao = f.violacao;
		e->cpu_ms = f.cpu_ms;
		return;
	}
	if (WIFEXITED(estado))
		e->status = WEXITSTATUS(estado);
	if (WIFSIGNALED(estado))
		e->sinal = WTERMSIG(estado);
}

void mata_os_que_sobraram(sessao *ses, pid_t pid)
{
	// Solto, o programa lidera o seu grupo, e o rastreio acha quem saiu dele; isolado, o
	// espaco de processos e o cgroup levam todos.
	if (!ses->config.isolado)
		kill(-pid, SIGKILL);
	auto it = ses->rastreios.find(pid);
	if (it != ses->rastreios.end()) {
		encerra_rastreio(it->second);
		ses->rastreios.erase(it);
	}
}

void mata(const sessao &ses, pid_t pid)
{
	if (!ses.config.isolado)
		kill(-pid, SIGKILL);
	kill(pid, SIGKILL);
}

void espera_fim(sessao *ses, pid_t pid, int limite_ms, execucao *e)
{
	long fim = agora_ms() + limite_ms;
	bool terminou = false;
	int pidfd = abre_pidfd(pid);

	for (;;) {
		colhe(ses, pid, WNOHANG, e, &terminou);
		if (terminou)
			break;
		long resta = fim - agora_ms();
		if (resta <= 0) {
			e->estourou = true;
			mata(*ses, pid);
			colhe(ses, pid, 0, e, &terminou);
			break;
		}
		struct pollfd p = {pidfd, POLLIN, 0};
		if (pidfd == -1 || poll(&p, 1, static_cast<int>(std::min(resta, 1000L))) < 0)
			usleep(2000);
	}
	if (pidfd != -1)
		close(pidfd);
}

// Inicia o programa com os tres descritores dados; devolve o pid, ou -1.
using inicio = std::function<pid_t(int, int, int)>;

// Uma execucao em curso: onde roda, os tubos, o prazo e o que ja se colheu.
struct em_curso {
	sessao *ses = nullptr;
	pid_t pid = -1;
	int pidfd = -1;
	int entrada = -1; // a ponta de escrita do tubo da entrada
	int saida = -1;
	int erro = -1;
	const std::string *texto = nullptr; // o que se escreve na entrada
	size_t enviado = 0;
	long comeco = 0;
	long fim = 0;
	size_t maximo = 0;
	bool terminou = false;
	execucao e;
};

// Inicia a execucao; falso (com o motivo em c->e) se nao deu.
static bool comeca(sessao *ses, const inicio &inicia_com, int fd_entrada, int fd_escrita,
		   const std::string &texto, int limite_ms, size_t maximo, em_curso *c)
{
	int saida[2];
	int erro[2];
	c->ses = ses;
	c->comeco = agora_ms();
	c->fim = c->comeco + limite_ms;
	c->maximo = maximo;
	c->texto = &texto;

	signal(SIGPIPE, SIG_IGN);
	if (pipe2(saida, O_CLOEXEC) != 0 || pipe2(erro, O_CLOEXEC) != 0)
		return false;
	c->pid = inicia_com(fd_entrada, saida[1], erro[1]);
	int motivo = errno;
	close(saida[1]);
	close(erro[1]);
	if (c->pid == -1) {
		close(saida[0]);
		close(erro[0]);
		if (fd_escrita != -1)
			close(fd_escrita);
		c->e.violacao = "nao deu para iniciar o programa";
		if (motivo == ENOMEM)
			c->e.violacao +=
				": ele tem sanitizador, e sem cgroup a sua memoria nao se limita";
		return false;
	}
	if (fd_escrita != -1) {
		// So o filho le o tubo: se ele sair cedo, a escrita recebe EPIPE.
		close(fd_entrada);
		fcntl(fd_escrita, F_SETFL, O_NONBLOCK);
		if (texto.empty()) {
			close(fd_escrita);
			fd_escrita = -1;
		}
	}
	c->entrada = fd_escrita;
	c->saida = saida[0];
	c->erro = erro[0];
	c->pidfd = abre_pidfd(c->pid);
	return true;
}

// Le uma vez do tubo: -1 quando ele acabou (ou deu erro), 0 quando nada chegou, 1 quando
// guardou algo. Quem escreve sem parar e morto: o resto nao mudaria o veredito.
static int guarda_do_tubo(em_curso *c, int fd, std::string *destino)
{
	char buf[65536];
	ssize_t n = read(fd, buf, sizeof buf);
	if (n < 0 && (errno == EINTR || errno == EAGAIN))
		return 0;
	if (n <= 0)
		return -1;
	destino->append(buf, static_cast<size_t>(n));
	if (destino->size() > c->maximo) {
		destino->resize(c->maximo);
		c->e.transbordou = true;
		mata(*c->ses, c->pid);
		c->fim = 0;
	}
	return 1;
}

// Depois que o programa sai, um filho dele pode segurar os tubos abertos: espera-se por
// eles so mais este tanto, que tambem da tempo de os orfaos chegarem a quem os limpa.
constexpr int folga_dos_tubos_ms = 100;

// Saido o programa, tudo o que ele escreveu ja esta nos tubos: le-se ali mesmo ate o que
// chegou acabar, para que uma maquina ocupada, que atrase quem confere alem da folga, nao
// perca o fim da saida.
static void esvazia_os_tubos(em_curso *c)
{
	for (int *fd : {&c->saida, &c->erro}) {
		if (*fd == -1)
			continue;
		std::string *destino = fd == &c->saida ? &c->e.saida : &c->e.erro;
		fcntl(*fd, F_SETFL, fcntl(*fd, F_GETFL) | O_NONBLOCK);
		int lido = 1;
		while (!c->e.transbordou && (lido = guarda_do_tubo(c, *fd, destino)) == 1) {
		}
		if (lido < 0) {
			close(*fd);
			*fd = -1;
		}
	}
	c->fim = std::min(c->fim, agora_ms() + folga_dos_tubos_ms);
}

static bool lendo(const em_curso &c)
{
	return (c.saida != -1 || c.erro != -1) && agora_ms() < c.fim;
}

// Escreve a entrada e le saida e erro de cada execucao ao mesmo tempo, para nenhum tubo
// encher e travar; colhe o fim de cada programa assim que ele sai.
static void um_passo(const std::vector<em_curso *> &cs)
{
	std::vector<struct pollfd> fds;
	for (em_curso *c : cs) {
		if (!c->terminou) {
			colhe(c->ses, c->pid, WNOHANG, &c->e, &c->terminou);
			if (c->terminou)
				esvazia_os_tubos(c);
		}
		fds.push_back({c->entrada, POLLOUT, 0});
		fds.push_back({c->saida, POLLIN, 0});
		fds.push_back({c->erro, POLLIN, 0});
		fds.push_back({c->terminou ? -1 : c->pidfd, POLLIN, 0});
	}
	// Com tudo ja fechado (o programa saiu e os tubos se esvaziaram), nao ha o que esperar.
	bool algum = false;
	for (const struct pollfd &f : fds)
		algum = algum || f.fd != -1;
	if (!algum)
		return;
	if (poll(fds.data(), fds.size(), 50) < 0 && errno != EINTR)
		return;
	for (size_t k = 0; k < cs.size(); k++) {
		em_curso *c = cs[k];
		const struct pollfd *f = &fds[4 * k];
		if (c->entrada != -1 && (f[0].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
			ssize_t n = write(c->entrada, c->texto->data() + c->enviado,
					  c->texto->size() - c->enviado);
			if (n > 0)
				c->enviado += static_cast<size_t>(n);
			if ((n < 0 && errno != EAGAIN) || c->enviado == c->texto->size()) {
				close(c->entrada);
				c->entrada = -1;
			}
		}
		int *leitura[2] = {&c->saida, &c->erro};
		std::string *destino[2] = {&c->e.saida, &c->e.erro};
		for (int j = 0; j < 2; j++) {
			if (*leitura[j] == -1 ||
			    (f[j + 1].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
				continue;
			if (guarda_do_tubo(c, *leitura[j], destino[j]) < 0) {
				close(*leitura[j]);
				*leitura[j] = -1;
			}
		}
	}
}

// O que o ASan escreve quando a memoria acaba.
static const char *const marcas_do_asan_sem_memoria[] = {
	"ERROR: AddressSanitizer: hard rss limit exhausted",
	"ERROR: AddressSanitizer: out of memory", "ERROR: AddressSanitizer: out-of-memory",
	"ERROR: AddressSanitizer: allocation-size-too-big",
	"ERROR: AddressSanitizer: rss-limit-exceeded"};

// Fecha o que sobrou, espera o fim do programa (matando-o se passou do prazo) e mata os
// processos que ele deixou.
static void termina(em_curso *c)
{
	for (int *fd : {&c->entrada, &c->saida, &c->erro, &c->pidfd})
		if (*fd != -1) {
			close(*fd);
			*fd = -1;
		}
	if (!c->terminou)
		espera_fim(c->ses, c->pid, std::max(static_cast<int>(c->fim - agora_ms()), 0) + 1,
			   &c->e);
	mata_os_que_sobraram(c->ses, c->pid);
	c->e.relogio_ms = agora_ms() - c->comeco;
	// O ASan que passou do seu hard_rss_limit_mb, ou nao achou memoria para um pedido,
	// sai com o seu status: e falta de memoria, nao um erro de memoria do programa.
	if (c->ses->config.com_sanitizador && c->e.status == status_do_asan)
		for (const char *marca : marcas_do_asan_sem_memoria)
			if (c->e.erro.find(marca) != std::string::npos)
				c->e.sem_memoria = true;
}

static execucao roda(sessao *ses, const inicio &inicia_com, int fd_entrada, int fd_escrita,
		     const std::string &entrada, int limite_ms, size_t maximo)
{
	em_curso c;
	if (!comeca(ses, inicia_com, fd_entrada, fd_escrita, entrada, limite_ms, maximo, &c))
		return c.e;
	while (lendo(c))
		um_passo({&c});
	termina(&c);
	return c.e;
}

static inicio do_programa(sessao *ses, const std::string &programa)
{
	return [ses, programa](int entrada, int saida, int erro) {
		return inicia(ses, programa, entrada, saida, erro);
	};
}

// Sob o wine, um .exe as vezes nem parte (sai sem escrever nada, embora todo programa
// escreva o seu pedido antes de ler), nao termina depois de escrever tudo, ou o carregador
// do Linux que roda o proprio wine falha ao sair. Os programas sao deterministas: uma
// falha deles se repete em toda tentativa.
constexpr int tentativas_wine = 3;
constexpr int limite_wine_ms = 30000;

static bool wine_falhou(const execucao &e)
{
	return e.estourou || (e.saida.empty() && e.erro.empty() && e.status != 0) ||
	       e.erro.find("Inconsistency detected by ld.so") != std::string::npos;
}

// Roda uma vez, se o orcamento deixa; sob o wine, de novo enquanto for o wine que falhou.
template <typename uma_vez>
static execucao com_tentativas(sessao *ses, const std::string &programa, uma_vez roda_uma)
{
	bool wine = ses->config.windows;
	execucao e;

	if (orcamento_esgotado(*ses, programa)) {
		e.orcamento_esgotado = true;
		return e;
	}
	for (int tentativa = 1; tentativa <= (wine ? tentativas_wine : 1); tentativa++) {
		e = roda_uma();
		if (!wine || !wine_falhou(e))
			break;
	}
	desconta(ses, programa, e);
	return e;
}

execucao executa(sessao *ses, const std::string &programa, const std::string &entrada,
		 int limite_ms)
{
	const configuracao &c = ses->config;
	int limite = limite_ms > 0 ? limite_ms : c.limite_ms;
	if (c.windows)
		limite = std::min(limite, limite_wine_ms);
	return com_tentativas(ses, programa, [&]() {
		int tubo[2];
		if (pipe2(tubo, O_CLOEXEC) != 0)
			return execucao();
		return roda(ses, do_programa(ses, programa), tubo[0], tubo[1], entrada, limite,
			    c.maximo_saida);
	});
}

std::vector<execucao> executa_juntas(sessao *ses, const std::string &programa,
				     const std::vector<std::string> &entradas, size_t juntas)
{
	const configuracao &c = ses->config;
	std::vector<execucao> r(entradas.size());
	// Sob o wine, cada uma com as suas tentativas; soltas e sem cgroup, o fim de uma mataria
	// a outra.
	bool separaveis = c.isolado || !c.sem_sobreviventes || rastreio_por_cgroup();
	if (c.windows || juntas <= 1 || !separaveis) {
		for (size_t k = 0; k < entradas.size(); k++)
			r[k] = executa(ses, programa, entradas[k]);
		return r;
	}
	std::vector<em_curso> cs(entradas.size());
	std::vector<size_t> rodando;
	size_t proxima = 0;
	while (proxima < entradas.size() || !rodando.empty()) {
		while (proxima < entradas.size() && rodando.size() < juntas) {
			size_t k = proxima++;
			int tubo[2];
			if (orcamento_esgotado(*ses, programa)) {
				r[k].orcamento_esgotado = true;
			} else if (pipe2(tubo, O_CLOEXEC) != 0 ||
				   !comeca(ses, do_programa(ses, programa), tubo[0], tubo[1],
					   entradas[k], c.limite_ms, c.maximo_saida, &cs[k])) {
				r[k] = cs[k].e;
			} else {
				rodando.push_back(k);
			}
		}
		std::vector<em_curso *> ativas;
		for (size_t k : rodando)
			ativas.push_back(&cs[k]);
		if (!ativas.empty())
			um_passo(ativas);
		for (size_t i = 0; i < rodando.size();) {
			em_curso &em = cs[rodando[i]];
			if (lendo(em)) {
				i++;
				continue;
			}
			termina(&em);
			desconta(ses, programa, em.e);
			r[rodando[i]] = em.e;
			rodando.erase(rodando.begin() + static_cast<long>(i));
		}
	}
	return r;
}

execucao executa_de(sessao *ses, const std::string &programa, int fd_entrada, int limite_ms)
{
	const configuracao &c = ses->config;
	return com_tentativas(ses, programa, [&]() {
		return roda(ses, do_programa(ses, programa), fd_entrada, -1, std::string(),
			    limite_ms > 0 ? limite_ms : c.limite_ms, c.maximo_saida);
	});
}

void colhe_tubo(int fd, std::string *texto)
{
	le_ate_o_fim(fd, texto, saida_sem_limite);
}

execucao executa_com_saida(sessao *ses, const std::string &programa, int fd_saida)
{
	const configuracao &c = ses->config;
	int limite = c.windows ? limite_wine_ms : c.limite_ms;
	return com_tentativas(ses, programa, [&]() {
		execucao e;
		long comeco = agora_ms();
		int nada = open("/dev/null", O_RDONLY | O_CLOEXEC);
		int erro[2];
		if (nada == -1 || pipe2(erro, O_CLOEXEC) != 0)
			return e;
		pid_t pid = inicia(ses, programa, nada, fd_saida, erro[1]);
		close(nada);
		close(erro[1]);
		if (pid == -1) {
			close(erro[0]);
			e.violacao = "nao deu para iniciar o programa";
			return e;
		}
		espera_fim(ses, pid, limite, &e);
		mata_os_que_sobraram(ses, pid);
		le_ate_o_fim(erro[0], &e.erro, c.maximo_saida);
		e.relogio_ms = agora_ms() - comeco;
		return e;
	});
}

execucao executa_isolado(const pedido_isolado &p, const std::string &entrada, size_t maximo)
{
	int tubo[2];
	if (pipe2(tubo, O_CLOEXEC) != 0)
		return execucao();
	// O pedido roda so, fora de qualquer conferencia: o espaco de processos e o cgroup levam
	// os que ele deixar. Sem cgroup, quem reserva memoria virtual demais para o RLIMIT_AS (o
	// valgrind, como o ASan) roda num porteiro, que vigia de fora a memoria residente.
	sessao so;
	so.config.isolado = true;
	inicio isolado = [&p, &so](int fd_entrada, int fd_saida, int fd_erro) {
		if (p.com_sanitizador && !memoria_contada_num_cgroup())
			return inicia_no_porteiro(&so.isoladas, p, fd_entrada, fd_saida, fd_erro);
		return inicia_isolado(&so.isoladas, p, fd_entrada, fd_saida, fd_erro);
	};
	return roda(&so, isolado, tubo[0], tubo[1], entrada, p.limites.relogio_ms, maximo);
}
