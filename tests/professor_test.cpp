// A semana do professor de ponta a ponta: a pasta do Moodle conferida com o zip das
// devolutivas, a semelhanca dos fontes e a pagina da turma, e cada saida conferida pelo que
// quem a recebe faz com ela (o Moodle casa os nomes do zip, o professor le os pares).
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <archive.h>
#include <archive_entry.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "confere_comum.h"
#include "isolamento.h"

using json = nlohmann::json;

// ---- o Moodle ----

// O is_numeric do PHP: espacos na frente, sinal, digitos com ponto e expoente, espacos atras.
static bool numerico_no_php(const std::string &s, long *valor)
{
	size_t k = s.find_first_not_of(" \t\n\r\v\f");
	if (k == std::string::npos)
		return false;
	char *fim = nullptr;
	double d = std::strtod(s.c_str() + k, &fim);
	if (fim == s.c_str() + k || s.find_first_of("xXnN", k) != std::string::npos)
		return false;
	for (; *fim != '\0'; fim++)
		if (std::string(" \t\n\r\v\f").find(*fim) == std::string::npos)
			return false;
	*valor = static_cast<long>(d);
	return true;
}

// O explode do PHP com limite: no maximo "limite" pedacos, o ultimo com o resto.
static std::vector<std::string> explode(char separador, const std::string &texto, size_t limite)
{
	std::vector<std::string> r;
	size_t de = 0;
	for (size_t k;
	     r.size() + 1 < limite && (k = texto.find(separador, de)) != std::string::npos;
	     de = k + 1)
		r.push_back(texto.substr(de, k - de));
	r.push_back(texto.substr(de));
	return r;
}

// O is_valid_filename_for_import de mod/assign/feedback/file/importziplib.php, passo a passo:
// o zip vai para a pasta /import/; cada pedaco do caminho se parte nos "_" em ate 5; o
// segundo e o participante, o terceiro e o quarto o plugin; o resto vira o nome do arquivo.
static bool moodle_aceita(const std::string &no_zip, const std::map<long, std::string> &turma,
			  std::string *aluno, std::string *arquivo)
{
	std::string nome = no_zip.substr(no_zip.rfind('/') + 1);
	if (nome.empty() || nome[0] == '.' || nome[0] == '~')
		return false;
	std::vector<std::string> partes = explode('/', "/import/" + no_zip, std::string::npos);
	while (!partes.empty()) {
		std::string parte = partes.front();
		partes.erase(partes.begin());
		std::vector<std::string> info = explode('_', parte, 5);
		long participante = 0;
		if (info.size() < 4 || !numerico_no_php(info[1], &participante) ||
		    turma.count(participante) == 0)
			continue;
		*aluno = turma.at(participante);
		if ((info[2] != "assignsubmission" && info[2] != "assignfeedback") ||
		    info[3] != "file")
			continue;
		partes.insert(partes.begin(), info.size() == 4 ? "" : info[4]);
		*arquivo = "";
		for (size_t k = 0; k < partes.size(); k++)
			*arquivo += (k > 0 ? "/" : "") + partes[k];
		return true;
	}
	return false;
}

