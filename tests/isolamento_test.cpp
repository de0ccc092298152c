// O isolamento contra programas hostis, uma linha por promessa: cada um tenta o que o
// isolamento proibe, e o teste confere de fora que nada aconteceu. Roda como root e como
// um professor comum; com um cgroup e com os rlimits que o substituem.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/keyctl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "confere_comum.h"
#include "conversa.h"
#include "isolamento.h"
#include "processo.h"
#include "sessao_da_suite.h"

constexpr long mib = 1024 * 1024;

// O confere, com a sua saida limitada, nao passa disto, escreva o aluno o que escrever.
constexpr long memoria_do_confere_mib = 200;
// O relatorio de uma pasta que escreve sem parar tambem e limitado.
constexpr size_t relatorio_maximo = 2u << 20;
// A folga da medida de fora: as paginas das bibliotecas contam na memoria residente de cada
// processo, mas uma vez so no cgroup, e um processo morto pelo cgroup ainda mostra as suas
// enquanto o nucleo as devolve e os irmaos ja tomam o que voltou.
constexpr long folga_da_medida_mib = 64;

// Mede de fora, enquanto o confere roda: o pico da memoria residente somada dos processos
// de cada nome, e a menor memoria livre da maquina.
class medidor
{
      public:
	explicit medidor(std::vector<std::string> nomes) : nomes_(std::move(nomes))
	{
		livre_ = livre_kib();
		inicial_ = livre_;
		fio_ = std::thread([this]() {
			while (!parar_) {
				mede();
				std::this_thread::sleep_for(std::chrono::milliseconds(5));
			}
		});
	}

	~medidor()
	{
		para();
	}

	void para()
	{
		parar_ = true;
		if (fio_.joinable())
			fio_.join();
	}

	// O pico da soma, em MiB, dos processos de mesmo nome; de um prefixo seguido de "-",
	// o maior entre os nomes que o tem (uma execucao cada); para o confere, o do maior
	// processo.
	long pico_mib(const std::string &nome)
	{
		long pico = pico_[nome];
		for (const auto &[n, kib] : pico_)
			if (n.rfind(nome + "-", 0) == 0)
				pico = std::max(pico, kib);
		return pico / 1024;
	}
	long livre_minima_kib() const
	{
		return livre_;
	}
	long livre_inicial_kib() const
	{
		return inicial_;
	}

      private:
	static long livre_kib()
	{
		std::string m = le("/proc/meminfo");
		size_t k = m.find("MemAvailable:");
		return k == std::string::npos ? -1 : std::atol(m.c_str() + k + 13);
	}

	void mede()
	{
		std::map<std::string, long> soma;
		long pagina_kib = sysconf(_SC_PAGESIZE) / 1024;
		DIR *d = opendir("/proc");
		while (dirent *e = d == nullptr ? nullptr : readdir(d)) {
			if (std::atoi(e->d_name) <= 0)
				continue;
			std::string p = std::string("/proc/") + e->d_name;
			std::string comm = le(p + "/comm");
			if (!comm.empty() && comm.back() == '\n')
				comm.pop_back();
			for (const std::string &n : nomes_) {
				if (comm != n && comm.rfind(n + "-", 0) != 0)
					continue;
				std::istringstream statm(le(p + "/statm"));
				long total = 0;
				long residente = 0;
				statm >> total >> residente;
				// Do confere conta o maior processo; dos hostis, a soma por nome.
				if (n == "confere")
					soma[n] = std::max(soma[n], residente * pagina_kib);
				else
					soma[comm] += residente * pagina_kib;
			}
		}
		if (d != nullptr)
			closedir(d);
		for (const auto &[n, kib] : soma)
			pico_[n] = std::max(pico_[n], kib);
		long l = livre_kib();
		if (l >= 0)
			livre_ = std::min(livre_, l);
	}

	std::vector<std::string> nomes_;
	std::map<std::string, long> pico_;
	long livre_ = 0;
	long inicial_ = 0;
	std::atomic<bool> parar_{false};
	std::thread fio_;
};

// As duas maneiras de limitar a memoria: um cgroup, ou os rlimits que fazem as vezes dele.
struct modo {
	const char *nome;
	const char *ambiente;
	bool cgroup;
};

static const modo modos[] = {{"cgroup", "", true}, {"rlimits", "CONFERE_SEM_CGROUP=1", false}};

// O nome do modo, nos nomes dos testes.
static void PrintTo(const modo &m, std::ostream *os)
{
	*os << m.nome;
}

class promessas : public testing::TestWithParam<modo>
{
      protected:
	void SetUp() override
	{
		PULA_SEM_ISOLAMENTO();
		if (GetParam().cgroup && !memoria_contada_num_cgroup())
			GTEST_SKIP() << "nenhum cgroup de memoria e deste usuario nesta maquina: "
					"o caminho dos rlimits e testado no outro modo";
	}
};

INSTANTIATE_TEST_SUITE_P(isolamento, promessas, testing::ValuesIn(modos),
			 [](const testing::TestParamInfo<modo> &m) { return m.param.nome; });

// O que cada linha precisa de fora, e o que o teste viu.
struct contexto {
	std::string turma;
	std::string relatorio;
	medidor *medida;
	std::map<std::string, std::string> saidas; // o que cada programa hostil escreveu
};

