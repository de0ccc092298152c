// Isolamento com o que o proprio nucleo da: espacos de nomes de usuario, de montagem, de
// processos e de rede, um tmpfs como rascunho, limites do setrlimit e regras do Landlock.
#include "isolamento.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <vector>

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "processo.h"

// O Landlock como o nucleo o define; os cabecalhos do sistema podem ser mais velhos que ele.
constexpr unsigned landlock_versao = 1U << 0;
constexpr int landlock_regra_abaixo_de = 1;
constexpr uint64_t landlock_executar = 1ULL << 0;
constexpr uint64_t landlock_ler_arquivo = 1ULL << 2;
constexpr uint64_t landlock_ler_pasta = 1ULL << 3;
constexpr uint64_t landlock_rede_tcp = (1ULL << 0) | (1ULL << 1); // bind e connect
constexpr uint64_t landlock_escopo = (1ULL << 0) | (1ULL << 1);   // unix abstrato e sinais

struct regras_landlock {
	uint64_t arquivos;
	uint64_t rede;
	uint64_t escopo;
};

struct __attribute__((packed)) abaixo_de {
	uint64_t acessos;
	int32_t pasta;
};

constexpr uint64_t landlock_escrever_arquivo = 1ULL << 1;
constexpr uint64_t so_leitura = landlock_executar | landlock_ler_arquivo | landlock_ler_pasta;

// O que o sistema deixa ler e executar; cada uma so se existir.
static const char *const pastas_do_sistema[] = {"/usr", "/lib", "/lib64", "/bin", "/etc"};

// O Landlock nao barra o connect a um socket com nome; estas pastas, onde eles moram (o do
// D-Bus, o do Docker, o do X), ficam cobertas por um tmpfs vazio.
static const char *const pastas_cobertas[] = {"/tmp", "/run", "/var/tmp", "/dev/shm"};

// Quem e o programa visto de fora. Quem confere como root cede o lugar ao nobody: so assim
// o limite de processos vale, e o programa nao herda nada do root.
constexpr uid_t uid_nobody = 65534;

struct registro {
	std::string rascunho;
	std::string aviso; // o que deu errado ao preparar o isolamento
};

// Os rascunhos em uso, pelo pid do programa.
static std::map<pid_t, registro> &registros()
{
	static std::map<pid_t, registro> r;
	return r;
}

static int versao_do_landlock()
{
	long v = syscall(SYS_landlock_create_ruleset, nullptr, 0, landlock_versao);
	return v < 0 ? 0 : static_cast<int>(v);
}

// Todos os direitos de arquivo que a versao conhece: o que nao for dado fica proibido.
static uint64_t direitos_de_arquivo(int versao)
{
	int bits = 13; // versao 1
	if (versao >= 2)
		bits = 14; // refer
	if (versao >= 3)
		bits = 15; // truncate
	if (versao >= 5)
		bits = 16; // ioctl em dispositivos
	return (1ULL << bits) - 1;
}

// Tamanho da estrutura de regras que a versao entende.
static size_t tamanho_das_regras(int versao)
{
	if (versao >= 6)
		return sizeof(regras_landlock);
	if (versao >= 4)
		return 2 * sizeof(uint64_t);
	return sizeof(uint64_t);
}

// No filho, antes do exec: diz o motivo pelo aviso e sai.
[[noreturn]] static void desiste(int aviso, const char *passo)
{
	std::string m = std::string(passo) + ": " + std::strerror(errno);
	ssize_t n = write(aviso, m.data(), m.size());
	(void)n;
	_exit(126);
}

static bool permite(int conjunto, const char *caminho, uint64_t acessos)
{
	int fd = open(caminho, O_PATH | O_CLOEXEC);
	if (fd == -1)
		return errno == ENOENT; // uma pasta que nao existe nao precisa de regra
	abaixo_de regra = {acessos, fd};
	long r = syscall(SYS_landlock_add_rule, conjunto, landlock_regra_abaixo_de, &regra, 0);
	close(fd);
	return r == 0;
}