TEST(professor, o_casamento_do_moodle_como_no_php)
{
	const std::map<long, std::string> turma = {{101, "José"}, {7, "Ana"}};
	struct caso {
		const char *no_zip;
		const char *aluno; // nullptr: o Moodle nao casa
		const char *arquivo;
	} casos[] = {
		{"José da Silva_101_assignsubmission_file/devolutiva.txt", "José",
		 "/devolutiva.txt"},
		{"Ana_7_assignsubmission_file_/devolutiva.txt", "Ana", "/devolutiva.txt"},
		{"Ana_7_assignsubmission_file_devolutiva.txt", "Ana", "devolutiva.txt"},
		{"Ana_7_assignfeedback_file/a.txt", "Ana", "/a.txt"},
		// O "_" no nome empurra o participante para o terceiro pedaco.
		{"Ana_Maria_7_assignsubmission_file/devolutiva.txt", nullptr, ""},
		{"Ana_8_assignsubmission_file/devolutiva.txt", nullptr, ""},
		{"Ana_7_assignsubmission_onlinetext/devolutiva.txt", nullptr, ""},
		{"Ana_7_assignsubmission_file/.devolutiva.txt", nullptr, ""},
		{"Ana_7_assignsubmission_file/~devolutiva.txt", nullptr, ""},
	};
	for (const caso &c : casos) {
		SCOPED_TRACE(c.no_zip);
		std::string aluno;
		std::string arquivo;
		bool aceitou = moodle_aceita(c.no_zip, turma, &aluno, &arquivo);
		EXPECT_EQ(aceitou, c.aluno != nullptr);
		if (aceitou && c.aluno != nullptr) {
			EXPECT_EQ(aluno, c.aluno);
			EXPECT_EQ(arquivo, c.arquivo);
		}
	}
}

// As entradas do zip, nome em UTF-8 e conteudo.
static std::map<std::string, std::string> le_zip(const std::string &caminho)
{
	std::map<std::string, std::string> r;
	// Os nomes marcados como UTF-8 so se leem inteiros num locale de UTF-8.
	std::setlocale(LC_CTYPE, "C.UTF-8");
	struct archive *a = archive_read_new();
	archive_read_support_format_zip(a);
	if (archive_read_open_filename(a, caminho.c_str(), 1 << 16) != ARCHIVE_OK) {
		archive_read_free(a);
		return r;
	}
	struct archive_entry *e;
	while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
		const char *nome = archive_entry_pathname_utf8(e);
		std::string conteudo;
		char buf[4096];
		la_ssize_t n;
		while ((n = archive_read_data(a, buf, sizeof buf)) > 0)
			conteudo.append(buf, static_cast<size_t>(n));
		r[nome != nullptr ? nome : ""] = conteudo;
	}
	archive_read_free(a);
	return r;
}

// ---- a turma ----

static std::string fixture(const std::string &nome)
{
	return std::string(FONTES_DO_PROJETO) + "/tests/semelhantes/" + nome;
}

struct aluno_do_moodle {
	const char *nome; // como o Moodle o escreve na pasta
	long participante;
	const char *fonte; // em tests/semelhantes
	const char *extensao;
};

// Um par identico, um com os nomes trocados, e quatro escritos cada um do seu jeito, dois
// deles no desenho da solucao do projeto. Nomes com acentos, espacos, um "_" (que o Moodle
// troca por espaco) e marcacao de HTML.
static const aluno_do_moodle turma_do_moodle[] = {
	{"José da Silva Araújo", 101, "original", ".cpp"},
	{"Ana Maria", 7, "original", ".cpp"},
	{"Carla Ñandú", 2024, "renomeado", ".cpp"},
	{"Davi_Luz", 31, "funcoes", ".cpp"},
	{"Élisa Øster", 8, "em_c", ".c"},
	{"Fábio Lima", 12, "como_o_modelo", ".cpp"},
	{"Gina Prado", 13, "como_o_modelo_outro", ".cpp"},
	{"Eva <b>&amp;\"x\"", 99, "escreve_html", ".cpp"},
};

// A pasta do "Baixar todas as submissoes", desempacotada, com os alunos dados.
static std::string pasta_do_moodle(const std::string &nome, const std::vector<size_t> &quais)
{
	std::string pasta = pasta_nova(nome);
	for (size_t k : quais) {
		const aluno_do_moodle &a = turma_do_moodle[k];
		std::string dele = pasta + "/" + a.nome + "_" + std::to_string(a.participante) +
				   "_assignsubmission_file";
		EXPECT_EQ(mkdir(dele.c_str(), 0755), 0) << dele;
		copia(fixture(std::string(a.fonte) + a.extensao),
		      dele + "/maiusculas_simples" + a.extensao);
	}
	return pasta;
}

