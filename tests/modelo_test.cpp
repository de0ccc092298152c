// O modelo independente das leituras contra cada programa, em centenas de sorteios.
#include <gtest/gtest.h>

#include <string>

#include "casos.h"
#include "modelo.h"
#include "sessao_da_suite.h"

class modelo : public testing::TestWithParam<std::string>
{
};

TEST_P(modelo, preve_a_saida)
{
	const std::string &programa = GetParam();
	sessao suite = sessao_da_suite();
	falha_do_modelo f =
		confere_modelo(&suite, programa, sorteios_por_programa, semente_do_modelo());
	if (!f.falhou)
		return;
	// The trace numbers draws from 0: a count of 1 shows as sorteio 0.
	SCOPED_TRACE(programa + ", sorteio " + std::to_string(f.sorteios - 1) + " da semente " +
		     std::to_string(semente_do_modelo()) + ", entrada " + visivel(f.entrada));
	EXPECT_EQ(f.obtida.saida, f.esperada);
	EXPECT_EQ(f.obtida.status, f.status_esperado);
	EXPECT_EQ(f.obtida.erro, "");
	EXPECT_EQ(f.obtida.sinal, 0);
	EXPECT_FALSE(f.obtida.estourou);
}

// The name becomes the test's suffix, so it may not repeat.
INSTANTIATE_TEST_SUITE_P(programas, modelo, testing::ValuesIn(todos_os_programas),
			 [](const testing::TestParamInfo<std::string> &i) { return i.param; });
