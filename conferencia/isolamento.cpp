// O isolamento, num lugar so: cada programa conferido ganha um isolamento do bwrap
// (bubblewrap), com um filtro seccomp feito pela libseccomp e num cgroup quando ha um; dentro
// dele, um porteiro roda as execucoes desse programa uma de cada vez, porque subir um
// isolamento custa mais que a execucao inteira. Garante, a cada execucao:
//
// - Raiz minima: o programa ve /usr (e /bin, /lib, /lib64, /sbin, como no sistema),
//   /dev/null, /dev/zero e /dev/urandom, a sua pasta em /aluno so para leitura e um
//   rascunho novo em /tmp; nenhum /etc. A raiz e so para leitura. Um programa com
//   sanitizador ganha tambem um /proc novo do seu proprio espaco de processos (sem
//   /proc/keys); os outros, nenhum. A pasta de quem confere e as dos colegas nao existem
//   para ele: nao ha o que ler, mudar (chmod, utime, xattr) ou medir (stat), nem pid de
//   fora que ver.
// - Rascunho: um tmpfs com tamanho e numero de arquivos limitados, que o porteiro esvazia
//   depois de cada execucao; e a pasta de trabalho, o HOME e o TMPDIR do programa.
// - Rede: nenhuma, nem o 127.0.0.1 de fora, nem um socket com nome de fora.
// - Credenciais: quem confere como root roda o programa como nobody, sem grupos
//   suplementares; o chaveiro de sessao e novo e vazio; nenhuma capacidade, e nenhuma a
//   ganhar num exec.
// - Chamadas negadas pelo filtro: as do chaveiro, bpf, perf_event_open, userfaultfd,
//   io_uring, mount e as suas irmas, novos espacos de nomes, kexec, modulos, reboot, swap,
//   o SysV IPC, as filas do POSIX e o memfd_create, que guardariam memoria fora de
//   qualquer limite, e open_by_handle_at. O ptrace fica: so alcanca os processos da
//   propria execucao, e o LeakSanitizer precisa dele.
// - Ambiente: so PATH, LANG=C, HOME, TMPDIR e o que o pedido acrescentar; nenhum
//   descritor alem de 0, 1 e 2.
// - Recursos: a memoria da execucao inteira (todos os processos, o rascunho e o que o
//   nucleo gasta por eles) e as suas tarefas sao contadas num cgroup; sem cgroup, cada
//   processo tem o RLIMIT_AS de uma fatia da memoria e o RLIMIT_NPROC limita quantos
//   sao. Por processo: CPU, tamanho de arquivo, descritores, nenhum core.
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

#include "descritores.h"
#include "porteiro.h"

// Quem confere como root cede o lugar ao nobody: o programa nao herda nada do root.
constexpr uid_t uid_nobody = 65534;
constexpr gid_t gid_nobody = 65534;

constexpr long mib = 1024L * 1024L;

// O bwrap e dois processos seus (o de fora e o primeiro do espaco de processos) alem dos
// do programa: contam nos limites de processos.
constexpr int processos_do_bwrap = 2;

// O maior sinal: um status acima de 128 e ate 128 mais ele e um programa morto por sinal.
constexpr int maior_sinal = 64;

// A copia da pasta de um aluno: bastante para os executaveis e fontes de uma turma.
constexpr long copia_maxima_mib = 128;
constexpr int copia_maxima_entradas = 1000;

// A memoria do proprio confere por pasta, alem da de uma execucao.
constexpr long reserva_por_pasta_mib = 64;

// Ate quando esperar um cgroup ou o rascunho esvaziarem: o bwrap de fora sai antes dos
// processos de dentro, que morrem logo depois.
constexpr int esperas_de_limpeza = 2000;
constexpr useconds_t espera_de_limpeza_us = 100;

// Os numeros que os descritores tem ao chegar no bwrap.
enum descritor_do_bwrap {
	fd_aluno = 3,
	fd_rascunho = 4,
	fd_saida = 5,
	fd_filtro = 6,
	fd_estado = 7,
	fd_aviso = 8,
	fd_controle = fd_do_controle,
	fd_programa_do_porteiro = 10,
};
constexpr int descritores_do_bwrap = 11;

