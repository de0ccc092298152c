// O isolamento, num lugar so: cada programa conferido ganha um isolamento do bwrap
// (bubblewrap), com um filtro seccomp feito pela libseccomp e num cgroup quando ha um; dentro
// dele, um porteiro roda as execucoes desse programa uma de cada vez, porque subir um
// isolamento custa mais que a execucao inteira. Garante, a cada execucao:
//
// - Raiz minima: o programa ve /usr (e /bin, /lib, /lib64, /sbin, como no sistema),
//   /dev/null, /dev/zero e /dev/urandom, a sua pasta em /aluno so para leitura e um
//   rascunho novo em /tmp; nenhum /etc. A raiz e so para leitura. So o pedido que diz ter
//   sanitizador (as construcoes do proprio confere) ganha um /proc novo do seu espaco de
//   processos (sem /proc/keys); nunca pelo que um arquivo entregue traz. A pasta de
//   quem confere e as dos colegas nao existem para ele: nao ha o que ler, mudar (chmod,
//   utime, xattr) ou medir (stat), nem pid de fora que ver.
// - Rascunho: um tmpfs com tamanho e numero de arquivos limitados, que o porteiro esvazia
//   depois de cada execucao, com os modos devolvidos antes; se nao esvazia, nada mais do
//   programa roda nele. E a pasta de trabalho, o HOME e o TMPDIR do programa.
// - Fora: a copia da pasta, os pontos dos rascunhos e as pastas de saida ficam numa
//   pasta 0700 de quem confere; como root, o nobody chega a elas so por uma ponte no
//   espaco de montagem da execucao.
// - Rede: nenhuma, nem o 127.0.0.1 de fora, nem um socket com nome de fora; sockets so
//   AF_UNIX.
// - Credenciais: quem confere como root roda o programa como nobody, sem grupos
//   suplementares; o chaveiro de sessao e novo e vazio; nenhuma capacidade, e nenhuma a
//   ganhar num exec.
// - Chamadas negadas pelo filtro: as do chaveiro, bpf, perf_event_open, userfaultfd,
//   io_uring, mount e as suas irmas, novos espacos de nomes, kexec, modulos, reboot, swap,
//   o SysV IPC, as filas do POSIX, o memfd_create e o memfd_secret, que guardariam
//   memoria fora de qualquer limite, e open_by_handle_at. O ptrace fica: so alcanca os processos da
//   propria execucao, e o LeakSanitizer precisa dele.
// - Ambiente: so PATH, LANG=C, HOME, TMPDIR e o que o pedido acrescentar; nenhum
//   descritor alem de 0, 1 e 2.
// - Recursos: a memoria da execucao inteira (todos os processos, o rascunho e o que o
//   nucleo gasta por eles) e as suas tarefas sao contadas num cgroup; sem cgroup, cada
//   processo tem o RLIMIT_AS de uma fatia da memoria e o RLIMIT_NPROC limita quantos
//   sao; com sanitizador, no lugar do RLIMIT_AS, o porteiro vigia a memoria residente
//   da execucao inteira. Por processo: CPU, tamanho de arquivo, descritores, nenhum
//   core.
// - Fim: terminado o programa, o porteiro mata o que sobrou no seu espaco de processos, de
//   que e o primeiro (nenhum programa o alcanca com sinal nem ptrace); largado o porteiro,
//   o cgroup e morto inteiro; o bwrap morre se quem confere morrer. Nenhum processo
//   sobrevive.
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

#include "arquivos.h"
#include "descritores.h"
#include "porteiro.h"
#include "interno.h"

// O que o programa ve do sistema, cada um so se existir: pastas ligadas so para leitura
// (ou, se forem links simbolicos, como o /bin do /usr unificado, o mesmo link).
static const char *const pastas_do_sistema[] = {"/usr",   "/bin",   "/sbin",  "/lib",
						"/lib32", "/lib64", "/libx32"};
static const char *const dispositivos[] = {"/dev/null", "/dev/zero", "/dev/urandom"};

