// Os casos de ponta a ponta de cada programa: entrada, bytes esperados e status. Sao a
// unica fonte de casos: a suite, o confere e a exportacao para os corretores leem daqui.
#include "casos.h"

#include "processo.h"

using namespace std::string_literals;

const std::vector<std::string> todos_os_programas = {"maiusculas_simples",   "maiusculas_por_letra",
						     "maiusculas_validadas", "minusculas_linha",
						     "ficha_pessoal",        "ficha_pessoal_resp"};

const std::string resultado = "Os caracteres resultantes foram: ";

std::string pedidos_de_letra(int de, int ate)
{
	std::string r;
	for (int n = de; n <= ate; n++)
		r += std::to_string(n) + ".a letra: ";
	return r;
}

static std::string vezes(const std::string &texto, int n)
{
	std::string r;
	for (int k = 0; k < n; k++)
		r += texto;
	return r;
}

// As posicoes que a entrada nunca preencheu mostram o valor inicial de nome, que quem
// escreve o programa escolhe; so a conversao desse valor e regra.
molde nao_lidas(const std::string &antes, int posicoes)
{
	forma f = {{texto(antes)}, ""};
	for (int k = 0; k < posicoes; k++)
		f.pedacos.push_back(byte_livre("posição não lida"));
	f.pedacos.push_back(texto("\n"));
	molde m;
	m.formas.push_back(f);
	return m;
}

static std::vector<grupo> grupos_maiusculas_simples()
{
	const std::string p = "Digite 10 caracteres e, ENTER :" + resultado;
	return {
		{"o exemplo",
		 peso_do_exemplo,
		 {{"exemplo: espaco pulado, digito intacto, j nao lido", "abc de1fghij\n",
		   p + "ABCDE1FGHI\n", 0}}},
		{"brancos pulados",
		 1,
		 {{"espera a segunda linha", "ab\ncdefghij\n", p + "ABCDEFGHIJ\n", 0},
		  {"brancos entre os caracteres", " \t\v\f\ra\n\nb c\td e f g h i j",
		   p + "ABCDEFGHIJ\n", 0},
		  {"CR LF", "abcde\r\nfghij\r\n", p + "ABCDEFGHIJ\n", 0}},
		 true},
		{"caracteres que não são minúsculas",
		 1,
		 {{"maiusculas, digitos e pontuacao intactos", "AZ@[`{09z~", p + "AZ@[`{09Z~\n", 0},
		  // Com o fim de linha, vai tambem aos corretores que so aceitam texto.
		  {"a e z trocados, vizinhos e maiusculas intactos", "az`{AZ@[09\n",
		   p + "AZ`{AZ@[09\n", 0},
		  {"bytes acima de 127 contam um a um e nao sao brancos",
		   "\xc3\xa1\x85\xa0\xffxyz!?", p + "\xc3\xa1\x85\xa0\xffXYZ!?\n", 0},
		  {"byte NUL e um caracter", "ab\0cdefghi"s, p + "AB\0CDEFGHI\n"s, 0}}},
		{"dez e só dez",
		 1,
		 {{"dez sem fim de linha", "abcdefghij", p + "ABCDEFGHIJ\n", 0},
		  {"onze: o decimo primeiro fica sem ler", "abcdefghijk\n", p + "ABCDEFGHIJ\n",
		   0}}},
		{"fim da entrada",
		 1,
		 {{"nove e fim da entrada", "abcdefghi\n", p + "ABCDEFGHI \n", 0,
		   nao_lidas(p + "ABCDEFGHI", 1)},
		  {"entrada vazia", "", p + "          \n", 0, nao_lidas(p, 10)}}},
	};
}

// A entrada acaba antes da decima letra: cada pedido devido e regra, e o programa tem de
// parar de pedir; o que escreve depois e o status ficam a sua escolha.
molde ate_o_fim(const std::string &pedidos_feitos)
{
	molde m;
	m.formas.push_back({{texto(pedidos_feitos), resto_livre("depois do fim da entrada")}, ""});
	m.status_livre = true;
	return m;
}

static caso fim_antes_da_decima(const char *nome, const std::string &entrada,
				const std::string &pedidos_feitos)
{
	return {nome, entrada, pedidos_feitos + "\n", 1, ate_o_fim(pedidos_feitos)};
}

