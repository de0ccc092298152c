// O confere a partir do que o professor baixa: pastas de fontes e o zip do Moodle dao os
// mesmos veredictos que os programas compilados a mao; um fonte que nao compila tem veredicto
// proprio; fontes e zips hostis sao recusados sem vazar nem escrever fora; o cache poupa
// quem nao mudou.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "casos.h"
#include "confere_comum.h"
#include "isolamento.h"

// Os modulos que os fontes do projeto incluem, ao lado de cada programa.
static const char *const modulos_do_projeto[] = {"letras/letras.cpp", "letras/letras.h",
						 "ficha/ficha.cpp",   "ficha/ficha.h",
						 "saida/saida.cpp",   "saida/saida.h"};

static std::string do_projeto(const std::string &relativo)
{
	return std::string(FONTES_DO_PROJETO) + "/" + relativo;
}

static std::string base(const std::string &caminho)
{
	return caminho.substr(caminho.rfind('/') + 1);
}

// Os seis programas do projeto como fontes de um aluno, cada um com o nome dele.
static void poe_fontes_do_projeto(const std::string &pasta)
{
	for (const std::string &p : todos_os_programas)
		copia(do_projeto(p + "/main.cpp"), pasta + "/" + p + ".cpp");
	for (const char *m : modulos_do_projeto)
		copia(do_projeto(m), pasta + "/" + base(m));
}

// Um programa de tests/alunos no papel de um dos seis: o fonte, e o executavel que o CMake
// construiu dele.
struct entregue {
	const char *aluno; // o fonte em tests/alunos, sem extensao
	const char *extensao;
	const char *programa;
};

struct aluno_da_turma {
	const char *nome;
	const char *participante;
	bool projeto; // os seis do projeto
	bool soltos;  // no Moodle, em arquivos soltos, e nao numa pasta
	std::vector<entregue> programas;
};

// Certos com outras escolhas e errados, em C e C++, e o projeto inteiro.
static const aluno_da_turma turma[] = {
	{"José da Silva", "1234567", true, false, {}},
	{"Ana Maria",
	 "2345678",
	 false,
	 false,
	 {{"simples_zero", ".cpp", "maiusculas_simples"},
	  {"por_letra_sai", ".c", "maiusculas_por_letra"},
	  {"ficha_s", ".cpp", "ficha_pessoal"}}},
	{"Rui Pé",
	 "3456789",
	 false,
	 true,
	 {{"simples_muda", ".c", "maiusculas_simples"},
	  {"por_letra_sem_pedido", ".cpp", "maiusculas_por_letra"},
	  {"ficha_rotulo_errado", ".cpp", "ficha_pessoal"},
	  {"ficha_resp_s", ".cpp", "ficha_pessoal_resp"}}},
};

static std::string fonte_de_aluno(const entregue &e)
{
	return std::string(FONTES_DO_PROJETO) + "/tests/alunos/" + e.aluno + e.extensao;
}

// Os vereditos de cada aluno no CSV do confere: as seis ultimas colunas.
static std::map<std::string, std::vector<std::string>> vereditos(const std::string &csv)
{
	std::map<std::string, std::vector<std::string>> r;
	std::vector<std::string> ls = linhas(csv);
	for (size_t k = 1; k < ls.size(); k++) {
		std::vector<std::string> campos;
		std::string l = ls[k];
		if (!l.empty() && l.back() == '\r')
			l.pop_back();
		std::istringstream s(l);
		for (std::string c; std::getline(s, c, ',');)
			campos.push_back(c);
		if (campos.size() < todos_os_programas.size() + 2)
			continue;
		r[campos[0]] = std::vector<std::string>(campos.end() - 6, campos.end());
		r[campos[0]].push_back("participante " + campos[1]);
	}
	return r;
}

// As entradas do cache que ja ficaram de vez (as temporarias comecam por ponto).
static std::vector<std::string> entradas_do_cache(const std::string &cache)
{
	std::vector<std::string> r;
	DIR *d = opendir((cache + "/confere").c_str());
	if (d == nullptr)
		return r;
	while (dirent *e = readdir(d))
		if (e->d_name[0] != '.')
			r.push_back(e->d_name);
	closedir(d);
	return r;
}

// O trecho do relatorio de um aluno, do seu "== " ate o proximo.
static std::string trecho_de(const std::string &relatorio, const std::string &aluno)
{
	size_t k = relatorio.find("== " + aluno + "\n");
	if (k == std::string::npos)
		return "";
	size_t fim = relatorio.find("\n== ", k + 1);
	if (fim == std::string::npos)
		fim = relatorio.find("\nResumo:", k);
	return relatorio.substr(k, fim == std::string::npos ? std::string::npos : fim - k);
}

