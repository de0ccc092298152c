// Os quatro programas de caixa de letras rodados de ponta a ponta, byte a byte.
#include <gtest/gtest.h>

#include <string>

#include "tabela.h"

using namespace std::string_literals;

// Runs four letter-case programs, one test each, on tables that pair an input with its exact
// output and exit status. Each test builds the expected text from the program's prompts and the
// shared resultado, then hands the table to confere_casos. The programs differ in how they treat
// bytes that aren't letters: this first one skips blanks and keeps the rest, the second asks
// again, the third refuses the whole input and the last keeps them.
TEST(ponta_a_ponta, maiusculas_simples)
{
	const std::string p = "Digite 10 caracteres e, ENTER :" + resultado;
	// Ten non-blank bytes are stored: abc de1fghij gives ABCDE1FGHI and j stays unread. If input
	// ends first, the positions left print as spaces, one after nine letters and ten for empty
	// input. The s suffix keeps the NUL, where a plain literal would be cut.
	const std::vector<caso> casos = {
		{"exemplo: espaco pulado, digito intacto, j nao lido", "abc de1fghij\n",
		 p + "ABCDE1FGHI\n", 0},
		{"espera a segunda linha", "ab\ncdefghij\n", p + "ABCDEFGHIJ\n", 0},
		{"dez sem fim de linha", "abcdefghij", p + "ABCDEFGHIJ\n", 0},
		{"nove e fim da entrada: posicao nunca lida sai espaco", "abcdefghi\n",
		 p + "ABCDEFGHI \n", 0},
		{"onze: o decimo primeiro fica sem ler", "abcdefghijk\n", p + "ABCDEFGHIJ\n", 0},
		{"entrada vazia", "", p + "          \n", 0},
		{"brancos entre os caracteres", " \t\v\f\ra\n\nb c\td e f g h i j",
		 p + "ABCDEFGHIJ\n", 0},
		{"CR LF", "abcde\r\nfghij\r\n", p + "ABCDEFGHIJ\n", 0},
		{"maiusculas, digitos e pontuacao intactos", "AZ@[`{09z~", p + "AZ@[`{09Z~\n", 0},
		{"bytes acima de 127 contam um a um e nao sao brancos", "\xc3\xa1\x85\xa0\xffxyz!?",
		 p + "\xc3\xa1\x85\xa0\xffXYZ!?\n", 0},
		{"byte NUL e um caracter", "ab\0cdefghi"s, p + "AB\0CDEFGHI\n"s, 0},
	};
	confere_casos("maiusculas_simples", casos);
}

static std::string vezes(const std::string &texto, int n)
{
	std::string r;
	for (int k = 0; k < n; k++)
		r += texto;
	return r;
}

TEST(ponta_a_ponta, maiusculas_por_letra)
{
	const std::string h = "Digite 10 letras minusculas \n";
	// A refused byte repeats the prompt for the same position, so a position is asked for once per
	// refusal plus once. In the row starting A1b?.C that makes 1 for A, 2 for b, 3 for C and 5 for
	// d. Input ending early leaves the last prompt unanswered and gives a newline, no result and
	// status 1. The accented literal is split in two because the b after \xa1 would be read as
	// another hex digit.
	const std::vector<caso> casos = {
		{"exemplo", "abcdefghij\n",
		 h + pedidos_de_letra(1, 10) + resultado + "ABCDEFGHIJ\n", 0},
		{"x1: o segundo pedido sai duas vezes", "x1\nbcdefghij\n",
		 h + pedidos_de_letra(1, 2) + pedidos_de_letra(2, 10) + resultado + "XBCDEFGHIJ\n",
		 0},
		{"maiusculas aceitas, digitos e pontuacao pedidos de novo", "A1b?.C@[`{defghij",
		 h + pedidos_de_letra(1, 1) + vezes(pedidos_de_letra(2, 2), 2) +
			 vezes(pedidos_de_letra(3, 3), 3) + vezes(pedidos_de_letra(4, 4), 5) +
			 pedidos_de_letra(5, 10) + resultado + "ABCDEFGHIJ\n",
		 0},
		{"cada byte de uma letra acentuada e recusado",
		 "\xc3\xa1"
		 "bcdefghijk",
		 h + vezes(pedidos_de_letra(1, 1), 2) + pedidos_de_letra(1, 10) + resultado +
			 "BCDEFGHIJK\n",
		 0},
		{"NUL recusado", "a\0bcdefghij"s,
		 h + pedidos_de_letra(1, 2) + pedidos_de_letra(2, 10) + resultado + "ABCDEFGHIJ\n",
		 0},
		{"linhas vazias e so de brancos nao pedem de novo", "\n  \n\ta b\r\ncdefghij",
		 h + pedidos_de_letra(1, 10) + resultado + "ABCDEFGHIJ\n", 0},
		{"onze letras: a ultima fica sem ler", "abcdefghijk\n",
		 h + pedidos_de_letra(1, 10) + resultado + "ABCDEFGHIJ\n", 0},
		{"entrada vazia para no primeiro pedido", "", h + pedidos_de_letra(1, 1) + "\n", 1},
		{"fim da entrada no quarto pedido", "abc", h + pedidos_de_letra(1, 4) + "\n", 1},
		{"nove letras e fim de linha", "abcdefghi\n", h + pedidos_de_letra(1, 10) + "\n",
		 1},
		{"so nao letras e fim da entrada", "12\n3",
		 h + vezes(pedidos_de_letra(1, 1), 4) + "\n", 1},
	};
	confere_casos("maiusculas_por_letra", casos);
}

