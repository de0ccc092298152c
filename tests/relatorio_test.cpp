// O relatorio na largura da tela: colunas contadas como o terminal as mostra, linhas quebradas
// sem perder nada, a janela da primeira diferenca com os dois lados alinhados, o molde
// descrito a partir da diferenca, e o que a turma fez, no relatorio e no JSON.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "arquivos_de_notas.h"
#include "casos.h"
#include "devolutiva.h"
#include "molde.h"
#include "relatorio.h"
#include "resultado.h"
#include "texto.h"

struct texto_em_colunas {
	const char *nome;
	std::string texto;
	size_t colunas;
};

TEST(texto, colunas_como_o_terminal_mostra)
{
	const texto_em_colunas casos[] = {
		{"ASCII", "abc", 3},
		{"acentos de dois bytes", "ação", 4},
		{"ideogramas ocupam duas", "日本", 4},
		{"acento que se combina nao ocupa", "e\xcc\x81", 1},
		{"aspas francesas", "«um inteiro»", 12},
		{"byte que nao e UTF-8 conta um", "a\xff", 2},
		{"reticencias", "…", 1},
	};
	for (const texto_em_colunas &c : casos) {
		SCOPED_TRACE(c.nome);
		EXPECT_EQ(colunas(c.texto), c.colunas);
	}
}

struct linha_quebrada {
	const char *nome;
	std::string linha;
	size_t largura;
	std::string quebrada;
};

// As palavras do texto, sem os espacos, na ordem: o que a quebra nao pode perder.
static std::string sem_espacos(const std::string &t)
{
	std::string r;
	for (char c : t)
		if (c != ' ' && c != '\n')
			r += c;
	return r;
}

TEST(texto, quebra_nos_espacos_sem_perder_nada)
{
	const linha_quebrada casos[] = {
		{"cabe", "aaa bbb", 7, "aaa bbb"},
		{"quebra no espaco, com recuo", "aaa bbb ccc", 7, "aaa bbb\n  ccc"},
		{"o recuo da linha continua", "  aaa bbb ccc", 9, "  aaa bbb\n    ccc"},
		{"palavra maior que a largura se parte", "abcdefghij", 4, "abcd\n  ef\n  gh\n  ij"},
		{"colunas, e nao bytes", "ação ação ação", 9, "ação ação\n  ação"},
		{"ideogramas", "日本語 日本語", 8, "日本語\n  日本語"},
		{"sem largura nao quebra", "aaa bbb ccc", 0, "aaa bbb ccc"},
	};
	for (const linha_quebrada &c : casos) {
		SCOPED_TRACE(c.nome);
		std::string q = quebra_linhas(c.linha, c.largura);
		EXPECT_EQ(q, c.quebrada);
		EXPECT_EQ(sem_espacos(q), sem_espacos(c.linha));
		for (const std::string &l : linhas_de(q))
			EXPECT_TRUE(c.largura == 0 || colunas(l) <= c.largura) << l;
	}
	EXPECT_EQ(quebra_linhas("aaa bbb\nccc ddd\n", 5), "aaa\n  bbb\nccc\n  ddd\n");
}

// Os dois lados de uma diferenca: o comeco em comum, o que cada lado tem dali em diante, a
// largura, e as duas linhas e a coluna esperadas.
struct janela {
	const char *nome;
	std::string comum;
	std::string esperado;
	std::string obtido;
	size_t largura;
	std::string linha_esperada;
	std::string linha_obtida;
	size_t coluna;
};