// Chamadas que um programa de console e o compilador nunca fazem.
static const char *const chamadas_negadas[] = {
	"keyctl",
	"add_key",
	"request_key",
	"bpf",
	"perf_event_open",
	"userfaultfd",
	"io_uring_setup",
	"io_uring_enter",
	"io_uring_register",
	"mount",
	"umount2",
	"pivot_root",
	"move_mount",
	"open_tree",
	"fsopen",
	"fsconfig",
	"fsmount",
	"fspick",
	"mount_setattr",
	"unshare",
	"setns",
	"kexec_load",
	"kexec_file_load",
	"init_module",
	"finit_module",
	"delete_module",
	"reboot",
	"swapon",
	"swapoff",
	"syslog",
	"acct",
	"quotactl",
	"open_by_handle_at",
	"name_to_handle_at",
	"lookup_dcookie",
	"iopl",
	"ioperm",
	"vhangup",
	"fanotify_init",
	"shmget",
	"shmat",
	"shmdt",
	"shmctl",
	"msgget",
	"msgsnd",
	"msgrcv",
	"msgctl",
	"semget",
	"semop",
	"semtimedop",
	"semctl",
	"memfd_create",
	"mq_open",
	"mq_unlink",
	"mq_timedsend",
	"mq_timedreceive",
	"mq_notify",
	"mq_getsetattr",
};

// Os espacos de nomes novos que um clone nao pode pedir.
static const unsigned long espacos_novos[] = {CLONE_NEWNS,    CLONE_NEWUSER, CLONE_NEWPID,
					      CLONE_NEWNET,   CLONE_NEWIPC,  CLONE_NEWUTS,
					      CLONE_NEWCGROUP};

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

static std::string pasta_temporaria()
{
	const char *t = std::getenv("TMPDIR");
	return t != nullptr && t[0] != '\0' ? t : "/tmp";
}

// Quem confere e root: o isolamento roda como nobody.
static bool como_root()
{
	return geteuid() == 0;
}

static gid_t gid_de_fora()
{
	return como_root() ? gid_nobody : getgid();
}

