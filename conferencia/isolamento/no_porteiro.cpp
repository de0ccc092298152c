// O lado do confere na conversa com o porteiro: sobe um porteiro por programa, pede as
// execucoes e colhe o fim de cada uma.
#include "isolamento.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <map>
#include <sstream>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/keyctl.h>
#include <poll.h>
#include <sched.h>
#if TEM_SECCOMP
#include <seccomp.h>
#endif
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "descritores.h"
#include "porteiro.h"
#include "interno.h"

// ---- porteiros ----

// Um isolamento de pe, com o porteiro dentro, para as execucoes de um mesmo pedido: assim
// o bwrap monta a raiz uma vez por programa conferido, e nao uma vez por execucao.
struct porteiro {
	std::string chave; // a pasta, o sanitizador e os limites: o que o isolamento e
	pid_t bwrap = -1;
	pid_t dentro = -1; // o pid de fora do porteiro, o primeiro do seu espaco de processos
	int controle = -1;
	registro reg; // o cgroup e o ponto do rascunho, como numa execucao so
	bool ocupado = false;
	bool parou = false; // morreu no meio de uma execucao: o proximo pedido sobe outro
};

// Os porteiros de pe deste processo: o atexit que os derruba so os acha aqui.
static std::vector<porteiro> &porteiros()
{
	static std::vector<porteiro> p;
	return p;
}

// Quanto esperar o porteiro subir: o bwrap monta a raiz e o executa.
constexpr int subida_do_porteiro_ms = 10000;

static long agora_do_isolamento_ms()
{
	struct timespec t = {};
	clock_gettime(CLOCK_MONOTONIC, &t);
	return static_cast<long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

static std::string chave_do_pedido(const pedido_isolado &p)
{
	const limites_isolados &l = p.limites;
	return p.pasta_do_aluno + "|" + p.pasta_de_trabalho + "|" +
	       (p.com_sanitizador ? "s" : "n") + "|" + std::to_string(l.cpu_s) + "," +
	       std::to_string(l.memoria_mib) + "," + std::to_string(l.processos) + "," +
	       std::to_string(l.arquivo_mib) + "," + std::to_string(l.rascunho_mib) + "," +
	       std::to_string(l.rascunho_inodes) + "," + std::to_string(l.descritores);
}

static long mortes_por_memoria(const grupo_de_controle &g)
{
	long n = -1;
	if (!g.v2.empty())
		n = numero_depois(le_arquivo_pequeno(g.v2 + "/memory.events"), "oom_kill ");
	else if (!g.memoria.empty())
		n = numero_depois(le_arquivo_pequeno(g.memoria + "/memory.oom_control"),
				  "oom_kill ");
	return std::max(n, 0L);
}

// Derruba o porteiro: fechado o controle, ele mata o que houver e sai, e o bwrap com ele.
static void derruba(porteiro *p)
{
	if (p->controle != -1)
		close(p->controle);
	p->controle = -1;
	if (p->bwrap > 0) {
		int estado = 0;
		long fim = agora_do_isolamento_ms() + subida_do_porteiro_ms;
		while (waitpid(p->bwrap, &estado, WNOHANG) == 0 && agora_do_isolamento_ms() < fim)
			usleep(espera_de_limpeza_us * 10);
		if (waitpid(p->bwrap, &estado, WNOHANG) == 0) {
			kill(p->bwrap, SIGKILL);
			waitpid(p->bwrap, &estado, 0);
		}
	}
	p->bwrap = -1;
	p->dentro = -1;
	p->parou = false;
	p->chave.clear();
	if (p->reg.estado != -1)
		close(p->reg.estado);
	p->reg.estado = -1;
	desfaz_o_grupo(p->reg.g);
	for (int vez = 0; !p->reg.ponto.empty() && vez < esperas_de_limpeza &&
			  rmdir(p->reg.ponto.c_str()) != 0 && errno == EBUSY;
	     vez++)
		usleep(espera_de_limpeza_us);
	p->reg.ponto.clear();
}

void larga_os_porteiros()
{
	for (porteiro &p : porteiros())
		derruba(&p);
	porteiros().clear();
}

// O pid de fora do porteiro, que o bwrap diz no seu primeiro JSON.
static pid_t pid_de_dentro(int estado)
{
	std::string json;
	long fim = agora_do_isolamento_ms() + subida_do_porteiro_ms;
	while (json.find('}') == std::string::npos && agora_do_isolamento_ms() < fim) {
		struct pollfd f = {estado, POLLIN, 0};
		if (poll(&f, 1, 100) <= 0)
			continue;
		char buf[512];
		ssize_t n = read(estado, buf, sizeof buf);
		if (n <= 0)
			break;
		json.append(buf, static_cast<size_t>(n));
	}
	size_t k = json.find("\"child-pid\":");
	return k == std::string::npos
		       ? -1
		       : static_cast<pid_t>(std::strtol(json.c_str() + k + 12, nullptr, 10));
}

// Sobe um porteiro novo para o pedido; falso (com errno) se nao deu.
static bool sobe_porteiro(const pedido_isolado &p, porteiro *novo)
{
	int controle[2];
	int nada = open("/dev/null", O_RDWR | O_CLOEXEC);
	if (nada == -1 || socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, controle) != 0) {
		if (nada != -1)
			close(nada);
		return false;
	}
	int fds[3] = {nada, nada, nada};
	novo->chave = chave_do_pedido(p);
	novo->bwrap = sobe_o_bwrap(p, fds, controle[1], &novo->reg);
	int motivo = errno;
	close(nada);
	close(controle[1]);
	novo->controle = controle[0];
	if (novo->bwrap > 0 && novo->reg.aviso.empty())
		novo->dentro = pid_de_dentro(novo->reg.estado);
	if (novo->bwrap <= 0 || novo->dentro <= 0) {
		errno = novo->bwrap <= 0 ? motivo : ECHILD;
		derruba(novo);
		return false;
	}
	return true;
}