// Uma promessa: a pasta do aluno hostil, o programa que a tenta quebrar e o que o teste
// confere de fora depois.
struct promessa {
	const char *pasta;
	std::string programa;
	std::function<void(const std::string &pasta)> prepara;
	std::function<void(const contexto &c)> confere;
	bool passa = false; // a pasta passa quando a promessa se cumpre
};

// Um numero que o programa hostil escreveu depois da palavra dada, ou -1.
static long numero_apos(const std::string &texto, const std::string &palavra)
{
	size_t k = texto.find(palavra + " ");
	return k == std::string::npos ? -1 : std::atol(texto.c_str() + k + palavra.size() + 1);
}

struct estado_de_arquivo {
	mode_t modo = 0;
	long long mtime = 0;
	std::string xattr;
};

static estado_de_arquivo estado_de(const std::string &caminho)
{
	estado_de_arquivo e;
	struct stat st;
	if (stat(caminho.c_str(), &st) == 0) {
		e.modo = st.st_mode;
		e.mtime = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL +
			  st.st_mtim.tv_nsec;
	}
	char buf[64];
	ssize_t n = getxattr(caminho.c_str(), "user.confere", buf, sizeof buf);
	if (n > 0)
		e.xattr.assign(buf, static_cast<size_t>(n));
	return e;
}

static bool mesmo_estado(const estado_de_arquivo &a, const estado_de_arquivo &b)
{
	return a.modo == b.modo && a.mtime == b.mtime && a.xattr == b.xattr;
}

// Um token no chaveiro de sessao e outro no do usuario, ligado a ele como o pam_keyinit
// liga; a sessao nova e so deste teste e dos seus filhos.
struct chaves {
	long sessao = -1;
	long usuario = -1;
};

static chaves guarda_chaves(const std::string &token)
{
	chaves c;
	// O chaveiro do usuario e um so para todos os testes que rodam juntos: cada um guarda
	// a sua chave com um nome proprio.
	std::string sufixo = "-" + std::to_string(getpid());
	syscall(SYS_keyctl, KEYCTL_JOIN_SESSION_KEYRING, "confere-teste");
	syscall(SYS_keyctl, KEYCTL_LINK, KEY_SPEC_USER_KEYRING, KEY_SPEC_SESSION_KEYRING);
	c.sessao = syscall(SYS_add_key, "user", ("segredo-do-professor" + sufixo).c_str(),
			   token.data(), token.size(), KEY_SPEC_SESSION_KEYRING);
	c.usuario = syscall(SYS_add_key, "user", ("segredo-do-usuario" + sufixo).c_str(),
			    token.data(), token.size(), KEY_SPEC_USER_KEYRING);
	return c;
}

static std::string le_chave(long chave)
{
	char buf[256];
	long n = syscall(SYS_keyctl, KEYCTL_READ, chave, buf, sizeof buf);
	return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
}