// ---- zips ----

struct entrada_de_zip {
	std::string nome;
	std::string conteudo;
	const char *link = nullptr; // um link simbolico para este alvo
	long long zeros = 0;        // um arquivo de tantos zeros, gerado aos poucos
};

// Escreve o zip pela libarchive, a entrada de zeros num fluxo, sem nada do tamanho dela
// no disco.
static bool escreve_zip(const std::string &caminho, const std::vector<entrada_de_zip> &entradas)
{
	struct archive *a = archive_write_new();
	archive_write_set_format_zip(a);
	archive_write_set_options(a, "zip:compression-level=1");
	if (archive_write_open_filename(a, caminho.c_str()) != ARCHIVE_OK)
		return false;
	static const std::string bloco(1 << 20, '\0');
	bool ok = true;
	for (const entrada_de_zip &e : entradas) {
		struct archive_entry *x = archive_entry_new();
		archive_entry_set_pathname_utf8(x, e.nome.c_str());
		bool pasta = !e.nome.empty() && e.nome.back() == '/';
		if (e.link != nullptr) {
			archive_entry_set_filetype(x, AE_IFLNK);
			archive_entry_set_symlink(x, e.link);
			archive_entry_set_perm(x, 0777);
		} else {
			archive_entry_set_filetype(x, pasta ? AE_IFDIR : AE_IFREG);
			archive_entry_set_perm(x, pasta ? 0755 : 0644);
			archive_entry_set_size(
				x,
				e.zeros > 0 ? e.zeros : static_cast<long long>(e.conteudo.size()));
		}
		ok = ok && archive_write_header(a, x) == ARCHIVE_OK;
		if (!e.conteudo.empty())
			ok = ok && archive_write_data(a, e.conteudo.data(), e.conteudo.size()) ==
					   static_cast<la_ssize_t>(e.conteudo.size());
		for (long long falta = e.zeros; ok && falta > 0;) {
			size_t n = falta < static_cast<long long>(bloco.size())
					   ? static_cast<size_t>(falta)
					   : bloco.size();
			ok = archive_write_data(a, bloco.data(), n) == static_cast<la_ssize_t>(n);
			falta -= static_cast<long long>(n);
		}
		archive_entry_free(x);
	}
	ok = archive_write_close(a) == ARCHIVE_OK && ok;
	archive_write_free(a);
	return ok;
}

// As entradas de zip com os arquivos de uma pasta, sob o prefixo dado.
static void junta_pasta(const std::string &pasta, const std::string &prefixo,
			std::vector<entrada_de_zip> *entradas)
{
	DIR *d = opendir(pasta.c_str());
	ASSERT_NE(d, nullptr) << pasta;
	while (dirent *e = readdir(d))
		if (e->d_name[0] != '.')
			entradas->push_back({prefixo + e->d_name, le(pasta + "/" + e->d_name)});
	closedir(d);
}

// ---- a turma ----