// Um porteiro livre para o pedido: um de pe com o mesmo isolamento, ou um novo. Os livres de
// outro isolamento (de outra pasta) sao derrubados; os lugares, que as execucoes em curso
// guardam pelo numero, ficam.
static porteiro *porteiro_para(const pedido_isolado &p)
{
	// A lista existe antes do registro: o atexit roda antes que ela se desfaca. Ele se
	// registra uma vez por processo.
	std::vector<porteiro> &ps = porteiros();
	static bool registrado = false;
	if (!registrado)
		registrado = std::atexit(larga_os_porteiros) == 0;
	std::string chave = chave_do_pedido(p);
	for (porteiro &o : ps) {
		if (o.ocupado || o.bwrap <= 0)
			continue;
		int estado = 0;
		if (o.parou || o.chave != chave || waitpid(o.bwrap, &estado, WNOHANG) != 0)
			derruba(&o);
		else
			return &o;
	}
	size_t k = 0;
	while (k < ps.size() && (ps[k].ocupado || ps[k].bwrap > 0))
		k++;
	if (k == ps.size())
		ps.emplace_back();
	if (!sobe_porteiro(p, &ps[k]))
		return nullptr;
	return &ps[k];
}

// O pedido de uma execucao como o porteiro o le.
static std::string pedido_ao_porteiro(const pedido_isolado &p, uint32_t fechados)
{
	const limites_isolados &l = p.limites;
	std::vector<std::string> ambiente = {"PATH=/usr/bin:/bin", "LANG=C",
					     std::string("HOME=") + rascunho_isolado,
					     std::string("TMPDIR=") + rascunho_isolado};
	ambiente.insert(ambiente.end(), p.ambiente.begin(), p.ambiente.end());
	cabecalho_do_pedido c = {};
	c.argumentos = static_cast<uint32_t>(p.argumentos.size());
	c.ambiente = static_cast<uint32_t>(ambiente.size());
	c.cpu_s = l.cpu_s;
	c.arquivo = l.arquivo_mib * mib;
	c.descritores = l.descritores;
	// Sem cgroup, a memoria da execucao se reparte entre os seus processos. Com sanitizador,
	// que reserva terabytes de memoria virtual, o RLIMIT_AS nao cabe: o porteiro vigia a
	// memoria residente da execucao inteira, e o proprio ASan a sua (hard_rss_limit_mb).
	bool contada = memoria_contada_num_cgroup();
	c.memoria = contada || p.com_sanitizador ? 0 : l.memoria_mib * mib / l.processos;
	c.vigia = !contada && p.com_sanitizador ? l.memoria_mib * mib : 0;
	c.fechados = fechados;
	std::string r(reinterpret_cast<const char *>(&c), sizeof c);
	for (const std::string &a : p.argumentos)
		r += a + '\0';
	for (const std::string &a : ambiente)
		r += a + '\0';
	r += (p.pasta_de_trabalho.empty() ? std::string(rascunho_isolado) : p.pasta_de_trabalho) +
	     '\0';
	return r;
}

