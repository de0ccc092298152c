// O isolamento, num lugar so: cada execucao roda sob o bwrap (bubblewrap), com um filtro
// seccomp feito pela libseccomp, e num cgroup quando ha um. Garante:
//
// - Raiz minima: o programa ve /usr (e /bin, /lib, /lib64, /sbin, como no sistema),
//   /dev/null, /dev/zero e /dev/urandom, a sua pasta em /aluno so para leitura e um
//   rascunho novo em /tmp; nenhum /etc. A raiz e so para leitura. Um programa com
//   sanitizador ganha tambem um /proc novo do seu proprio espaco de processos (sem
//   /proc/keys); os outros, nenhum. A pasta de quem confere e as dos colegas nao existem
//   para ele: nao ha o que ler, mudar (chmod, utime, xattr) ou medir (stat), nem pid de
//   fora que ver.
// - Rascunho: um tmpfs novo a cada execucao, com tamanho e numero de arquivos limitados;
//   e a pasta de trabalho, o HOME e o TMPDIR do programa, e some no fim.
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
// - Fim: morto o programa, morre o seu espaco de processos; o cgroup e morto inteiro; o
//   bwrap morre se quem confere morrer. Nenhum processo sobrevive.
#include "isolamento.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "descritores.h"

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
};
constexpr int descritores_do_bwrap = 9;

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
struct grupo {
	std::string v2;
	std::string memoria;
	std::string pids;
	bool limita_memoria = false;
	bool limita_tarefas = false;
};

