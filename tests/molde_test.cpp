// Os moldes das regras: o que aceitam e recusam, e a expressao regular que o VPL recebe
// aceita exatamente o mesmo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <regex.h>

#include "casos.h"
#include "molde.h"

// A expressao regular do molde casa com a saida, como o regexec do POSIX a compara.
static bool casa_a_regex(const molde &m, const std::string &saida)
{
	regex_t r;
	std::string expressao = em_regex_posix(m);
	EXPECT_FALSE(expressao.empty());
	EXPECT_EQ(expressao.find('\\'), std::string::npos) << expressao;
	if (regcomp(&r, expressao.c_str(), REG_EXTENDED) != 0) {
		ADD_FAILURE() << "nao compila: " << expressao;
		return false;
	}
	bool casa = regexec(&r, saida.c_str(), 0, nullptr, 0) == 0;
	regfree(&r);
	return casa;
}

static molde um(const std::vector<pedaco> &pedacos)
{
	molde m;
	m.formas.push_back({pedacos, ""});
	return m;
}

struct encaixe_esperado {
	const char *nome;
	molde m;
	std::string saida;
	bool cabe;
	bool na_regex = cabe; // a expressao regular nao confere o limite de 32 bits
};

static std::vector<encaixe_esperado> encaixes()
{
	const molde simples = nao_lidas("R: AB", 2);
	const molde numeros = um(
		{texto("I:"), inteiro_livre("i"), texto(" P:"), decimal_livre("p"), texto("\n")});
	const molde expoente = um({texto("P:"), decimal("1e-05"), texto(" Kg")});
	const molde pedidos = ate_o_fim("1.a letra: ");
	return {
		{"posicoes livres com espaco", simples, "R: AB  \n", true},
		{"posicoes livres com outros bytes", simples, "R: AB*?\n", true},
		{"posicao livre nao e minuscula", simples, "R: ABx \n", false},
		{"posicoes livres nao faltam", simples, "R: AB \n", false},
		{"posicoes livres nao sobram", simples, "R: AB   \n", false},
		{"o texto fixo e regra", simples, "R: Ab  \n", false},
		{"inteiro e decimal", numeros, "I:-12 P:60.5\n", true},
		{"inteiro no limite", numeros, "I:-2147483648 P:0\n", true},
		{"inteiro alem do limite", numeros, "I:2147483648 P:0\n", false, true},
		{"inteiro com zero a frente", numeros, "I:007 P:0\n", false},
		{"inteiro com sinal de mais", numeros, "I:+7 P:0\n", false},
		{"decimal infinito e NaN", numeros, "I:0 P:-nan\n", true},
		{"decimal com expoente", numeros, "I:0 P:3.40282e+38\n", true},
		{"decimal com virgula", numeros, "I:0 P:60,5\n", false},
		{"decimal vazio", numeros, "I:0 P:\n", false},
		{"expoente de dois digitos", expoente, "P:1e-05 Kg", true},
		{"expoente de tres digitos", expoente, "P:1e-005 Kg", true},
		{"outro expoente", expoente, "P:1e-06 Kg", false},
		{"mantissa diferente", expoente, "P:2e-05 Kg", false},
		{"depois do fim, nada", pedidos, "1.a letra: ", true},
		{"depois do fim, qualquer coisa", pedidos, "1.a letra: \nOs caracteres: A\n", true},
		{"o pedido devido falta", pedidos, "1.a letr", false},
	};
}

TEST(molde, encaixa_e_a_regex_concorda)
{
	for (const encaixe_esperado &e : encaixes()) {
		SCOPED_TRACE(std::string(e.nome) + ": " + visivel(e.saida));
		EXPECT_EQ(encaixa(e.m, e.saida).cabe, e.cabe) << descreve(e.m);
		EXPECT_EQ(casa_a_regex(e.m, e.saida), e.na_regex) << em_regex_posix(e.m);
	}
}