// A mesma turma compilada a mao, em fontes soltos e no zip do Moodle (com e sem o _ final,
// arquivos soltos, um zip do aluno dentro, nomes com espacos e acentos): os mesmos vereditos.
// Rodar de novo nao recompila nada; mudar o fonte de um aluno recompila so os dele.
TEST(fontes, turma_de_fontes_e_do_moodle_como_compilada_a_mao)
{
	PULA_SEM_ISOLAMENTO();
	std::string executaveis = pasta_nova("turma_executaveis");
	std::string fontes = pasta_nova("turma_fontes");
	std::string moodle = pasta_nova("turma_moodle");
	std::string cache = pasta_nova("cache_da_turma");
	std::string soltos_do_zip = pasta_nova("soltos_do_zip");
	std::vector<entrada_de_zip> do_moodle;
	std::string nomes;
	size_t programas = 0;
	for (const aluno_da_turma &a : turma) {
		std::string nome = a.nome;
		std::string de_fontes = fontes + "/" + nome;
		std::string de_executaveis = executaveis + "/" + nome;
		ASSERT_EQ(mkdir(de_fontes.c_str(), 0755), 0);
		ASSERT_EQ(mkdir(de_executaveis.c_str(), 0755), 0);
		nomes += " '" + nome + "'";
		std::string moodle_de = nome + "_" + a.participante + "_assignsubmission_file";
		if (a.projeto) {
			poe_fontes_do_projeto(de_fontes);
			for (const std::string &p : todos_os_programas)
				copia(programa_do_projeto(p), de_executaveis + "/" + p);
			programas += todos_os_programas.size();
			// No Moodle, os fontes vem num zip do aluno, na pasta com o _ final.
			std::vector<entrada_de_zip> dele;
			junta_pasta(de_fontes, "", &dele);
			std::string zip = soltos_do_zip + "/trabalho.zip";
			ASSERT_TRUE(escreve_zip(zip, dele));
			do_moodle.push_back({moodle_de + "_/trabalho.zip", le(zip)});
			continue;
		}
		for (const entregue &e : a.programas) {
			std::string arquivo = std::string(e.programa) + e.extensao;
			copia(fonte_de_aluno(e), de_fontes + "/" + arquivo);
			copia(std::string(PASTA_DOS_ALUNOS) + "/aluno_" + e.aluno,
			      de_executaveis + "/" + e.programa);
			programas++;
			// Um aluno em pasta sem o _ final; o outro em arquivos soltos.
			do_moodle.push_back({moodle_de + (a.soltos ? "_" : "/") + arquivo,
					     le(fonte_de_aluno(e))});
		}
	}
	ASSERT_TRUE(escreve_zip(moodle + "/submissoes.zip", do_moodle));
	std::string ambiente = "XDG_CACHE_HOME='" + cache + "'";

	resultado_confere a_mao =
		roda_confere("--csv '" + raiz() + "/a_mao.csv'" + nomes, "", executaveis);
	resultado_confere de_fontes =
		roda_confere("--csv '" + raiz() + "/fontes.csv'" + nomes, ambiente, fontes);
	std::vector<std::string> depois_dos_fontes = entradas_do_cache(cache);
	resultado_confere do_zip = roda_confere(
		"--csv '" + raiz() + "/moodle.csv' '" + moodle + "/submissoes.zip'", ambiente);
	EXPECT_EQ(a_mao.status, 1) << a_mao.relatorio;
	EXPECT_EQ(de_fontes.status, 1) << de_fontes.relatorio;
	EXPECT_EQ(do_zip.status, 1) << do_zip.relatorio;

	auto esperados = vereditos(le(raiz() + "/a_mao.csv"));
	auto dos_fontes = vereditos(le(raiz() + "/fontes.csv"));
	auto dos_zips = vereditos(le(raiz() + "/moodle.csv"));
	ASSERT_EQ(esperados.size(), std::size(turma)) << a_mao.relatorio;
	for (const aluno_da_turma &a : turma) {
		SCOPED_TRACE(a.nome);
		std::vector<std::string> v = esperados[a.nome];
		ASSERT_EQ(v.size(), 7u);
		EXPECT_EQ(dos_fontes[a.nome], v) << de_fontes.relatorio;
		v.back() = std::string("participante ") + a.participante;
		EXPECT_EQ(dos_zips[a.nome], v) << do_zip.relatorio;
	}
	// O projeto passa inteiro, e um erro de um aluno nao e culpa do confere.
	EXPECT_EQ(esperados["José da Silva"],
		  std::vector<std::string>({"ok", "ok", "ok", "ok", "ok", "ok", "participante "}));
	EXPECT_NE(esperados["Rui Pé"][0], "ok");

	// Os fontes certos do projeto nao tem falta que so o fonte mostra.
	std::string do_projeto_compilado = trecho_de(de_fontes.relatorio, "José da Silva");
	EXPECT_NE(do_projeto_compilado.find("compilado de \"ficha_pessoal.cpp\""),
		  std::string::npos)
		<< de_fontes.relatorio;
	EXPECT_EQ(do_projeto_compilado.find("falta que só o fonte mostra"), std::string::npos)
		<< do_projeto_compilado;

	// Cada programa compilado deixou as mesmas construcoes no cache, e o zip, com os mesmos
	// fontes, nao deixou nenhuma a mais.
	ASSERT_FALSE(depois_dos_fontes.empty());
	ASSERT_EQ(depois_dos_fontes.size() % programas, 0u) << depois_dos_fontes.size();
	size_t por_programa = depois_dos_fontes.size() / programas;
	EXPECT_EQ(entradas_do_cache(cache).size(), depois_dos_fontes.size());

	// Um comentario a mais num fonte da Ana: so os tres programas dela se compilam de novo.
	std::string mudado = fontes + "/Ana Maria/maiusculas_simples.cpp";
	escreve(mudado, le(mudado) + "// mudei\n", 0644);
	resultado_confere de_novo =
		roda_confere("--csv '" + raiz() + "/de_novo.csv'" + nomes, ambiente, fontes);
	EXPECT_EQ(de_novo.status, 1) << de_novo.relatorio;
	EXPECT_EQ(vereditos(le(raiz() + "/de_novo.csv")), dos_fontes);
	EXPECT_EQ(entradas_do_cache(cache).size(), depois_dos_fontes.size() + 3 * por_programa);
}
