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
	// An empty expression counts as a failure here, so a caller whose rule may yield none has to
	// test for that first.
	EXPECT_FALSE(expressao.empty());
	// The expression must do without backslashes; in POSIX extended syntax a bracket such as [.]
	// makes a dot literal without one.
	EXPECT_EQ(expressao.find('\\'), std::string::npos) << expressao;
	// After a failed regcomp there is nothing to run or free, so the function leaves before both
	// calls. ADD_FAILURE allows returning a value, which an ASSERT would not.
	if (regcomp(&r, expressao.c_str(), REG_EXTENDED) != 0) {
		ADD_FAILURE() << "nao compila: " << expressao;
		return false;
	}
	// regexec looks for a match anywhere, so covering the whole output depends on anchors inside
	// the expression. It reads up to the first NUL, so an output holding one would be judged on
	// its beginning alone.
	bool casa = regexec(&r, saida.c_str(), 0, nullptr, 0) == 0;
	regfree(&r);
	return casa;
}

// Makes a molde with a single form from the given pieces and leaves the form's second field empty,
// so these tests can write rules by hand.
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
	// Takes the value of cabe when a row stops at four values; a fifth overrides it. It has to
	// stay declared after cabe, because members are initialised in declaration order.
	bool na_regex = cabe; // a expressao regular nao confere o limite de 32 bits
};

static std::vector<encaixe_esperado> encaixes()
{
	// Both free positions must be filled: two spaces fit, one or three do not, and a lowercase x
	// is refused.
	const molde simples = nao_lidas("R: AB", 2);
	// A free integer must look as a program prints it: -12 fits, 007 and +7 do not. encaixa
	// refuses 2147483648 but the expression accepts it, hence the fifth value in that row.
	const molde numeros = um(
		{texto("I:"), inteiro_livre("i"), texto(" P:"), decimal_livre("p"), texto("\n")});
	// The exponent may have two or three digits, 1e-05 or 1e-005, but its value and the mantissa
	// are fixed: 1e-06 and 2e-05 fail.
	const molde expoente = um({texto("P:"), decimal("1e-05"), texto(" Kg")});
	// Past the given prefix anything goes, including nothing, but the prefix itself must be
	// complete.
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

// Judges the same bytes by encaixa and by casa_a_regex, and keeps going after a mismatch so that
// one run lists the rows that disagree.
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
	// The explicit length of 8 keeps the embedded NUL and what follows; built from the pointer
	// alone, the string would end after the B.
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
				// Two cases skip the expression: an output with a NUL, which casa_a_regex would
				// cut short, and a rule with no expression, which it would report as a failure.
				if (saida.find('\0') == std::string::npos &&
				    !em_regex_posix(m).empty())
					EXPECT_TRUE(casa_a_regex(m, saida));
			}
		}
}

// A normalizacao que separa a apresentacao da substancia: com folga de brancos, os bytes 9 a
// 13 e o espaco sobram ou faltam; onde os espacos do eco sao o assunto, os dos textos fixos
// ainda sobram ou faltam, e os do que veio da entrada (o nome, as letras) contam; do eco, so
// os fins de linha tem folga. O resto e sempre regra.
TEST(molde, folga_dos_brancos_separa_a_apresentacao_da_substancia)
{
	const molde ficha = um({texto("Nome  :"), inteiro_livre("idade"), texto(" anos\n\n")});
	const molde resultado =
		um({texto("Os caracteres resultantes foram: "), eco("ABC"), texto("\n")});
	// The echoed name has two spaces in front and two in the middle, so rows can lose one inside
	// the echo or in the label and get different verdicts.
	const molde nome = um({texto("Nome  :"), eco("  Ana  Maria"), texto("\n")});
	struct folga_esperada {
		const char *nome;
		const molde &m;
		std::string saida;
		// From strict to loose: in these rows, an output accepted by one mode is accepted by the
		// next.
		bool exata, com_eco, com_brancos;
	};
	// Where the blank sits decides the middle verdict. A doubled space in the label gives false,
	// true, true; the space in A BC lies inside the echo and gives false, false, true. In 2 5 the
	// blank splits a free integer, which none of the modes forgives.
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
		 false, true, true},
		{"espaco dobrado no rotulo", resultado, "Os caracteres  resultantes foram: ABC\n",
		 false, true, true},
		{"tabulacao no lugar do espaco", resultado,
		 "Os caracteres\tresultantes foram: ABC\n", false, true, true},
		{"espaco a menos", resultado, "Os caracteres resultantes foram:ABC\n", false, true,
		 true},
		{"espaco no meio do eco", resultado, "Os caracteres resultantes foram: A BC\n",
		 false, false, true},
		{"letra trocada no rotulo", resultado, "Os caracteres resultantes forom: ABC\n",
		 false, false, false},
		{"letra trocada no resultado", resultado, "Os caracteres resultantes foram: ABD\n",
		 false, false, false},
		{"letra a mais", resultado, "Os caracteres resultantes foram: ABCD\n", false, false,
		 false},
		{"o ponto no lugar do branco", resultado, "Os caracteres resultantes foram:.ABC\n",
		 false, false, false},
		{"brancos em volta de um lugar livre", ficha, "Nome : 25  anos\n", false, true,
		 true},
		{"o lugar livre continua regra", ficha, "Nome :2 5 anos\n\n", false, false, false},
		{"fins de linha a mais no fim", ficha, "Nome  :25 anos\n\n\n\r\n", false, true,
		 true},
		{"o nome exato", nome, "Nome  :  Ana  Maria\n", true, true, true},
		{"espaco dobrado no rotulo do nome", nome, "Nome   :  Ana  Maria\n", false, true,
		 true},
		{"espaco a menos no rotulo do nome", nome, "Nome :  Ana  Maria\n", false, true,
		 true},
		{"espaco a menos no meio do nome", nome, "Nome  :  Ana Maria\n", false, false,
		 true},
		{"espacos da frente do nome perdidos", nome, "Nome  :Ana  Maria\n", false, false,
		 true},
		{"tabulacao no lugar do espaco do nome", nome, "Nome  :  Ana\tMaria\n", false,
		 false, true},
		{"letra trocada no nome", nome, "Nome  :  Ana  Marta\n", false, false, false},
	};
	for (const folga_esperada &c : casos) {
		SCOPED_TRACE(std::string(c.nome) + ": " + visivel(c.saida));
		EXPECT_EQ(encaixa(c.m, c.saida).cabe, c.exata);
		EXPECT_EQ(encaixa(c.m, c.saida, folga::espacos_do_eco).cabe, c.com_eco);
		EXPECT_EQ(encaixa(c.m, c.saida, folga::brancos).cabe, c.com_brancos);
	}
}