// Os pares do JSON, como "programa: aluno + aluno", os dois na ordem alfabetica.
static std::set<std::string> pares_do_json(const std::string &texto)
{
	std::set<std::string> r;
	json j = json::parse(texto, nullptr, false);
	if (j.is_discarded() || !j.contains("semelhantes"))
		return r;
	for (const json &p : j["semelhantes"]["pares"]) {
		std::string a = p["alunos"][0].get<std::string>();
		std::string b = p["alunos"][1].get<std::string>();
		r.insert(p["programa"].get<std::string>() + ": " + std::min(a, b) + " + " +
			 std::max(a, b));
	}
	return r;
}

// Uma conferencia da turma inteira, com tudo o que o professor leva de volta ao Moodle, o
// relatorio na largura padrao.
TEST(professor, a_turma_do_moodle_com_devolutivas_semelhanca_e_pagina)
{
	PULA_SEM_ISOLAMENTO();
	std::vector<size_t> todos;
	for (size_t k = 0; k < std::size(turma_do_moodle); k++)
		todos.push_back(k);
	std::string turma = pasta_do_moodle("turma_do_professor", todos);
	std::string saidas = pasta_nova("saidas_do_professor");
	std::string cache = pasta_nova("cache_do_professor");
	std::string erro;
	resultado_confere r = roda_confere(
		"--devolutiva '" + saidas + "/devolutivas' --devolutiva-zip '" + saidas +
			"/devolutivas.zip' --semelhanca --json '" + saidas +
			"/turma.json' --html '" + saidas + "/turma.html' '" + turma + "'",
		"COLUMNS= XDG_CACHE_HOME='" + cache + "'", "", &erro);
	EXPECT_EQ(r.status, 1) << r.relatorio << erro;

	// Cada aluno, achado pelo Moodle pelo nome da pasta no zip, recebe a sua devolutiva.
	std::map<long, std::string> participantes;
	for (const aluno_do_moodle &a : turma_do_moodle)
		participantes[a.participante] = a.nome;
	std::map<std::string, std::string> zip = le_zip(saidas + "/devolutivas.zip");
	std::set<std::string> achados;
	for (const auto &[no_zip, conteudo] : zip) {
		SCOPED_TRACE(no_zip);
		std::string aluno;
		std::string arquivo;
		ASSERT_TRUE(moodle_aceita(no_zip, participantes, &aluno, &arquivo));
		EXPECT_EQ(arquivo, "/devolutiva.txt");
		EXPECT_TRUE(achados.insert(aluno).second);
		EXPECT_EQ(conteudo, le(saidas + "/devolutivas/" + aluno + ".txt"));
		EXPECT_NE(conteudo.find("Devolutiva de"), std::string::npos);
	}
	EXPECT_EQ(achados.size(), std::size(turma_do_moodle));
	EXPECT_NE(erro.find("devolutivas.zip: 8 alunos"), std::string::npos) << erro;

	// O par identico e o de nomes trocados; nao os que so dividem o desenho do enunciado.
	const std::set<std::string> esperados = {
		"maiusculas_simples: Ana Maria + José da Silva Araújo",
		"maiusculas_simples: Carla Ñandú + José da Silva Araújo",
		"maiusculas_simples: Ana Maria + Carla Ñandú",
	};
	EXPECT_EQ(pares_do_json(le(saidas + "/turma.json")), esperados);
	EXPECT_NE(r.relatorio.find("Fontes semelhantes"), std::string::npos) << r.relatorio;
	// Na largura padrao, o par quebra depois do primeiro aluno.
	EXPECT_NE(r.relatorio.find("  maiusculas_simples: Ana Maria (100%, maiusculas_simples.cpp) "
				   "e José da Silva\n    Araújo (100%, maiusculas_simples.cpp)\n"),
		  std::string::npos)
		<< r.relatorio;

	// A pagina: inteira num arquivo, sem script, com o que veio do aluno escapado.
	std::string pagina = le(saidas + "/turma.html");
	EXPECT_EQ(pagina.find("<script"), std::string::npos);
	EXPECT_EQ(pagina.find("<b>"), std::string::npos);
	EXPECT_NE(pagina.find("Eva &lt;b&gt;&amp;amp;&quot;x&quot;"), std::string::npos);
	EXPECT_NE(pagina.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
	EXPECT_EQ(pagina.find("http"), std::string::npos);
	for (const std::string &texto : {r.relatorio, pagina})
		for (const char *palavra : {"cópia", "copia", "plágio", "plagio"})
			EXPECT_EQ(texto.find(palavra), std::string::npos) << palavra;
}

// Sem o modelo, os dois que seguem o desenho do enunciado parecem semelhantes: e o modelo
// que tira o que o enunciado fixa. Com a solucao do professor no lugar da do projeto, o
// mesmo.
TEST(professor, o_modelo_tira_o_que_o_enunciado_fixa)
{
	PULA_SEM_ISOLAMENTO();
	std::string turma = pasta_do_moodle("turma_do_modelo", {5, 6});
	std::string vazio = pasta_nova("modelo_vazio");
	std::string professor = pasta_nova("modelo_do_professor");
	copia(std::string(FONTES_DO_PROJETO) + "/maiusculas_simples/main.cpp",
	      professor + "/maiusculas_simples.cpp");
	for (const char *m :
	     {"letras/letras.cpp", "letras/letras.h", "saida/saida.cpp", "saida/saida.h"})
		copia(std::string(FONTES_DO_PROJETO) + "/" + m,
		      professor + "/" + std::string(m).substr(std::string(m).find('/') + 1));
	std::string cache = pasta_nova("cache_do_modelo");
	struct caso {
		const char *nome;
		std::string opcoes;
		bool semelhantes;
	} casos[] = {
		{"o do projeto", "", false},
		{"o do professor", "--modelo '" + professor + "'", false},
		{"sem modelo do programa", "--modelo '" + vazio + "'", true},
	};
	for (const caso &c : casos) {
		SCOPED_TRACE(c.nome);
		std::string json_da_turma = raiz() + "/modelo.json";
		resultado_confere r = roda_confere("--semelhanca " + c.opcoes + " --json '" +
							   json_da_turma + "' '" + turma + "'",
						   "XDG_CACHE_HOME='" + cache + "'");
		EXPECT_EQ(pares_do_json(le(json_da_turma)).size(), c.semelhantes ? 1u : 0u)
			<< r.relatorio;
	}
}

// As opcoes da semelhanca erradas param antes de conferir a turma, com o motivo.
TEST(professor, opcoes_da_semelhanca_erradas_param_antes)
{
	std::string turma = pasta_nova("turma_das_opcoes");
	struct caso {
		const char *opcoes;
		const char *mensagem;
	} casos[] = {
		{"--modelo '" FONTES_DO_PROJETO "'", "--modelo e --limiar são da --semelhanca"},
		{"--limiar 70", "--modelo e --limiar são da --semelhanca"},
		{"--semelhanca --modelo /nao/existe", "o modelo /nao/existe não é uma pasta"},
		{"--semelhanca --limiar 0", "opção desconhecida, ou sem o seu valor: --limiar"},
		{"--semelhanca --limiar 101", "opção desconhecida, ou sem o seu valor: --limiar"},
	};
	for (const caso &c : casos) {
		SCOPED_TRACE(c.opcoes);
		std::string erro;
		resultado_confere r =
			roda_confere(std::string(c.opcoes) + " '" + turma + "'", "", "", &erro);
		EXPECT_EQ(r.status, 2);
		EXPECT_EQ(r.relatorio, "");
		EXPECT_NE(erro.find(c.mensagem), std::string::npos) << erro;
	}
}
