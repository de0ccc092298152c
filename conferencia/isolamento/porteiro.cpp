// O porteiro: de pe dentro de um isolamento, roda um de cada vez os programas que o confere
// pede e, depois de cada um, mata tudo o que sobrou e esvazia o rascunho. Como primeiro
// processo do seu espaco de processos, nenhum programa o alcanca com um sinal, e o seu
// kill(-1) alcanca todos eles.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "porteiro.h"

// Os textos de um pedido que cabem: argumentos e ambiente de um programa de console.
constexpr unsigned maior_lista = 256;
// Os descritores que vem com um pedido.
constexpr int descritores_do_pedido = 4;

struct pedido_recebido {
	cabecalho_do_pedido c;
	char *args[maior_lista + 1];
	char *env[maior_lista + 1];
	const char *trabalho;
	int fds[descritores_do_pedido];
};

// Recebe um pedido; falso quando o confere fechou o controle, ou mandou algo que nao e um
// pedido (entao os descritores que vieram ja estao fechados).
static bool recebe(char *buf, pedido_recebido *p)
{
	char espaco[CMSG_SPACE(sizeof(int) * descritores_do_pedido)] = {};
	struct iovec v = {buf, maior_pedido};
	struct msghdr m = {};
	m.msg_iov = &v;
	m.msg_iovlen = 1;
	m.msg_control = espaco;
	m.msg_controllen = sizeof espaco;
	ssize_t n;
	do
		n = recvmsg(fd_do_controle, &m, MSG_CMSG_CLOEXEC);
	while (n < 0 && errno == EINTR);
	if (n <= 0)
		return false;
	int chegaram = 0;
	for (struct cmsghdr *c = CMSG_FIRSTHDR(&m); c != nullptr; c = CMSG_NXTHDR(&m, c))
		if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
			chegaram = static_cast<int>((c->cmsg_len - CMSG_LEN(0)) / sizeof(int));
			std::memcpy(p->fds, CMSG_DATA(c),
				    sizeof(int) * static_cast<size_t>(std::min(
							  chegaram, descritores_do_pedido)));
		}
	bool ok = chegaram == descritores_do_pedido && static_cast<size_t>(n) >= sizeof p->c &&
		  (m.msg_flags & MSG_TRUNC) == 0;
	if (ok)
		std::memcpy(&p->c, buf, sizeof p->c);
	ok = ok && p->c.argumentos >= 1 && p->c.argumentos <= maior_lista &&
	     p->c.ambiente <= maior_lista;
	// Os textos, um depois do outro, cada um terminado por um byte 0.
	char *k = buf + sizeof p->c;
	char *fim = buf + n;
	unsigned total = ok ? p->c.argumentos + p->c.ambiente + 1 : 0;
	for (unsigned i = 0; ok && i < total; i++) {
		char *zero =
			static_cast<char *>(std::memchr(k, '\0', static_cast<size_t>(fim - k)));
		if (zero == nullptr) {
			ok = false;
			break;
		}
		if (i < p->c.argumentos)
			p->args[i] = k;
		else if (i < p->c.argumentos + p->c.ambiente)
			p->env[i - p->c.argumentos] = k;
		else
			p->trabalho = k;
		k = zero + 1;
	}
	if (ok) {
		p->args[p->c.argumentos] = nullptr;
		p->env[p->c.ambiente] = nullptr;
		return true;
	}
	for (int i = 0; i < std::min(chegaram, descritores_do_pedido); i++)
		close(p->fds[i]);
	return chegaram == 0 ? false : recebe(buf, p);
}

static void limita(int recurso, int64_t valor)
{
	struct rlimit r = {static_cast<rlim_t>(valor), static_cast<rlim_t>(valor)};
	setrlimit(recurso, &r);
}