TEST(texto, janela_da_primeira_diferenca)
{
	const std::string cinquenta(50, 'a');
	const std::string cem(100, 'b');
	const janela casos[] = {
		{"no primeiro byte", "\"", "abc\"", "xbc\"", 20, "\"abc\"", "\"xbc\"", 1},
		{"no meio", "\"abc", "def\"", "xyz\"", 30, "\"abcdef\"", "\"abcxyz\"", 4},
		{"bem a direita: o comeco perde a frente", "\"" + cinquenta, "b\"", "c\"", 30,
		 "…aaaaaaaaab\"", "…aaaaaaaaac\"", 10},
		{"a saida acabou antes", "\"abc", "def\"", "\"", 30, "\"abcdef\"", "\"abc\"", 4},
		{"a saida tem bytes a mais", "\"abc", "\"", "def\"", 30, "\"abc\"", "\"abcdef\"",
		 4},
		{"o resto longo perde o fim", "\"a", cem + "\"", "x\"", 12, "\"abbbbbbbbb…",
		 "\"ax\"", 2},
		{"um lugar livre nao se parte", "\"N:", "\"«um decimal»\" Kg\\n\"", "a\\n\"", 12,
		 "\"N:\"…", "\"N:a\\n\"", 3},
		{"um escape nao se parte", "\"\\x41\\x42\\x43\\x44", "\\n\"", "!\"", 15,
		 "…\\x44\\n\"", "…\\x44!\"", 5},
		{"um escape que nao cabe fica de fora", "\"\\x41\\x42\\x43\\x44", "\\n\"", "!\"",
		 12, "…\\n\"", "…!\"", 1},
		{"ideogramas ocupam duas colunas", "\"日本語", "x\"", "y\"", 30, "\"日本語x\"",
		 "\"日本語y\"", 7},
		{"acento no comeco conta uma coluna", "\"ação", "x\"", "y\"", 30, "\"açãox\"",
		 "\"açãoy\"", 5},
	};
	for (const janela &c : casos) {
		SCOPED_TRACE(c.nome);
		lados_da_diferenca l = lado_a_lado(c.comum, c.esperado, c.obtido, c.largura);
		EXPECT_EQ(l.esperado, c.linha_esperada);
		EXPECT_EQ(l.obtido, c.linha_obtida);
		EXPECT_EQ(l.coluna, c.coluna);
		EXPECT_LE(colunas(l.esperado), c.largura);
		EXPECT_LE(colunas(l.obtido), c.largura);
	}
}

// O que a regra pedia dali em diante, com as aspas do comeco ja abertas.
struct adiante {
	const char *nome;
	molde regra;
	std::string saida;
	std::string esperado;
};

TEST(molde, descreve_o_que_a_regra_pedia_da_diferenca_em_diante)
{
	molde idade;
	idade.formas.push_back({{texto("Idade :"), inteiro_livre("idade"), texto(" anos\n")}, ""});
	const adiante casos[] = {
		{"no meio do texto", exato("abc"), "abx", "c\""},
		{"a saida acabou", exato("abc"), "ab", "c\""},
		{"a saida tem mais", exato("abc"), "abcd", "\""},
		{"antes de um lugar livre", idade, "Idade: 25", " :\"«um inteiro»\" anos\\n\""},
		{"no lugar livre", idade, "Idade :x", "\"«um inteiro»\" anos\\n\""},
		{"depois do lugar livre", idade, "Idade :25 ano", "s\\n\""},
		{"a forma que foi mais longe", uniao(exato("abc"), exato("abde")), "abdx", "e\""},
	};
	for (const adiante &c : casos) {
		SCOPED_TRACE(c.nome);
		EXPECT_EQ(descreve_adiante(c.regra, c.saida), c.esperado);
	}
}

TEST(molde, lugares_livres_seguidos_contados)
{
	molde m;
	std::vector<pedaco> p = {texto("foram: ")};
	for (int k = 0; k < 9; k++)
		p.push_back(byte_livre("posição não lida"));
	p.push_back(texto("\n"));
	m.formas.push_back({p, ""});
	EXPECT_EQ(descreve(m), "\"foram: \"9 × «um byte qualquer que não seja minúscula»\"\\n\"");
	EXPECT_EQ(descreve(exato("a")), "\"a\"");
}