TEST(ponta_a_ponta, maiusculas_validadas)
{
	const std::string p = "Digite 10 letras minusculas: ";
	const std::string ok = p + resultado;
	const std::string recusa = p + "Existe caracter invalido\n";
	// The first ten bytes decide. Fewer than ten letters before the line end is refused with
	// status 10, while a digit in eleventh place goes unseen. Bytes 64, 91, 96 and 123 sit just
	// outside A-Z and a-z, so they catch a range that is one too wide.
	const std::vector<caso> casos = {
		{"exemplo", "abcdefghij\n", ok + "ABCDEFGHIJ\n", 0},
		{"maiusculas passam", "abcDEfghij\n", ok + "ABCDEFGHIJ\n", 0},
		{"limites das duas faixas", "AZazAZazAZ\n", ok + "AZAZAZAZAZ\n", 0},
		{"dez sem fim de linha", "abcdefghij", ok + "ABCDEFGHIJ\n", 0},
		{"mais de dez: o resto nunca e olhado", "abcdefghijk1\n", ok + "ABCDEFGHIJ\n", 0},
		{"CR depois da decima nunca e olhado", "abcdefghij\r\n", ok + "ABCDEFGHIJ\n", 0},
		{"nove letras", "abcdefghi\n", recusa, 10},
		{"nove letras e CR LF", "abcdefghi\r\n", recusa, 10},
		{"espaco na quarta posicao", "abc defghi\n", recusa, 10},
		{"digito na primeira", "1bcdefghij\n", recusa, 10},
		{"digito na decima", "abcdefghi1\n", recusa, 10},
		{"vizinhos das faixas", "abcd@fghij\n", recusa, 10},
		{"colchete", "abcd[fghij\n", recusa, 10},
		{"crase", "abcd`fghij\n", recusa, 10},
		{"chave", "abcd{fghij\n", recusa, 10},
		{"byte de letra acentuada", "abcdefghi\xe1\n", recusa, 10},
		{"NUL", "abcde\0fghij\n"s, recusa, 10},
		{"linha vazia", "\n", recusa, 10},
		{"entrada vazia", "", recusa, 10},
	};
	confere_casos("maiusculas_validadas", casos);
}

TEST(ponta_a_ponta, minusculas_linha)
{
	const std::string p = "Digite 20 caracteres e, ENTER :" + resultado;
	// At most 20 bytes of the first line are kept: 21 letters lose the last one, and 19 letters
	// plus a two-byte character keep its first byte alone. A NUL ends what is written, and a
	// newline is printed even when the input had none.
	const std::vector<caso> casos = {
		{"exemplo", "Ola MUNDO 123\n", p + "ola mundo 123\n", 0},
		{"dezenove", "ABCDEFGHIJKLMNOPQRS\n", p + "abcdefghijklmnopqrs\n", 0},
		{"vinte", "ABCDEFGHIJKLMNOPQRST\n", p + "abcdefghijklmnopqrst\n", 0},
		{"vinte e um", "ABCDEFGHIJKLMNOPQRSTU\n", p + "abcdefghijklmnopqrst\n", 0},
		{"vinte e cinco", "ABCDEFGHIJKLMNOPQRSTUVWXY\n", p + "abcdefghijklmnopqrst\n", 0},
		{"limites e vizinhos das faixas", "@AZ[`az{\n", p + "@az[`az{\n", 0},
		{"linha vazia", "\n", p + "\n", 0},
		{"entrada vazia", "", p + "\n", 0},
		{"sem fim de linha", "ABC", p + "abc\n", 0},
		{"so a primeira linha", "ABC\nDEF\n", p + "abc\n", 0},
		{"acentuadas intactas", "\xc3\x81GUA \xc1\n", p + "\xc3\x81gua \xc1\n", 0},
		{"corta um caracter de dois bytes", "ABCDEFGHIJKLMNOPQRS\xc3\x81\n",
		 p + "abcdefghijklmnopqrs\xc3\n", 0},
		{"NUL termina a cadeia escrita", "AB\0CD\n"s, p + "ab\n", 0},
		// No Linux o CR fica na cadeia; no Windows o CR LF chega como fim de linha.
		{"CR LF", "ABC\r\n", p + "abc\r\n", 0, p + "abc\r\n"},
	};
	confere_casos("minusculas_linha", casos);
}