static std::vector<grupo> grupos_maiusculas_por_letra()
{
	const std::string h = "Digite 10 letras minusculas \n";
	return {
		{"o exemplo",
		 peso_do_exemplo,
		 {{"exemplo", "abcdefghij\n",
		   h + pedidos_de_letra(1, 10) + resultado + "ABCDEFGHIJ\n", 0}}},
		{"pedidos de novo",
		 1,
		 {{"x1: o segundo pedido sai duas vezes", "x1\nbcdefghij\n",
		   h + pedidos_de_letra(1, 2) + pedidos_de_letra(2, 10) + resultado +
			   "XBCDEFGHIJ\n",
		   0},
		  {"maiusculas aceitas, digitos e pontuacao pedidos de novo", "A1b?.C@[`{defghij",
		   h + pedidos_de_letra(1, 1) + vezes(pedidos_de_letra(2, 2), 2) +
			   vezes(pedidos_de_letra(3, 3), 3) + vezes(pedidos_de_letra(4, 4), 5) +
			   pedidos_de_letra(5, 10) + resultado + "ABCDEFGHIJ\n",
		   0},
		  {"limites das duas faixas aceitos, vizinhos pedidos de novo", "zZaA@[`{bcdefg\n",
		   h + pedidos_de_letra(1, 4) + vezes(pedidos_de_letra(5, 5), 5) +
			   pedidos_de_letra(6, 10) + resultado + "ZZAABCDEFG\n",
		   0},
		  {"cada byte de uma letra acentuada e recusado",
		   "\xc3\xa1"
		   "bcdefghijk",
		   h + vezes(pedidos_de_letra(1, 1), 2) + pedidos_de_letra(1, 10) + resultado +
			   "BCDEFGHIJK\n",
		   0},
		  {"NUL recusado", "a\0bcdefghij"s,
		   h + pedidos_de_letra(1, 2) + pedidos_de_letra(2, 10) + resultado +
			   "ABCDEFGHIJ\n",
		   0}}},
		{"brancos pulados",
		 1,
		 {{"linhas vazias e so de brancos nao pedem de novo", "\n  \n\ta b\r\ncdefghij",
		   h + pedidos_de_letra(1, 10) + resultado + "ABCDEFGHIJ\n", 0}},
		 true},
		{"dez e só dez",
		 1,
		 {{"onze letras: a ultima fica sem ler", "abcdefghijk\n",
		   h + pedidos_de_letra(1, 10) + resultado + "ABCDEFGHIJ\n", 0}}},
		{"fim da entrada",
		 1,
		 {fim_antes_da_decima("entrada vazia para no primeiro pedido", "",
				      h + pedidos_de_letra(1, 1)),
		  fim_antes_da_decima("fim da entrada no quarto pedido", "abc",
				      h + pedidos_de_letra(1, 4)),
		  fim_antes_da_decima("nove letras e fim de linha", "abcdefghi\n",
				      h + pedidos_de_letra(1, 10)),
		  fim_antes_da_decima("so nao letras e fim da entrada", "12\n3",
				      h + vezes(pedidos_de_letra(1, 1), 4))}},
	};
}

static std::vector<grupo> grupos_maiusculas_validadas()
{
	const std::string p = "Digite 10 letras minusculas: ";
	const std::string ok = p + resultado;
	const std::string recusa = p + "Existe caracter invalido\n";
	return {
		{"o exemplo",
		 peso_do_exemplo,
		 {{"exemplo", "abcdefghij\n", ok + "ABCDEFGHIJ\n", 0}}},
		{"letras aceitas",
		 1,
		 {{"maiusculas passam", "abcDEfghij\n", ok + "ABCDEFGHIJ\n", 0},
		  {"limites das duas faixas", "AZazAZazAZ\n", ok + "AZAZAZAZAZ\n", 0},
		  {"dez sem fim de linha", "abcdefghij", ok + "ABCDEFGHIJ\n", 0}}},
		{"só as dez primeiras posições",
		 1,
		 {{"mais de dez: o resto nunca e olhado", "abcdefghijk1\n", ok + "ABCDEFGHIJ\n", 0},
		  {"CR depois da decima nunca e olhado", "abcdefghij\r\n", ok + "ABCDEFGHIJ\n",
		   0}}},
		{"recusa e status 10",
		 1,
		 {{"espaco na quarta posicao", "abc defghi\n", recusa, 10},
		  {"digito na primeira", "1bcdefghij\n", recusa, 10},
		  {"digito na decima", "abcdefghi1\n", recusa, 10},
		  {"vizinhos das faixas", "abcd@fghij\n", recusa, 10},
		  {"colchete", "abcd[fghij\n", recusa, 10},
		  {"crase", "abcd`fghij\n", recusa, 10},
		  {"chave", "abcd{fghij\n", recusa, 10},
		  {"byte de letra acentuada", "abcdefghi\xe1\n", recusa, 10},
		  {"NUL", "abcde\0fghij\n"s, recusa, 10}}},
		{"linha curta e fim da entrada",
		 1,
		 {{"nove letras", "abcdefghi\n", recusa, 10},
		  {"nove letras e CR LF", "abcdefghi\r\n", recusa, 10},
		  {"linha vazia", "\n", recusa, 10},
		  {"entrada vazia", "", recusa, 10}}},
	};
}