static std::vector<std::string> pastas_do_grupo(const grupo &g)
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
static grupo cria_grupo(const limites_isolados *l)
{
	// Cada cgroup a mais custa um tanto a cada execucao (entrar num cgroup espera o
	// nucleo): so os que limitam, ou um so para achar os processos.
	const bases_de_grupo &b = bases();
	std::string nome = nome_de_grupo_novo();
	grupo g;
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
static void desfaz_o_grupo(const grupo &g)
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

// O nucleo matou algum processo do grupo por falta de memoria?
static bool grupo_sem_memoria(const grupo &g)
{
	return (!g.v2.empty() &&
		numero_depois(le_arquivo_pequeno(g.v2 + "/memory.events"), "oom_kill ") > 0) ||
	       (!g.memoria.empty() &&
		numero_depois(le_arquivo_pequeno(g.memoria + "/memory.oom_control"), "oom_kill ") >
			0);
}

static long cpu_do_grupo(const grupo &g)
{
	long us = g.v2.empty()
			  ? -1
			  : numero_depois(le_arquivo_pequeno(g.v2 + "/cpu.stat"), "usage_usec ");
	return us < 0 ? -1 : us / 1000;
}

// ---- execucoes isoladas ----

struct registro {
	grupo g;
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
	limita(aviso, RLIMIT_CPU, static_cast<rlim_t>(l.cpu_s));
	limita(aviso, RLIMIT_FSIZE, static_cast<rlim_t>(l.arquivo_mib * mib));
	limita(aviso, RLIMIT_NOFILE, static_cast<rlim_t>(l.descritores));
	if (!p.tarefas_no_grupo)
		limita(aviso, RLIMIT_NPROC, static_cast<rlim_t>(l.processos) + processos_do_bwrap);
	limita(aviso, RLIMIT_CORE, 0);
	limita(aviso, RLIMIT_MSGQUEUE, 0);
	// Sem cgroup, a memoria da execucao se reparte entre os seus processos.
	if (!p.memoria_no_grupo)
		limita(aviso, RLIMIT_AS, static_cast<rlim_t>(l.memoria_mib * mib / l.processos));

	int filtro[2];
	if (pipe2(filtro, O_CLOEXEC) != 0 || !escreve_tudo(filtro[1], filtro_seccomp()))
		desiste(aviso, "seccomp");
	close(filtro[1]);

	// Cada descritor vai para o seu numero: primeiro para longe, depois para o lugar.
	int de[descritores_do_bwrap] = {p.fds[0], p.fds[1],  p.fds[2], aluno, rascunho,
					saida,    filtro[0], p.estado, aviso};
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

// A linha de comando do bwrap para o pedido.
static std::vector<std::string> argumentos_do_bwrap(const pedido_isolado &p)
{
	std::vector<std::string> a = {caminho_do_bwrap()};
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

pid_t inicia_isolado(const pedido_isolado &p, int fd_entrada, int fd_saida, int fd_erro)
{
	if (caminho_do_bwrap().empty() || filtro_seccomp().empty() || p.argumentos.empty() ||
	    !larga_o_chaveiro()) {
		errno = ENOENT;
		return -1;
	}
	registro reg;
	reg.g = cria_grupo(&p.limites);
	if (p.com_sanitizador && !reg.g.limita_memoria) {
		desfaz_o_grupo(reg.g);
		errno = ENOMEM;
		return -1;
	}
	preparo pr;
	pr.argumentos = argumentos_do_bwrap(p);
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
	pr.fds[0] = fd_entrada;
	pr.fds[1] = fd_saida;
	pr.fds[2] = fd_erro;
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
	registros()[pid] = reg;
	return pid;
}

bool encerra_isolado(pid_t pid, int estado, fim_isolado *f)
{
	auto it = registros().find(pid);
	if (it == registros().end())
		return false;
	registro reg = it->second;
	registros().erase(it);

	const grupo &g = reg.g;
	f->cpu_ms = cpu_do_grupo(g);

	// O bwrap so informa o fim do programa se chegou a inicia-lo.
	std::string json;
	le_ate_o_fim(reg.estado, &json, 4096);
	bool iniciou = json.find("\"exit-code\"") != std::string::npos;
	if (!reg.aviso.empty())
		f->violacao = "o isolamento falhou: " + reg.aviso;
	else if (!iniciou && !WIFSIGNALED(estado))
		f->violacao = "o isolamento falhou: o bwrap nao iniciou o programa";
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

std::string falta_para_isolar()
{
	if (caminho_do_bwrap().empty())
		return "falta o bwrap (pacote bubblewrap)";
	if (!TEM_SECCOMP)
		return "o confere foi construido sem a libseccomp (pacotes libseccomp-dev e "
		       "pkg-config)";
	if (filtro_seccomp().empty())
		return "a libseccomp nao fez o filtro de chamadas";
	int nada = open("/dev/null", O_RDWR | O_CLOEXEC);
	int erro[2];
	if (nada == -1 || pipe2(erro, O_CLOEXEC) != 0)
		return "nao deu para abrir /dev/null";
	pedido_isolado p;
	p.argumentos = {"/bin/true"};
	p.com_sanitizador = memoria_contada_num_cgroup();
	pid_t pid = inicia_isolado(p, nada, nada, erro[1]);
	close(nada);
	close(erro[1]);
	if (pid == -1) {
		close(erro[0]);
		return std::string("nao deu para iniciar o bwrap: ") + std::strerror(errno);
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
		return "um programa isolado de teste nao rodou" +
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
		*erro = "nao deu para ler a pasta: " + std::string(std::strerror(errno));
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
		c.erro = std::string("nao deu para copiar a pasta: ") + std::strerror(errno);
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
		*erro = std::string("nao deu para criar a pasta de saida: ") + std::strerror(errno);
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

size_t pastas_ao_mesmo_tempo()
{
	long nucleos = sysconf(_SC_NPROCESSORS_ONLN);
	long livre_kib = numero_depois(le_arquivo_pequeno("/proc/meminfo"), "MemAvailable:");
	long por_pasta_kib =
		(static_cast<long>(execucoes_juntas) * limites_de_programa.memoria_mib +
		 reserva_por_pasta_mib) *
		1024;
	long cabem = livre_kib > 0 ? livre_kib / 4 * 3 / por_pasta_kib : nucleos;
	return static_cast<size_t>(std::max(1L, std::min(nucleos, cabem)));
}

// ---- execucoes soltas ----

rastreio inicia_rastreio()
{
	rastreio r;
	grupo g = cria_grupo(nullptr);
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
	grupo g;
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