static void aplica_landlock(int aviso, int versao, const std::string &pasta_do_programa)
{
	regras_landlock regras = {direitos_de_arquivo(versao), landlock_rede_tcp, landlock_escopo};
	long conjunto =
		syscall(SYS_landlock_create_ruleset, &regras, tamanho_das_regras(versao), 0);
	if (conjunto < 0)
		desiste(aviso, "landlock");
	int c = static_cast<int>(conjunto);
	for (const char *p : pastas_do_sistema)
		if (!permite(c, p, so_leitura))
			desiste(aviso, p);
	// O /dev/null, que tanto script usa, nao guarda nada.
	if (!permite(c, "/dev/null", landlock_ler_arquivo | landlock_escrever_arquivo))
		desiste(aviso, "/dev/null");
	if (!permite(c, pasta_do_programa.c_str(), so_leitura))
		desiste(aviso, "pasta do programa");
	if (!permite(c, ".", direitos_de_arquivo(versao)))
		desiste(aviso, "rascunho");
	if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
	    syscall(SYS_landlock_restrict_self, c, 0) != 0)
		desiste(aviso, "landlock");
	close(c);
}

static void limita(int aviso, int recurso, rlim_t valor)
{
	struct rlimit r = {valor, valor};
	if (setrlimit(recurso, &r) != 0)
		desiste(aviso, "setrlimit");
}

// Cria as pastas que faltam no caminho, como o mkdir -p.
static void refaz_caminho(const std::string &caminho)
{
	for (size_t k = caminho.find('/', 1); k != std::string::npos; k = caminho.find('/', k + 1))
		mkdir(caminho.substr(0, k).c_str(), 0755);
	mkdir(caminho.c_str(), 0755);
}

struct preparo {
	std::string caminho;
	std::string pasta;
	std::string rascunho;
	int fds[3];
	int vai;   // o pai escreveu os mapas de usuario
	int aviso; // volta ao pai o motivo de uma falha
		int versao;
	std::string enchimento; // a variavel que aumenta o ambiente, ou vazio
};