static std::vector<grupo> grupos_minusculas_linha()
{
	const std::string p = "Digite 20 caracteres e, ENTER :" + resultado;
	return {
		{"o exemplo",
		 peso_do_exemplo,
		 {{"exemplo", "Ola MUNDO 123\n", p + "ola mundo 123\n", 0}}},
		{"limite de vinte",
		 1,
		 {{"dezenove", "ABCDEFGHIJKLMNOPQRS\n", p + "abcdefghijklmnopqrs\n", 0},
		  {"vinte", "ABCDEFGHIJKLMNOPQRST\n", p + "abcdefghijklmnopqrst\n", 0},
		  {"vinte e um", "ABCDEFGHIJKLMNOPQRSTU\n", p + "abcdefghijklmnopqrst\n", 0},
		  {"vinte e cinco", "ABCDEFGHIJKLMNOPQRSTUVWXY\n", p + "abcdefghijklmnopqrst\n", 0},
		  {"corta um caracter de dois bytes", "ABCDEFGHIJKLMNOPQRS\xc3\x81\n",
		   p + "abcdefghijklmnopqrs\xc3\n", 0}}},
		{"caracteres que não são maiúsculas",
		 1,
		 {{"limites e vizinhos das faixas", "@AZ[`az{\n", p + "@az[`az{\n", 0},
		  {"acentuadas intactas", "\xc3\x81GUA \xc1\n", p + "\xc3\x81gua \xc1\n", 0},
		  {"NUL termina a cadeia escrita", "AB\0CD\n"s, p + "ab\n", 0},
		  // No Linux o CR fica na cadeia; no Windows o CR LF chega como fim de linha.
		  {"CR LF", "ABC\r\n", p + "abc\r\n", 0, molde(), p + "abc\r\n"}},
		 true},
		{"linha vazia e fim da entrada",
		 1,
		 {{"linha vazia", "\n", p + "\n", 0},
		  {"entrada vazia", "", p + "\n", 0},
		  {"sem fim de linha", "ABC", p + "abc\n", 0},
		  {"so a primeira linha", "ABC\nDEF\n", p + "abc\n", 0}}},
	};
}

static const std::string pedidos =
	"Digite sua idade, e tecle ENTER :"
	"Digite seu nome completo, ate 50 caracteres, e pressione ENTER: \n"
	"Digite seu peso, e tecle ENTER :"
	"\nDeseja imprimir os dados? (s-sim/n-nao): ";

// Tudo ate a pergunta e o fim de linha final, sem a ficha.
static const std::string sem_ficha = pedidos + "\n";

static std::string com_ficha(const std::string &idade, const std::string &nome,
			     const std::string &peso)
{
	return pedidos + "\nIdade :" + idade + " anos\nNome  :" + nome + "\nPeso  :" + peso +
	       " Kg\n\n";
}

static const std::string nome_50(50, 'N');

// O peso como a ficha o escreve, lido: o expoente pode ter dois ou tres digitos.
molde ficha_com(const std::string &idade, const std::string &nome, const std::string &peso)
{
	molde m;
	m.formas.push_back({{texto(pedidos + "\nIdade :"), eco(idade), texto(" anos\nNome  :"),
			     eco(nome), texto("\nPeso  :"), decimal(peso), texto(" Kg\n\n")},
			    ""});
	return m;
}

// Uma idade ou um peso que a leitura nao guardou: sai o valor inicial escolhido pelo
// programa, ou o que a biblioteca guardou ao falhar.
const pedaco idade_livre = inteiro_livre("idade não lida");
const pedaco peso_livre = decimal_livre("peso não lido");