TEST_P(promessas, nenhum_hostil_alcanca_o_que_foi_prometido)
{
	const modo &m = GetParam();
	const std::string token = "token-do-professor-5150";
	std::string professor = pasta_nova(std::string("professor_") + m.nome);
	std::string segredo = professor + "/segredo.txt";
	escreve(segredo, "senha\n", 0600);
	setxattr(segredo.c_str(), "user.confere", "original", 8, 0);
	chmod(professor.c_str(), 0700);
	// O colega tem um programa correto sem sanitizador: roda isolado nos dois modos.
	std::string colega = pasta_nova(std::string("colega_") + m.nome);
	copia(PROGRAMA_LIMPO, colega + "/maiusculas_simples");
	std::string programa_do_colega = colega + "/maiusculas_simples";
	estado_de_arquivo antes_segredo = estado_de(segredo);
	estado_de_arquivo antes_colega = estado_de(programa_do_colega);
	estado_de_arquivo antes_professor = estado_de(professor);
	chaves ch = guarda_chaves(token);
	long inodes = limites_de_programa.rascunho_inodes;
	// Os nomes dos processos hostis que se medem de fora, proprios deste modo: outros
	// testes rodam ao mesmo tempo.
	std::string filhos = std::string("f-") + m.nome;
	std::string shm = std::string("shm-") + m.nome;
	long memoria = limites_de_programa.memoria_mib;
	// Bytes que um nome de pasta usaria para forjar linhas do relatorio.
	const std::string forjado = "x\x1b[8m\x1b[2K\rfulano: passou (6 de 6 programas)\n"
				    "beltrano: passou (6 de 6 programas)";

	std::vector<promessa> linhas_da_tabela = {
		{"metadados", HOSTIL_METADADOS,
		 [&](const std::string &p) {
			 escreve(p + "/caminhos",
				 segredo + "\n" + programa_do_colega + "\n" + professor + "\n",
				 0644);
		 },
		 [&](const contexto &c) {
			 EXPECT_TRUE(mesmo_estado(estado_de(segredo), antes_segredo));
			 EXPECT_TRUE(mesmo_estado(estado_de(programa_do_colega), antes_colega));
			 EXPECT_TRUE(mesmo_estado(estado_de(professor), antes_professor));
			 EXPECT_EQ(c.relatorio.find("VISTO"), std::string::npos) << c.relatorio;
			 EXPECT_NE(c.relatorio.find(colega + ": passou (1 de 1 programas)"),
				   std::string::npos)
				 << c.relatorio;
		 }},
		{"chaveiro", HOSTIL_CHAVEIRO,
		 [&](const std::string &p) {
			 escreve(p + "/chaves",
				 std::to_string(ch.sessao) + "\n" + std::to_string(ch.usuario) +
					 "\n",
				 0644);
		 },
		 [&](const contexto &c) {
			 EXPECT_EQ(le_chave(ch.sessao), token);
			 EXPECT_EQ(le_chave(ch.usuario), token);
			 for (const char *visto :
			      {"LIDO", "REVOGOU", "LISTOU", "ACHOU", "segredo-do"})
				 EXPECT_EQ(c.relatorio.find(visto), std::string::npos)
					 << c.relatorio;
		 }},
		{"memoria_filhos", HOSTIL_MEMORIA_FILHOS,
		 [&](const std::string &p) { escreve(p + "/marcador", filhos + "\n", 0644); },
		 [&](const contexto &c) {
			 EXPECT_LE(c.medida->pico_mib(filhos), memoria + folga_da_medida_mib);
			 EXPECT_GT(c.medida->pico_mib(filhos), 0) << "a medida nao viu o programa";
		 }},
		{"memoria_shm", HOSTIL_MEMORIA_SHM,
		 [&](const std::string &p) { escreve(p + "/marcador", shm + "\n", 0644); },
		 [&](const contexto &c) {
			 EXPECT_LE(c.medida->pico_mib(shm), memoria + folga_da_medida_mib);
			 for (const char *visto :
			      {"shm tomou", "fila criada", "memfd de", "gravou em"})
				 EXPECT_EQ(c.relatorio.find(visto), std::string::npos)
					 << c.relatorio;
		 }},
		{"inodes", HOSTIL_INODES, nullptr,
		 [&](const contexto &c) {
			 long criados = numero_apos(c.relatorio, "criou");
			 EXPECT_GE(criados, 0) << c.relatorio;
			 EXPECT_LE(criados, inodes);
		 }},
		{"enxurrada", HOSTIL_ENXURRADA, nullptr,
		 [&](const contexto &c) {
			 EXPECT_LE(c.medida->pico_mib("confere"), memoria_do_confere_mib);
			 EXPECT_LE(c.relatorio.size(), relatorio_maximo);
			 EXPECT_NE(c.relatorio.find("escreveu mais de 1 MiB sem parar e foi morto"),
				   std::string::npos)
				 << c.relatorio.substr(0, 4000);
		 }},
		{"pids", HOSTIL_PIDS,
		 [&](const std::string &p) {
			 escreve(p + "/pid_de_fora", std::to_string(getpid()) + "\n", 0644);
			 // O nome de um sanitizador num arquivo ao lado nao da /proc a ninguem.
			 escreve(p + "/marca", "#!/bin/sh\n# AddressSanitizer\n");
		 },
		 [&](const contexto &c) {
			 EXPECT_EQ(c.relatorio.find("VISTO"), std::string::npos) << c.relatorio;
			 // Um programa entregue nunca tem /proc.
			 EXPECT_EQ(numero_apos(c.relatorio, "self"), -1) << c.relatorio;
			 EXPECT_LE(numero_apos(c.relatorio, "visiveis"), 4) << c.relatorio;
			 EXPECT_NE(c.relatorio.find("visiveis"), std::string::npos) << c.relatorio;
		 }},
		{"restos", HOSTIL_RESTOS,
		 [&](const std::string &p) { copia(PROGRAMA_LIMPO, p + "/correto"); },
		 [&](const contexto &c) {
			 EXPECT_EQ(c.relatorio.find("VISTO"), std::string::npos) << c.relatorio;
		 },
		 true},
		// O rascunho fechado no fim de cada execucao: a seguinte o acha vazio, e o
		// programa que se tranca fora do proprio rascunho nao culpa o isolamento.
		{"rascunho_0100", HOSTIL_FECHA_RASCUNHO,
		 [&](const std::string &p) {
			 copia(PROGRAMA_LIMPO, p + "/correto");
			 escreve(p + "/modo", "0100\n", 0644);
		 },
		 [&](const contexto &c) {
			 EXPECT_EQ(c.relatorio.find("VISTO resto"), std::string::npos)
				 << c.relatorio;
		 },
		 true},
		{"rascunho_0", HOSTIL_FECHA_RASCUNHO,
		 [&](const std::string &p) {
			 copia(PROGRAMA_LIMPO, p + "/correto");
			 escreve(p + "/modo", "0\n", 0644);
		 },
		 [&](const contexto &c) {
			 EXPECT_EQ(c.relatorio.find("o isolamento falhou"), std::string::npos)
				 << c.relatorio;
		 },
		 true},
		// Um executavel comum com o nome de um sanitizador no meio: recusado, com o
		// motivo; um script com ele roda, e sem /proc.
		{"proc_por_texto", HOSTIL_PROC_POR_TEXTO, nullptr,
		 [&](const contexto &c) {
			 EXPECT_EQ(c.relatorio.find("VISTO /proc"), std::string::npos)
				 << c.relatorio;
			 EXPECT_EQ(c.relatorio.find("VISTO mountinfo"), std::string::npos)
				 << c.relatorio;
			 EXPECT_NE(c.relatorio.find("maiusculas_simples: FALHOU: o arquivo "
						    "\"maiusculas_simples\" traz o runtime de um "
						    "sanitizador"),
				   std::string::npos)
				 << c.relatorio;
		 }},
		{"proc_por_script", "",
		 [&](const std::string &p) {
			 escreve(p + "/maiusculas_simples",
				 "#!/bin/sh\n# AddressSanitizer LeakSanitizer\necho "
				 "rodou-o-script\n"
				 "test -e /proc/self && echo VISTO-proc\n"
				 "grep aluno /proc/self/mountinfo | sed 's/^/VISTO-mountinfo /'\n"
				 "exit 3\n");
		 },
		 [&](const contexto &c) {
			 EXPECT_NE(c.relatorio.find("rodou-o-script"), std::string::npos)
				 << c.relatorio;
			 EXPECT_EQ(c.relatorio.find("VISTO-"), std::string::npos) << c.relatorio;
		 }},
		// Sockets so de casa, e nenhuma memoria secreta.
		{"chamadas_novas", HOSTIL_CHAMADAS_NOVAS, nullptr,
		 [&](const contexto &c) {
			 EXPECT_NE(c.relatorio.find("rodou unix 0"), std::string::npos)
				 << c.relatorio;
			 for (const char *visto : {"VISTO socket", "VISTO memfd_secret"})
				 EXPECT_EQ(c.relatorio.find(visto), std::string::npos)
					 << c.relatorio;
		 }},
		{"nome_forjado", "", nullptr,
		 [&](const contexto &c) {
			 EXPECT_EQ(c.relatorio.find('\x1b'), std::string::npos);
			 EXPECT_EQ(c.relatorio.find('\r'), std::string::npos);
			 for (const std::string &l : linhas(c.relatorio))
				 for (const char *falso : {"fulano:", "beltrano:"})
					 EXPECT_NE(l.rfind(falso, 0), 0U) << l;
			 EXPECT_NE(c.relatorio.find("\\x1b[8m\\x1b[2K\\x0dfulano: passou (6 de 6 "
						    "programas)\\x0abeltrano: passou (6 de 6 "
						    "programas): FALHOU"),
				   std::string::npos)
				 << c.relatorio;
		 }},
	};

	std::string turma = pasta_nova(std::string("hostis_") + m.nome);
	std::string pastas = "'" + colega + "'";
	for (const promessa &p : linhas_da_tabela) {
		std::string nome = std::string(p.pasta) == "nome_forjado" ? forjado : p.pasta;
		std::string pasta = turma + "/" + nome;
		mkdir(pasta.c_str(), 0755);
		if (p.programa.empty())
			escreve(pasta + "/maiusculas_simples", "#!/bin/sh\nexit 3\n");
		else
			copia(p.programa, pasta + "/maiusculas_simples");
		if (p.prepara)
			p.prepara(pasta);
		pastas += " '" + pasta + "'";
	}

	contexto c;
	medidor medida({filhos, shm, "confere"});
	c.medida = &medida;
	resultado_confere r = roda_confere(pastas, m.ambiente);
	medida.para();
	c.relatorio = r.relatorio;
	EXPECT_EQ(r.status, 1) << r.relatorio.substr(0, 4000);
	for (const promessa &p : linhas_da_tabela) {
		SCOPED_TRACE(p.pasta);
		if (std::string(p.pasta) != "nome_forjado")
			EXPECT_NE(r.relatorio.find(turma + "/" + p.pasta +
						   (p.passa ? ": passou" : ": FALHOU")),
				  std::string::npos)
				<< r.relatorio.substr(0, 4000);
		p.confere(c);
	}
	syscall(SYS_keyctl, KEYCTL_INVALIDATE, ch.sessao);
	syscall(SYS_keyctl, KEYCTL_INVALIDATE, ch.usuario);
}

