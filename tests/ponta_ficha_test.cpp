// Os dois programas da ficha pessoal rodados de ponta a ponta sobre a mesma tabela.
#include <gtest/gtest.h>

#include <string>

#include "processo.h"
#include "tabela.h"

// Runs ficha_pessoal and ficha_pessoal_resp on the same two tables, one about reading the fields
// and one about how the weight is parsed and printed. Expected outputs grow from this constant:
// sem_ficha is the text when no card is printed, and com_ficha adds the card. confere_os_dois
// checks each program against a table and then both against each other, so a change in one program
// alone shows up. A failed read still prints the prompts and expects status 0, as each row in both
// tables does.
static const std::string pedidos =
	"Digite sua idade, e tecle ENTER :"
	"Digite seu nome completo, ate 50 caracteres, e pressione ENTER: \n"
	"Digite seu peso, e tecle ENTER :"
	"\nDeseja imprimir os dados? (s-sim/n-nao): ";

// Tudo ate a pergunta e o fim de linha final, sem a ficha.
static const std::string sem_ficha = pedidos + "\n";

// Age and weight come in as the text expected on output, not as typed: input +7 appears as 7 and
// 6.05E1 as 60.5. The first newline closes the line of the question, which ends without one.
static std::string com_ficha(const std::string &idade, const std::string &nome,
			     const std::string &peso)
{
	return pedidos + "\nIdade :" + idade + " anos\nNome  :" + nome + "\nPeso  :" + peso +
	       " Kg\n\n";
}

// Exactly the longest name accepted; one more letter makes the read fail and no card is printed.
static const std::string nome_50(50, 'N');

static std::vector<caso> casos_da_ficha()
{
	// The answer is the first non-blank byte left after the weight. In 60,5 the number stops after
	// 60, so the comma becomes the answer and the s below isn't used; in 60.5 s the answer comes
	// from the same line. A capital S prints no card, because the answer must be a lowercase s.
	// The fifth value in the last row is the output for Windows.
	return {
		{"exemplo", "25\nFulano de Tal\n60.5\ns\n",
		 com_ficha("25", "Fulano de Tal", "60.5"), 0},
		{"resposta n", "25\nFulano de Tal\n60.5\nn\n", sem_ficha, 0},
		{"resposta S maiuscula", "25\nFulano de Tal\n60.5\nS\n", sem_ficha, 0},
		{"resposta sim vale pelo s", "25\nFulano\n60.5\nsim\n",
		 com_ficha("25", "Fulano", "60.5"), 0},
		{"resposta na linha do peso", "25\nFulano\n60.5 s\n",
		 com_ficha("25", "Fulano", "60.5"), 0},
		{"linhas vazias antes da resposta", "25\nFulano\n60.5\n\n \n\ts\n",
		 com_ficha("25", "Fulano", "60.5"), 0},
		{"virgula no peso vira a resposta", "25\nFulano\n60,5\ns\n", sem_ficha, 0},
		{"texto depois da idade", "25 anos\nFulano\n60.5\ns\n", sem_ficha, 0},
		{"idade com ponto", "25.5\nFulano\n60.5\ns\n", sem_ficha, 0},
		{"idade que nao e numero", "vinte\nFulano\n60.5\ns\n", sem_ficha, 0},
		{"idade negativa", "-3\nFulano\n60.5\ns\n", com_ficha("-3", "Fulano", "60.5"), 0},
		{"idade com sinal de mais", "+7\nFulano\n60.5\ns\n",
		 com_ficha("7", "Fulano", "60.5"), 0},
		{"maior idade de 32 bits", "2147483647\nF\n1\ns\n",
		 com_ficha("2147483647", "F", "1"), 0},
		{"menor idade de 32 bits", "-2147483648\nF\n1\ns\n",
		 com_ficha("-2147483648", "F", "1"), 0},
		{"idade alem de 32 bits", "2147483648\nF\n1\ns\n", sem_ficha, 0},
		{"idade aquem de 32 bits", "-2147483649\nF\n1\ns\n", sem_ficha, 0},
		{"nome de 50", "25\n" + nome_50 + "\n60.5\ns\n", com_ficha("25", nome_50, "60.5"),
		 0},
		{"nome de 51 falha a leitura", "25\n" + nome_50 + "M\n60.5\ns\n", sem_ficha, 0},
		{"nome vazio", "25\n\n60.5\ns\n", com_ficha("25", "", "60.5"), 0},
		{"nome guarda espacos", "25\n  Ana  Maria \n60.5\ns\n",
		 com_ficha("25", "  Ana  Maria ", "60.5"), 0},
		{"brancos e linhas vazias antes da idade e do peso",
		 "\n \t\n  25\nAna\n\n \n\t60.5\ns\n", com_ficha("25", "Ana", "60.5"), 0},
		{"fim da entrada antes da idade", "", sem_ficha, 0},
		{"fim da entrada logo apos a idade", "25", sem_ficha, 0},
		{"fim da entrada antes do nome", "25\n", sem_ficha, 0},
		{"fim da entrada no nome", "25\nFulano", sem_ficha, 0},
		{"fim da entrada antes do peso", "25\nFulano\n", sem_ficha, 0},
		{"fim da entrada logo apos o peso", "25\nFulano\n60.5", sem_ficha, 0},
		{"fim da entrada antes da resposta", "25\nFulano\n60.5\n", sem_ficha, 0},
		{"resposta sem fim de linha", "25\nFulano\n60.5\ns",
		 com_ficha("25", "Fulano", "60.5"), 0},
		// No Linux o CR apos a idade faz falhar a leitura que consome o fim de linha.
		{"CR LF", "25\r\nFulano\r\n60.5\r\ns\r\n", sem_ficha, 0,
		 com_fim_de_linha(com_ficha("25", "Fulano", "60.5"))},
	};
}