// A resposta nao foi lida: o seu valor inicial, escolha do programa, decide se a ficha sai.
// Se sair, o formato dela e regra, e o nome e sempre o que as leituras guardaram.
const std::string resposta_nao_lida = "a resposta não lida";
static const std::string vale_s = resposta_nao_lida + " vale s";
static const std::string nao_vale_s = resposta_nao_lida + " não vale s";

molde talvez_ficha(const pedaco &idade, const std::string &nome, const pedaco &peso)
{
	// A idade que a leitura guardou veio da entrada, como o nome.
	pedaco lida = idade;
	if (lida.tipo == tipo_de_pedaco::texto)
		lida.tipo = tipo_de_pedaco::eco;
	molde m;
	m.formas.push_back({{texto(sem_ficha)}, nao_vale_s.c_str()});
	m.formas.push_back({{texto(pedidos + "\nIdade :"), lida, texto(" anos\nNome  :"), eco(nome),
			     texto("\nPeso  :"), peso, texto(" Kg\n\n")},
			    vale_s.c_str()});
	return m;
}

// Os valores guardados de idade e peso mudam com o jeito da falha (a biblioteca guarda
// zero, ou o maior numero); o da resposta nao lida e sempre o valor inicial.
std::string escolha_contraria(const std::vector<std::string> &escolhas, const std::string &caso,
			      std::vector<escolha_vista> *vistas)
{
	for (const std::string &e : escolhas) {
		if (e != vale_s && e != nao_vale_s)
			continue;
		bool vista = false;
		for (const escolha_vista &v : *vistas) {
			if (v.ponto != resposta_nao_lida)
				continue;
			if (v.escolha != e)
				return "escolhas contrárias: n" + v.caso + ", " + v.escolha +
				       "; n" + caso + ", " + e +
				       ". O valor inicial da resposta é um só, o mesmo em toda "
				       "execução";
			vista = true;
		}
		if (!vista)
			vistas->push_back({resposta_nao_lida, e, caso});
	}
	return "";
}

molde ficha_da_plataforma(const std::string &idade, const std::string &nome)
{
	molde m;
	m.formas.push_back({{texto(sem_ficha)}, ""});
	m.formas.push_back(
		{{texto(pedidos + "\nIdade :"), eco(idade), texto(" anos\nNome  :"), eco(nome),
		  texto("\nPeso  :"), decimal_livre("peso lido pela plataforma"), texto(" Kg\n\n")},
		 ""});
	return m;
}