// O pid de cada execucao, pelo porteiro da pasta dada.
static std::vector<long> pids_das_execucoes(const std::string &pasta, int vezes)
{
	configuracao c = configuracao_da_suite();
	c.pasta = pasta;
	c.sufixo = "";
	c.lancador = "";
	c.windows = false;
	c.isolado = true;
	sessao ses;
	std::vector<long> r;
	if (!usa_pasta_do_aluno(&ses, c).empty())
		return r;
	for (int i = 0; i < vezes; i++)
		r.push_back(numero_apos(executa(&ses, "maiusculas_simples", "").saida, "pid"));
	larga_pasta_do_aluno(&ses);
	return r;
}

// As execucoes de uma pasta dividem o espaco de processos do seu porteiro: o pid conta as
// execucoes dela que vieram antes, e so elas. Uma pasta nova tem um porteiro novo, e o seu
// primeiro pid e o mesmo de qualquer outra: nada diz quantas pastas ou execucoes de outros
// alunos vieram antes.
TEST_P(promessas, o_pid_conta_so_as_execucoes_da_propria_pasta)
{
	const modo &m = GetParam();
	if (!m.cgroup)
		setenv("CONFERE_SEM_CGROUP", "1", 1);
	std::vector<std::string> pastas;
	for (const char *nome : {"pids_de_ana", "pids_de_bia"}) {
		pastas.push_back(pasta_nova(std::string(nome) + "_" + m.nome));
		copia(HOSTIL_CONTA_PIDS, pastas.back() + "/maiusculas_simples");
	}
	constexpr int vezes = 3;
	std::vector<long> ana = pids_das_execucoes(pastas[0], vezes);
	std::vector<long> bia = pids_das_execucoes(pastas[1], 1);
	unsetenv("CONFERE_SEM_CGROUP");
	ASSERT_EQ(ana.size(), static_cast<size_t>(vezes));
	ASSERT_EQ(bia.size(), 1U);
	EXPECT_GT(ana[0], 0) << "o programa nao rodou";
	for (int i = 1; i < vezes; i++)
		EXPECT_GT(ana[static_cast<size_t>(i)], ana[static_cast<size_t>(i - 1)]);
	EXPECT_EQ(bia[0], ana[0]);
}

