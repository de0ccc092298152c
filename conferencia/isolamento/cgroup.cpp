// Os cgroups: a memoria e as tarefas de cada execucao contadas e limitadas, e o rastreio das
// execucoes soltas, que acha e mata o que elas deixaram.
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
#include "maquina.h"
#include "porteiro.h"
#include "interno.h"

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

// Onde ficam os cgroups e um fato do processo: achado uma vez, porque achar o v2 delegado
// ja poe o confere na sua folha, e um filho herda o que o pai achou.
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

std::vector<std::string> pastas_do_grupo(const grupo_de_controle &g)
{
	std::vector<std::string> r;
	for (const std::string *p : {&g.v2, &g.memoria, &g.pids})
		if (!p->empty())
			r.push_back(*p);
	return r;
}

// O contador so faz nomes que nao se repetem: junto do pid, nem outro processo, nem um filho
// (de outro pid), repete um deles. Nenhum resultado depende do seu valor.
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

// Sem swap na maquina, nao ha limite de swap a escrever; a maquina e vista uma vez.
static bool ha_swap()
{
	static bool ha = le_arquivo_pequeno("/proc/swaps").find('\n') !=
			 le_arquivo_pequeno("/proc/swaps").rfind('\n');
	return ha;
}

// Os cgroups de uma execucao, com os limites dados; sem limites, so para achar os seus
// processos no fim.
grupo_de_controle cria_grupo(const limites_isolados *l)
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

long numero_depois(const std::string &texto, const std::string &chave)
{
	size_t k = texto.find(chave);
	if (k == std::string::npos)
		return -1;
	return std::strtol(texto.c_str() + k + chave.size(), nullptr, 10);
}

// Mata todo processo dos cgroups e os apaga. Quase sempre ja estao vazios: so um cgroup que
// se recusa a sair tem processos a matar.
void desfaz_o_grupo(const grupo_de_controle &g)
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
bool grupo_sem_memoria(const grupo_de_controle &g)
{
	return (!g.v2.empty() &&
		numero_depois(le_arquivo_pequeno(g.v2 + "/memory.events"), "oom_kill ") > 0) ||
	       (!g.memoria.empty() &&
		numero_depois(le_arquivo_pequeno(g.memoria + "/memory.oom_control"), "oom_kill ") >
			0);
}

long cpu_do_grupo(const grupo_de_controle &g)
{
	long us = g.v2.empty()
			  ? -1
			  : numero_depois(le_arquivo_pequeno(g.v2 + "/cpu.stat"), "usage_usec ");
	return us < 0 ? -1 : us / 1000;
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
		std::vector<pid_t> filhos = filhos_deste_processo();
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