// Um programa que rodou, com os comportamentos dados, e os que falharam.
static resultado_programa conferido(const std::string &programa,
				    const std::vector<std::string> &falharam)
{
	resultado_programa p;
	p.programa = programa;
	p.estado = falharam.empty() ? situacao::passou : situacao::falhou;
	for (const char *g : {"o exemplo", "fim da entrada", "apresentação exata"}) {
		bool falhou = std::find(falharam.begin(), falharam.end(), g) != falharam.end();
		p.grupos.push_back({g, 1, !falhou});
	}
	return p;
}

static resultado_aluno aluno_com(const std::string &nome,
				 const std::vector<resultado_programa> &programas)
{
	resultado_aluno a;
	a.nome = nome;
	for (const std::string &p : todos_os_programas) {
		resultado_programa r;
		r.programa = p;
		for (const resultado_programa &dado : programas)
			if (dado.programa == p)
				r = dado;
		a.programas.push_back(r);
	}
	return a;
}

// Tres alunos: dois falham no fim da entrada do primeiro programa, um nos rotulos; o segundo
// programa so um entregou, e passou; os outros ninguem entregou.
static std::vector<resultado_aluno> turma_de_tres()
{
	return {
		aluno_com("ana", {conferido("maiusculas_simples", {"fim da entrada"}),
				  conferido("maiusculas_por_letra", {})}),
		aluno_com("bia", {conferido("maiusculas_simples",
					    {"fim da entrada", "apresentação exata"})}),
		aluno_com("caio", {conferido("maiusculas_simples", {})}),
	};
}

TEST(relatorio, o_que_a_turma_fez_no_relatorio_e_no_json)
{
	std::vector<resultado_aluno> turma = turma_de_tres();
	std::string r = relatorio(turma, opcoes_do_relatorio{});
	EXPECT_NE(r.find("  maiusculas_simples (3 conferidos)\n"
			 "    2   fim da entrada\n"
			 "    1   apresentação exata\n"
			 "  maiusculas_por_letra (1 conferido): nenhum comportamento falhou\n"),
		  std::string::npos)
		<< r;
	// Quem ninguem entregou nao aparece.
	EXPECT_EQ(r.find("  minusculas_linha ("), std::string::npos) << r;

	nlohmann::json j = nlohmann::json::parse(json_dos_resultados(turma, 10));
	const nlohmann::json esperado = nlohmann::json::parse(R"([
		{"programa": "maiusculas_simples", "comportamento": "o exemplo",
		 "conferidos": 3, "falharam": 0},
		{"programa": "maiusculas_simples", "comportamento": "fim da entrada",
		 "conferidos": 3, "falharam": 2},
		{"programa": "maiusculas_simples", "comportamento": "apresentação exata",
		 "conferidos": 3, "falharam": 1},
		{"programa": "maiusculas_por_letra", "comportamento": "o exemplo",
		 "conferidos": 1, "falharam": 0},
		{"programa": "maiusculas_por_letra", "comportamento": "fim da entrada",
		 "conferidos": 1, "falharam": 0},
		{"programa": "maiusculas_por_letra", "comportamento": "apresentação exata",
		 "conferidos": 1, "falharam": 0}])");
	EXPECT_EQ(j["o_que_a_turma_fez"], esperado);

	// Um aluno so (quem confere a propria pasta) nao tem tabela da turma.
	EXPECT_EQ(relatorio({turma[0]}, opcoes_do_relatorio{}).find("O que a turma fez"),
		  std::string::npos);
}