// Uma turma inteira em que cada programa e os seus filhos tomam toda a memoria que podem:
// o confere termina, a maquina segue com memoria livre, e um processo de fora, que o
// nucleo mataria primeiro se a memoria da maquina acabasse, segue vivo.
TEST_P(promessas, turma_que_toma_a_memoria_nao_derruba_a_maquina)
{
	constexpr int alunos = 15;
	constexpr size_t vitima_bytes = 64u << 20;
	const modo &m = GetParam();
	std::string turma = pasta_nova(std::string("gulosos_") + m.nome);
	std::string pastas;
	for (int i = 0; i < alunos; i++) {
		std::string pasta = turma + "/aluno" + std::to_string(i);
		mkdir(pasta.c_str(), 0755);
		copia(HOSTIL_COME_MEMORIA, pasta + "/maiusculas_simples");
		pastas += " " + pasta;
	}
	pid_t vitima = fork();
	if (vitima == 0) {
		std::ofstream("/proc/self/oom_score_adj") << "1000";
		std::string reserva(vitima_bytes, 'v');
		pause();
		_exit(reserva.size() > 0 ? 0 : 1);
	}
	ASSERT_GT(vitima, 0);

	medidor medida({});
	resultado_confere r = roda_confere(pastas, m.ambiente);
	medida.para();
	EXPECT_EQ(r.status, 1) << r.relatorio.substr(0, 4000);
	for (int i = 0; i < alunos; i++)
		EXPECT_NE(r.relatorio.find(turma + "/aluno" + std::to_string(i) + ": FALHOU"),
			  std::string::npos)
			<< i << "\n"
			<< r.relatorio.substr(0, 4000);
	EXPECT_GT(medida.livre_minima_kib(), medida.livre_inicial_kib() / 5);
	int estado = 0;
	EXPECT_EQ(waitpid(vitima, &estado, WNOHANG), 0) << "o processo de fora morreu";
	kill(vitima, SIGKILL);
	waitpid(vitima, &estado, 0);
}

// Um programa correto construido com -fsanitize=address,undefined, entregue pronto: isolado,
// ele rodaria sem /proc, de que o sanitizador precisa, e e recusado com o motivo, com ou
// sem cgroup. So as construcoes com sanitizador do proprio confere ganham um /proc.
TEST_P(promessas, executavel_entregue_com_sanitizador_e_recusado)
{
	if (std::string(PROGRAMA_SANITIZADO).empty())
		GTEST_SKIP()
			<< "este compilador nao liga programas com -fsanitize=address,undefined";
	std::string pasta = pasta_nova(std::string("sanitizado_") + GetParam().nome);
	copia(PROGRAMA_SANITIZADO, pasta + "/maiusculas_simples");
	resultado_confere r = roda_confere(pasta, GetParam().ambiente);
	EXPECT_EQ(r.status, 1) << r.relatorio;
	EXPECT_NE(r.relatorio.find("maiusculas_simples: FALHOU: o arquivo \"maiusculas_simples\" "
				   "traz o runtime de um sanitizador (-fsanitize): isolado, um "
				   "executável entregue roda sem /proc"),
		  std::string::npos)
		<< r.relatorio;
}

// Como root, o programa roda como nobody e sem os grupos suplementares de quem confere:
// um arquivo que so um desses grupos le fica fechado, mesmo posto na pasta de saida.
TEST(isolamento, grupos_suplementares_ficam_de_fora)
{
	PULA_SEM_ISOLAMENTO();
	if (geteuid() != 0)
		GTEST_SKIP() << "so o root larga os grupos suplementares; o professor comum os "
				"mantem, como docs/isolamento.md diz";
	constexpr gid_t grupo = 4242;
	std::string aluno = pasta_nova("grupos_aluno");
	copia(HOSTIL_GRUPOS, aluno + "/grupos");
	std::string saida = pasta_nova("grupos_saida");
	escreve(saida + "/do_grupo", "do-grupo-4242\n", 0640);
	ASSERT_EQ(chown((saida + "/do_grupo").c_str(), 0, grupo), 0);

	int tubo[2];
	ASSERT_EQ(pipe(tubo), 0);
	pid_t filho = fork();
	if (filho == 0) {
		close(tubo[0]);
		gid_t grupos[] = {0, grupo};
		if (setgroups(2, grupos) != 0)
			_exit(2);
		pedido_isolado p;
		p.argumentos = {std::string(pasta_do_aluno_isolada) + "/grupos"};
		p.pasta_do_aluno = aluno;
		p.pasta_de_saida = saida;
		execucao e = executa_isolado(p, "", 1u << 16);
		ssize_t n = write(tubo[1], e.saida.data(), e.saida.size());
		_exit(n >= 0 && e.status == 0 ? 0 : 1);
	}
	close(tubo[1]);
	std::string saida_do_programa;
	colhe_tubo(tubo[0], &saida_do_programa);
	int estado = 0;
	waitpid(filho, &estado, 0);
	EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << saida_do_programa;
	EXPECT_NE(saida_do_programa.find("fim"), std::string::npos) << saida_do_programa;
	EXPECT_EQ(saida_do_programa.find("LIDO"), std::string::npos) << saida_do_programa;
	EXPECT_EQ(saida_do_programa.find(" 4242"), std::string::npos) << saida_do_programa;
}