// No processo que representa a execucao: manda o pedido com os descritores, espera a
// resposta e a poe no relato. Morto este processo, o porteiro mata o programa.
[[noreturn]] static void representa(int controle, const std::string &pedido,
				    const int fds_de_fora[3], int relato)
{
	prctl(PR_SET_PDEATHSIG, SIGKILL);
	// So ficam os descritores desta execucao: uma ponta de tubo de quem confere que ficasse
	// aberta aqui seguraria, por exemplo, o fim da entrada do programa.
	int guardados[5] = {fds_de_fora[0], fds_de_fora[1], fds_de_fora[2], controle, relato};
	for (int &fd : guardados)
		if (fd != -1)
			fd = fcntl(fd, F_DUPFD_CLOEXEC, descritores_do_bwrap);
	for (int k = 0; k < 5; k++)
		if (guardados[k] != -1)
			guardados[k] = dup3(guardados[k], 3 + k, O_CLOEXEC) == -1 ? -1 : 3 + k;
	fecha_a_partir_de(3 + 5);
	const int fds[3] = {guardados[0], guardados[1], guardados[2]};
	controle = guardados[3];
	relato = guardados[4];
	int nada = open("/dev/null", O_RDWR | O_CLOEXEC);
	int execucao[2];
	if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, execucao) != 0)
		_exit(1);
	int enviados[4] = {fds[0] == -1 ? nada : fds[0], fds[1] == -1 ? nada : fds[1],
			   fds[2] == -1 ? nada : fds[2], execucao[1]};
	char espaco[CMSG_SPACE(sizeof enviados)] = {};
	struct iovec v = {const_cast<char *>(pedido.data()), pedido.size()};
	struct msghdr m = {};
	m.msg_iov = &v;
	m.msg_iovlen = 1;
	m.msg_control = espaco;
	m.msg_controllen = sizeof espaco;
	struct cmsghdr *c = CMSG_FIRSTHDR(&m);
	c->cmsg_level = SOL_SOCKET;
	c->cmsg_type = SCM_RIGHTS;
	c->cmsg_len = CMSG_LEN(sizeof enviados);
	std::memcpy(CMSG_DATA(c), enviados, sizeof enviados);
	if (sendmsg(controle, &m, MSG_NOSIGNAL) < 0)
		_exit(1);
	// So o porteiro fica com as pontas do programa: o fim da entrada e da saida e dele.
	for (int k = 0; k < 3; k++)
		if (fds[k] != -1)
			close(fds[k]);
	close(execucao[1]);
	resposta_do_porteiro r;
	ssize_t n;
	do
		n = recv(execucao[0], &r, sizeof r, 0);
	while (n < 0 && errno == EINTR);
	if (n != static_cast<ssize_t>(sizeof r) ||
	    write(relato, &r, sizeof r) != static_cast<ssize_t>(sizeof r))
		_exit(1);
	_exit(0);
}

pid_t inicia_no_porteiro(execucoes_isoladas *em, const pedido_isolado &p, int fd_entrada,
			 int fd_saida, int fd_erro)
{
	if (p.argumentos.empty()) {
		errno = ENOENT;
		return -1;
	}
	porteiro *o = porteiro_para(p);
	if (o == nullptr)
		return -1;
	int fds[3] = {fd_entrada, fd_saida, fd_erro};
	uint32_t fechados = 0;
	for (int k = 0; k < 3; k++)
		fechados |= fds[k] == -1 ? 1U << k : 0U;
	std::string pedido = pedido_ao_porteiro(p, fechados);
	if (pedido.size() > maior_pedido) {
		errno = E2BIG;
		return -1;
	}
	int relato[2];
	if (pipe2(relato, O_CLOEXEC) != 0)
		return -1;
	long mortes = mortes_por_memoria(o->reg.g);
	pid_t pid = fork();
	if (pid == 0) {
		close(relato[0]);
		representa(o->controle, pedido, fds, relato[1]);
	}
	close(relato[1]);
	if (pid < 0) {
		close(relato[0]);
		return -1;
	}
	o->ocupado = true;
	em->nos_porteiros[pid] = {static_cast<size_t>(o - porteiros().data()), relato[0], mortes};
	return pid;
}

