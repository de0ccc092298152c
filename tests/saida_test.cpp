// Uma saida perdida nao passa por sucesso: com a saida padrao cheia ou fechada, cada
// programa sai com 74 e deixa uma linha so na saida de erro, assinada por ele. Vale tambem
// para maiusculas_por_letra, cuja entrada vazia acaba cedo: a saida perdida pesa mais.
#include <gtest/gtest.h>

#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "processo.h"
#include "casos.h"
#include "sessao_da_suite.h"

static void confere_erro_de_escrita(const std::string &p, const execucao &e)
{
	EXPECT_FALSE(e.estourou);
	EXPECT_EQ(e.sinal, 0);
	EXPECT_EQ(e.status, 74);
	EXPECT_EQ(e.erro.rfind(p + ": ", 0), 0u) << e.erro;
	EXPECT_EQ(e.erro.find('\n'), e.erro.size() - 1) << e.erro;
}

TEST(saida_perdida, cheia_ou_fechada)
{
	sessao suite = sessao_da_suite();
	for (const std::string &p : todos_os_programas) {
		SCOPED_TRACE(p);
		int cheia = open("/dev/full", O_WRONLY | O_CLOEXEC);
		ASSERT_NE(cheia, -1);
		execucao em_cheia = executa_com_saida(&suite, p, cheia);
		close(cheia);
		execucao em_fechada = executa_com_saida(&suite, p, -1);

		confere_erro_de_escrita(p, em_cheia);
		EXPECT_NE(em_cheia.erro.find("No space left on device"), std::string::npos)
			<< em_cheia.erro;
		confere_erro_de_escrita(p, em_fechada);
	}
}