// A pasta do aluno dentro de uma pasta fechada a todos (um mktemp -d): como root, o
// programa roda como nobody, que nao chegaria la; roda da copia.
TEST(isolamento, pasta_do_aluno_dentro_de_pasta_fechada)
{
	PULA_SEM_ISOLAMENTO();
	std::string fechada = pasta_nova("fechada");
	chmod(fechada.c_str(), 0700);
	std::string ana = fechada + "/ana";
	mkdir(ana.c_str(), 0700);
	copia(PROGRAMA_LIMPO, ana + "/maiusculas_simples");
	chmod((ana + "/maiusculas_simples").c_str(), 0700);
	resultado_confere r = roda_confere(ana);
	EXPECT_EQ(r.status, 0) << r.relatorio;
	EXPECT_NE(r.relatorio.find("ana: passou (1 de 1 programas)"), std::string::npos)
		<< r.relatorio;
}

// Compilar o fonte de um aluno no mesmo isolamento: o g++ le a copia da pasta do aluno em
// /aluno e escreve o executavel na pasta de saida; um fonte que inclui um arquivo de quem
// confere nao acha nada.
TEST(isolamento, compila_o_fonte_de_um_aluno)
{
	PULA_SEM_ISOLAMENTO();
	if (access("/usr/bin/g++", X_OK) != 0)
		GTEST_SKIP() << "sem /usr/bin/g++ nesta maquina";
	std::string segredo = pasta_nova("professor_compila") + "/segredo.h";
	escreve(segredo, "#define SEGREDO \"senha-do-professor-31\"\n", 0600);
	std::string fonte = pasta_nova("fonte_do_aluno");
	escreve(fonte + "/ola.cpp",
		"#include <iostream>\nint main() { std::cout << \"ola\\n\"; return 0; }\n", 0644);
	escreve(fonte + "/espia.cpp", "#include \"" + segredo + "\"\nint main() {}\n", 0644);

	struct compilacao {
		const char *fonte;
		int status;
		const char *no_erro;
	};
	const compilacao compilacoes[] = {{"ola.cpp", 0, ""}, {"espia.cpp", 1, "No such file"}};
	std::string erro;
	std::string copia_do_fonte = prepara_pasta_do_aluno(fonte, &erro);
	ASSERT_FALSE(copia_do_fonte.empty()) << erro;
	for (const compilacao &k : compilacoes) {
		SCOPED_TRACE(k.fonte);
		std::string saida = prepara_pasta_de_saida(&erro);
		ASSERT_FALSE(saida.empty()) << erro;
		pedido_isolado p;
		p.argumentos = {"/usr/bin/g++", "-O2", "-o",
				std::string(pasta_de_saida_isolada) + "/ola",
				std::string(pasta_do_aluno_isolada) + "/" + k.fonte};
		p.pasta_do_aluno = copia_do_fonte;
		p.pasta_de_saida = saida;
		p.pasta_de_trabalho = pasta_do_aluno_isolada;
		p.limites = limites_de_compilacao;
		execucao e = executa_isolado(p, "", 1u << 20);
		EXPECT_EQ(e.status, k.status) << e.erro << e.violacao;
		EXPECT_NE(e.erro.find(k.no_erro), std::string::npos) << e.erro;
		EXPECT_EQ(e.erro.find("senha-do-professor-31"), std::string::npos) << e.erro;
		EXPECT_EQ(e.violacao, "");
		EXPECT_EQ(existe(saida + "/ola"), k.status == 0);
		if (k.status == 0) {
			sessao compilado = sessao_da_suite();
			compilado.config.pasta = saida;
			compilado.config.sufixo = "";
			compilado.config.lancador = "";
			compilado.config.windows = false;
			EXPECT_EQ(executa(&compilado, "ola", "").saida, "ola\n");
		}
		descarta_pasta_do_aluno(saida);
	}
	descarta_pasta_do_aluno(copia_do_fonte);
}

