// Cada programa rodado de ponta a ponta sobre a sua tabela de casos, byte a byte.
#include <gtest/gtest.h>

#include <string>

#include "casos.h"
#include "processo.h"
#include "sessao_da_suite.h"

class ponta_a_ponta : public testing::TestWithParam<std::string>
{
};

TEST_P(ponta_a_ponta, tabela)
{
	const std::string &programa = GetParam();
	sessao suite = sessao_da_suite();
	for (const caso &c : casos_de(programa)) {
		SCOPED_TRACE(programa + ": " + c.nome);
		execucao e = executa(&suite, programa, c.entrada);
		EXPECT_EQ(e.saida, saida_esperada(suite.config, c));
		EXPECT_EQ(e.status, c.status);
		EXPECT_EQ(e.sinal, 0);
		EXPECT_FALSE(e.estourou);
		EXPECT_EQ(e.erro, "");
		// A mesma regra que o confere usa para dizer se o caso passou.
		EXPECT_TRUE(passou(suite.config, c, e));
	}
}

INSTANTIATE_TEST_SUITE_P(programas, ponta_a_ponta, testing::ValuesIn(todos_os_programas),
			 [](const testing::TestParamInfo<std::string> &i) { return i.param; });

// As duas fichas diferem so no codigo: para a mesma entrada, os mesmos bytes e status.
TEST(fichas, mesmos_bytes_nas_duas)
{
	sessao suite = sessao_da_suite();
	for (const caso &c : casos_de("ficha_pessoal")) {
		SCOPED_TRACE(c.nome);
		execucao a = executa(&suite, "ficha_pessoal", c.entrada);
		execucao b = executa(&suite, "ficha_pessoal_resp", c.entrada);
		EXPECT_EQ(a.saida, b.saida);
		EXPECT_EQ(a.status, b.status);
	}
}
