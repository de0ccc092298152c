// Nenhum veredito depende da pressa: com todos os nucleos ocupados por processos que so
// gastam tempo, os programas do projeto passam em cada conversa e em cada correcao.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "casos.h"
#include "confere_comum.h"
#include "conversa.h"
#include "isolamento.h"
#include "processo.h"
#include "sessao_da_suite.h"
#include "texto.h"

// Quantas vezes cada coisa se repete sob a carga: uma falha de tempo aparecia em poucas
// vezes de cada cinquenta.
constexpr int conversas_sob_carga = 20;
constexpr int correcoes_sob_carga = 20;
// Nenhum processo da carga passa disto, nem se o teste for morto no meio.
constexpr long carga_maxima_ms = 600000;

// Um processo ocupado por nucleo, cada um com o seu fim; morrem com quem os criou.
static std::vector<pid_t> ocupa_a_maquina()
{
	std::vector<pid_t> r;
	long nucleos = sysconf(_SC_NPROCESSORS_ONLN);
	long fim = agora_ms() + carga_maxima_ms;
	for (long k = 0; k < nucleos; k++) {
		pid_t pid = fork();
		if (pid == 0) {
			prctl(PR_SET_PDEATHSIG, SIGKILL);
			volatile unsigned long conta = 0;
			while (agora_ms() < fim)
				for (int j = 0; j < 1000000; j++)
					conta = conta + 1;
			_exit(0);
		}
		if (pid > 0)
			r.push_back(pid);
	}
	return r;
}

static void alivia(const std::vector<pid_t> &carga)
{
	for (pid_t p : carga)
		kill(p, SIGKILL);
	for (pid_t p : carga)
		waitpid(p, nullptr, 0);
}

TEST(carga, conversas_com_a_maquina_ocupada)
{
	if (!pode_ver_chamadas())
		GTEST_SKIP() << "sem /proc/PID/syscall para ver a espera";
	std::vector<pid_t> carga = ocupa_a_maquina();
	sessao suite = sessao_da_suite();
	for (int vez = 0; vez < conversas_sob_carga; vez++)
		for (bool terminal : {true, false}) {
			if (terminal && !tem_pseudo_terminal())
				continue;
			for (const std::string &p : todos_os_programas)
				for (const dialogo &d : dialogos_de(p)) {
					SCOPED_TRACE(p + ": " + d.nome +
						     (terminal ? " (terminal)" : " (tubos)") +
						     ", vez " + std::to_string(vez + 1));
					std::vector<std::string> falhas =
						conversa(&suite, d, terminal);
					EXPECT_TRUE(falhas.empty()) << junta(falhas, "\n");
				}
		}
	alivia(carga);
}

// Um executavel entregue com sanitizador e recusado isolado (la dentro nao ha o /proc de
// que ele precisa): com os seis assim construidos, a carga os confere soltos.
static std::string opcoes_do_projeto()
{
	return PROGRAMAS_COM_SANITIZADOR ? "--sem-isolamento " : "";
}

// A mesma pasta corrigida vinte vezes numa turma so: o confere roda as vinte ao mesmo tempo,
// e com a carga a mais a maquina fica tomada, como numa turma grande pelos fontes.
TEST(carga, correcoes_com_a_maquina_ocupada)
{
	PULA_SEM_ISOLAMENTO();
	// Com sanitizador, cada execucao dos programas do projeto custa dez vezes mais: vinte
	// pastas deles na maquina tomada passam do tempo de cada programa (60 s pelo relogio),
	// que e o limite de um programa lento, nao um veredito que dependa da pressa.
	if (PROGRAMAS_COM_SANITIZADOR)
		GTEST_SKIP() << "os programas com sanitizador sao lentos demais para o orcamento";
	std::string turma;
	for (int vez = 1; vez <= correcoes_sob_carga; vez++) {
		std::string pasta = pasta_nova("projeto_sob_carga_" + std::to_string(vez));
		for (const std::string &p : todos_os_programas)
			copia(programa_do_projeto(p), pasta + "/" + p);
		turma += " " + pasta;
	}
	std::vector<pid_t> carga = ocupa_a_maquina();
	resultado_confere r = roda_confere(opcoes_do_projeto() + turma);
	alivia(carga);
	EXPECT_EQ(r.status, 0) << r.relatorio;
	int passaram = 0;
	for (const std::string &l : linhas(r.relatorio))
		passaram += l.find(": passou (6 de 6 programas)") != std::string::npos ? 1 : 0;
	EXPECT_EQ(passaram, correcoes_sob_carga) << r.relatorio;
}