// A dica do texto fixo errado so vem quando so ele explica a falha: o que veio da entrada
// sai certo e no lugar, e os textos fixos em volta diferem em poucos bytes que nao sao
// brancos.
TEST(molde, so_o_texto_fixo_difere)
{
	// The first prompt is 33 bytes long, colon included, which is why a row below uses substr(33)
	// to replace just that prompt. Changing its text moves the cut.
	const std::string pedidos = "Digite sua idade, e tecle ENTER :"
				    "Digite seu nome completo, ate 50 caracteres, e pressione "
				    "ENTER: \n"
				    "Digite seu peso, e tecle ENTER :"
				    "\nDeseja imprimir os dados? (s-sim/n-nao): \n";
	const molde ficha = ficha_com("25", "Fulano de Tal", "60.5");
	// The name is empty in this rule, so Fulano after the label is surplus content, not a wrong
	// label.
	const molde sem_nome = talvez_ficha(texto("25"), "", peso_livre);
	const molde resultado =
		um({texto("Os caracteres resultantes foram: "), eco("ABC"), texto("\n")});
	struct fixo_esperado {
		const char *nome;
		const molde &m;
		std::string saida;
		bool so_o_fixo;
	};
	// A row is true when fixed text is the sole cause of failure. Pezo with the right name and
	// weight qualifies; Pezo with the name cut to Fulano does not, nor does forom followed by ABD.
	// Exact bytes and blank-only differences give false, as does a changed byte touching the
	// number, as in ;60.5.
	const fixo_esperado casos[] = {
		{"uma letra trocada no rotulo", ficha,
		 pedidos + "Idade :25 anos\nNome  :Fulano de Tal\nPezo  :60.5 Kg\n\n", true},
		{"uma letra a menos num pedido", ficha,
		 "Digite sua idde, e tecle ENTER :" + pedidos.substr(33) +
			 "Idade :25 anos\nNome  :Fulano de Tal\nPeso  :60.5 Kg\n\n",
		 true},
		{"os bytes exatos", ficha,
		 pedidos + "Idade :25 anos\nNome  :Fulano de Tal\nPeso  :60.5 Kg\n\n", false},
		{"so brancos", ficha,
		 pedidos + "Idade :25 anos\nNome :Fulano de Tal\nPeso  :60.5 Kg\n\n", false},
		{"o peso de um double", ficha,
		 pedidos + "Idade :25 anos\nNome  :Fulano de Tal\nPeso  :60.5001 Kg\n\n", false},
		{"o nome pela metade", ficha,
		 pedidos + "Idade :25 anos\nNome  :Fulano\nPezo  :60.5 Kg\n\n", false},
		{"o byte colado ao numero trocado", ficha,
		 pedidos + "Idade :25 anos\nNome  :Fulano de Tal\nPeso  ;60.5 Kg\n\n", false},
		{"um nome onde nao devia haver", sem_nome,
		 pedidos + "Idade :25 anos\nNome  :Fulano\nPeso  :60.5 Kg\n\n", false},
		{"textos fixos de outro exercicio", ficha,
		 "Age:Name:\nWeight:\nPrint? \n\nAge: 25 years\nName: Fulano de Tal\nWeight: "
		 "60.5 kg\n\n",
		 false},
		{"uma linha a mais", ficha,
		 pedidos + "Idade :25 anos\n\nNome  :Fulano de Tal\nPezo  :60.5 Kg\n\n", false},
		{"o rotulo do resultado", resultado, "Os caracteres resultantes forom: ABC\n",
		 true},
		{"a letra do resultado", resultado, "Os caracteres resultantes forom: ABD\n",
		 false},
		{"sem partes da entrada", exato("Existe caracter invalido\n"),
		 "Existe caracter invalida\n", false},
	};
	for (const fixo_esperado &c : casos) {
		SCOPED_TRACE(std::string(c.nome) + ": " + visivel(c.saida));
		EXPECT_EQ(so_o_texto_fixo_difere(c.m, c.saida), c.so_o_fixo);
	}
}