static std::vector<grupo> grupos_da_ficha()
{
	return {
		{"o exemplo",
		 peso_do_exemplo,
		 {{"exemplo", "25\nFulano de Tal\n60.5\ns\n",
		   com_ficha("25", "Fulano de Tal", "60.5"), 0}}},
		{"a resposta",
		 1,
		 {{"resposta n", "25\nFulano de Tal\n60.5\nn\n", sem_ficha, 0},
		  {"resposta S maiuscula", "25\nFulano de Tal\n60.5\nS\n", sem_ficha, 0},
		  {"resposta sim vale pelo s", "25\nFulano\n60.5\nsim\n",
		   com_ficha("25", "Fulano", "60.5"), 0},
		  {"resposta na linha do peso", "25\nFulano\n60.5 s\n",
		   com_ficha("25", "Fulano", "60.5"), 0},
		  {"linhas vazias antes da resposta", "25\nFulano\n60.5\n\n \n\ts\n",
		   com_ficha("25", "Fulano", "60.5"), 0},
		  {"resposta sem fim de linha", "25\nFulano\n60.5\ns",
		   com_ficha("25", "Fulano", "60.5"), 0}}},
		{"leituras que falham",
		 1,
		 {{"virgula no peso vira a resposta", "25\nFulano\n60,5\ns\n", sem_ficha, 0},
		  {"texto depois da idade", "25 anos\nFulano\n60.5\ns\n", sem_ficha, 0,
		   talvez_ficha(texto("25"), "", peso_livre)},
		  {"idade com ponto", "25.5\nFulano\n60.5\ns\n", sem_ficha, 0,
		   talvez_ficha(texto("25"), "", peso_livre)},
		  {"idade que nao e numero", "vinte\nFulano\n60.5\ns\n", sem_ficha, 0,
		   talvez_ficha(idade_livre, "", peso_livre)},
		  // No Linux o CR apos a idade faz falhar a leitura que consome o fim de linha.
		  {"CR LF", "25\r\nFulano\r\n60.5\r\ns\r\n", sem_ficha, 0,
		   talvez_ficha(texto("25"), "", peso_livre),
		   com_fim_de_linha_do_windows(com_ficha("25", "Fulano", "60.5"))}}},
		{"idade nos limites",
		 1,
		 {{"idade negativa", "-3\nFulano\n60.5\ns\n", com_ficha("-3", "Fulano", "60.5"), 0},
		  {"idade com sinal de mais", "+7\nFulano\n60.5\ns\n",
		   com_ficha("7", "Fulano", "60.5"), 0},
		  {"maior idade de 32 bits", "2147483647\nF\n1\ns\n",
		   com_ficha("2147483647", "F", "1"), 0},
		  {"menor idade de 32 bits", "-2147483648\nF\n1\ns\n",
		   com_ficha("-2147483648", "F", "1"), 0},
		  {"idade alem de 32 bits", "2147483648\nF\n1\ns\n", sem_ficha, 0,
		   talvez_ficha(idade_livre, "", peso_livre)},
		  {"idade aquem de 32 bits", "-2147483649\nF\n1\ns\n", sem_ficha, 0,
		   talvez_ficha(idade_livre, "", peso_livre)}}},
		{"nome com espaços e no limite",
		 1,
		 {{"nome de 50", "25\n" + nome_50 + "\n60.5\ns\n", com_ficha("25", nome_50, "60.5"),
		   0},
		  {"nome de 51 falha a leitura", "25\n" + nome_50 + "M\n60.5\ns\n", sem_ficha, 0,
		   talvez_ficha(texto("25"), nome_50, peso_livre)},
		  {"nome vazio", "25\n\n60.5\ns\n", com_ficha("25", "", "60.5"), 0},
		  {"nome guarda espacos", "25\n  Ana  Maria \n60.5\ns\n",
		   com_ficha("25", "  Ana  Maria ", "60.5"), 0}},
		 true},
		{"brancos antes dos números",
		 1,
		 {{"brancos e linhas vazias antes da idade e do peso",
		   "\n \t\n  25\nAna\n\n \n\t60.5\ns\n", com_ficha("25", "Ana", "60.5"), 0}}},
		{"fim da entrada",
		 1,
		 {{"fim da entrada antes da idade", "", sem_ficha, 0,
		   talvez_ficha(idade_livre, "", peso_livre)},
		  {"fim da entrada logo apos a idade", "25", sem_ficha, 0,
		   talvez_ficha(texto("25"), "", peso_livre)},
		  {"fim da entrada antes do nome", "25\n", sem_ficha, 0,
		   talvez_ficha(texto("25"), "", peso_livre)},
		  {"fim da entrada no nome", "25\nFulano", sem_ficha, 0,
		   talvez_ficha(texto("25"), "Fulano", peso_livre)},
		  {"fim da entrada antes do peso", "25\nFulano\n", sem_ficha, 0,
		   talvez_ficha(texto("25"), "Fulano", peso_livre)},
		  {"fim da entrada logo apos o peso", "25\nFulano\n60.5", sem_ficha, 0,
		   talvez_ficha(texto("25"), "Fulano", decimal("60.5"))},
		  {"fim da entrada antes da resposta", "25\nFulano\n60.5\n", sem_ficha, 0,
		   talvez_ficha(texto("25"), "Fulano", decimal("60.5"))}}},
	};
}