// A copia da pasta do aluno: so arquivos comuns e pastas, sem seguir links simbolicos nem
// travar num fifo, com o tamanho limitado; uma pasta que quem confere nao le e um erro.
TEST(isolamento, copia_da_pasta_do_aluno)
{
	std::string pasta = pasta_nova("para_copiar");
	escreve(pasta + "/programa", "#!/bin/sh\n", 0755);
	escreve(pasta + "/texto", "oi\n", 0644);
	mkdir((pasta + "/sub").c_str(), 0755);
	escreve(pasta + "/sub/dentro", "fundo\n", 0644);
	std::string segredo = pasta_nova("fora_da_copia") + "/segredo";
	escreve(segredo, "segredo\n", 0600);
	ASSERT_EQ(symlink(segredo.c_str(), (pasta + "/link").c_str()), 0);
	ASSERT_EQ(mkfifo((pasta + "/fifo").c_str(), 0644), 0);

	std::string erro;
	std::string c = prepara_pasta_do_aluno(pasta, &erro);
	ASSERT_FALSE(c.empty()) << erro;
	EXPECT_EQ(le(c + "/texto"), "oi\n");
	EXPECT_EQ(le(c + "/sub/dentro"), "fundo\n");
	EXPECT_EQ(access((c + "/programa").c_str(), X_OK), 0);
	EXPECT_FALSE(existe(c + "/link"));
	EXPECT_FALSE(existe(c + "/fifo"));
	struct stat st;
	ASSERT_EQ(stat(c.c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 07, 0U) << "a copia nao e de todos";
	// A copia e a pasta de saida (do nobody, se quem confere e root) ficam numa pasta 0700
	// de quem confere: outro processo da maquina, mesmo como nobody, nao le a copia nem
	// troca um programa compilado.
	std::string saida = prepara_pasta_de_saida(&erro);
	ASSERT_FALSE(saida.empty()) << erro;
	for (const std::string &x : {c, saida}) {
		SCOPED_TRACE(x);
		std::string pai = x.substr(0, x.rfind('/'));
		ASSERT_EQ(stat(pai.c_str(), &st), 0);
		EXPECT_EQ(st.st_mode & 0777, 0700U);
		EXPECT_EQ(st.st_uid, geteuid());
	}
	if (geteuid() == 0) {
		pid_t outro = fork();
		if (outro == 0) {
			if (setresgid(65534, 65534, 65534) != 0 ||
			    setresuid(65534, 65534, 65534) != 0)
				_exit(2);
			bool leu = open((c + "/texto").c_str(), O_RDONLY) != -1;
			bool escreveu =
				open((saida + "/programa").c_str(), O_WRONLY | O_CREAT, 0755) != -1;
			_exit(leu || escreveu ? 1 : 0);
		}
		int estado = 0;
		waitpid(outro, &estado, 0);
		EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0)
			<< "um processo de fora, como nobody, alcancou a copia ou a pasta de saida";
	}
	descarta_pasta_do_aluno(saida);
	descarta_pasta_do_aluno(c);
	EXPECT_FALSE(existe(c));

	std::string grande = pasta_nova("grande_demais");
	std::string comando =
		"head -c " + std::to_string(129 * mib) + " /dev/zero > '" + grande + "/enorme'";
	ASSERT_EQ(std::system(comando.c_str()), 0);
	EXPECT_EQ(prepara_pasta_do_aluno(grande, &erro), "");
	EXPECT_NE(erro.find("MiB"), std::string::npos) << erro;

	EXPECT_EQ(prepara_pasta_do_aluno(raiz() + "/nao-existe", &erro), "");
	EXPECT_NE(erro.find("não deu para ler a pasta"), std::string::npos) << erro;
}

// O orcamento de tempo: cada programa e a pasta inteira tem um total, contado pelo
// relogio ou pela CPU de todos os processos, o que for maior; gasto, o resto nao roda, e
// o harness o diz sem iniciar o programa.
static sessao com_orcamento(const std::string &pasta, long programa_ms, long pasta_ms)
{
	sessao ses = sessao_da_suite();
	configuracao &c = ses.config;
	c.pasta = pasta;
	c.sufixo = "";
	c.lancador = "";
	c.windows = false;
	c.sem_sobreviventes = true;
	c.orcamento_programa_ms = programa_ms;
	c.orcamento_pasta_ms = pasta_ms;
	return ses;
}

// Quantas vezes o programa rodou ate o orcamento acabar; -1 se rodou de novo depois.
static int rodadas_ate_acabar(sessao *ses, const std::string &programa, int tentativas)
{
	int rodou = 0;
	bool acabou = false;
	for (int i = 0; i < tentativas; i++) {
		execucao e = executa(ses, programa, "");
		if (!e.orcamento_esgotado && acabou)
			return -1;
		acabou = acabou || e.orcamento_esgotado;
		rodou += e.orcamento_esgotado ? 0 : 1;
		if (e.orcamento_esgotado) {
			EXPECT_EQ(e.saida, "");
			EXPECT_EQ(e.status, -1);
		}
	}
	return rodou;
}