// No filho, antes do exec: diz o motivo pelo aviso e sai. Nao aloca: depois dos rlimits, um
// confere construido com sanitizador nem conseguiria.
[[noreturn]] static void desiste(int aviso, const char *passo)
{
	char m[256];
	int n = std::snprintf(m, sizeof m, "%s: %s", passo, std::strerror(errno));
	if (n > 0 && write(aviso, m, std::min(static_cast<size_t>(n), sizeof m - 1)) < 0)
		_exit(126);
	_exit(126);
}

// Quem confere e root: o isolamento roda como nobody.
bool como_root()
{
	return geteuid() == 0;
}

gid_t gid_de_fora()
{
	return como_root() ? gid_nobody : getgid();
}

// A pasta de tudo o que uma conferencia guarda fora do isolamento, criada uma vez por
// processo: quem a criou a apaga na saida (os filhos a herdam, e nao a apagam).
struct pasta_de_fora {
	std::string caminho;
	pid_t dono = -1;
};

static pasta_de_fora &a_pasta_de_fora()
{
	static pasta_de_fora p;
	return p;
}

static void apaga_a_pasta_de_fora()
{
	pasta_de_fora &p = a_pasta_de_fora();
	if (p.dono == getpid() && !p.caminho.empty())
		descarta_pasta_do_aluno(p.caminho);
}

// Onde pôr os rascunhos, as copias e as pastas de saida: uma pasta 0700 de quem confere (o
// root ou o professor), que nenhum outro usuario da maquina atravessa, nem o nobody de
// outro processo. O isolamento as recebe por descritores abertos antes da troca de
// usuario, e o bwrap as liga dentro sem passar pelo caminho.
std::string pasta_de_trabalho_de_fora()
{
	pasta_de_fora &p = a_pasta_de_fora();
	if (!p.caminho.empty())
		return p.caminho;
	std::string modelo = pasta_temporaria() + "/confere-XXXXXX";
	if (mkdtemp(modelo.data()) == nullptr || chmod(modelo.c_str(), 0700) != 0)
		return pasta_temporaria();
	p.caminho = modelo;
	p.dono = getpid();
	std::atexit(apaga_a_pasta_de_fora);
	return p.caminho;
}

// O bwrap do PATH, achado uma vez por processo.
std::string caminho_do_bwrap()
{
	static std::string achado = []() {
		const char *path = std::getenv("PATH");
		std::istringstream pastas(path != nullptr ? path : "/usr/bin:/bin");
		std::string pasta;
		while (std::getline(pastas, pasta, ':')) {
			std::string c = pasta + "/bwrap";
			if (!pasta.empty() && access(c.c_str(), X_OK) == 0)
				return c;
		}
		return std::string();
	}();
	return achado;
}

// Tudo pronto antes do fork: o filho so faz chamadas de sistema.
struct preparo {
	std::vector<std::string> argumentos;
	std::vector<std::string> ambiente;
	std::vector<char *> args; // os mesmos, como o execve os quer
	std::vector<char *> env;
	std::string aluno;
	std::string saida;
	std::string ponto;
	std::string ponte; // a pasta de fora de quem confere, que o root cobre para o nobody
	std::string opcoes_do_rascunho;
	std::vector<std::string> grupos;
	limites_isolados limites;
	bool memoria_no_grupo;
	bool tarefas_no_grupo; // um cgroup limita as tarefas, e o RLIMIT_NPROC nao faz falta
	int fds[3];
	int estado;
	int aviso;
	// Para um porteiro: o seu socket de controle e o seu executavel, de fora. Os limites de
	// cada processo ele mesmo poe em cada programa que roda.
	bool porteiro = false;
	int controle = -1;
	std::string programa_do_porteiro;
};

static void limita(int aviso, int recurso, rlim_t valor)
{
	struct rlimit r = {valor, valor};
	if (setrlimit(recurso, &r) != 0)
		desiste(aviso, "setrlimit");
}

// Um espaco de nomes de usuario so desta execucao, com o proprio usuario: nele o limite de
// processos conta so os desta execucao, e o professor comum pode montar o rascunho.
static void espaco_de_usuario(int aviso, int flags)
{
	std::string uid = std::to_string(getuid());
	std::string gid = std::to_string(getgid());
	if (unshare(CLONE_NEWUSER | flags) != 0)
		desiste(aviso, "espaco de nomes de usuario");
	if (!escreve_arquivo("/proc/self/setgroups", "deny") ||
	    !escreve_arquivo("/proc/self/uid_map", uid + " " + uid + " 1") ||
	    !escreve_arquivo("/proc/self/gid_map", gid + " " + gid + " 1"))
		desiste(aviso, "mapa de usuario");
}