// O filho: a sua sessao, os seus limites, os seus descritores, e o programa.
[[noreturn]] static void executa(const pedido_recebido &p, int aviso)
{
	setsid();
	limita(RLIMIT_CPU, p.c.cpu_s);
	limita(RLIMIT_FSIZE, p.c.arquivo);
	limita(RLIMIT_NOFILE, p.c.descritores);
	if (p.c.memoria > 0)
		limita(RLIMIT_AS, p.c.memoria);
	if (chdir(p.trabalho) != 0) {
		int e = errno;
		if (write(aviso, &e, sizeof e) < 0)
			_exit(127);
		_exit(127);
	}
	for (int alvo = 0; alvo < 3; alvo++) {
		if ((p.c.fechados & (1U << alvo)) != 0)
			close(alvo);
		else
			dup2(p.fds[alvo], alvo);
	}
	signal(SIGPIPE, SIG_DFL);
	sigset_t nenhum;
	sigemptyset(&nenhum);
	sigprocmask(SIG_SETMASK, &nenhum, nullptr);
	execve(p.args[0], p.args, p.env);
	int e = errno;
	if (write(aviso, &e, sizeof e) < 0)
		_exit(127);
	_exit(127);
}

// Esvazia a pasta aberta, abrindo de novo o que o programa fechou a si mesmo: o modo de
// cada pasta volta a 0700 antes de a ler (o da raiz tambem: um chmod 0100 /tmp impediria
// a listagem, e um chmod 0 a entrada). Devolve o errno do primeiro passo que falhou, ou 0.
static int esvazia(int pasta)
{
	if (fchmod(pasta, 0700) != 0)
		return errno;
	// Uma abertura nova, e nao um dup: a posicao da leitura anterior ficaria no fim.
	int copia = openat(pasta, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	DIR *d = copia == -1 ? nullptr : fdopendir(copia);
	if (d == nullptr) {
		int e = errno;
		if (copia != -1)
			close(copia);
		return e;
	}
	int falha = 0;
	while (dirent *e = readdir(d)) {
		if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
			continue;
		if (unlinkat(pasta, e->d_name, 0) == 0)
			continue;
		if (errno != EISDIR) {
			falha = falha != 0 ? falha : errno;
			continue;
		}
		int sub = openat(pasta, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
		if (sub == -1 && fchmodat(pasta, e->d_name, 0700, 0) == 0)
			sub = openat(pasta, e->d_name,
				     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
		if (sub == -1) {
			falha = falha != 0 ? falha : errno;
			continue;
		}
		int dentro = esvazia(sub);
		falha = falha != 0 ? falha : dentro;
		close(sub);
		if (unlinkat(pasta, e->d_name, AT_REMOVEDIR) != 0)
			falha = falha != 0 ? falha : errno;
	}
	closedir(d);
	return falha;
}

// A pasta nao tem nada? (0 se vazia, senao o errno, ou ENOTEMPTY)
static int sobrou_algo(int pasta)
{
	int copia = openat(pasta, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	DIR *d = copia == -1 ? nullptr : fdopendir(copia);
	if (d == nullptr) {
		int e = errno;
		if (copia != -1)
			close(copia);
		return e;
	}
	int r = 0;
	while (dirent *e = readdir(d))
		if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
			r = ENOTEMPTY;
	closedir(d);
	return r;
}

// Mata todos os outros processos do espaco e espera o ultimo.
static void mata_todos()
{
	do
		kill(-1, SIGKILL);
	while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR);
}

static long ms_de(const struct timeval &t)
{
	return static_cast<long>(t.tv_sec) * 1000 + static_cast<long>(t.tv_usec) / 1000;
}

static long cpu_dos_filhos()
{
	struct rusage u = {};
	getrusage(RUSAGE_CHILDREN, &u);
	return ms_de(u.ru_utime) + ms_de(u.ru_stime);
}

// De quanto em quanto a vigia mede a memoria: um programa que toca memoria sem parar passa
// pouco do orcamento entre duas medidas.
constexpr int intervalo_da_vigia_ms = 5;
constexpr long tamanho_da_pagina_de_reserva = 4096;

// A memoria residente, em bytes, de todos os processos do espaco menos o porteiro: os da
// execucao. Sem /proc, ou sem ler nada, 0.
static int64_t residente_da_execucao()
{
	long pagina = sysconf(_SC_PAGESIZE);
	if (pagina <= 0)
		pagina = tamanho_da_pagina_de_reserva;
	DIR *d = opendir("/proc");
	if (d == nullptr)
		return 0;
	int64_t total = 0;
	while (dirent *e = readdir(d)) {
		if (e->d_name[0] < '1' || e->d_name[0] > '9' || std::strcmp(e->d_name, "1") == 0)
			continue;
		char caminho[64];
		std::snprintf(caminho, sizeof caminho, "/proc/%s/statm", e->d_name);
		int fd = open(caminho, O_RDONLY | O_CLOEXEC);
		if (fd == -1)
			continue;
		char buf[128];
		ssize_t n = read(fd, buf, sizeof buf - 1);
		close(fd);
		if (n <= 0)
			continue;
		buf[n] = '\0';
		long paginas = 0;
		long residentes = 0;
		if (std::sscanf(buf, "%ld %ld", &paginas, &residentes) == 2)
			total += static_cast<int64_t>(residentes) * pagina;
	}
	closedir(d);
	return total;
}

// Roda um pedido ate o fim: o programa sai, ou quem pediu desiste (o socket da execucao
// fecha) e o programa e morto.
static void roda_um(const pedido_recebido &p, int rascunho, int *quebrado)
{
	int execucao = p.fds[3];
	resposta_do_porteiro r = {};
	// Um rascunho que nao se esvaziou fica como o programa o deixou: nada mais roda nele.
	if (*quebrado != 0) {
		for (int i = 0; i < 3; i++)
			close(p.fds[i]);
		r.estado = 127 << 8;
		r.rascunho_quebrado = 1;
		r.erro_do_rascunho = *quebrado;
		if (send(execucao, &r, sizeof r, MSG_NOSIGNAL) < 0)
			r.cpu_ms = 0;
		close(execucao);
		return;
	}
	long antes = cpu_dos_filhos();
	int aviso[2];
	pid_t filho = pipe2(aviso, O_CLOEXEC) == 0 ? fork() : -1;
	if (filho == 0)
		executa(p, aviso[1]);
	for (int i = 0; i < 3; i++)
		close(p.fds[i]);
	if (filho > 0) {
		close(aviso[1]);
		int e = 0;
		if (read(aviso[0], &e, sizeof e) == static_cast<ssize_t>(sizeof e))
			r.erro_exec = e;
		close(aviso[0]);
		int pidfd = static_cast<int>(syscall(SYS_pidfd_open, filho, 0));
		int estado = 0;
		for (bool desistiu = false;;) {
			pid_t fim = waitpid(filho, &estado, WNOHANG);
			if (fim == filho)
				break;
			// Passou da memoria: morrem todos os da execucao, como o nucleo faria.
			if (p.c.vigia > 0 && r.sem_memoria == 0 &&
			    residente_da_execucao() > p.c.vigia) {
				r.sem_memoria = 1;
				kill(-1, SIGKILL);
			}
			struct pollfd f[2] = {{desistiu ? -1 : execucao, POLLIN, 0},
					      {pidfd, POLLIN, 0}};
			int espera = p.c.vigia > 0 ? intervalo_da_vigia_ms : pidfd == -1 ? 10 : -1;
			if (poll(f, 2, espera) > 0 && f[0].revents != 0) {
				kill(filho, SIGKILL);
				desistiu = true;
			}
		}
		if (pidfd != -1)
			close(pidfd);
		r.estado = estado;
	} else {
		r.erro_exec = errno;
		r.estado = 127 << 8;
	}
	mata_todos();
	int falha = esvazia(rascunho);
	if (falha == 0)
		falha = sobrou_algo(rascunho);
	if (falha != 0) {
		*quebrado = falha;
		r.rascunho_quebrado = 1;
		r.erro_do_rascunho = falha;
	}
	r.cpu_ms = cpu_dos_filhos() - antes;
	if (send(execucao, &r, sizeof r, MSG_NOSIGNAL) < 0)
		r.cpu_ms = 0;
	close(execucao);
}

int main()
{
	signal(SIGPIPE, SIG_IGN);
	// O controle nao passa aos programas, e nenhum deles, do mesmo usuario, o alcanca com
	// o ptrace nem le a sua memoria.
	fcntl(fd_do_controle, F_SETFD, FD_CLOEXEC);
	prctl(PR_SET_DUMPABLE, 0);
	int rascunho = open(rascunho_isolado, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	static char buf[maior_pedido];
	pedido_recebido p;
	int quebrado = rascunho == -1 ? errno : 0;
	while (recebe(buf, &p))
		roda_um(p, rascunho, &quebrado);
	mata_todos();
	return 0;
}