// O nobody chega ate la? (o root chega a tudo; o professor, as suas pastas)
static bool todos_alcancam(const std::string &pasta)
{
	for (size_t k = 0; k != std::string::npos; k = pasta.find('/', k + 1)) {
		std::string parte = k == 0 ? "/" : pasta.substr(0, k);
		struct stat st;
		if (stat(parte.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0)
			return false;
	}
	struct stat st;
	return stat(pasta.c_str(), &st) == 0 && (st.st_mode & S_IXOTH) != 0;
}

// Onde pôr os rascunhos e as copias: o TMPDIR, se o usuario do isolamento chega nele.
static std::string pasta_de_trabalho_de_fora()
{
	std::string t = pasta_temporaria();
	return !como_root() || todos_alcancam(t) ? t : "/tmp";
}

static std::string caminho_do_bwrap()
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

// O filtro em BPF, feito uma vez por processo; vazio sem a libseccomp.
static const std::string &filtro_seccomp()
{
	static std::string bpf = []() {
		std::string r;
#if TEM_SECCOMP
		scmp_filter_ctx c = seccomp_init(SCMP_ACT_ALLOW);
		if (c == nullptr)
			return r;
		bool ok = true;
		for (const char *nome : chamadas_negadas) {
			int nr = seccomp_syscall_resolve_name(nome);
			if (nr != __NR_SCMP_ERROR)
				ok = ok && seccomp_rule_add(c, SCMP_ACT_ERRNO(EPERM), nr, 0) == 0;
		}
		// Sem o clone3 a glibc volta ao clone, cujas flags o filtro ve.
		ok = ok && seccomp_rule_add(c, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
		for (unsigned long espaco : espacos_novos)
			ok = ok &&
			     seccomp_rule_add(c, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1,
					      SCMP_A0(SCMP_CMP_MASKED_EQ, espaco, espaco)) == 0;
		int fd = memfd_create("seccomp", MFD_CLOEXEC);
		if (ok && fd != -1 && seccomp_export_bpf(c, fd) == 0 && lseek(fd, 0, SEEK_SET) == 0)
			le_ate_o_fim(fd, &r, 1U << 20);
		else if (fd != -1)
			close(fd);
		seccomp_release(c);
#endif
		return r;
	}();
	return bpf;
}

// ---- cgroups ----

// Onde criar os cgroups das execucoes, achado uma vez por processo.
struct bases_de_grupo {
	std::string v2;         // cgroup v2: mata de uma vez e mede a CPU
	bool v2_limita = false; // com os controladores de memoria e de processos
	std::string memoria;    // cgroup v1 de memoria
	std::string pids;       // cgroup v1 de processos
};

// Onde a hierarquia esta montada: a do v2 (controlador vazio) ou a v1 que tem o controlador.
static std::string montagem_do_cgroup(const std::string &controlador)
{
	std::istringstream linhas(le_arquivo_pequeno("/proc/self/mountinfo"));
	std::string linha;
	while (std::getline(linhas, linha)) {
		// id pai dispositivo raiz ponto opcoes [campos opcionais] - tipo fonte opcoes
		std::istringstream campos(linha);
		std::string campo;
		std::string raiz;
		std::string ponto;
		campos >> campo >> campo >> campo >> raiz >> ponto;
		while (campos >> campo && campo != "-") {
		}
		std::string tipo;
		std::string opcoes;
		campos >> tipo >> campo >> opcoes;
		if (raiz != "/")
			continue;
		if (controlador.empty() && tipo == "cgroup2")
			return ponto;
		if (!controlador.empty() && tipo == "cgroup" &&
		    ("," + opcoes + ",").find("," + controlador + ",") != std::string::npos)
			return ponto;
	}
	return "";
}

// O cgroup deste processo na hierarquia do controlador (vazio: a do v2).
static std::string meu_cgroup(const std::string &controlador)
{
	std::istringstream linhas(le_arquivo_pequeno("/proc/self/cgroup"));
	std::string linha;
	while (std::getline(linhas, linha)) {
		size_t a = linha.find(':');
		size_t b = linha.find(':', a + 1);
		if (a == std::string::npos || b == std::string::npos)
			continue;
		std::string lista = "," + linha.substr(a + 1, b - a - 1) + ",";
		bool e_este = controlador.empty()
				      ? linha.compare(0, a, "0") == 0 && lista == ",,"
				      : lista.find("," + controlador + ",") != std::string::npos;
		if (e_este)
			return linha.substr(b + 1);
	}
	return "";
}

// Da para criar cgroups aqui? Cria e apaga um de prova.
static bool cria_se_pode(const std::string &pasta)
{
	std::string prova = pasta + "/confere-prova-" + std::to_string(getpid());
	if (mkdir(prova.c_str(), 0755) != 0)
		return errno == EEXIST && rmdir(prova.c_str()) == 0;
	return rmdir(prova.c_str()) == 0;
}

static bool tem_controladores(const std::string &pasta)
{
	std::string c = " " + le_arquivo_pequeno(pasta + "/cgroup.subtree_control");
	std::replace(c.begin(), c.end(), '\n', ' ');
	return c.find(" memory ") != std::string::npos && c.find(" pids ") != std::string::npos;
}

// O v2: como root, a raiz da hierarquia; senao, o proprio cgroup, se foi delegado a quem
// confere (systemd-run --user --scope -p Delegate=yes). Nele, o confere passa para uma
// folha propria, para que as execucoes possam ter memoria e processos limitados.
static void acha_v2(bases_de_grupo *b)
{
	std::string montagem = montagem_do_cgroup("");
	std::string meu = meu_cgroup("");
	if (montagem.empty())
		return;
	if (como_root() && cria_se_pode(montagem)) {
		b->v2 = montagem;
		b->v2_limita = tem_controladores(montagem);
		return;
	}
	std::string proprio = montagem + (meu == "/" ? "" : meu);
	if (meu.empty() || access((proprio + "/cgroup.subtree_control").c_str(), W_OK) != 0 ||
	    !cria_se_pode(proprio))
		return;
	b->v2 = proprio;
	std::string folha = proprio + "/confere-principal";
	if ((mkdir(folha.c_str(), 0755) == 0 || errno == EEXIST) &&
	    escreve_arquivo(folha + "/cgroup.procs", "0"))
		escreve_arquivo(proprio + "/cgroup.subtree_control", "+memory +pids");
	b->v2_limita = tem_controladores(proprio);
}

static const bases_de_grupo &bases()
{
	static bool achou = false;
	static bases_de_grupo b;
	static const bases_de_grupo nenhuma;
	// O ambiente CONFERE_SEM_CGROUP=1 faz como numa maquina sem cgroup: assim se testa o
	// caminho dos rlimits, que so aperta.
	const char *sem = std::getenv("CONFERE_SEM_CGROUP");
	if (sem != nullptr && std::strcmp(sem, "1") == 0)
		return nenhuma;
	// Um filho herda o que o pai achou.
	if (achou)
		return b;
	achou = true;
	acha_v2(&b);
	for (const char *c : {"memory", "pids"}) {
		std::string montagem = montagem_do_cgroup(c);
		std::string meu = meu_cgroup(c);
		std::string pasta = montagem + (meu == "/" ? "" : meu);
		if (!montagem.empty() && !meu.empty() && cria_se_pode(pasta))
			(std::string(c) == "memory" ? b.memoria : b.pids) = pasta;
	}
	return b;
}

bool memoria_contada_num_cgroup()
{
	const bases_de_grupo &b = bases();
	return b.v2_limita || !b.memoria.empty();
}

// Os cgroups de uma execucao.
struct grupo_de_controle {
	std::string v2;
	std::string memoria;
	std::string pids;
	bool limita_memoria = false;
	bool limita_tarefas = false;
};

static std::vector<std::string> pastas_do_grupo(const grupo_de_controle &g)
{
	std::vector<std::string> r;
	for (const std::string *p : {&g.v2, &g.memoria, &g.pids})
		if (!p->empty())
			r.push_back(*p);
	return r;
}

static std::string nome_de_grupo_novo()
{
	static unsigned sequencia = 0;
	return "/confere-" + std::to_string(getpid()) + "-" + std::to_string(++sequencia);
}

static bool cria_pasta(const std::string &base, const std::string &nome, std::string *pasta)
{
	if (base.empty() || mkdir((base + nome).c_str(), 0755) != 0)
		return false;
	*pasta = base + nome;
	return true;
}

// Sem swap na maquina, nao ha limite de swap a escrever.
static bool ha_swap()
{
	static bool ha = le_arquivo_pequeno("/proc/swaps").find('\n') !=
			 le_arquivo_pequeno("/proc/swaps").rfind('\n');
	return ha;
}

// Os cgroups de uma execucao, com os limites dados; sem limites, so para achar os seus
// processos no fim.
static grupo_de_controle cria_grupo(const limites_isolados *l)
{
	// Cada cgroup a mais custa um tanto a cada execucao (entrar num cgroup espera o
	// nucleo): so os que limitam, ou um so para achar os processos.
	const bases_de_grupo &b = bases();
	std::string nome = nome_de_grupo_novo();
	grupo_de_controle g;
	if (l == nullptr) {
		if (!cria_pasta(b.v2, nome, &g.v2))
			cria_pasta(b.pids.empty() ? b.memoria : b.pids, nome, &g.pids);
		return g;
	}
	std::string memoria = std::to_string(l->memoria_mib * mib);
	std::string tarefas = std::to_string(l->processos + processos_do_bwrap);
	if (b.v2_limita && cria_pasta(b.v2, nome, &g.v2)) {
		if (ha_swap())
			escreve_arquivo(g.v2 + "/memory.swap.max", "0");
		escreve_arquivo(g.v2 + "/memory.oom.group", "1");
		g.limita_memoria = escreve_arquivo(g.v2 + "/memory.max", memoria);
		g.limita_tarefas = escreve_arquivo(g.v2 + "/pids.max", tarefas);
		return g;
	}
	// No v1, o da memoria e o dos processos; sem eles, o v2 so para matar e medir a CPU.
	if (b.memoria.empty() && b.pids.empty())
		cria_pasta(b.v2, nome, &g.v2);
	if (cria_pasta(b.memoria, nome, &g.memoria)) {
		g.limita_memoria = escreve_arquivo(g.memoria + "/memory.limit_in_bytes", memoria);
		if (ha_swap())
			escreve_arquivo(g.memoria + "/memory.memsw.limit_in_bytes", memoria);
	}
	if (cria_pasta(b.pids, nome, &g.pids))
		g.limita_tarefas = escreve_arquivo(g.pids + "/pids.max", tarefas);
	return g;
}

static long numero_depois(const std::string &texto, const std::string &chave)
{
	size_t k = texto.find(chave);
	if (k == std::string::npos)
		return -1;
	return std::strtol(texto.c_str() + k + chave.size(), nullptr, 10);
}

// Mata todo processo dos cgroups e os apaga. Quase sempre ja estao vazios: so um cgroup que
// se recusa a sair tem processos a matar.
static void desfaz_o_grupo(const grupo_de_controle &g)
{
	std::vector<std::string> pastas = pastas_do_grupo(g);
	bool matou = false;
	for (int vez = 0; vez < esperas_de_limpeza && !pastas.empty(); vez++) {
		std::vector<std::string> cheias;
		for (const std::string &p : pastas)
			if (rmdir(p.c_str()) != 0 && errno == EBUSY)
				cheias.push_back(p);
		pastas = cheias;
		if (!matou && !pastas.empty() && !g.v2.empty())
			matou = escreve_arquivo(g.v2 + "/cgroup.kill", "1");
		for (const std::string &p : matou ? std::vector<std::string>() : pastas) {
			std::istringstream pids(le_arquivo_pequeno(p + "/cgroup.procs"));
			pid_t pid;
			while (pids >> pid)
				kill(pid, SIGKILL);
		}
		if (!pastas.empty())
			usleep(espera_de_limpeza_us);
	}
}

// O nucleo matou algum processo do grupo_de_controle por falta de memoria?
static bool grupo_sem_memoria(const grupo_de_controle &g)
{
	return (!g.v2.empty() &&
		numero_depois(le_arquivo_pequeno(g.v2 + "/memory.events"), "oom_kill ") > 0) ||
	       (!g.memoria.empty() &&
		numero_depois(le_arquivo_pequeno(g.memoria + "/memory.oom_control"), "oom_kill ") >
			0);
}

static long cpu_do_grupo(const grupo_de_controle &g)
{
	long us = g.v2.empty()
			  ? -1
			  : numero_depois(le_arquivo_pequeno(g.v2 + "/cpu.stat"), "usage_usec ");
	return us < 0 ? -1 : us / 1000;
}

// ---- execucoes isoladas ----

struct registro {
	grupo_de_controle g;
	std::string ponto; // onde o rascunho foi montado, fora
	int estado = -1;   // o --json-status-fd do bwrap
	std::string aviso; // o que deu errado antes do bwrap
};

static std::map<pid_t, registro> &registros()
{
	static std::map<pid_t, registro> r;
	return r;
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
	static bool largou = false;
	largou = largou || syscall(SYS_keyctl, KEYCTL_JOIN_SESSION_KEYRING, nullptr) >= 0;
	return largou;
}

// Sobe o bwrap para o pedido, com os descritores dados; para um porteiro, com o socket de
// controle dele. Devolve o pid do bwrap, ou -1, e o que e preciso para o encerrar.
static pid_t sobe_o_bwrap(const pedido_isolado &p, const int fds[3], int controle, registro *r)
{
	bool porteiro = controle != -1;
	if (caminho_do_bwrap().empty() || filtro_seccomp().empty() ||
	    (p.argumentos.empty() && !porteiro) || !larga_o_chaveiro()) {
		errno = ENOENT;
		return -1;
	}
	registro &reg = *r;
	reg.g = cria_grupo(&p.limites);
	if (p.com_sanitizador && !reg.g.limita_memoria) {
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

pid_t inicia_isolado(const pedido_isolado &p, int fd_entrada, int fd_saida, int fd_erro)
{
	int fds[3] = {fd_entrada, fd_saida, fd_erro};
	registro reg;
	pid_t pid = sobe_o_bwrap(p, fds, -1, &reg);
	if (pid > 0)
		registros()[pid] = reg;
	return pid;
}

static bool encerra_no_porteiro(pid_t pid, int estado, fim_isolado *f);

bool encerra_isolado(pid_t pid, int estado, fim_isolado *f)
{
	if (encerra_no_porteiro(pid, estado, f))
		return true;
	auto it = registros().find(pid);
	if (it == registros().end())
		return false;
	registro reg = it->second;
	registros().erase(it);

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

static std::vector<porteiro> &porteiros()
{
	static std::vector<porteiro> p;
	return p;
}

// Uma execucao entregue a um porteiro: quem a representa e um processo nosso, que manda o
// pedido, espera a resposta e a deixa no relato.
struct no_porteiro {
	size_t porteiro;
	int relato;
	long mortes_antes; // as mortes por falta de memoria no cgroup, antes desta execucao
};

static std::map<pid_t, no_porteiro> &execucoes_no_porteiro()
{
	static std::map<pid_t, no_porteiro> r;
	return r;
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
	static bool registrado = false;
	if (!registrado)
		registrado = std::atexit(larga_os_porteiros) == 0;
	std::string chave = chave_do_pedido(p);
	std::vector<porteiro> &ps = porteiros();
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
	// Sem cgroup, a memoria da execucao se reparte entre os seus processos.
	c.memoria = memoria_contada_num_cgroup() ? 0 : l.memoria_mib * mib / l.processos;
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

pid_t inicia_no_porteiro(const pedido_isolado &p, int fd_entrada, int fd_saida, int fd_erro)
{
	if (p.argumentos.empty()) {
		errno = ENOENT;
		return -1;
	}
	if (p.com_sanitizador && !memoria_contada_num_cgroup()) {
		errno = ENOMEM;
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
	execucoes_no_porteiro()[pid] = {static_cast<size_t>(o - porteiros().data()), relato[0],
					mortes};
	return pid;
}

static bool encerra_no_porteiro(pid_t pid, int estado, fim_isolado *f)
{
	auto it = execucoes_no_porteiro().find(pid);
	if (it == execucoes_no_porteiro().end())
		return false;
	no_porteiro n = it->second;
	execucoes_no_porteiro().erase(it);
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
		if (r.erro_exec != 0)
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
	f->sem_memoria = f->sinal == SIGKILL && sem_memoria;
	return true;
}

pid_t processo_do_programa(pid_t pid)
{
	auto it = execucoes_no_porteiro().find(pid);
	if (it == execucoes_no_porteiro().end())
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
	pid_t pid = inicia_isolado(p, nada, nada, erro[1]);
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
	encerra_isolado(pid, estado, &f);
	if (!texto.empty() && texto.back() == '\n')
		texto.pop_back();
	if (!f.violacao.empty())
		return f.violacao + (texto.empty() ? "" : " (" + texto + ")");
	if (f.status != 0)
		return "um programa isolado de teste não rodou" +
		       (texto.empty() ? std::string() : " (" + texto + ")");
	return "";
}

// ---- a copia da pasta do aluno ----

struct copia_em_curso {
	long bytes = 0;
	int entradas = 0;
	gid_t grupo;
	std::string erro;
};

static bool copia_arquivo(int de, int para, const std::string &nome, copia_em_curso *c)
{
	char buf[65536];
	ssize_t n;
	while ((n = read(de, buf, sizeof buf)) > 0) {
		c->bytes += n;
		if (c->bytes > copia_maxima_mib * mib) {
			c->erro = "a pasta passa de " + std::to_string(copia_maxima_mib) + " MiB";
			return false;
		}
		if (!escreve_tudo(para, std::string(buf, static_cast<size_t>(n)))) {
			c->erro = nome + ": " + std::strerror(errno);
			return false;
		}
	}
	if (n < 0)
		c->erro = nome + ": " + std::strerror(errno);
	return n == 0;
}

static bool copia_pasta(int de, int para, const std::string &nome, copia_em_curso *c);

// Copia uma entrada ja aberta (fd) para o nome n em "para": uma pasta, com o que ela tem,
// ou um arquivo comum, executavel ou nao; o resto fica de fora.
static bool copia_entrada(int fd, const struct stat &st, int para, const std::string &n,
			  const std::string &caminho, copia_em_curso *c)
{
	bool ok = true;
	if (S_ISDIR(st.st_mode)) {
		ok = mkdirat(para, n.c_str(), 0750) == 0;
		int sub = ok ? openat(para, n.c_str(),
				      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
			     : -1;
		ok = ok && sub != -1 && fchown(sub, static_cast<uid_t>(-1), c->grupo) == 0 &&
		     copia_pasta(fd, sub, caminho, c);
		if (sub != -1)
			close(sub);
	} else if (S_ISREG(st.st_mode)) {
		mode_t modo = (st.st_mode & 0111) != 0 ? 0750 : 0640;
		int novo = openat(para, n.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, modo);
		ok = novo != -1 && fchown(novo, static_cast<uid_t>(-1), c->grupo) == 0 &&
		     fchmod(novo, modo) == 0 && copia_arquivo(fd, novo, caminho, c);
		if (novo != -1)
			close(novo);
	}
	if (!ok && c->erro.empty())
		c->erro = caminho + ": " + std::strerror(errno);
	return ok;
}

// Copia o conteudo da pasta "de" para a pasta "para", ambas ja abertas; os nomes so
// servem para as mensagens.
static bool copia_pasta(int de, int para, const std::string &nome, copia_em_curso *c)
{
	int dup_de = dup(de);
	DIR *d = dup_de == -1 ? nullptr : fdopendir(dup_de);
	if (d == nullptr) {
		c->erro = nome + ": " + std::strerror(errno);
		return false;
	}
	bool ok = true;
	while (dirent *e = readdir(d)) {
		std::string n = e->d_name;
		if (n == "." || n == "..")
			continue;
		if (++c->entradas > copia_maxima_entradas) {
			c->erro = "a pasta tem mais de " + std::to_string(copia_maxima_entradas) +
				  " arquivos";
			ok = false;
			break;
		}
		std::string caminho = nome;
		caminho += "/";
		caminho += n;
		// Sem seguir links, e sem travar num fifo: so arquivos comuns e pastas passam.
		int fd = openat(de, n.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
		if (fd == -1 && (errno == ELOOP || errno == ENXIO))
			continue;
		struct stat st;
		ok = fd != -1 && fstat(fd, &st) == 0 && copia_entrada(fd, st, para, n, caminho, c);
		if (!ok && c->erro.empty())
			c->erro = caminho + ": " + std::strerror(errno);
		if (fd != -1)
			close(fd);
		if (!ok)
			break;
	}
	closedir(d);
	return ok;
}

std::string prepara_pasta_do_aluno(const std::string &pasta, std::string *erro)
{
	int de = open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (de == -1) {
		*erro = "não deu para ler a pasta: " + std::string(std::strerror(errno));
		return "";
	}
	std::string copia = pasta_de_trabalho_de_fora() + "/confere-aluno-XXXXXX";
	copia_em_curso c;
	c.grupo = gid_de_fora();
	int para = -1;
	bool ok = mkdtemp(copia.data()) != nullptr &&
		  (para = open(copia.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) != -1 &&
		  fchown(para, static_cast<uid_t>(-1), c.grupo) == 0 && fchmod(para, 0750) == 0 &&
		  copia_pasta(de, para, pasta, &c);
	if (c.erro.empty() && !ok)
		c.erro = std::string("não deu para copiar a pasta: ") + std::strerror(errno);
	close(de);
	if (para != -1)
		close(para);
	if (!ok) {
		*erro = c.erro;
		descarta_pasta_do_aluno(copia);
		return "";
	}
	return copia;
}

// Trechos que so o runtime de um sanitizador traz, ligado estatica ou dinamicamente.
static const char *const marcas_de_sanitizador[] = {
	"AddressSanitizer", "libasan.so",    "UndefinedBehaviorSanitizer",
	"libubsan.so",      "LeakSanitizer", "ThreadSanitizer"};

static bool arquivo_tem_sanitizador(int fd)
{
	std::string resto;
	char buf[65536];
	ssize_t n;
	while ((n = read(fd, buf, sizeof buf)) > 0) {
		// Uma marca pode cair na divisa entre dois pedacos: o fim do anterior vem junto.
		std::string pedaco = resto + std::string(buf, static_cast<size_t>(n));
		for (const char *m : marcas_de_sanitizador)
			if (pedaco.find(m) != std::string::npos)
				return true;
		resto = pedaco.substr(pedaco.size() - std::min<size_t>(pedaco.size(), 32));
	}
	return false;
}

static bool pasta_tem_sanitizador(int pasta)
{
	int dup_pasta = dup(pasta);
	DIR *d = dup_pasta == -1 ? nullptr : fdopendir(dup_pasta);
	bool tem = false;
	while (d != nullptr && !tem) {
		dirent *e = readdir(d);
		if (e == nullptr)
			break;
		if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
			continue;
		int fd = openat(pasta, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
		struct stat st;
		if (fd != -1 && fstat(fd, &st) == 0)
			tem = S_ISDIR(st.st_mode) ? pasta_tem_sanitizador(fd)
			      : S_ISREG(st.st_mode) && (st.st_mode & 0111)
				      ? arquivo_tem_sanitizador(fd)
				      : false;
		if (fd != -1)
			close(fd);
	}
	if (d != nullptr)
		closedir(d);
	return tem;
}

bool tem_sanitizador(const std::string &pasta)
{
	int fd = open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	bool tem = fd != -1 && pasta_tem_sanitizador(fd);
	if (fd != -1)
		close(fd);
	return tem;
}

std::string prepara_pasta_de_saida(std::string *erro)
{
	std::string pasta = pasta_de_trabalho_de_fora() + "/confere-saida-XXXXXX";
	// Como root, a pasta passa ao nobody, que escreve nela; o root le qualquer uma.
	if (mkdtemp(pasta.data()) == nullptr ||
	    (como_root() && chown(pasta.c_str(), uid_nobody, gid_nobody) != 0)) {
		*erro = std::string("não deu para criar a pasta de saída: ") + std::strerror(errno);
		rmdir(pasta.c_str());
		return "";
	}
	return pasta;
}

static void apaga_arvore(int pai, const char *nome)
{
	int fd = openat(pai, nome, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
	DIR *d = fd == -1 ? nullptr : fdopendir(fd);
	if (d != nullptr) {
		while (dirent *e = readdir(d)) {
			std::string n = e->d_name;
			if (n == "." || n == "..")
				continue;
			if (unlinkat(fd, n.c_str(), 0) != 0 && errno == EISDIR)
				apaga_arvore(fd, n.c_str());
		}
		closedir(d);
	}
	unlinkat(pai, nome, AT_REMOVEDIR);
}

void descarta_pasta_do_aluno(const std::string &copia)
{
	if (!copia.empty())
		apaga_arvore(AT_FDCWD, copia.c_str());
}

// Uma conferencia passa parte do tempo esperando o programa (um pedido que aparece com
// atraso no terminal): com mais delas que nucleos, os nucleos nao ficam parados.
constexpr long tarefas_por_nucleo = 3;

size_t pastas_ao_mesmo_tempo()
{
	// Os nucleos que este processo pode usar (um taskset ou um cpuset limitam), nao os da
	// maquina.
	cpu_set_t meus;
	long nucleos = sched_getaffinity(0, sizeof meus, &meus) == 0
			       ? CPU_COUNT(&meus)
			       : sysconf(_SC_NPROCESSORS_ONLN);
	long livre_kib = numero_depois(le_arquivo_pequeno("/proc/meminfo"), "MemAvailable:");
	long por_pasta_kib =
		(static_cast<long>(execucoes_juntas) * limites_de_programa.memoria_mib +
		 reserva_por_pasta_mib) *
		1024;
	long cabem = livre_kib > 0 ? livre_kib / 4 * 3 / por_pasta_kib : nucleos;
	return static_cast<size_t>(std::max(1L, std::min(tarefas_por_nucleo * nucleos, cabem)));
}

// ---- execucoes soltas ----

rastreio inicia_rastreio()
{
	rastreio r;
	grupo_de_controle g = cria_grupo(nullptr);
	r.v2 = g.v2;
	r.v1 = g.pids;
	if (r.v2.empty() && r.v1.empty())
		r.adota_orfaos = prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0;
	return r;
}

bool rastreio_por_cgroup()
{
	const bases_de_grupo &b = bases();
	return !b.v2.empty() || !b.pids.empty() || !b.memoria.empty();
}

bool entra_no_rastreio(const rastreio &r)
{
	for (const std::string *g : {&r.v2, &r.v1})
		if (!g->empty() && !escreve_arquivo(*g + "/cgroup.procs", "0"))
			return false;
	return true;
}

// Os filhos deste processo: sob PR_SET_CHILD_SUBREAPER, os orfaos vem para ca.
static std::vector<pid_t> meus_filhos()
{
	std::vector<pid_t> r;
	DIR *d = opendir("/proc/self/task");
	if (d == nullptr)
		return r;
	while (dirent *e = readdir(d)) {
		if (e->d_name[0] == '.')
			continue;
		std::istringstream filhos(le_arquivo_pequeno(std::string("/proc/self/task/") +
							     e->d_name + "/children"));
		pid_t p;
		while (filhos >> p)
			r.push_back(p);
	}
	closedir(d);
	return r;
}

long encerra_rastreio(const rastreio &r)
{
	grupo_de_controle g;
	g.v2 = r.v2;
	g.pids = r.v1;
	long cpu = cpu_do_grupo(g);
	desfaz_o_grupo(g);
	// A lista do /proc pode perder um orfao que muda de pai agora: quem diz se sobrou algum
	// filho e o wait. Quem adota orfaos nao tem outros filhos neste momento.
	for (int vez = 0; r.adota_orfaos && vez < esperas_de_limpeza; vez++) {
		std::vector<pid_t> filhos = meus_filhos();
		for (pid_t f : filhos)
			kill(f, SIGKILL);
		pid_t colhido = waitpid(-1, nullptr, filhos.empty() ? WNOHANG : 0);
		if (colhido == -1 && errno == ECHILD)
			break;
		if (colhido == 0)
			usleep(espera_de_limpeza_us);
	}
	return cpu;
}