static void monta_rascunho(const preparo &p)
{
	if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
	    mount("tmpfs", p.ponto.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
		  p.opcoes_do_rascunho.c_str()) != 0)
		desiste(p.aviso, "rascunho");
}

static int abre_pasta(int aviso, const std::string &pasta, const char *passo)
{
	if (pasta.empty())
		return -1;
	int fd = open(pasta.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
	if (fd == -1)
		desiste(aviso, passo);
	return fd;
}

// As opcoes da ponte: tres pastas vazias.
constexpr const char *opcoes_da_ponte = "size=16k,nr_inodes=16,mode=0755";

// Como root, as pastas de fora ficam numa pasta 0700 que o nobody nao atravessa, e o bwrap
// as acha pelo caminho dos descritores. No espaco de montagem do filho, uma ponte (um tmpfs
// aberto a todos) cobre aquela pasta, e cada pasta aberta e ligada nela: o nobody chega a
// elas so por ali, e so nesta execucao.
static void atravessa_a_ponte(const preparo &p, int *fds, size_t n)
{
	static const char *const nomes[] = {"/a", "/b", "/c"};
	if (mount("tmpfs", p.ponte.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, opcoes_da_ponte) != 0)
		desiste(p.aviso, "ponte");
	for (size_t k = 0; k < n && k < sizeof nomes / sizeof nomes[0]; k++) {
		if (fds[k] == -1)
			continue;
		std::string lugar = p.ponte + nomes[k];
		std::string de = "/proc/self/fd/" + std::to_string(fds[k]);
		if (mkdir(lugar.c_str(), 0755) != 0 ||
		    mount(de.c_str(), lugar.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
			desiste(p.aviso, "ponte");
		close(fds[k]);
		fds[k] = abre_pasta(p.aviso, lugar, "ponte");
	}
}

// O filho: entra no cgroup, monta o rascunho, troca de usuario, limita e chama o bwrap.
[[noreturn]] static void prepara_e_executa(const preparo &p)
{
	int aviso = p.aviso;
	prctl(PR_SET_PDEATHSIG, SIGKILL);
	for (const std::string &g : p.grupos)
		if (!escreve_arquivo(g + "/cgroup.procs", "0"))
			desiste(aviso, "cgroup");

	int aluno = abre_pasta(aviso, p.aluno, "pasta do aluno");
	int saida = abre_pasta(aviso, p.saida, "pasta de saida");
	int programa = -1;
	if (p.porteiro &&
	    (programa = open(p.programa_do_porteiro.c_str(), O_RDONLY | O_CLOEXEC)) == -1)
		desiste(aviso, "porteiro");
	if (como_root()) {
		// O root monta o rascunho num espaco de montagem seu e so entao vira o nobody.
		if (unshare(CLONE_NEWNS) != 0)
			desiste(aviso, "espaco de montagem");
		monta_rascunho(p);
	} else {
		espaco_de_usuario(aviso, CLONE_NEWNS);
		monta_rascunho(p);
	}
	int rascunho = abre_pasta(aviso, p.ponto, "rascunho");
	if (como_root()) {
		// Abertas de novo neste espaco de montagem: so uma montagem dele se liga.
		for (int *fd : {&aluno, &saida})
			if (*fd != -1)
				close(*fd);
		aluno = abre_pasta(aviso, p.aluno, "pasta do aluno");
		saida = abre_pasta(aviso, p.saida, "pasta de saida");
		int pastas[] = {aluno, rascunho, saida};
		atravessa_a_ponte(p, pastas, sizeof pastas / sizeof pastas[0]);
		aluno = pastas[0];
		rascunho = pastas[1];
		saida = pastas[2];
		if (setgroups(0, nullptr) != 0 ||
		    setresgid(gid_nobody, gid_nobody, gid_nobody) != 0 ||
		    setresuid(uid_nobody, uid_nobody, uid_nobody) != 0)
			desiste(aviso, "setresuid");
		// Sem cgroup de tarefas, o limite de processos precisa de um espaco de nomes de
		// usuario so desta execucao: o nobody e de todas as pastas ao mesmo tempo.
		// Trocado o usuario, o /proc/self e do root ate isto.
		prctl(PR_SET_DUMPABLE, 1);
		if (!p.tarefas_no_grupo)
			espaco_de_usuario(aviso, 0);
	}
	const limites_isolados &l = p.limites;
	if (!p.porteiro) {
		limita(aviso, RLIMIT_CPU, static_cast<rlim_t>(l.cpu_s));
		limita(aviso, RLIMIT_FSIZE, static_cast<rlim_t>(l.arquivo_mib * mib));
		limita(aviso, RLIMIT_NOFILE, static_cast<rlim_t>(l.descritores));
	}
	if (!p.tarefas_no_grupo)
		limita(aviso, RLIMIT_NPROC, static_cast<rlim_t>(l.processos) + processos_do_bwrap);
	limita(aviso, RLIMIT_CORE, 0);
	limita(aviso, RLIMIT_MSGQUEUE, 0);
	// Sem cgroup, a memoria da execucao se reparte entre os seus processos.
	if (!p.memoria_no_grupo && !p.porteiro)
		limita(aviso, RLIMIT_AS, static_cast<rlim_t>(l.memoria_mib * mib / l.processos));

	int filtro[2];
	if (pipe2(filtro, O_CLOEXEC) != 0 || !escreve_tudo(filtro[1], filtro_seccomp()))
		desiste(aviso, "seccomp");
	close(filtro[1]);

	// Cada descritor vai para o seu numero: primeiro para longe, depois para o lugar.
	int de[descritores_do_bwrap] = {p.fds[0],  p.fds[1], p.fds[2], aluno,      rascunho, saida,
					filtro[0], p.estado, aviso,    p.controle, programa};
	for (int &fd : de)
		if (fd != -1)
			fd = fcntl(fd, F_DUPFD_CLOEXEC, descritores_do_bwrap);
	for (int alvo = 0; alvo < descritores_do_bwrap; alvo++)
		liga(de[alvo], alvo);
	fcntl(fd_aviso, F_SETFD, FD_CLOEXEC);
	fecha_a_partir_de(descritores_do_bwrap);

	signal(SIGPIPE, SIG_DFL);
	sigset_t nenhum;
	sigemptyset(&nenhum);
	sigprocmask(SIG_SETMASK, &nenhum, nullptr);
	execve(p.args[0], p.args.data(), p.env.data());
	desiste(fd_aviso, "bwrap");
}

static void acrescenta(std::vector<std::string> *v, std::initializer_list<std::string> itens)
{
	v->insert(v->end(), itens);
}

// O executavel do porteiro, que entra no isolamento como /porteiro.
constexpr const char *porteiro_isolado = "/porteiro";

// A linha de comando do bwrap para o pedido; para um porteiro, o porteiro no lugar do
// programa, como primeiro processo do espaco de processos.
static std::vector<std::string> argumentos_do_bwrap(const pedido_isolado &p, bool porteiro)
{
	std::vector<std::string> a = {caminho_do_bwrap()};
	if (porteiro)
		acrescenta(&a, {"--as-pid-1", "--perms", "0555", "--file",
				std::to_string(fd_programa_do_porteiro), porteiro_isolado});
	acrescenta(&a, {"--unshare-all", "--unshare-user", "--die-with-parent", "--new-session",
			"--cap-drop", "ALL", "--hostname", "confere", "--json-status-fd",
			std::to_string(fd_estado), "--seccomp", std::to_string(fd_filtro)});
	for (const char *pasta : pastas_do_sistema) {
		char alvo[4096];
		ssize_t n = readlink(pasta, alvo, sizeof alvo - 1);
		if (n > 0)
			acrescenta(&a,
				   {"--symlink", std::string(alvo, static_cast<size_t>(n)), pasta});
		else if (access(pasta, F_OK) == 0)
			acrescenta(&a, {"--ro-bind", pasta, pasta});
	}
	for (const char *d : dispositivos)
		acrescenta(&a, {"--dev-bind", d, d});
	// O /proc custa caro a cada execucao (o nucleo revisa todas as montagens): so quem tem
	// sanitizador o ganha. O /proc/keys mostraria as chaves do mesmo usuario, as do
	// professor comum; como nobody, o programa nao ve nenhuma do root.
	if (p.com_sanitizador) {
		acrescenta(&a, {"--proc", "/proc"});
		if (!como_root())
			acrescenta(&a, {"--ro-bind", "/dev/null", "/proc/keys"});
	}
	acrescenta(&a, {"--bind-fd", std::to_string(fd_rascunho), rascunho_isolado});
	if (!p.pasta_do_aluno.empty())
		acrescenta(&a, {"--ro-bind-fd", std::to_string(fd_aluno), pasta_do_aluno_isolada});
	if (!p.pasta_de_saida.empty())
		acrescenta(&a, {"--bind-fd", std::to_string(fd_saida), pasta_de_saida_isolada});
	acrescenta(&a,
		   {"--remount-ro", "/", "--chdir",
		    p.pasta_de_trabalho.empty() ? rascunho_isolado : p.pasta_de_trabalho, "--"});
	if (porteiro)
		a.push_back(porteiro_isolado);
	else
		a.insert(a.end(), p.argumentos.begin(), p.argumentos.end());
	return a;
}

// O chaveiro de sessao de quem confere fica para tras: quem isola passa, uma vez, a um
// novo e vazio, que as execucoes herdam. Um novo por execucao esgotaria a cota de chaves do
// usuario; o do usuario ja e outro em cada espaco de nomes de usuario.
static bool larga_o_chaveiro()
{
	// Uma troca por processo: os filhos ja nascem no chaveiro novo.
	static bool largou = false;
	largou = largou || syscall(SYS_keyctl, KEYCTL_JOIN_SESSION_KEYRING, nullptr) >= 0;
	return largou;
}

// Sobe o bwrap para o pedido, com os descritores dados; para um porteiro, com o socket de
// controle dele. Devolve o pid do bwrap, ou -1, e o que e preciso para o encerrar.
pid_t sobe_o_bwrap(const pedido_isolado &p, const int fds[3], int controle, registro *r)
{
	bool porteiro = controle != -1;
	if (caminho_do_bwrap().empty() || filtro_seccomp().empty() ||
	    (p.argumentos.empty() && !porteiro) || !larga_o_chaveiro()) {
		errno = ENOENT;
		return -1;
	}
	registro &reg = *r;
	reg.g = cria_grupo(&p.limites);
	// Sem cgroup, um programa com sanitizador roda so num porteiro, que vigia a sua memoria
	// residente: o RLIMIT_AS de uma execucao solta o mataria.
	if (p.com_sanitizador && !reg.g.limita_memoria && !porteiro) {
		desfaz_o_grupo(reg.g);
		errno = ENOMEM;
		return -1;
	}
	preparo pr;
	pr.porteiro = porteiro;
	pr.controle = controle;
	pr.programa_do_porteiro = PROGRAMA_DO_PORTEIRO;
	pr.argumentos = argumentos_do_bwrap(p, porteiro);
	pr.ambiente = {"PATH=/usr/bin:/bin", "LANG=C", std::string("HOME=") + rascunho_isolado,
		       std::string("TMPDIR=") + rascunho_isolado};
	pr.ambiente.insert(pr.ambiente.end(), p.ambiente.begin(), p.ambiente.end());
	for (std::string &a : pr.argumentos)
		pr.args.push_back(a.data());
	pr.args.push_back(nullptr);
	for (std::string &a : pr.ambiente)
		pr.env.push_back(a.data());
	pr.env.push_back(nullptr);
	pr.aluno = p.pasta_do_aluno;
	pr.saida = p.pasta_de_saida;
	pr.limites = p.limites;
	for (int k = 0; k < 3; k++)
		pr.fds[k] = fds[k];
	pr.opcoes_do_rascunho = "size=" + std::to_string(p.limites.rascunho_mib) +
				"m,nr_inodes=" + std::to_string(p.limites.rascunho_inodes) +
				",mode=0700";
	// O root monta o rascunho antes de virar o nobody, a quem o da.
	if (como_root())
		pr.opcoes_do_rascunho +=
			",uid=" + std::to_string(uid_nobody) + ",gid=" + std::to_string(gid_nobody);
	std::string modelo = pasta_de_trabalho_de_fora() + "/confere-XXXXXX";
	if (mkdtemp(modelo.data()) == nullptr) {
		desfaz_o_grupo(reg.g);
		return -1;
	}
	pr.ponto = modelo;
	pr.ponte = pasta_de_trabalho_de_fora();

	reg.ponto = pr.ponto;
	pr.grupos = pastas_do_grupo(reg.g);
	pr.memoria_no_grupo = reg.g.limita_memoria;
	pr.tarefas_no_grupo = reg.g.limita_tarefas;
	int estado[2];
	int aviso[2];
	if (pipe2(estado, O_CLOEXEC) != 0) {
		desfaz_o_grupo(reg.g);
		rmdir(pr.ponto.c_str());
		return -1;
	}
	if (pipe2(aviso, O_CLOEXEC) != 0) {
		close(estado[0]);
		close(estado[1]);
		desfaz_o_grupo(reg.g);
		rmdir(pr.ponto.c_str());
		return -1;
	}
	pr.estado = estado[1];
	pr.aviso = aviso[1];

	pid_t pid = fork();
	if (pid == 0) {
		close(estado[0]);
		close(aviso[0]);
		prepara_e_executa(pr);
	}
	close(estado[1]);
	close(aviso[1]);
	if (pid < 0) {
		close(estado[0]);
		close(aviso[0]);
		desfaz_o_grupo(reg.g);
		rmdir(pr.ponto.c_str());
		return -1;
	}
	// O aviso fecha sozinho no exec do bwrap; antes disso, so chega texto se algo falhou.
	le_ate_o_fim(aviso[0], &reg.aviso, 4096);
	fcntl(estado[0], F_SETFL, O_NONBLOCK);
	reg.estado = estado[0];
	return pid;
}

pid_t inicia_isolado(execucoes_isoladas *em, const pedido_isolado &p, int fd_entrada, int fd_saida,
		     int fd_erro)
{
	int fds[3] = {fd_entrada, fd_saida, fd_erro};
	registro reg;
	pid_t pid = sobe_o_bwrap(p, fds, -1, &reg);
	if (pid > 0)
		em->do_bwrap[pid] = reg;
	return pid;
}

bool encerra_isolado(execucoes_isoladas *em, pid_t pid, int estado, fim_isolado *f)
{
	if (encerra_no_porteiro(em, pid, estado, f))
		return true;
	auto it = em->do_bwrap.find(pid);
	if (it == em->do_bwrap.end())
		return false;
	registro reg = it->second;
	em->do_bwrap.erase(it);

	const grupo_de_controle &g = reg.g;
	f->cpu_ms = cpu_do_grupo(g);

	// O bwrap so informa o fim do programa se chegou a inicia-lo.
	std::string json;
	le_ate_o_fim(reg.estado, &json, 4096);
	bool iniciou = json.find("\"exit-code\"") != std::string::npos;
	if (!reg.aviso.empty())
		f->violacao = "o isolamento falhou: " + reg.aviso;
	else if (!iniciou && !WIFSIGNALED(estado))
		f->violacao = "o isolamento falhou: o bwrap não iniciou o programa";
	// O bwrap sai com 128 mais o sinal que matou o programa, como o shell.
	if (WIFEXITED(estado)) {
		int s = WEXITSTATUS(estado);
		if (iniciou && s > 128 && s <= 128 + maior_sinal)
			f->sinal = s - 128;
		else
			f->status = s;
	}
	if (WIFSIGNALED(estado))
		f->sinal = WTERMSIG(estado);
	// Quem o nucleo mata por falta de memoria morre de SIGKILL.
	f->sem_memoria = f->sinal == SIGKILL && grupo_sem_memoria(g);
	desfaz_o_grupo(g);

	// Morto o espaco de montagem do filho, o ponto do rascunho fica livre.
	for (int vez = 0;
	     vez < esperas_de_limpeza && rmdir(reg.ponto.c_str()) != 0 && errno == EBUSY; vez++)
		usleep(espera_de_limpeza_us);
	return true;
}