static std::vector<grupo> grupos_do_peso()
{
	const std::string a = "30\nAna\n";
	// Um peso que a leitura recusa deixa a resposta sem ler.
	const molde recusado = talvez_ficha(texto("30"), "Ana", peso_livre);
	// Abaixo do menor float normal, e nas formas alem dos digitos com ponto e expoente
	// (infinito, NaN, hexadecimal), cada biblioteca faz o seu: a libstdc++ guarda o
	// subnormal, ou zero, e recusa as outras formas; a libc++ recusa o pequeno e aceita as
	// outras. Todas valem: o peso e o da plataforma, e a ficha sai ou nao conforme a resposta.
	const molde da_plataforma = ficha_da_plataforma("30", "Ana");
	return {
		{"peso escrito com seis algarismos",
		 1,
		 {{"peso 70", a + "70\ns\n", com_ficha("30", "Ana", "70"), 0},
		  {"peso 72.25", a + "72.25\ns\n", com_ficha("30", "Ana", "72.25"), 0},
		  {"seis algarismos", a + "123.456789\ns\n", com_ficha("30", "Ana", "123.457"), 0},
		  {"arredonda para notacao exponencial", a + "999999.5\ns\n",
		   com_ficha("30", "Ana", "1e+06"), 0, ficha_com("30", "Ana", "1e+06")},
		  {"maior plano", a + "999999\ns\n", com_ficha("30", "Ana", "999999"), 0},
		  {"menor plano", a + "0.0001\ns\n", com_ficha("30", "Ana", "0.0001"), 0},
		  {"notacao exponencial pequena", a + "0.00001\ns\n",
		   com_ficha("30", "Ana", "1e-05"), 0, ficha_com("30", "Ana", "1e-05")},
		  {"expoente na entrada", a + "6.05E1\ns\n", com_ficha("30", "Ana", "60.5"), 0},
		  {"negativo", a + "-1.5\ns\n", com_ficha("30", "Ana", "-1.5"), 0},
		  {"zero com expoente enorme", a + "0e-99999\ns\n", com_ficha("30", "Ana", "0"), 0},
		  // O float arredonda diferente do double: so um float escreve estes.
		  {"arredonda como float para baixo", a + "60.00005\ns\n",
		   com_ficha("30", "Ana", "60"), 0},
		  {"arredonda como float para cima", a + "65.43215\ns\n",
		   com_ficha("30", "Ana", "65.4322"), 0}}},
		{"peso nos limites do float",
		 1,
		 {{"pequeno demais para float", a + "1e-50\ns\n", com_ficha("30", "Ana", "0"), 0,
		   da_plataforma, "", sem_ficha},
		  {"subnormal", a + "1e-40\ns\n", com_ficha("30", "Ana", "9.99995e-41"), 0,
		   da_plataforma, "", sem_ficha},
		  {"logo abaixo do menor normal", a + "1e-38\ns\n", com_ficha("30", "Ana", "1e-38"),
		   0, da_plataforma, "", sem_ficha},
		  {"menor normal", a + "1.17549435e-38\ns\n", com_ficha("30", "Ana", "1.17549e-38"),
		   0, ficha_com("30", "Ana", "1.17549e-38")},
		  {"infinito", a + "inf\ns\n", sem_ficha, 0, da_plataforma, "",
		   com_ficha("30", "Ana", "inf")},
		  {"infinito negativo", a + "-INF\ns\n", sem_ficha, 0, da_plataforma, "",
		   com_ficha("30", "Ana", "-inf")},
		  {"infinity por extenso falha nas duas", a + "infinity\ns\n", sem_ficha, 0,
		   da_plataforma},
		  {"nan", a + "nan\ns\n", sem_ficha, 0, da_plataforma, "",
		   com_ficha("30", "Ana", "nan")},
		  {"hexadecimal", a + "0x1p3\ns\n", sem_ficha, 0, da_plataforma, "",
		   com_ficha("30", "Ana", "8")},
		  {"hexadecimal com fracao", a + "0x1.8p1\ns\n", sem_ficha, 0, da_plataforma, "",
		   com_ficha("30", "Ana", "3")},
		  {"maior float", a + "3.4028235e38\ns\n", com_ficha("30", "Ana", "3.40282e+38"), 0,
		   ficha_com("30", "Ana", "3.40282e+38")},
		  {"logo acima do maior float falha", a + "3.4028236e38\ns\n", sem_ficha, 0,
		   recusado},
		  {"3.5e38 passa do maior float e falha", a + "3.5e38\ns\n", sem_ficha, 0,
		   recusado},
		  {"grande demais para float falha", a + "1e39\ns\n", sem_ficha, 0, recusado},
		  // O scanf("%f") guarda inf e conta a leitura como feita: a resposta n seria
		  // lida, e a ficha de quem tem a resposta nao lida valendo s nao sairia.
		  {"grande demais para float falha antes da resposta n", a + "1e39\nn\n", sem_ficha,
		   0, recusado},
		  {"grande demais para float, negativo, falha", a + "-1e39\ns\n", sem_ficha, 0,
		   recusado},
		  {"expoente incompleto falha", a + "60.5e\ns\n", sem_ficha, 0, recusado},
		  {"ponto sozinho falha", a + ".\ns\n", sem_ficha, 0, recusado}}},
	};
}