// A matriz cabe na largura; um nome longo continua na linha de baixo, inteiro.
TEST(relatorio, matriz_na_largura_com_legenda)
{
	std::vector<resultado_aluno> turma = turma_de_tres();
	turma[1].nome = "Maria Aparecida dos Santos Oliveira de Souza e Silva Pereira";
	turma[2].nome = std::string(90, 'x');
	opcoes_do_relatorio o;
	o.resumo = true;
	for (size_t largura : {size_t{0}, size_t{60}, size_t{80}, size_t{132}}) {
		SCOPED_TRACE(largura);
		o.largura = largura;
		std::string r = relatorio(turma, o);
		for (const std::string &l : linhas_de(r))
			EXPECT_LE(colunas(l), largura == 0 ? largura_padrao : largura) << r;
		EXPECT_NE(sem_espacos(r).find("msmaiusculas_simples,mplmaiusculas_por_letra"),
			  std::string::npos)
			<< r;
		EXPECT_NE(r.find("F 1/3"), std::string::npos) << r;
		// As palavras do nome, na ordem, e todos os 90 x do outro.
		size_t depois = 0;
		for (const char *palavra : {"Maria", "Aparecida", "dos", "Santos", "Oliveira", "de",
					    "Souza", "e", "Silva", "Pereira"}) {
			depois = r.find(palavra, depois);
			EXPECT_NE(depois, std::string::npos) << palavra << "\n" << r;
		}
		EXPECT_EQ(std::count(r.begin(), r.end(), 'x'), 90) << r;
	}
}

// Uma execucao vista como o julgamento a guarda: a regra, a saida e onde elas se separam.
static execucao_vista vista_de(const molde &regra, const std::string &saida)
{
	execucao_vista v;
	v.esperada = descreve(regra);
	v.esperada_adiante = descreve_adiante(regra, saida);
	v.diferenca = ate_onde_cabe(regra, saida);
	v.saida = guarda(saida);
	return v;
}

struct diferenca_mostrada {
	const char *nome;
	molde regra;
	std::string saida;
	std::string marcado; // o que esta sob a marca, nas duas linhas: esperado e obtido
	const char *onde;
};

// A marca fica sob o primeiro byte diferente dos dois lados, que cabem na largura, e a frase
// diz onde ele esta.
TEST(relatorio, marca_a_primeira_diferenca_dos_dois_lados)
{
	const std::string rotulo = "+";
	const std::string longa(200, 'a');
	molde peso;
	peso.formas.push_back({{texto("Peso  :"), decimal_livre("peso"), texto(" Kg\n")}, ""});
	const diferenca_mostrada casos[] = {
		{"no primeiro byte", exato("abc\n"), "xbc\n", "ax",
		 "o primeiro byte diferente é o 1º da saída (linha 1, coluna 1)"},
		{"na segunda linha", exato("abc\ndef\n"), "abc\ndxf\n", "ex",
		 "o primeiro byte diferente é o 6º da saída (linha 2, coluna 2)"},
		{"bem a direita", exato(longa + "b\n"), longa + "c\n", "bc",
		 "o primeiro byte diferente é o 201º da saída (linha 1, coluna 201)"},
		{"a saida acabou antes", exato("abc\n"), "ab", "c\"",
		 "a saída acabou antes da hora: depois do 2º byte faltou o que a regra pede"},
		{"a saida tem mais", exato("abc\n"), "abc\nd", "\"d",
		 "a saída devia acabar aqui: sobra do 5º byte em diante"},
		{"num lugar livre", peso, "Peso  :x Kg\n", "\"x",
		 "o primeiro byte diferente é o 8º da saída (linha 1, coluna 8)"},
		{"depois de bytes que nao sao UTF-8", exato("\xe7\xe3o!"), "\xe7\xe3o?", "!?",
		 "o primeiro byte diferente é o 4º da saída (linha 1, coluna 4)"},
	};
	for (const diferenca_mostrada &c : casos) {
		SCOPED_TRACE(c.nome);
		std::string r = mostra_a_diferenca(vista_de(c.regra, c.saida), rotulo, rotulo, 40);
		std::vector<std::string> l = linhas_de(r);
		ASSERT_GE(l.size(), 3u) << r;
		for (const std::string &k : l)
			EXPECT_LE(colunas(k), 40u) << r;
		size_t marca = l[2].find('^');
		ASSERT_NE(marca, std::string::npos) << r;
		// A marca em colunas; antes dela, nas linhas, so caracteres de uma coluna e "…".
		auto na_coluna = [](const std::string &linha, size_t coluna) {
			size_t k = 0;
			for (size_t c = 0; c < coluna && k < linha.size(); c++)
				k += linha.compare(k, 3, "…") == 0 ? 3 : 1;
			return linha.substr(k, 1);
		};
		EXPECT_EQ(na_coluna(l[0], marca) + na_coluna(l[1], marca), c.marcado) << r;
		// A frase, quebrada na largura.
		EXPECT_NE(sem_espacos(r).find(sem_espacos(c.onde)), std::string::npos) << r;
	}
}