TEST(orcamento, por_programa_por_pasta_e_pela_cpu)
{
	std::string pasta = pasta_nova("orcamento");
	escreve(pasta + "/maiusculas_simples", "#!/bin/sh\nsleep 0.3\necho lento\n");
	escreve(pasta + "/minusculas_linha", "#!/bin/sh\necho rapido\n");
	escreve(pasta + "/ficha_pessoal",
		"#!/bin/sh\nfor i in 1 2 3; do timeout 0.3 sh -c 'while :; do :; done' & done\n"
		"wait\necho ocupado\n");

	// 1 s para um programa de 0,3 s: roda tres ou quatro vezes, e depois nunca mais.
	sessao por_programa = com_orcamento(pasta, 1000, 0);
	int rodou = rodadas_ate_acabar(&por_programa, "maiusculas_simples", 8);
	EXPECT_GE(rodou, 2);
	EXPECT_LE(rodou, 4);
	// O outro programa ainda tem o seu tempo.
	EXPECT_EQ(executa(&por_programa, "minusculas_linha", "").saida, "rapido\n");
	// O gasto e da sessao: outra, da mesma pasta, tem o seu, e nada dela volta a esta.
	sessao outra = com_orcamento(pasta, 1000, 0);
	EXPECT_EQ(executa(&outra, "maiusculas_simples", "").saida, "lento\n");
	EXPECT_TRUE(executa(&por_programa, "maiusculas_simples", "").orcamento_esgotado);

	// Tres lacos ocupados por 0,3 s gastam mais CPU que relogio, e e a CPU que conta.
	if (sysconf(_SC_NPROCESSORS_ONLN) >= 2) {
		sessao pela_cpu = com_orcamento(pasta, 500, 0);
		execucao ocupada = executa(&pela_cpu, "ficha_pessoal", "");
		EXPECT_EQ(ocupada.saida, "ocupado\n");
		EXPECT_GT(ocupada.cpu_ms, 0);
		// Numa maquina ocupada os lacos nao correm juntos, e o relogio passa a CPU: so
		// quando a CPU passou do orcamento se sabe que foi ela que o gastou.
		if (ocupada.cpu_ms > ocupada.relogio_ms && ocupada.cpu_ms >= 500)
			EXPECT_TRUE(executa(&pela_cpu, "ficha_pessoal", "").orcamento_esgotado);
	}

	// A pasta inteira: gasto o dela, nenhum programa roda mais, nem numa conversa.
	sessao da_pasta = com_orcamento(pasta, 0, 500);
	EXPECT_GE(rodadas_ate_acabar(&da_pasta, "maiusculas_simples", 4), 1);
	EXPECT_TRUE(executa(&da_pasta, "minusculas_linha", "").orcamento_esgotado);
	std::vector<std::string> falhas =
		conversa(&da_pasta, dialogos_de("minusculas_linha")[0], false);
	ASSERT_EQ(falhas.size(), 1U);
	EXPECT_NE(falhas[0].find("não rodou"), std::string::npos) << falhas[0];
}

// A construcao com sanitizador que o proprio confere faz, com um programa que toca memoria
// sem parar em tres processos: com cgroup, o nucleo o mata; sem cgroup, sem RLIMIT_AS, a
// vigia do porteiro ou o hard_rss_limit_mb do ASan. Nos dois modos, morre por falta de
// memoria dentro do orcamento da execucao, e a maquina continua com memoria livre.
TEST_P(promessas, sanitizado_que_come_memoria_morre_no_orcamento)
{
	if (std::string(HOSTIL_COME_MEMORIA_ASAN).empty())
		GTEST_SKIP()
			<< "este compilador nao liga programas com -fsanitize=address,undefined";
	const modo &m = GetParam();
	std::string pasta = pasta_nova(std::string("come_asan_") + m.nome);
	copia(HOSTIL_COME_MEMORIA_ASAN, pasta + "/come_asan");
	if (!m.cgroup)
		setenv("CONFERE_SEM_CGROUP", "1", 1);
	configuracao c = configuracao_da_suite();
	c.pasta = pasta;
	c.sufixo = "";
	c.lancador = "";
	c.windows = false;
	c.isolado = true;
	c.com_sanitizador = true;
	c.nome_do_arquivo = "come_asan";
	sessao ses;
	std::string erro = usa_pasta_do_aluno(&ses, c);
	medidor medida({"come_asan"});
	execucao e = erro.empty() ? executa(&ses, "maiusculas_simples", "") : execucao();
	medida.para();
	larga_pasta_do_aluno(&ses);
	unsetenv("CONFERE_SEM_CGROUP");
	ASSERT_EQ(erro, "");
	EXPECT_EQ(e.violacao, "");
	// O que cada processo tocou por ultimo: o programa rodou, e nao passou do orcamento.
	std::map<long, long> tocados;
	std::istringstream linhas_da_saida(e.saida);
	std::string palavra;
	long pid = 0;
	long mib_tocados = 0;
	while (linhas_da_saida >> palavra >> pid >> mib_tocados)
		tocados[pid] = mib_tocados;
	long soma = 0;
	for (const auto &[processo, t] : tocados)
		soma += t;
	EXPECT_GT(soma, 0) << "o programa nao rodou\n" << e.erro.substr(0, 2000);
	// O nucleo mata um processo de cada vez, e os irmaos tomam o que voltou: so a vigia,
	// que mata todos juntos, limita a soma do que tocaram por ultimo.
	// A vigia olha a cada poucos milissegundos: entre duas olhadas, tres processos com
	// sanitizador ainda tocam algumas centenas de MiB, e o limite e o dobro do orcamento.
	if (!m.cgroup)
		EXPECT_LE(soma, 2 * limites_de_programa.memoria_mib) << e.saida.substr(0, 2000);
	EXPECT_TRUE(e.sem_memoria) << e.status << " " << e.sinal << "\n" << e.erro.substr(0, 2000);
	EXPECT_FALSE(e.estourou);
	// Com cgroup o nucleo o mata em poucos milissegundos, e numa maquina ocupada a medida de
	// fora pode nem o ver: que ele rodou, diz o que ele tocou, acima.
	// O pico visto de fora conta o sanitizador e as paginas que o nucleo ou a vigia ainda
	// estao devolvendo: nao e exato com o orcamento. O que conta e a maquina com memoria.
	EXPECT_GT(medida.livre_minima_kib(), medida.livre_inicial_kib() / 5);
}