TEST(molde, escolhas_mostram_o_que_o_programa_escreveu)
{
	encaixe r = encaixa(nao_lidas("R: AB", 2), std::string("R: AB\0*\n", 8));
	ASSERT_TRUE(r.cabe);
	EXPECT_EQ(r.escolhas, (std::vector<std::string>{"posição não lida: \"\\0\"",
							"posição não lida: \"*\""}));
}

// Cada caso das tabelas: os bytes destes programas cumprem a propria regra, nas duas
// bibliotecas, e a expressao regular da regra aceita os mesmos bytes.
TEST(molde, os_programas_do_projeto_cumprem_as_regras)
{
	for (const std::string &p : todos_os_programas)
		for (const caso &c : casos_de(p)) {
			SCOPED_TRACE(p + ": " + c.nome);
			molde m = regra_do_caso(c);
			for (const std::string &saida : {c.saida, c.saida_libcxx}) {
				if (saida.empty() && &saida != &c.saida)
					continue;
				EXPECT_TRUE(encaixa(m, saida).cabe) << descreve(m);
				if (saida.find('\0') == std::string::npos &&
				    !em_regex_posix(m).empty())
					EXPECT_TRUE(casa_a_regex(m, saida));
			}
		}
}

// A normalizacao que separa a apresentacao da substancia: com folga de brancos, os bytes 9 a
// 13 e o espaco dos textos fixos sobram ou faltam; com folga so de fins de linha (onde os
// espacos sao o assunto), so LF, CR, VT e FF. O resto e sempre regra.
TEST(molde, folga_dos_brancos_separa_a_apresentacao_da_substancia)
{
	const molde ficha = um({texto("Nome  :"), inteiro_livre("idade"), texto(" anos\n\n")});
	const molde resultado = exato("Os caracteres resultantes foram: ABC\n");
	struct folga_esperada {
		const char *nome;
		const molde &m;
		std::string saida;
		bool exata, com_fins, com_brancos;
	};
	const folga_esperada casos[] = {
		{"os bytes exatos", resultado, "Os caracteres resultantes foram: ABC\n", true, true,
		 true},
		{"sem o fim da ultima linha", resultado, "Os caracteres resultantes foram: ABC",
		 false, true, true},
		{"uma linha vazia a mais", resultado, "Os caracteres resultantes foram: ABC\n\n",
		 false, true, true},
		{"CR LF no lugar de LF", resultado, "Os caracteres resultantes foram: ABC\r\n",
		 false, true, true},
		{"espaco no fim da linha", resultado, "Os caracteres resultantes foram: ABC \n",
		 false, false, true},
		{"espaco dobrado no rotulo", resultado, "Os caracteres  resultantes foram: ABC\n",
		 false, false, true},
		{"tabulacao no lugar do espaco", resultado,
		 "Os caracteres\tresultantes foram: ABC\n", false, false, true},
		{"espaco a menos", resultado, "Os caracteres resultantes foram:ABC\n", false, false,
		 true},
		{"letra trocada no rotulo", resultado, "Os caracteres resultantes forom: ABC\n",
		 false, false, false},
		{"letra trocada no resultado", resultado, "Os caracteres resultantes foram: ABD\n",
		 false, false, false},
		{"letra a mais", resultado, "Os caracteres resultantes foram: ABCD\n", false, false,
		 false},
		{"o ponto no lugar do branco", resultado, "Os caracteres resultantes foram:.ABC\n",
		 false, false, false},
		{"brancos em volta de um lugar livre", ficha, "Nome : 25  anos\n", false, false,
		 true},
		{"o lugar livre continua regra", ficha, "Nome :2 5 anos\n\n", false, false, false},
		{"fins de linha a mais no fim", ficha, "Nome  :25 anos\n\n\n\r\n", false, true,
		 true},
	};
	for (const folga_esperada &c : casos) {
		SCOPED_TRACE(std::string(c.nome) + ": " + visivel(c.saida));
		EXPECT_EQ(encaixa(c.m, c.saida).cabe, c.exata);
		EXPECT_EQ(encaixa(c.m, c.saida, folga::fins_de_linha).cabe, c.com_fins);
		EXPECT_EQ(encaixa(c.m, c.saida, folga::brancos).cabe, c.com_brancos);
	}
}
