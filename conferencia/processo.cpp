// Roda os programas: fork e exec, com tubos para entrada, saida e erro.
#include "processo.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "isolamento.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A unica configuracao do processo: a suite nunca a troca, o confere a troca uma vez.
static configuracao &atual()
{
	static configuracao c = configuracao_da_suite();
	return c;
}

const configuracao &configuracao_atual()
{
	return atual();
}

void usa_configuracao(const configuracao &c)
{
	atual() = c;
}

std::string caminho_do_programa(const std::string &programa)
{
	if (!atual().nome_do_arquivo.empty())
		return atual().pasta + "/" + atual().nome_do_arquivo;
	return atual().pasta + "/" + programa + atual().sufixo;
}

bool programas_windows()
{
	return atual().windows;
}

bool programas_libcxx()
{
	return atual().libcxx;
}

std::string visivel(const std::string &bytes)
{
	static const char hexa[] = "0123456789abcdef";
	std::string r = "\"";
	for (char c : bytes) {
		auto b = static_cast<unsigned char>(c);
		if (c == '\n')
			r += "\\n";
		else if (c == '\r')
			r += "\\r";
		else if (c == '\t')
			r += "\\t";
		else if (c == '\0')
			r += "\\0";
		else if (c == '"' || c == '\\')
			r += std::string("\\") + c;
		else if (b < 32 || b >= 127)
			r += std::string("\\x") + hexa[b >> 4] + hexa[b & 15];
		else
			r += c;
	}
	return r + "\"";
}

std::string com_fim_de_linha(const std::string &texto)
{
	if (!programas_windows())
		return texto;
	std::string r;
	for (char c : texto) {
		if (c == '\n')
			r += '\r';
		r += c;
	}
	return r;
}

void liga(int fd, int alvo)
{
	if (fd == -1)
		close(alvo);
	else if (fd != alvo)
		dup2(fd, alvo);
}

static std::string com_opcoes_de_antes(const char *variavel, const char *nossas)
{
	const char *antes = std::getenv(variavel);
	return antes != nullptr ? std::string(antes) + ":" + nossas : nossas;
}