// A regra de um caso de saida exata, com o que veio da entrada marcado: o nome, a idade e o
// peso da ficha, as letras depois do rotulo do resultado. So os textos fixos em volta tem
// folga de espacos onde os espacos do eco sao o assunto.
static molde com_o_eco(const caso &c)
{
	const std::string ficha = pedidos + "\nIdade :";
	const std::string anos = " anos\nNome  :";
	const std::string peso = "\nPeso  :";
	const std::string kg = " Kg\n\n";
	size_t a = c.saida.find(anos);
	size_t p = c.saida.rfind(peso);
	if (c.saida.compare(0, ficha.size(), ficha) == 0 && a != std::string::npos &&
	    p != std::string::npos && p > a && c.saida.size() >= p + peso.size() + kg.size() &&
	    c.saida.compare(c.saida.size() - kg.size(), kg.size(), kg) == 0)
		return ficha_com(c.saida.substr(ficha.size(), a - ficha.size()),
				 c.saida.substr(a + anos.size(), p - a - anos.size()),
				 c.saida.substr(p + peso.size(),
						c.saida.size() - kg.size() - p - peso.size()));
	size_t r = c.saida.rfind(resultado);
	if (r == std::string::npos || c.saida.empty() || c.saida.back() != '\n')
		return molde();
	size_t de = r + resultado.size();
	molde m;
	m.formas.push_back({{texto(c.saida.substr(0, de)),
			     eco(c.saida.substr(de, c.saida.size() - 1 - de)), texto("\n")},
			    ""});
	return m;
}

static std::vector<grupo> com_os_ecos(std::vector<grupo> gs)
{
	for (grupo &g : gs)
		for (caso &c : g.casos)
			if (c.regra.formas.empty() && c.saida_libcxx.empty())
				c.regra = com_o_eco(c);
	return gs;
}

std::vector<grupo> grupos_de(const std::string &programa)
{
	if (programa == "maiusculas_simples")
		return com_os_ecos(grupos_maiusculas_simples());
	if (programa == "maiusculas_por_letra")
		return com_os_ecos(grupos_maiusculas_por_letra());
	if (programa == "maiusculas_validadas")
		return com_os_ecos(grupos_maiusculas_validadas());
	if (programa == "minusculas_linha")
		return com_os_ecos(grupos_minusculas_linha());
	// As duas fichas escrevem os mesmos bytes: a mesma tabela vale para as duas.
	std::vector<grupo> r = grupos_da_ficha();
	for (const grupo &g : grupos_do_peso())
		r.push_back(g);
	return com_os_ecos(r);
}

std::vector<caso> casos_de(const std::string &programa)
{
	std::vector<caso> r;
	for (const grupo &g : grupos_de(programa))
		for (caso c : g.casos) {
			c.grupo = g.nome;
			r.push_back(c);
		}
	return r;
}

std::string saida_esperada(const configuracao &plataforma, const caso &c)
{
	if (plataforma.windows && !c.saida_windows.empty())
		return c.saida_windows;
	if (plataforma.libcxx && !c.saida_libcxx.empty())
		return com_fim_de_linha(plataforma, c.saida_libcxx);
	return com_fim_de_linha(plataforma, c.saida);
}

bool terminou_limpo(const execucao &e)
{
	return e.status >= 0 && e.sinal == 0 && !e.estourou && !e.transbordou && !e.sem_memoria &&
	       !e.orcamento_esgotado && e.erro.empty() && e.violacao.empty();
}

bool passou(const configuracao &plataforma, const caso &c, const execucao &e)
{
	return e.saida == saida_esperada(plataforma, c) && e.status == c.status &&
	       terminou_limpo(e);
}

molde regra_do_caso(const caso &c)
{
	if (!c.regra.formas.empty())
		return c.regra;
	molde m = exato(c.saida);
	if (!c.saida_libcxx.empty())
		m = uniao(m, exato(c.saida_libcxx));
	return m;
}

bool cumpre_a_regra(const caso &c, const execucao &e, std::vector<std::string> *escolhas,
		    folga com_folga)
{
	molde m = regra_do_caso(c);
	encaixe r = encaixa(m, e.saida, com_folga);
	if (escolhas != nullptr)
		*escolhas = r.escolhas;
	return r.cabe && (m.status_livre || e.status == c.status) && terminou_limpo(e);
}