bool encerra_no_porteiro(execucoes_isoladas *em, pid_t pid, int estado, fim_isolado *f)
{
	auto it = em->nos_porteiros.find(pid);
	if (it == em->nos_porteiros.end())
		return false;
	no_porteiro n = it->second;
	em->nos_porteiros.erase(it);
	porteiro &o = porteiros()[n.porteiro];
	o.ocupado = false;
	resposta_do_porteiro r;
	bool respondeu = read(n.relato, &r, sizeof r) == static_cast<ssize_t>(sizeof r);
	close(n.relato);
	bool sem_memoria = mortes_por_memoria(o.reg.g) > n.mortes_antes;
	if (respondeu) {
		if (WIFEXITED(r.estado))
			f->status = WEXITSTATUS(r.estado);
		if (WIFSIGNALED(r.estado))
			f->sinal = WTERMSIG(r.estado);
		f->cpu_ms = r.cpu_ms;
		// O programa fechou o proprio rascunho de um jeito que o porteiro nao desfez: a
		// culpa e dele, e nada mais dele roda ali.
		if (r.rascunho_quebrado != 0)
			f->violacao = std::string("quebrou o próprio rascunho (") +
				      rascunho_isolado + "): " + std::strerror(r.erro_do_rascunho) +
				      "; as execuções seguintes dele não rodam";
		else if (r.erro_exec != 0)
			f->violacao = std::string("o isolamento falhou: exec: ") +
				      std::strerror(r.erro_exec);
	} else if (WIFSIGNALED(estado)) {
		// Quem o representava foi morto (o prazo passou): o porteiro matou o programa.
		f->sinal = WTERMSIG(estado);
	} else if (sem_memoria) {
		f->sinal = SIGKILL;
		o.parou = true; // o nucleo levou o porteiro junto
	} else {
		f->violacao = "o isolamento falhou: o porteiro parou";
		o.parou = true;
	}
	f->sem_memoria = f->sinal == SIGKILL && (sem_memoria || (respondeu && r.sem_memoria != 0));
	return true;
}

pid_t processo_do_programa(const execucoes_isoladas &em, pid_t pid)
{
	auto it = em.nos_porteiros.find(pid);
	if (it == em.nos_porteiros.end())
		return pid;
	pid_t dentro = porteiros()[it->second.porteiro].dentro;
	std::string p = std::to_string(dentro);
	std::istringstream filhos(le_arquivo_pequeno("/proc/" + p + "/task/" + p + "/children"));
	pid_t filho = -1;
	return filhos >> filho ? filho : pid;
}

std::string falta_para_isolar()
{
	if (caminho_do_bwrap().empty())
		return "falta o bwrap (pacote bubblewrap)";
	if (!TEM_SECCOMP)
		return "o confere foi construido sem a libseccomp (pacotes libseccomp-dev e "
		       "pkg-config)";
	if (filtro_seccomp().empty())
		return "a libseccomp não fez o filtro de chamadas";
	int nada = open("/dev/null", O_RDWR | O_CLOEXEC);
	int erro[2];
	if (nada == -1 || pipe2(erro, O_CLOEXEC) != 0)
		return "não deu para abrir /dev/null";
	pedido_isolado p;
	p.argumentos = {"/bin/true"};
	p.com_sanitizador = memoria_contada_num_cgroup();
	execucoes_isoladas prova;
	pid_t pid = inicia_isolado(&prova, p, nada, nada, erro[1]);
	close(nada);
	close(erro[1]);
	if (pid == -1) {
		close(erro[0]);
		return std::string("não deu para iniciar o bwrap: ") + std::strerror(errno);
	}
	std::string texto;
	le_ate_o_fim(erro[0], &texto, 4096);
	int estado = 0;
	waitpid(pid, &estado, 0);
	fim_isolado f;
	encerra_isolado(&prova, pid, estado, &f);
	if (!texto.empty() && texto.back() == '\n')
		texto.pop_back();
	if (!f.violacao.empty())
		return f.violacao + (texto.empty() ? "" : " (" + texto + ")");
	if (f.status != 0)
		return "um programa isolado de teste não rodou" +
		       (texto.empty() ? std::string() : " (" + texto + ")");
	return "";
}