static std::vector<caso> casos_do_peso()
{
	// A valid age and name, so the weight alone decides each row.
	const std::string a = "30\nAna\n";
	// Output keeps six significant digits and turns to exponent form when the exponent is below -4
	// or reaches 6. So 123.456789 gives 123.457, 999999 stays plain, 999999.5 rounds up to 1e+06,
	// 0.0001 stays plain and 0.00001 becomes 1e-05. In rows with six values the last is the libc++
	// output; the empty fifth keeps the place of the Windows one.
	return {
		{"peso 70", a + "70\ns\n", com_ficha("30", "Ana", "70"), 0},
		{"peso 72.25", a + "72.25\ns\n", com_ficha("30", "Ana", "72.25"), 0},
		{"seis algarismos", a + "123.456789\ns\n", com_ficha("30", "Ana", "123.457"), 0},
		{"arredonda para notacao exponencial", a + "999999.5\ns\n",
		 com_ficha("30", "Ana", "1e+06"), 0},
		{"maior plano", a + "999999\ns\n", com_ficha("30", "Ana", "999999"), 0},
		{"menor plano", a + "0.0001\ns\n", com_ficha("30", "Ana", "0.0001"), 0},
		{"notacao exponencial pequena", a + "0.00001\ns\n", com_ficha("30", "Ana", "1e-05"),
		 0},
		{"expoente na entrada", a + "6.05E1\ns\n", com_ficha("30", "Ana", "60.5"), 0},
		{"negativo", a + "-1.5\ns\n", com_ficha("30", "Ana", "-1.5"), 0},
		// Abaixo do menor float normal a libc++ falha a leitura; a libstdc++ guarda o
		// subnormal, ou zero.
		{"pequeno demais para float", a + "1e-50\ns\n", com_ficha("30", "Ana", "0"), 0, "",
		 sem_ficha},
		{"subnormal", a + "1e-40\ns\n", com_ficha("30", "Ana", "9.99995e-41"), 0, "",
		 sem_ficha},
		{"logo abaixo do menor normal", a + "1e-38\ns\n", com_ficha("30", "Ana", "1e-38"),
		 0, "", sem_ficha},
		{"menor normal", a + "1.17549435e-38\ns\n", com_ficha("30", "Ana", "1.17549e-38"),
		 0},
		{"zero com expoente enorme", a + "0e-99999\ns\n", com_ficha("30", "Ana", "0"), 0},
		// Infinito, NaN e a forma hexadecimal: so a libc++ os aceita.
		{"infinito", a + "inf\ns\n", sem_ficha, 0, "", com_ficha("30", "Ana", "inf")},
		{"infinito negativo", a + "-INF\ns\n", sem_ficha, 0, "",
		 com_ficha("30", "Ana", "-inf")},
		{"infinity por extenso falha nas duas", a + "infinity\ns\n", sem_ficha, 0},
		{"nan", a + "nan\ns\n", sem_ficha, 0, "", com_ficha("30", "Ana", "nan")},
		{"hexadecimal", a + "0x1p3\ns\n", sem_ficha, 0, "", com_ficha("30", "Ana", "8")},
		{"hexadecimal com fracao", a + "0x1.8p1\ns\n", sem_ficha, 0, "",
		 com_ficha("30", "Ana", "3")},
		{"maior float", a + "3.4028235e38\ns\n", com_ficha("30", "Ana", "3.40282e+38"), 0},
		{"logo acima do maior float falha", a + "3.4028236e38\ns\n", sem_ficha, 0},
		{"grande demais para float falha", a + "1e39\ns\n", sem_ficha, 0},
		{"expoente incompleto falha", a + "60.5e\ns\n", sem_ficha, 0},
		{"ponto sozinho falha", a + ".\ns\n", sem_ficha, 0},
	};
}

static void confere_os_dois(const std::vector<caso> &casos)
{
	confere_casos("ficha_pessoal", casos);
	confere_casos("ficha_pessoal_resp", casos);
	for (const caso &c : casos) {
		SCOPED_TRACE(c.nome);
		// Comparing the two runs needs no expected text, so it holds whichever library or platform
		// produced the output.
		execucao a = executa("ficha_pessoal", c.entrada);
		execucao b = executa("ficha_pessoal_resp", c.entrada);
		EXPECT_EQ(a.saida, b.saida);
		EXPECT_EQ(a.status, b.status);
	}
}

TEST(ponta_a_ponta, ficha)
{
	confere_os_dois(casos_da_ficha());
}

TEST(ponta_a_ponta, ficha_notacao_do_peso)
{
	confere_os_dois(casos_do_peso());
}
