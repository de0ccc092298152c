// Confere uma tabela de casos contra o programa construido.
#include "tabela.h"

#include <gtest/gtest.h>

#include "processo.h"

const std::vector<std::string> todos_os_programas = {"maiusculas_simples",   "maiusculas_por_letra",
						     "maiusculas_validadas", "minusculas_linha",
						     "ficha_pessoal",        "ficha_pessoal_resp"};

const std::string resultado = "Os caracteres resultantes foram: ";

// Both ends count: de 2 and ate 3 give "2.a letra: 3.a letra: ", and ate below de gives an empty
// string.
std::string pedidos_de_letra(int de, int ate)
{
	std::string r;
	for (int n = de; n <= ate; n++)
		r += std::to_string(n) + ".a letra: ";
	return r;
}

std::string saida_esperada(const caso &c)
{
	// An empty variant falls through to the next choice, so a case cannot expect empty output on
	// one platform alone. This text is compared as written, without com_fim_de_linha.
	if (programas_windows() && !c.saida_windows.empty())
		return c.saida_windows;
	if (programas_libcxx() && !c.saida_libcxx.empty())
		return com_fim_de_linha(c.saida_libcxx);
	return com_fim_de_linha(c.saida);
}

void confere_casos(const std::string &programa, const std::vector<caso> &casos)
{
	for (const caso &c : casos) {
		SCOPED_TRACE(programa + ": " + c.nome);
		execucao e = executa(programa, c.entrada);
		// EXPECT, not ASSERT: a mismatch still lets the remaining checks and cases run.
		EXPECT_EQ(e.saida, saida_esperada(c));
		EXPECT_EQ(e.status, c.status);
		EXPECT_EQ(e.sinal, 0);
		EXPECT_FALSE(e.estourou);
		EXPECT_EQ(e.erro, "");
	}
}