// O filho, ja nos espacos de nomes novos: monta o rascunho, limita, fecha e executa.
[[noreturn]] static void prepara_e_executa(const preparo &p)
{
	char byte;
	if (read(p.vai, &byte, 1) != 1)
		_exit(126);
	close(p.vai);
	prctl(PR_SET_PDEATHSIG, SIGKILL);
	// O processo passa a ser o usuario mapeado; sem isto, quem confere como root ficaria
	// fora do mapa, e nada que o programa criasse teria dono.
	if (setresgid(0, 0, 0) != 0 || setresuid(0, 0, 0) != 0)
		desiste(p.aviso, "setresuid");

	std::string tamanho = "size=" + std::to_string(isolamento_rascunho_mib) + "m,mode=0700";
	if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
		desiste(p.aviso, "mount");
	// A pasta do programa pode estar debaixo de uma pasta coberta: guarda-a antes.
	int pasta_do_programa = open(p.pasta.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
	if (pasta_do_programa == -1)
		desiste(p.aviso, "pasta do programa");
	bool coberta = false;
	for (const char *pasta : pastas_cobertas) {
		struct stat st;
		if (lstat(pasta, &st) == 0 && S_ISDIR(st.st_mode) &&
		    mount("tmpfs", pasta, "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
			  "size=1m,mode=0755") != 0)
			desiste(p.aviso, pasta);
		std::string prefixo = std::string(pasta) + "/";
		coberta = coberta || p.pasta.compare(0, prefixo.size(), prefixo) == 0;
	}
	// A pasta do programa e o rascunho podem ter ficado debaixo de uma pasta coberta:
	// refaz os caminhos e poe a pasta do programa de volta no seu lugar.
	refaz_caminho(p.pasta);
	if (coberta) {
		std::string fonte = "/proc/self/fd/" + std::to_string(pasta_do_programa);
		if (mount(fonte.c_str(), p.pasta.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
			desiste(p.aviso, "pasta do programa");
	}
	close(pasta_do_programa);
	refaz_caminho(p.rascunho);
	if (mount("tmpfs", p.rascunho.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, tamanho.c_str()) != 0)
		desiste(p.aviso, "mount");
	if (chdir(p.rascunho.c_str()) != 0)
		desiste(p.aviso, "chdir");

	constexpr rlim_t mib = 1024 * 1024;
	limita(p.aviso, RLIMIT_CPU, isolamento_cpu_s);
	limita(p.aviso, RLIMIT_AS, static_cast<rlim_t>(isolamento_memoria_mib) * mib);
	limita(p.aviso, RLIMIT_FSIZE, static_cast<rlim_t>(isolamento_arquivo_mib) * mib);
	limita(p.aviso, RLIMIT_NPROC, isolamento_processos);
	limita(p.aviso, RLIMIT_NOFILE, isolamento_descritores);
	limita(p.aviso, RLIMIT_CORE, 0);

	// Sem capacidades nem no espaco de nomes proprio: o exec do "root" de dentro nao as ganha.
	for (int cap = 0; cap <= CAP_LAST_CAP; cap++)
		prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
	aplica_landlock(p.aviso, p.versao, p.pasta);

	liga(p.fds[0], 0);
	liga(p.fds[1], 1);
	liga(p.fds[2], 2);
	signal(SIGPIPE, SIG_DFL);
	// Uma sessao propria: um kill(0) do programa so acha o seu proprio grupo, mesmo num
	// nucleo cujo Landlock ainda nao barra os sinais para fora.
	setsid();
	// Nenhum descritor de quem confere chega ao programa.
	constexpr unsigned fecha_no_exec = 1U << 2; // CLOSE_RANGE_CLOEXEC
	if (syscall(SYS_close_range, 3U, UINT_MAX, fecha_no_exec) != 0)
		for (int fd = 3; fd < 4096; fd++)
			if (fd != p.aviso)
				close(fd);

	std::string home = "HOME=" + p.rascunho;
	std::string tmp = "TMPDIR=" + p.rascunho;
		char *ambiente[] = {const_cast<char *>("PATH=/usr/bin:/bin"), const_cast<char *>("LANG=C"),
			    home.data(), tmp.data(),
			    p.enchimento.empty() ? nullptr : const_cast<char *>(p.enchimento.c_str()),
			    nullptr};
	char *args[] = {const_cast<char *>(p.caminho.c_str()), nullptr};
	execve(p.caminho.c_str(), args, ambiente);
	desiste(p.aviso, "exec");
}

static bool escreve_arquivo(const std::string &caminho, const std::string &texto)
{
	std::ofstream f(caminho);
	f << texto;
	f.close();
	return !f.fail();
}

// O uid e o gid de fora que o programa tera.
static void quem_de_fora(uid_t *uid, gid_t *gid)
{
	*uid = getuid();
	*gid = getgid();
	if (*uid == 0) {
		*uid = uid_nobody;
		*gid = uid_nobody;
	}
}

static bool escreve_mapas(pid_t pid)
{
	uid_t uid;
	gid_t gid;
	std::string proc = "/proc/" + std::to_string(pid);

	quem_de_fora(&uid, &gid);
	return escreve_arquivo(proc + "/setgroups", "deny") &&
	       escreve_arquivo(proc + "/uid_map", "0 " + std::to_string(uid) + " 1") &&
	       escreve_arquivo(proc + "/gid_map", "0 " + std::to_string(gid) + " 1");
}

static std::string pasta_temporaria()
{
	const char *t = std::getenv("TMPDIR");
	return t != nullptr && t[0] != '\0' ? t : "/tmp";
}

pid_t inicia_isolado(const std::string &caminho, int fd_entrada, int fd_saida, int fd_erro,
		     int enchimento)
{
	preparo p;
	// So a pasta se resolve: um link simbolico no lugar do programa alargaria o que ele le.
	size_t barra = caminho.rfind('/');
	std::string pasta = barra == std::string::npos ? "." : caminho.substr(0, barra + 1);
	char *absoluta = realpath(pasta.c_str(), nullptr);
	if (absoluta == nullptr)
		return -1;
	p.pasta = absoluta;
	free(absoluta);
	p.caminho = (p.pasta == "/" ? "" : p.pasta) + "/" +
		    (barra == std::string::npos ? caminho : caminho.substr(barra + 1));
	struct stat st;
	if (lstat(p.caminho.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
		return -1;
	std::string modelo = pasta_temporaria() + "/confere-XXXXXX";
	if (mkdtemp(modelo.data()) == nullptr)
		return -1;
	p.rascunho = modelo;
	p.fds[0] = fd_entrada;
	p.fds[1] = fd_saida;
	p.fds[2] = fd_erro;
	p.versao = versao_do_landlock();
		// Feita aqui: depois dos limites, o filho nao deve mais alocar.
	if (enchimento > 0)
		p.enchimento =
			"CONFERE_ENCHIMENTO=" + std::string(static_cast<size_t>(enchimento), 'x');

	int vai[2];
	int aviso[2];
	if (pipe2(vai, O_CLOEXEC) != 0)
		return -1;
	if (pipe2(aviso, O_CLOEXEC) != 0) {
		close(vai[0]);
		close(vai[1]);
		return -1;
	}
	p.vai = vai[0];
	p.aviso = aviso[1];

	long r = syscall(SYS_clone,
			 CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWPID | CLONE_NEWNET | CLONE_NEWIPC |
				 CLONE_NEWUTS | SIGCHLD,
			 nullptr, nullptr, nullptr, nullptr);
	if (r == 0) {
		close(vai[1]);
		close(aviso[0]);
		prepara_e_executa(p);
	}
	close(vai[0]);
	close(aviso[1]);
	if (r < 0) {
		close(vai[1]);
		close(aviso[0]);
		rmdir(p.rascunho.c_str());
		return -1;
	}
	pid_t pid = static_cast<pid_t>(r);
	registro &reg = registros()[pid];
	reg.rascunho = p.rascunho;
	if (!escreve_mapas(pid)) {
		reg.aviso = "nao deu para mapear o usuario do espaco de nomes";
		close(vai[1]); // o filho le o fim e desiste
	} else {
		ssize_t n = write(vai[1], "1", 1);
		(void)n;
		close(vai[1]);
	}
	// O aviso fecha sozinho no exec; antes disso, so chega texto se algo falhou.
	char buf[512];
	ssize_t n;
	while ((n = read(aviso[0], buf, sizeof buf)) > 0)
		reg.aviso.append(buf, static_cast<size_t>(n));
	close(aviso[0]);
	return pid;
}

void encerra_isolado(pid_t pid, std::string *violacao)
{
	auto it = registros().find(pid);
	if (it == registros().end())
		return;
	if (!it->second.aviso.empty())
		*violacao = "o isolamento falhou: " + it->second.aviso;
	// O tmpfs morreu com o espaco de nomes; a pasta de fora ficou vazia.
	for (int tentativa = 0; tentativa < 100; tentativa++) {
		if (rmdir(it->second.rascunho.c_str()) == 0 || errno != EBUSY)
			break;
		usleep(1000);
	}
	registros().erase(it);
}

std::string falta_para_isolar()
{
	if (versao_do_landlock() == 0)
		return "o nucleo nao tem o Landlock (ou ele esta desligado)";
	int nada = open("/dev/null", O_RDWR | O_CLOEXEC);
	pid_t pid = inicia_isolado("/bin/true", nada, nada, nada);
	close(nada);
	if (pid == -1)
		return std::string("nao deu para criar espacos de nomes de usuario: ") +
		       std::strerror(errno);
	int estado = 0;
	waitpid(pid, &estado, 0);
	std::string violacao;
	encerra_isolado(pid, &violacao);
	if (!violacao.empty())
		return violacao;
	if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0)
		return "um programa isolado de teste nao rodou";
	return "";
}