// Um sorteio que falhou, e o que a devolutiva diz dele: a entrada encolhida e a parte da
// regra que quebrou, em palavras, sem causa que nenhuma execucao confirmou.
struct sorteio_que_falhou {
	const char *nome;
	std::string saida;
	int status;
	const char *o_que_houve; // sem espacos nem quebras, como a frase sai na devolutiva
	const char *anomalia = "";
};

TEST(devolutiva, sorteio_que_falhou_diz_a_entrada_e_a_regra)
{
	molde regra = exato("Os caracteres resultantes foram: 5.\n");
	const sorteio_que_falhou casos[] = {
		{"um byte errado", "Os caracteres resultantes foram: 5,\n", 0,
		 "aregrapediaali\".\\n\",eveio\",\\n\""},
		{"a saida acabou antes", "Os caracteres resultantes foram: ", 0,
		 "asaídaacabouantesdahora:depoisdo33ºbyte,aregrapedia\"5.\\n\""},
		{"sobrou saida", "Os caracteres resultantes foram: 5.\nx", 0,
		 "asaídadeviaacabardepoisdo36ºbyte,eaindaveio\"x\""},
		{"o status", "Os caracteres resultantes foram: 5.\n", 1,
		 "asaídaestácerta,masostatusdesaídafoi1,earegrapede0"},
		// Sem tempo a execucao nem comecou: nada de proibido aconteceu.
		{"o orcamento acabou", "", -1,
		 "oprogramajágastou60snestaconferência,eorestodelenãorodou.",
		 "não rodou: o programa já gastou 60 s nesta conferência"},
	};
	for (const sorteio_que_falhou &c : casos) {
		SCOPED_TRACE(c.nome);
		resultado_aluno a;
		a.nome = "ana";
		resultado_programa p;
		p.programa = "maiusculas_simples";
		p.estado = situacao::falhou;
		p.fonte = "maiusculas_simples.c";
		p.grupos = {{"o exemplo", peso_do_exemplo, true}, {grupo_do_modelo, 1, false}};
		p.modelo.rodou = true;
		p.modelo.falhou = true;
		p.modelo.vista = vista_de(regra, c.saida);
		p.modelo.vista.entrada = "5.\r\n0s";
		p.modelo.vista.status_esperado = "0";
		p.modelo.vista.status = c.status;
		p.modelo.vista.saida_certa = c.status != 0;
		p.modelo.vista.anomalia = c.anomalia;
		a.programas.push_back(p);
		std::string d = devolutiva(a, 10);
		size_t houve = d.find("O que houve: numa entrada sorteada");
		ASSERT_NE(houve, std::string::npos) << d;
		std::string frase = sem_espacos(d.substr(houve));
		EXPECT_NE(frase.find("\"5.\\r\\n0s\""), std::string::npos) << d;
		EXPECT_NE(frase.find(c.o_que_houve), std::string::npos) << d;
		EXPECT_EQ(frase.find("nãopermite"), std::string::npos) << d;
		// A dica so descreve: nenhuma causa sem a execucao que a confirme.
		std::vector<std::string> dicas = erros_conhecidos(p);
		ASSERT_EQ(dicas.size(), 1u) << d;
		EXPECT_EQ(dicas[0].find("fflush"), std::string::npos) << dicas[0];
		EXPECT_NE(dicas[0].find("5.\\r\\n0s"), std::string::npos) << dicas[0];
	}
}