pid_t inicia(const std::string &programa, int fd_entrada, int fd_saida, int fd_erro)
{
	const configuracao &c = atual();
	std::string caminho = caminho_do_programa(programa);
	std::vector<char *> args;
	// Um relatorio de sanitizador nunca se passa pelo status do proprio programa: os
	// status 86 e 87 vem por ultimo, e por isso valem sobre outras opcoes dadas.
	std::string asan = com_opcoes_de_antes("ASAN_OPTIONS", "exitcode=86");
	std::string ubsan = com_opcoes_de_antes("UBSAN_OPTIONS", "exitcode=87:print_stacktrace=1");
	std::string lancador = c.lancador;

	if (c.isolado)
		return inicia_isolado(caminho, fd_entrada, fd_saida, fd_erro, c.enchimento);
	if (!lancador.empty())
		args.push_back(lancador.data());
	args.push_back(caminho.data());
	args.push_back(nullptr);

	pid_t pid = fork();
	if (pid == 0) {
		// Um grupo de processos proprio: morto o programa, morrem tambem os seus filhos.
		setpgid(0, 0);
		// Quem chama ignora SIGPIPE; o programa deve recebe-lo como de costume.
		signal(SIGPIPE, SIG_DFL);
		if (c.enchimento > 0)
			setenv("CONFERE_ENCHIMENTO",
			       std::string(static_cast<size_t>(c.enchimento), 'x').c_str(), 1);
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
	return pid;
}

long agora_ms()
{
	using namespace std::chrono;
	return static_cast<long>(
		duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

static void colhe(pid_t pid, int opcoes, execucao *e, bool *terminou)
{
	int estado = 0;
	struct rusage uso = {};

	*terminou = wait4(pid, &estado, opcoes, &uso) == pid;
	if (!*terminou)
		return;
	if (atual().isolado)
		encerra_isolado(pid, &e->violacao);
	e->memoria_kb = uso.ru_maxrss;
	if (WIFEXITED(estado))
		e->status = WEXITSTATUS(estado);
	if (WIFSIGNALED(estado))
		e->sinal = WTERMSIG(estado);
}

void mata_os_que_sobraram(pid_t pid)
{
	// Solto, o programa lidera o seu grupo; isolado, o espaco de nomes leva os filhos.
	if (!atual().isolado)
		kill(-pid, SIGKILL);
}

void mata(pid_t pid)
{
	mata_os_que_sobraram(pid);
	kill(pid, SIGKILL);
}

void espera_fim(pid_t pid, int limite_ms, execucao *e)
{
	long fim = agora_ms() + limite_ms;
	bool terminou = false;

	while (agora_ms() < fim) {
		colhe(pid, WNOHANG, e, &terminou);
		if (terminou)
			return;
		usleep(2000);
	}
	e->estourou = true;
	mata(pid);
	colhe(pid, 0, e, &terminou);
}

// Depois que o programa sai, um filho dele pode segurar os tubos abertos: espera-se por
// eles so mais este tanto.
constexpr int folga_dos_tubos_ms = 100;

// Escreve a entrada e le saida e erro ao mesmo tempo, para nenhum tubo encher e travar;
// colhe o fim do programa assim que ele sai. Verdadeiro se o colheu.
static bool conversa(pid_t pid, int fd_entrada, const std::string &entrada, int fd_saida,
		     int fd_erro, long fim, execucao *e)
{
	const size_t maximo = atual().maximo_saida;
	bool terminou = false;

	size_t enviado = 0;
	char buf[65536];

	if (fd_entrada != -1 && entrada.empty()) {
		close(fd_entrada);
		fd_entrada = -1;
	}
	while ((fd_saida != -1 || fd_erro != -1) && agora_ms() < fim) {
		if (!terminou) {
			colhe(pid, WNOHANG, e, &terminou);
			if (terminou)
				fim = std::min(fim, agora_ms() + folga_dos_tubos_ms);
		}
		struct pollfd fds[3] = {
			{fd_entrada, POLLOUT, 0}, {fd_saida, POLLIN, 0}, {fd_erro, POLLIN, 0}};
		if (poll(fds, 3, 50) < 0 && errno != EINTR)
			break;
		if (fd_entrada != -1 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
			ssize_t n = write(fd_entrada, entrada.data() + enviado,
					  entrada.size() - enviado);
			if (n > 0)
				enviado += static_cast<size_t>(n);
			if ((n < 0 && errno != EAGAIN) || enviado == entrada.size()) {
				close(fd_entrada);
				fd_entrada = -1;
			}
		}
		int *leitura[2] = {&fd_saida, &fd_erro};
		std::string *destino[2] = {&e->saida, &e->erro};
		for (int k = 0; k < 2; k++) {
			if (*leitura[k] == -1 ||
			    !(fds[k + 1].revents & (POLLIN | POLLHUP | POLLERR)))
				continue;
			ssize_t n = read(*leitura[k], buf, sizeof buf);
			if (n > 0) {
				destino[k]->append(buf, static_cast<size_t>(n));
				// Quem escreve sem parar e morto: o resto nao mudaria o veredito.
				if (destino[k]->size() > maximo) {
					destino[k]->resize(maximo);
					e->transbordou = true;
					mata(pid);
					fim = 0;
				}
			} else if (n == 0 || errno != EINTR) {
				close(*leitura[k]);
				*leitura[k] = -1;
			}
		}
	}
	for (int fd : {fd_entrada, fd_saida, fd_erro})
		if (fd != -1)
			close(fd);
	return terminou;
}

static execucao roda(const std::string &programa, int fd_entrada, int fd_escrita,
		     const std::string &entrada, int limite_ms)
{
	execucao e;
	int saida[2];
	int erro[2];
	long fim = agora_ms() + (limite_ms > 0 ? limite_ms : atual().limite_ms);

	signal(SIGPIPE, SIG_IGN);
	if (pipe2(saida, O_CLOEXEC) != 0 || pipe2(erro, O_CLOEXEC) != 0)
		return e;
	pid_t pid = inicia(programa, fd_entrada, saida[1], erro[1]);
	close(saida[1]);
	close(erro[1]);
	if (pid == -1) {
		close(saida[0]);
		close(erro[0]);
		if (fd_escrita != -1)
			close(fd_escrita);
		e.violacao = "nao deu para iniciar o programa";
		return e;
	}
	if (fd_escrita != -1) {
		// So o filho le o tubo: se ele sair cedo, a escrita recebe EPIPE.
		close(fd_entrada);
		fcntl(fd_escrita, F_SETFL, O_NONBLOCK);
	}
	if (!conversa(pid, fd_escrita, entrada, saida[0], erro[0], fim, &e))
		espera_fim(pid, std::max(static_cast<int>(fim - agora_ms()), 0) + 1, &e);
	mata_os_que_sobraram(pid);
	return e;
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

// Roda uma vez; sob o wine, de novo enquanto for o wine que falhou.
template <typename uma_vez> static execucao com_tentativas(uma_vez roda_uma)
{
	bool wine = programas_windows();
	execucao e;

	for (int tentativa = 1; tentativa <= (wine ? tentativas_wine : 1); tentativa++) {
		e = roda_uma();
		if (!wine || !wine_falhou(e))
			break;
	}
	return e;
}

execucao executa(const std::string &programa, const std::string &entrada, int limite_ms)
{
	int limite = limite_ms > 0 ? limite_ms : atual().limite_ms;
	if (programas_windows())
		limite = std::min(limite, limite_wine_ms);
	return com_tentativas([&]() {
		int tubo[2];
		if (pipe2(tubo, O_CLOEXEC) != 0)
			return execucao();
		return roda(programa, tubo[0], tubo[1], entrada, limite);
	});
}

execucao executa_de(const std::string &programa, int fd_entrada, int limite_ms)
{
	return roda(programa, fd_entrada, -1, std::string(), limite_ms);
}

void colhe_tubo(int fd, std::string *texto)
{
	char buf[4096];
	ssize_t n;

	while ((n = read(fd, buf, sizeof buf)) > 0)
		texto->append(buf, static_cast<size_t>(n));
	close(fd);
}

execucao executa_com_saida(const std::string &programa, int fd_saida)
{
	int limite = programas_windows() ? limite_wine_ms : atual().limite_ms;
	return com_tentativas([&]() {
		execucao e;
		int nada = open("/dev/null", O_RDONLY | O_CLOEXEC);
		int erro[2];
		if (nada == -1 || pipe2(erro, O_CLOEXEC) != 0)
			return e;
		pid_t pid = inicia(programa, nada, fd_saida, erro[1]);
		close(nada);
		close(erro[1]);
		espera_fim(pid, limite, &e);
		colhe_tubo(erro[0], &e.erro);
		return e;
	});
}
