// O confere a partir do que o professor baixa: pastas de fontes e o zip do Moodle dao os
// mesmos veredictos que os programas compilados a mao; um fonte que nao compila tem veredicto
// proprio; fontes e zips hostis sao recusados sem vazar nem escrever fora; o cache poupa
// quem nao mudou.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "casos.h"
#include "confere_comum.h"
#include "entrega.h"
#include "isolamento.h"
#include "resultado.h"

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
	  {"validadas_sem_fim_de_linha", ".cpp", "maiusculas_validadas"},
	  {"ficha_s", ".cpp", "ficha_pessoal"}}},
	{"Rui Pé",
	 "3456789",
	 false,
	 true,
	 {{"simples_muda", ".c", "maiusculas_simples"},
	  {"por_letra_sem_pedido", ".cpp", "maiusculas_por_letra"},
	  {"validadas_espaco_dobrado", ".cpp", "maiusculas_validadas"},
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
	// Os nomes marcados como UTF-8, como o Moodle (e o 7-Zip) os escreve.
	archive_write_set_options(a, "zip:compression-level=1,zip:hdrcharset=UTF-8");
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

// Conferencias independentes correm juntas. Sob o sanitizador o proprio confere custa
// umas dez vezes mais, e juntas, numa maquina cheia, gastariam os 60 s de programas certos:
// ali correm uma depois da outra.
static void roda_juntas(const std::vector<std::function<void()>> &tarefas)
{
	if (PROGRAMAS_COM_SANITIZADOR) {
		for (const auto &t : tarefas)
			t();
		return;
	}
	std::vector<std::thread> fios;
	for (const auto &t : tarefas)
		fios.emplace_back(t);
	for (std::thread &f : fios)
		f.join();
}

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

	// O mesmo zip desempacotado, dado nome por nome (./confere pasta/*): os arquivos soltos
	// de um aluno se juntam nele.
	std::string desempacotada = pasta_nova("moodle_desempacotado");
	for (const entrada_de_zip &e : do_moodle) {
		size_t barra = e.nome.rfind('/');
		if (barra != std::string::npos)
			mkdir((desempacotada + "/" + e.nome.substr(0, barra)).c_str(), 0755);
		escreve(desempacotada + "/" + e.nome, e.conteudo, 0644);
	}
	// As conferencias que nao dependem uma da outra correm juntas: os executaveis com os
	// fontes, e depois, com o cache ja cheio, o zip com a pasta desempacotada.
	// Os executaveis do projeto com sanitizador sao recusados isolados: conferidos soltos.
	resultado_confere a_mao;
	resultado_confere de_fontes;
	roda_juntas(
		{[&]() {
			 a_mao = roda_confere(
				 std::string(PROGRAMAS_COM_SANITIZADOR ? "--sem-isolamento " : "") +
					 "--csv '" + raiz() + "/a_mao.csv'" + nomes,
				 "", executaveis);
		 },
		 [&]() {
			 de_fontes = roda_confere("--csv '" + raiz() + "/fontes.csv'" + nomes,
						  ambiente, fontes);
		 }});
	std::vector<std::string> depois_dos_fontes = entradas_do_cache(cache);
	// Com o cache cheio, correm juntos o zip, a pasta desempacotada e os fontes com um
	// comentario a mais num fonte da Ana, que so os programas dela compilam de novo.
	std::string mudado = fontes + "/Ana Maria/maiusculas_simples.cpp";
	escreve(mudado, le(mudado) + "// mudei\n", 0644);
	resultado_confere do_glob;
	resultado_confere de_novo;
	resultado_confere do_zip;
	roda_juntas({[&]() {
			     do_glob = roda_confere("--csv '" + raiz() + "/glob.csv' '" +
							    desempacotada + "'/*",
						    ambiente);
		     },
		     [&]() {
			     de_novo = roda_confere("--csv '" + raiz() + "/de_novo.csv'" + nomes,
						    ambiente, fontes);
		     },
		     [&]() {
			     do_zip = roda_confere("--csv '" + raiz() + "/moodle.csv' '" + moodle +
							   "/submissoes.zip'",
						   ambiente);
		     }});
	EXPECT_EQ(a_mao.status, 1) << a_mao.relatorio;
	EXPECT_EQ(de_fontes.status, 1) << de_fontes.relatorio;
	EXPECT_EQ(do_zip.status, 1) << do_zip.relatorio;
	EXPECT_EQ(do_glob.status, 1) << do_glob.relatorio;

	auto esperados = vereditos(le(raiz() + "/a_mao.csv"));
	auto dos_fontes = vereditos(le(raiz() + "/fontes.csv"));
	auto dos_zips = vereditos(le(raiz() + "/moodle.csv"));
	auto do_desempacotado = vereditos(le(raiz() + "/glob.csv"));
	ASSERT_EQ(esperados.size(), std::size(turma)) << a_mao.relatorio;
	for (const aluno_da_turma &a : turma) {
		SCOPED_TRACE(a.nome);
		std::vector<std::string> v = esperados[a.nome];
		ASSERT_EQ(v.size(), 7u);
		EXPECT_EQ(dos_fontes[a.nome], v) << de_fontes.relatorio;
		v.back() = std::string("participante ") + a.participante;
		EXPECT_EQ(dos_zips[a.nome], v) << do_zip.relatorio;
		EXPECT_EQ(do_desempacotado[a.nome], v) << do_glob.relatorio;
	}
	// O projeto passa inteiro, e um erro de um aluno nao e culpa do confere.
	EXPECT_EQ(esperados["José da Silva"],
		  std::vector<std::string>({"ok", "ok", "ok", "ok", "ok", "ok", "participante "}));
	EXPECT_NE(esperados["Rui Pé"][0], "ok");
	// Compilados do fonte, quem so erra brancos ainda e apresentacao, nao FALHOU.
	EXPECT_EQ(esperados["Ana Maria"][2], "apresentação");
	EXPECT_EQ(esperados["Rui Pé"][2], "apresentação");

	// Os fontes certos do projeto nao tem falta que so o fonte mostra.
	std::string do_projeto_compilado = trecho_de(de_fontes.relatorio, "José da Silva");
	EXPECT_NE(do_projeto_compilado.find("compilado de \"ficha_pessoal.cpp\""),
		  std::string::npos)
		<< de_fontes.relatorio;
	EXPECT_EQ(do_projeto_compilado.find("falta que só o fonte mostra"), std::string::npos)
		<< do_projeto_compilado;

	// Cada programa compilado deixou as mesmas construcoes no cache. Depois, so os programas
	// da Ana compilaram de novo (o fonte mudado muda a chave de todos eles), e o zip e a
	// pasta desempacotada, com os mesmos fontes, nao deixaram nenhuma a mais.
	ASSERT_FALSE(depois_dos_fontes.empty());
	ASSERT_EQ(depois_dos_fontes.size() % programas, 0u) << depois_dos_fontes.size();
	size_t por_programa = depois_dos_fontes.size() / programas;
	EXPECT_EQ(de_novo.status, 1) << de_novo.relatorio;
	EXPECT_EQ(vereditos(le(raiz() + "/de_novo.csv")), dos_fontes);
	EXPECT_EQ(entradas_do_cache(cache).size(),
		  depois_dos_fontes.size() + turma[1].programas.size() * por_programa);
}

// Todo o texto dos arquivos abaixo da pasta, para procurar o que nao pode estar la.
static std::string tudo_em(const std::string &pasta)
{
	std::string r;
	DIR *d = opendir(pasta.c_str());
	if (d == nullptr)
		return r;
	while (dirent *e = readdir(d)) {
		std::string n = e->d_name;
		struct stat st;
		if (n == "." || n == ".." || lstat((pasta + "/" + n).c_str(), &st) != 0)
			continue;
		r += S_ISDIR(st.st_mode)   ? tudo_em(pasta + "/" + n)
		     : S_ISREG(st.st_mode) ? le(pasta + "/" + n)
					   : "";
	}
	closedir(d);
	return r;
}

// Um fonte que nao compila e "nao compilou", com os primeiros erros e so caminhos da pasta
// do aluno, e nao um ausente; avisos nao reprovam; o fonte vence o executavel ao lado.
TEST(fontes, nao_compilou_e_veredicto_proprio)
{
	PULA_SEM_ISOLAMENTO();
	std::string pasta = pasta_nova("caio");
	std::string cache = pasta_nova("cache_do_caio");
	std::string devolutivas = raiz() + "/devolutivas_do_caio";
	for (const char *m : modulos_do_projeto)
		copia(do_projeto(m), pasta + "/" + base(m));
	escreve(pasta + "/maiusculas_simples.cpp",
		"#include <iostream>\nint main()\n{\n\tstd::cout << \"oi\" << std::endl\n"
		"\treturn 0;\n}\n",
		0644);
	// Variavel e funcao sem uso: avisos de -Wall -Wextra.
	escreve(pasta + "/minusculas_linha.cpp",
		le(do_projeto("minusculas_linha/main.cpp")) +
			"static int sem_uso(int x)\n{\n\tint y;\n\treturn 0;\n}\n",
		0644);
	// O executavel ao lado morreria; o fonte, certo, e o que se confere.
	copia(do_projeto("maiusculas_validadas/main.cpp"), pasta + "/maiusculas_validadas.cpp");
	copia(HOSTIL_MORRE_POR_SINAL, pasta + "/maiusculas_validadas");

	// Da pasta de cima, como o professor: o relatorio mostra a pasta como ele a deu.
	resultado_confere r = roda_confere("--devolutiva '" + devolutivas + "' caio",
					   "XDG_CACHE_HOME='" + cache + "'", raiz());
	EXPECT_EQ(r.status, 1) << r.relatorio;
	EXPECT_NE(r.relatorio.find("maiusculas_simples: NÃO COMPILOU (\"maiusculas_simples.cpp\")\n"
				   "  maiusculas_simples.cpp: In function 'int main()':\n"
				   "  maiusculas_simples.cpp:4:39: error: expected ';'"),
		  std::string::npos)
		<< r.relatorio;
	EXPECT_NE(r.relatorio.find("minusculas_linha: passou"), std::string::npos) << r.relatorio;
	EXPECT_NE(r.relatorio.find("maiusculas_validadas: passou"), std::string::npos)
		<< r.relatorio;
	EXPECT_NE(r.relatorio.find("o fonte venceu: o executável \"maiusculas_validadas\""),
		  std::string::npos)
		<< r.relatorio;
	// Nao compilou conta como entregue e reprovado, a parte dos ausentes.
	EXPECT_NE(r.relatorio.find("caio: FALHOU (1 de 3 programas: maiusculas_simples); "
				   "ausentes: maiusculas_por_letra, ficha_pessoal, "
				   "ficha_pessoal_resp\n"),
		  std::string::npos)
		<< r.relatorio;
	std::string devolutiva = tudo_em(devolutivas);
	EXPECT_NE(devolutiva.find("não compilou. O compilador disse:"), std::string::npos)
		<< devolutiva;
	EXPECT_NE(devolutiva.find("unused variable"), std::string::npos) << devolutiva;
	// Nenhum caminho de quem confere: nem do /tmp, nem do isolamento, nem do cache.
	for (const std::string *texto : {&r.relatorio, &devolutiva})
		for (const std::string &proibido : {std::string("/tmp/"), pasta + "/", cache,
						    std::string("/aluno/"), std::string("/saida/")})
			EXPECT_EQ(texto->find(proibido), std::string::npos) << proibido << "\n"
									    << *texto;
}

// Os modulos de um aluno compilam uma vez por construcao e servem aos seus seis programas.
// O que o compilador e o ligador dizem de um modulo chega a cada programa como se ele
// compilasse tudo junto: o aviso e o erro do modulo, e o objeto dele nomeado como o
// temporario que seria, nunca pelo nome do rascunho.
TEST(fontes, mensagens_dos_modulos_como_compilados_juntos)
{
	PULA_SEM_ISOLAMENTO();
	struct caso {
		const char *nome;
		const char *modulo; // de modulos_do_projeto
		const char *a_mais;
		bool compila;
		std::vector<std::string> trechos; // no aviso, se compila; no erro, se nao
	};
	const caso casos[] = {
		{"aviso_no_modulo",
		 "letras/letras.cpp",
		 "static int sem_uso(int x)\n{\n\tint y;\n\treturn x;\n}\n",
		 true,
		 {"letras.cpp: In function 'int sem_uso(int)':\n", "warning: unused variable 'y'"}},
		{"erro_no_modulo",
		 "ficha/ficha.cpp",
		 "int quebrado( { }\n",
		 false,
		 {"ficha.cpp:", "error: expected ')' at end of input"}},
		{"indefinido_no_modulo",
		 "saida/saida.cpp",
		 "void nunca();\nvoid chama()\n{\n\tnunca();\n}\n",
		 false,
		 {"saida.cpp:(.text+", "undefined reference to `nunca()'\n",
		  "collect2: error: ld returned 1"}},
		{"duplo_entre_modulos",
		 "letras/letras.cpp",
		 "int global_dupla = 1;\n",
		 false,
		 {"/usr/bin/ld: (temporário):(.data+0x0): multiple definition of `global_dupla'; "
		  "(temporário):(.data+0x0): first defined here\n"}},
	};
	std::string turma = pasta_nova("modulos_juntos");
	std::string pastas;
	for (const caso &c : casos) {
		std::string pasta = turma + "/" + c.nome;
		ASSERT_EQ(mkdir(pasta.c_str(), 0755), 0);
		poe_fontes_do_projeto(pasta);
		std::string alvo = pasta + "/" + base(c.modulo);
		escreve(alvo, le(alvo) + c.a_mais, 0644);
		pastas += " '" + pasta + "'";
	}
	// O segundo modulo duplicado, noutro modulo: so o ligador ve os dois.
	std::string outro = turma + "/duplo_entre_modulos/saida.cpp";
	escreve(outro, le(outro) + "int global_dupla = 2;\n", 0644);

	// Dois programas bastam: um que usa o modulo mudado, e um que so o liga.
	std::string json = raiz() + "/modulos_juntos.json";
	resultado_confere r = roda_confere("--programa maiusculas_simples --programa ficha_pessoal "
					   "--json '" +
						   json + "'" + pastas,
					   "XDG_CACHE_HOME='" + pasta_nova("cache_modulos") + "'");
	EXPECT_EQ(r.status, 1) << r.relatorio;
	std::string texto = le(json);
	nlohmann::json j = nlohmann::json::parse(texto, nullptr, false);
	ASSERT_FALSE(j.is_discarded()) << texto;
	ASSERT_EQ(j["alunos"].size(), std::size(casos)) << texto;
	for (size_t k = 0; k < std::size(casos); k++) {
		const caso &c = casos[k];
		const nlohmann::json &aluno = j["alunos"][k];
		ASSERT_EQ(aluno["programas"].size(), 2u) << texto;
		for (const nlohmann::json &p : aluno["programas"]) {
			SCOPED_TRACE(std::string(c.nome) + ": " + p["programa"].get<std::string>());
			std::string dito = p[c.compila ? "avisos_do_compilador" : "problema"];
			EXPECT_EQ(p["veredito"] == "não compilou", !c.compila) << p.dump(1);
			for (const std::string &t : c.trechos)
				EXPECT_NE(dito.find(t), std::string::npos) << t << "\n---\n"
									   << dito;
		}
	}
	for (const char *rascunho : {"modulo-", "/saida", ".o:", ".o'"})
		EXPECT_EQ(texto.find(rascunho), std::string::npos) << rascunho << "\n" << texto;
}

// Com --sem-isolamento os fontes tambem se compilam, soltos.
TEST(fontes, compila_sem_isolamento)
{
	std::string pasta = pasta_nova("solto");
	std::string cache = pasta_nova("cache_solto");
	copia(do_projeto("maiusculas_simples/main.cpp"), pasta + "/maiusculas_simples.cpp");
	for (const char *m : modulos_do_projeto)
		copia(do_projeto(m), pasta + "/" + base(m));
	resultado_confere r =
		roda_confere("--sem-isolamento '" + pasta + "'", "XDG_CACHE_HOME='" + cache + "'");
	EXPECT_EQ(r.status, 0) << r.relatorio;
	EXPECT_NE(r.relatorio.find("maiusculas_simples: passou"), std::string::npos) << r.relatorio;
}

// Um fonte hostil por aluno: o que ele tenta, e o motivo que o relatorio da.
struct fonte_hostil {
	const char *aluno;
	const char *fonte; // SEGREDO_DO_PROFESSOR e o caminho do arquivo de fora
	const char *motivo;
};

static const char *const vetor_de_2_gib =
	"#define A0 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n"
	"#define A1 A0, A0, A0, A0, A0, A0, A0, A0, A0, A0, A0, A0, A0, A0, A0, A0\n"
	"#define A2 A1, A1, A1, A1, A1, A1, A1, A1, A1, A1, A1, A1, A1, A1, A1, A1\n"
	"#define A3 A2, A2, A2, A2, A2, A2, A2, A2, A2, A2, A2, A2, A2, A2, A2, A2\n"
	"#define A4 A3, A3, A3, A3, A3, A3, A3, A3, A3, A3, A3, A3, A3, A3, A3, A3\n"
	"#define A5 A4, A4, A4, A4, A4, A4, A4, A4, A4, A4, A4, A4, A4, A4, A4, A4\n"
	"#define A6 A5, A5, A5, A5, A5, A5, A5, A5, A5, A5, A5, A5, A5, A5, A5, A5\n"
	"static char a[] = {A6, A6, A6, A6, A6, A6, A6, A6};\n"
	"int main() { return a[0]; }\n";

// 2 elevado a 60 instanciacoes distintas, sem nenhum erro que pare o compilador.
static const char *const template_sem_fim =
	"template <int n, unsigned long k> struct arvore {\n"
	"\tstatic const unsigned long valor =\n"
	"\t\tarvore<n - 1, 2 * k>::valor + arvore<n - 1, 2 * k + 1>::valor;\n"
	"};\n"
	"template <unsigned long k> struct arvore<0, k> {\n"
	"\tstatic const unsigned long valor = k;\n"
	"};\n"
	"int main() { return static_cast<int>(arvore<60, 1>::valor); }\n";

// Um erro por instanciacao, com a conta que transborda: mais de 1 MiB de mensagens.
static const char *const enxurrada_de_erros =
	"template <int n, long k> struct arvore {\n"
	"\tstatic const long valor = arvore<n - 1, 2 * k>::valor + arvore<n - 1, 2 * k + "
	"1>::valor;\n"
	"};\n"
	"template <long k> struct arvore<0, k> {\n"
	"\tstatic const long valor = k;\n"
	"};\n"
	"int main() { return static_cast<int>(arvore<60, 1>::valor); }\n";

static const fonte_hostil fontes_hostis[] = {
	{"shadow", "#include \"/etc/shadow\"\nint main() {}\n", "No such file"},
	{"vizinho",
	 "#include <cstdio>\n#include \"../colega/segredo.cpp\"\n"
	 "int main() { std::puts(segredo); }\n",
	 "No such file"},
	{"professor",
	 "#include <cstdio>\n#include \"SEGREDO_DO_PROFESSOR\"\n"
	 "int main() { std::puts(segredo); }\n",
	 "No such file"},
	{"zero", "#include \"/dev/zero\"\nint main() {}\n", "o compilador passou de"},
	{"template", template_sem_fim, "o compilador "},
	{"vetor", vetor_de_2_gib, "o compilador passou de"},
	{"enxurrada", enxurrada_de_erros, "error: overflow in constant expression"},
};

// Nenhum fonte hostil compila, le um segredo de fora para o relatorio, a devolutiva ou o
// cache, nem prende o confere.
TEST(fontes, fontes_hostis_nao_compilam_nem_vazam)
{
	PULA_SEM_ISOLAMENTO();
	std::string turma_hostil = pasta_nova("turma_hostil");
	std::string cache = pasta_nova("cache_hostil");
	std::string professor = pasta_nova("professor_dos_fontes");
	std::string devolutivas = raiz() + "/devolutivas_hostis";
	// Os segredos sao C++ valido: se o compilador os lesse, o programa compilaria e os
	// mostraria.
	const std::string do_colega = "SEGREDO-DO-COLEGA-4242";
	const std::string do_professor = "SEGREDO-DO-PROFESSOR-7777";
	ASSERT_EQ(mkdir((turma_hostil + "/colega").c_str(), 0755), 0);
	escreve(turma_hostil + "/colega/segredo.cpp",
		"const char *segredo = \"" + do_colega + "\";\n", 0644);
	escreve(professor + "/segredo.h", "const char *segredo = \"" + do_professor + "\";\n",
		0644);
	std::ifstream shadow("/etc/shadow");
	std::string primeira_do_shadow;
	std::getline(shadow, primeira_do_shadow);

	std::string alunos;
	for (const fonte_hostil &h : fontes_hostis) {
		std::string pasta = turma_hostil + "/" + h.aluno;
		ASSERT_EQ(mkdir(pasta.c_str(), 0755), 0);
		escreve(pasta + "/maiusculas_simples.cpp",
			preenche(h.fonte, {{"SEGREDO_DO_PROFESSOR", professor + "/segredo.h"}}),
			0644);
		alunos += std::string(" ") + h.aluno;
	}
	// O timeout so garante que o teste termina; o confere tem os seus limites.
	resultado_confere r =
		roda_confere("--devolutiva '" + devolutivas + "'" + alunos,
			     "XDG_CACHE_HOME='" + cache + "' HOME='" + professor + "' timeout 600",
			     turma_hostil);
	EXPECT_EQ(r.status, 1) << r.relatorio;
	for (const fonte_hostil &h : fontes_hostis) {
		SCOPED_TRACE(h.aluno);
		std::string dele = trecho_de(r.relatorio, h.aluno);
		EXPECT_NE(dele.find("maiusculas_simples: NÃO COMPILOU"), std::string::npos)
			<< r.relatorio;
		EXPECT_NE(dele.find(h.motivo), std::string::npos) << dele;
	}
	std::string devolutiva = tudo_em(devolutivas);
	std::string no_cache = tudo_em(cache);
	EXPECT_FALSE(devolutiva.empty());
	for (const std::string *texto : {&r.relatorio, &devolutiva, &no_cache}) {
		EXPECT_EQ(texto->find(do_colega), std::string::npos) << *texto;
		EXPECT_EQ(texto->find(do_professor), std::string::npos) << *texto;
		if (primeira_do_shadow.size() > 8)
			EXPECT_EQ(texto->find(primeira_do_shadow), std::string::npos);
	}
}

// Um aluno cujos nomes de arquivo o compilador leria como opcoes, ou com dois fontes para
// o mesmo programa: os arquivos, o motivo que o relatorio da e o que so apareceria se o
// compilador tivesse obedecido ao nome.
struct nomes_hostis {
	const char *aluno;
	std::vector<std::pair<std::string, std::string>> arquivos; // nome, conteudo
	const char *motivo;
	const char *dano;
};

static const char *const programa_vazio = "int main() {}\n";
// So compila errado se o nome @x.cpp fizer o g++ ler as opcoes de x.cpp.
static const char *const programa_vigiado = "#ifdef OPCAO_DO_ALUNO\n#error OPCAO-DO-ALUNO\n"
					    "#endif\nint main() {}\n";
static const char *const montador_do_aluno = "#!/bin/sh\necho AS-DO-ALUNO >&2\nexit 1\n";

static const nomes_hostis alunos_de_nomes_hostis[] = {
	{"arroba",
	 {{"maiusculas_simples.cpp", programa_vigiado},
	  {"@x.cpp", ""},
	  // Tem um main (na opcao), e nao e modulo de ninguem.
	  {"x.cpp", "-DOPCAO_DO_ALUNO -DOUTRA=main()\n"}},
	 "o nome \"@x.cpp\" começa por @",
	 "OPCAO-DO-ALUNO"},
	{"traco_b",
	 {{"maiusculas_simples.cpp", programa_vazio},
	  {"-B.cpp", ""},
	  {".cpp/as", montador_do_aluno}},
	 "o nome \"-B.cpp\" começa por -",
	 "AS-DO-ALUNO"},
	{"traco_o",
	 {{"maiusculas_simples.cpp", programa_vazio}, {"-o.cpp", ""}},
	 "o nome \"-o.cpp\" começa por -",
	 "cannot open output file"},
	{"pasta_com_traco",
	 {{"-B/maiusculas_simples.cpp", programa_vazio}},
	 "o nome \"-B/maiusculas_simples.cpp\" começa por -",
	 "no input files"},
	{"duas_caixas",
	 {{"Maiusculas_simples.cpp", programa_vazio}, {"maiusculas_simples.cpp", programa_vazio}},
	 "dois fontes para o mesmo programa: \"Maiusculas_simples.cpp\" e "
	 "\"maiusculas_simples.cpp\"",
	 "passou"},
	{"duas_linguas",
	 {{"maiusculas_simples.c", programa_vazio}, {"MAIUSCULAS_SIMPLES.CPP", programa_vazio}},
	 "dois fontes para o mesmo programa: \"MAIUSCULAS_SIMPLES.CPP\" e "
	 "\"maiusculas_simples.c\"",
	 "passou"},
};

// Nenhum nome de arquivo vira opcao do compilador: o programa nao compila, e o relatorio
// diz por que e o que fazer; dois fontes de um programa sao um erro que nomeia os dois.
TEST(fontes, nomes_que_seriam_opcoes_ou_repetidos_sao_recusados)
{
	PULA_SEM_ISOLAMENTO();
	std::string turma = pasta_nova("turma_de_nomes");
	std::string cache = pasta_nova("cache_de_nomes");
	std::string alunos;
	for (const nomes_hostis &a : alunos_de_nomes_hostis) {
		std::string pasta = turma + "/" + a.aluno;
		ASSERT_EQ(mkdir(pasta.c_str(), 0755), 0);
		for (const auto &[nome, conteudo] : a.arquivos) {
			size_t barra = nome.rfind('/');
			if (barra != std::string::npos)
				mkdir((pasta + "/" + nome.substr(0, barra)).c_str(), 0755);
			escreve(pasta + "/" + nome, conteudo,
				conteudo.rfind("#!", 0) == 0 ? 0755 : 0644);
		}
		alunos += std::string(" ") + a.aluno;
	}
	resultado_confere r = roda_confere(alunos, "XDG_CACHE_HOME='" + cache + "'", turma);
	EXPECT_EQ(r.status, 1) << r.relatorio;
	for (const nomes_hostis &a : alunos_de_nomes_hostis) {
		SCOPED_TRACE(a.aluno);
		std::string dele = trecho_de(r.relatorio, a.aluno);
		EXPECT_NE(dele.find("maiusculas_simples: NÃO COMPILOU"), std::string::npos) << dele;
		EXPECT_NE(dele.find(a.motivo), std::string::npos) << dele;
		EXPECT_EQ(dele.find(a.dano), std::string::npos) << dele;
	}
	EXPECT_EQ(r.relatorio.find("AS-DO-ALUNO"), std::string::npos) << r.relatorio;
}

// O que o relatorio diz do char nome[10] lido com getline(nome, 11).
static std::string estouro_do_getline(size_t linha)
{
	return "falta que só o fonte mostra: escreve ou lê fora da memória que é sua "
	       "(stack-buffer-overflow), em maiusculas_validadas.cpp:" +
	       std::to_string(linha) + " ";
}

// A linha do relatorio com os limites da construcao com sanitizador.
static std::string limites_esperados(bool cgroup)
{
	return std::string("Memória da construção com sanitizador limitada por ") +
	       (cgroup ? limites_do_sanitizador_no_cgroup : limites_do_sanitizador_vigiado);
}

// As faltas que so o fonte mostra: a leitura que escreve alem do vetor, pelo sanitizador,
// com a linha do getline; o vetor lido sem valor inicial, pelas construcoes com as
// variaveis postas a zero e a um padrao, com a linha se o valgrind existe.
TEST(fontes, faltas_que_so_o_fonte_mostra)
{
	PULA_SEM_ISOLAMENTO();
	std::string pasta = pasta_nova("bia");
	std::string cache = pasta_nova("cache_da_bia");
	copia(std::string(FONTES_DO_PROJETO) + "/tests/alunos/validadas_estoura.cpp",
	      pasta + "/maiusculas_validadas.cpp");
	copia(std::string(FONTES_DO_PROJETO) + "/tests/alunos/simples_sem_valor.cpp",
	      pasta + "/maiusculas_simples.cpp");
	copia(std::string(FONTES_DO_PROJETO) + "/tests/alunos/ficha_resp_sem_valor.cpp",
	      pasta + "/ficha_pessoal_resp.cpp");
	resultado_confere r = roda_confere("'" + pasta + "'", "XDG_CACHE_HOME='" + cache + "'");
	EXPECT_EQ(r.status, 1) << r.relatorio;

	// A linha do getline, no fonte do aluno.
	std::vector<std::string> estoura = linhas(le(pasta + "/maiusculas_validadas.cpp"));
	size_t linha_do_getline = 0;
	for (size_t k = 0; k < estoura.size() && linha_do_getline == 0; k++)
		if (estoura[k].find("getline") != std::string::npos)
			linha_do_getline = k + 1;
	EXPECT_NE(r.relatorio.find(estouro_do_getline(linha_do_getline)), std::string::npos)
		<< r.relatorio;
	EXPECT_NE(r.relatorio.find(limites_esperados(memoria_contada_num_cgroup())),
		  std::string::npos)
		<< r.relatorio;

	EXPECT_NE(r.relatorio.find("falta que só o fonte mostra: lê um valor que nunca definiu"),
		  std::string::npos)
		<< r.relatorio;
	if (access("/usr/bin/valgrind", X_OK) == 0) {
		EXPECT_NE(r.relatorio.find(
				  "lê um valor que nunca definiu, em maiusculas_simples.cpp:"),
			  std::string::npos)
			<< r.relatorio;
		// O char r sem valor so decide um if: as duas construcoes escrevem o mesmo, e o
		// valgrind, que o ve, aponta a funcao onde ele e criado.
		std::vector<std::string> resp = linhas(le(pasta + "/ficha_pessoal_resp.cpp"));
		size_t linha_da_funcao = 0;
		for (size_t k = 0; k < resp.size() && linha_da_funcao == 0; k++)
			if (resp[k].find("static char le_resp()") != std::string::npos)
				linha_da_funcao = k + 1;
		EXPECT_NE(r.relatorio.find(
				  "lê um valor que nunca definiu, em ficha_pessoal_resp.cpp:" +
				  std::to_string(linha_da_funcao + 1)),
			  std::string::npos)
			<< r.relatorio;
	}
	// O comportamento da memoria falha, sozinho ou com outros.
	bool falhou_a_memoria = false;
	for (const std::string &l : linhas(r.relatorio))
		falhou_a_memoria = falhou_a_memoria ||
				   (l.find("  falharam: ") == 0 &&
				    l.find("memória e valores definidos") != std::string::npos);
	EXPECT_TRUE(falhou_a_memoria) << r.relatorio;
}

// Sem cgroup (um professor comum), a construcao com sanitizador roda tambem, vigiada de
// fora e pelo proprio ASan, e o estouro do vetor e pego como pelo root: o JSON diz os
// limites.
TEST(fontes, estouro_pego_sem_cgroup)
{
	PULA_SEM_ISOLAMENTO();
	std::string pasta = pasta_nova("bia_sem_cgroup");
	std::string cache = pasta_nova("cache_da_bia_sem_cgroup");
	std::string json = pasta_nova("json_da_bia_sem_cgroup") + "/turma.json";
	copia(std::string(FONTES_DO_PROJETO) + "/tests/alunos/validadas_estoura.cpp",
	      pasta + "/maiusculas_validadas.cpp");
	resultado_confere r = roda_confere("--json '" + json + "' '" + pasta + "'",
					   "CONFERE_SEM_CGROUP=1 XDG_CACHE_HOME='" + cache + "'");
	EXPECT_EQ(r.status, 1) << r.relatorio;
	std::vector<std::string> estoura = linhas(le(pasta + "/maiusculas_validadas.cpp"));
	size_t linha_do_getline = 0;
	for (size_t k = 0; k < estoura.size() && linha_do_getline == 0; k++)
		if (estoura[k].find("getline") != std::string::npos)
			linha_do_getline = k + 1;
	EXPECT_NE(r.relatorio.find(estouro_do_getline(linha_do_getline)), std::string::npos)
		<< r.relatorio;
	EXPECT_NE(r.relatorio.find(limites_esperados(false)), std::string::npos) << r.relatorio;
	EXPECT_EQ(r.relatorio.find("não rodou"), std::string::npos) << r.relatorio;
	// O comeco do texto, que e ASCII: o JSON pode escapar os acentos.
	EXPECT_NE(le(json).find("\"limites_do_sanitizador\": \"o hard_rss_limit_mb do ASan"),
		  std::string::npos)
		<< le(json);
}

// O char r sem valor que so decide um if so o valgrind ve. Sem cgroup (um professor comum),
// ele roda tambem, num porteiro que vigia a memoria residente: o veredito, a falta e a linha
// sao os mesmos que com o cgroup, e o relatorio diz os limites de cada jeito.
TEST(fontes, valgrind_roda_sem_cgroup)
{
	PULA_SEM_ISOLAMENTO();
	if (access("/usr/bin/valgrind", X_OK) != 0)
		GTEST_SKIP() << "sem o valgrind nesta maquina";
	std::string pasta = pasta_nova("rui_sem_valor");
	copia(std::string(FONTES_DO_PROJETO) + "/tests/alunos/ficha_resp_sem_valor.cpp",
	      pasta + "/ficha_pessoal_resp.cpp");
	struct jeito {
		const char *nome;
		const char *ambiente;
		bool cgroup;
	};
	const jeito jeitos[] = {
		{"como esta maquina conta a memoria", "", memoria_contada_num_cgroup()},
		{"sem cgroup", "CONFERE_SEM_CGROUP=1 ", false},
	};
	std::vector<std::string> csvs;
	for (const jeito &j : jeitos) {
		SCOPED_TRACE(j.nome);
		std::string cache =
			pasta_nova(std::string("cache_do_rui_") + (j.cgroup ? "c" : "s"));
		std::string csv = pasta_nova("csv_do_rui") + "/notas.csv";
		resultado_confere r =
			roda_confere("--csv '" + csv + "' '" + pasta + "'",
				     std::string(j.ambiente) + "XDG_CACHE_HOME='" + cache + "'");
		EXPECT_EQ(r.status, 1) << r.relatorio;
		EXPECT_NE(r.relatorio.find(std::string("Memória do valgrind limitada por ") +
					   (j.cgroup ? limites_do_valgrind_no_cgroup
						     : limites_do_valgrind_vigiado)),
			  std::string::npos)
			<< r.relatorio;
		EXPECT_NE(r.relatorio.find("  falharam: apresentação exata, memória e valores "
					   "definidos\n"),
			  std::string::npos)
			<< r.relatorio;
		EXPECT_NE(r.relatorio.find("lê um valor que nunca definiu, em "
					   "ficha_pessoal_resp.cpp:"),
			  std::string::npos)
			<< r.relatorio;
		EXPECT_EQ(r.relatorio.find("não roda"), std::string::npos) << r.relatorio;
		csvs.push_back(le(csv));
	}
	EXPECT_EQ(csvs[0], csvs[1]);
}

// A dica vem na lingua do fonte: a um aluno de C, o valor que o scanf devolve, nunca o cin.
TEST(fontes, dica_na_lingua_do_fonte)
{
	PULA_SEM_ISOLAMENTO();
	std::string pasta = pasta_nova("caio");
	copia(std::string(FONTES_DO_PROJETO) + "/tests/alunos/por_letra_sem_fim_c.c",
	      pasta + "/maiusculas_por_letra.c");
	resultado_confere r = roda_confere("'" + pasta + "'");
	EXPECT_EQ(r.status, 1) << r.relatorio;
	size_t dica =
		r.relatorio.find("Provável causa: O programa não para quando a entrada acaba");
	ASSERT_NE(dica, std::string::npos) << r.relatorio;
	std::string linha = r.relatorio.substr(dica, r.relatorio.find('\n', dica) - dica);
	EXPECT_NE(linha.find("scanf"), std::string::npos) << linha;
	EXPECT_EQ(r.relatorio.find("cin"), std::string::npos) << r.relatorio;
}

// Um maiusculas_simples certo que gasta, a cada execucao, 1,5 s de CPU em tres threads.
static const char *const simples_que_gasta_cpu = R"(#include <ctime>
#include <iostream>
#include <thread>

static void gasta()
{
	timespec t{};
	do
		clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
	while (t.tv_sec * 1000 + t.tv_nsec / 1000000 < 500);
}

int main()
{
	std::thread a(gasta), b(gasta);
	gasta();
	a.join();
	b.join();
	char nome[10] = {};
	std::cout << "Digite 10 caracteres e, ENTER :";
	for (int i = 0; i < 10; i++)
		std::cin >> nome[i];
	std::cout << "Os caracteres resultantes foram: ";
	for (int i = 0; i < 10; i++)
		std::cout << static_cast<char>(nome[i] >= 'a' && nome[i] <= 'z' ? nome[i] - 32 : nome[i]);
	std::cout << std::endl;
	return 0;
}
)";

// O tempo de um programa e dele em todas as suas construcoes: gasto nos casos e nos
// sorteios, as construcoes com sanitizador e com as variaveis postas a zero nao rodam.
TEST(fontes, orcamento_do_programa_vale_para_todas_as_construcoes)
{
	PULA_SEM_ISOLAMENTO();
	std::string pasta = pasta_nova("gastao");
	std::string cache = pasta_nova("cache_do_gastao");
	escreve(pasta + "/maiusculas_simples.cpp", simples_que_gasta_cpu, 0644);
	std::string json = pasta_nova("json_do_gastao") + "/r.json";
	resultado_confere r = roda_confere("--json '" + json + "' '" + pasta + "'",
					   "XDG_CACHE_HOME='" + cache + "'");
	// Numa maquina tao ocupada que as execucoes passam do limite, o programa e cortado antes
	// de gastar o orcamento: aqui nao se julga.
	if (r.relatorio.find("não terminou em") != std::string::npos)
		GTEST_SKIP() << "a maquina esta ocupada demais: " << r.relatorio;
	// Rodou de verdade e gastou o seu tempo.
	ASSERT_NE(r.relatorio.find("o programa já gastou 60 s"), std::string::npos) << r.relatorio;
	EXPECT_NE(r.relatorio.find("do fonte: as construções a mais não rodaram: o programa já "
				   "gastou 60 s nesta conferência"),
		  std::string::npos)
		<< r.relatorio;
	EXPECT_EQ(r.relatorio.find("falta que só o fonte mostra"), std::string::npos)
		<< r.relatorio;
}

// Os nomes de uma pasta, fora . e ..
static std::vector<std::string> nomes_em(const std::string &pasta)
{
	std::vector<std::string> r;
	DIR *d = opendir(pasta.c_str());
	if (d == nullptr)
		return r;
	while (dirent *e = readdir(d))
		if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
			r.push_back(e->d_name);
	closedir(d);
	return r;
}

// Um zip hostil: as entradas, dada a pasta do caso, e o motivo da recusa.
struct zip_hostil {
	const char *nome;
	std::vector<entrada_de_zip> (*entradas)(const std::string &pasta);
	const char *motivo;
};

static const std::string do_fulano = "Fulano de Tal_7654321_assignsubmission_file_/";

static const zip_hostil zips_hostis[] = {
	{"sobe",
	 [](const std::string &) {
		 return std::vector<entrada_de_zip>{{do_fulano + "maiusculas_simples.cpp", "x"},
						    {"../../../escapou.txt", "fora"}};
	 },
	 "sai da pasta"},
	{"absoluto",
	 [](const std::string &pasta) {
		 return std::vector<entrada_de_zip>{{do_fulano + "maiusculas_simples.cpp", "x"},
						    {pasta + "/vizinha/escapou.txt", "fora"}};
	 },
	 "é um caminho absoluto"},
	{"link",
	 [](const std::string &pasta) {
		 entrada_de_zip link{do_fulano + "link", ""};
		 // O alvo vive alem da chamada: o zip se escreve depois.
		 static std::string alvo;
		 alvo = pasta + "/alvo";
		 link.link = alvo.c_str();
		 return std::vector<entrada_de_zip>{link, {do_fulano + "link/escapou.txt", "fora"}};
	 },
	 "é um link"},
	// Mais de 4 GiB de zeros, que o zip guarda em poucos MiB.
	{"bomba",
	 [](const std::string &) {
		 entrada_de_zip zeros{do_fulano + "zeros.cpp", ""};
		 zeros.zeros = 5LL << 30;
		 return std::vector<entrada_de_zip>{{do_fulano + "maiusculas_simples.cpp", "x"},
						    zeros};
	 },
	 "MiB desempacotado"},
	{"muitos",
	 [](const std::string &) {
		 std::vector<entrada_de_zip> r;
		 for (long k = 0; k <= arquivos_desempacotados_maximo; k++)
			 r.push_back({do_fulano + std::to_string(k) + ".txt", "x"});
		 return r;
	 },
	 "arquivos"},
};

// Cada zip hostil e recusado inteiro, com o motivo e o status de erro, e nada fica escrito
// fora da pasta de extracao: nem na pasta vizinha, nem no alvo do link, nem na raiz.
static void PrintTo(const zip_hostil &z, std::ostream *o)
{
	*o << z.nome;
}

// Cada zip hostil e um teste: rodam ao mesmo tempo (a bomba leva o seu tempo para se
// escrever).
class zip_recusado : public testing::TestWithParam<zip_hostil>
{
};

INSTANTIATE_TEST_SUITE_P(fontes, zip_recusado, testing::ValuesIn(zips_hostis),
			 [](const testing::TestParamInfo<zip_hostil> &z) { return z.param.nome; });

TEST_P(zip_recusado, zips_hostis_sao_recusados)
{
	PULA_SEM_ISOLAMENTO();
	const zip_hostil &z = GetParam();
	std::string pasta = pasta_nova(std::string("zip_") + z.nome);
	for (const char *p : {"/tmp", "/vizinha", "/alvo"})
		ASSERT_EQ(mkdir((pasta + p).c_str(), 0755), 0);
	ASSERT_TRUE(escreve_zip(pasta + "/turma.zip", z.entradas(pasta)));
	resultado_confere r = roda_confere("turma.zip", "TMPDIR='" + pasta + "/tmp'", pasta);
	EXPECT_EQ(r.status, 2) << r.relatorio;
	EXPECT_NE(r.relatorio.find("confere: zip recusado, nada foi conferido: turma.zip: "),
		  std::string::npos)
		<< r.relatorio;
	EXPECT_NE(r.relatorio.find(z.motivo), std::string::npos) << r.relatorio;
	// O que se desempacotou antes da recusa foi apagado com a pasta de extracao.
	EXPECT_EQ(nomes_em(pasta + "/tmp"), std::vector<std::string>());
	EXPECT_EQ(nomes_em(pasta + "/vizinha"), std::vector<std::string>());
	EXPECT_EQ(nomes_em(pasta + "/alvo"), std::vector<std::string>());
	EXPECT_EQ(nomes_em(pasta).size(), 4u);
	EXPECT_FALSE(existe(raiz() + "/escapou.txt"));
	unlink((pasta + "/turma.zip").c_str());
}

// O zip de um aluno que traz a pasta do Moodle de outro: recusado, com o motivo, e os
// fontes do outro nao passam por dele; o zip que traz a sua propria pasta vale.
TEST(fontes, zip_do_aluno_com_a_entrega_de_outro_e_recusado)
{
	PULA_SEM_ISOLAMENTO();
	std::string turma = pasta_nova("moodle_com_zip_alheio");
	std::string cache = pasta_nova("cache_do_zip_alheio");
	std::string fonte = le(do_projeto("minusculas_linha/main.cpp"));
	std::string ana = turma + "/Ana_11_assignsubmission_file";
	std::string rui = turma + "/Rui_22_assignsubmission_file";
	ASSERT_EQ(mkdir(ana.c_str(), 0755), 0);
	ASSERT_EQ(mkdir(rui.c_str(), 0755), 0);
	for (const auto &[pasta, dentro] :
	     {std::make_pair(ana + "/ana.zip", std::string("Beto_33_assignsubmission_file/")),
	      std::make_pair(rui + "/rui.zip", std::string("Rui_22_assignsubmission_file/"))}) {
		std::vector<entrada_de_zip> entradas = {{dentro + "minusculas_linha.cpp", fonte}};
		for (const char *m : modulos_do_projeto)
			entradas.push_back({dentro + base(m), le(do_projeto(m))});
		ASSERT_TRUE(escreve_zip(pasta, entradas));
	}
	resultado_confere r = roda_confere("'" + turma + "'", "XDG_CACHE_HOME='" + cache + "'");
	std::string dela = trecho_de(r.relatorio, "Ana");
	EXPECT_NE(dela.find("o arquivo \"ana.zip\" foi recusado: traz "
			    "\"Beto_33_assignsubmission_file\", que tem o nome de uma entrega do "
			    "Moodle de outro aluno (\"Beto\")"),
		  std::string::npos)
		<< r.relatorio;
	EXPECT_EQ(dela.find("minusculas_linha: passou"), std::string::npos) << dela;
	EXPECT_NE(trecho_de(r.relatorio, "Rui").find("minusculas_linha: passou"), std::string::npos)
		<< r.relatorio;
}

// Um documento no alto da turma (um LEIAME.txt ao lado das pastas, no zip ou na pasta do
// Moodle) e uma pasta que nao e de entrega ficam de fora com um aviso, e a turma segue.
struct turma_com_soltos {
	const char *nome;
	std::vector<entrada_de_zip> entradas; // PROGRAMA e um maiusculas_simples certo
	bool zip;                             // num zip, ou desempacotada numa pasta
	std::vector<std::string> alunos;      // os trechos do relatorio, depois de "== TURMA"
	std::vector<std::string> avisos;      // depois de "Ignorado: TURMA"
};

TEST(fontes, arquivos_soltos_no_alto_da_turma)
{
	PULA_SEM_ISOLAMENTO();
	const std::string programa = le(std::string(PASTA_DOS_ALUNOS) + "/aluno_simples_zero");
	const std::string ana = "Ana_1234567_assignsubmission_file/maiusculas_simples";
	const turma_com_soltos casos[] = {
		{"zip com uma pasta por aluno",
		 {{"turma/ana/maiusculas_simples", programa},
		  {"turma/bia/maiusculas_simples", programa},
		  {"turma/LEIAME.txt", "leia-me\n"}},
		 true,
		 {"/turma/ana", "/turma/bia"},
		 {"/turma/LEIAME.txt: não é uma pasta de aluno nem um zip"}},
		{"pasta do Moodle",
		 {{ana, programa}, {"LEIAME.txt", "leia-me\n"}, {"notas/antigas.csv", "1,2\n"}},
		 false,
		 {},
		 {"/LEIAME.txt: não é uma pasta de aluno nem um zip",
		  "/notas: não tem o nome de uma entrega do Moodle"}},
		{"zip do Moodle",
		 {{ana, programa}, {"LEIAME.txt", "leia-me\n"}},
		 true,
		 {},
		 {"/LEIAME.txt: não é uma pasta de aluno nem um zip"}},
	};
	for (const turma_com_soltos &c : casos) {
		SCOPED_TRACE(c.nome);
		std::string pasta = pasta_nova("soltos");
		std::string turma = pasta + "/turma.zip";
		if (c.zip) {
			ASSERT_TRUE(escreve_zip(turma, c.entradas));
		} else {
			turma = pasta + "/turma";
			for (const entrada_de_zip &e : c.entradas) {
				std::string caminho = turma + "/" + e.nome;
				std::string comando =
					"mkdir -p '" + caminho.substr(0, caminho.rfind('/')) + "'";
				ASSERT_EQ(std::system(comando.c_str()), 0);
				escreve(caminho, e.conteudo, 0755);
			}
		}
		std::string erro;
		resultado_confere r = roda_confere("'" + turma + "'", "", "", &erro);
		EXPECT_EQ(r.status, 0) << r.relatorio << erro;
		EXPECT_EQ(erro, "");
		for (const std::string &a : c.alunos)
			EXPECT_NE(r.relatorio.find("\n== " + turma + a + "\n"), std::string::npos)
				<< r.relatorio;
		for (const std::string &a : c.avisos)
			EXPECT_NE(r.relatorio.find("Ignorado: " + turma + a + "\n"),
				  std::string::npos)
				<< r.relatorio;
		EXPECT_NE(r.relatorio.find(": passou (1 de 1 programas)"), std::string::npos)
			<< r.relatorio;
	}
}

// Um aluno de tests/alunos conferido do fonte, e o que a primeira dica dele deve nomear
// (vazio: ele esta certo, e nao recebe dica nenhuma).
struct dica_esperada {
	const char *aluno; // o fonte em tests/alunos, sem extensao
	const char *extensao;
	const char *programa;
	const char *falta; // um trecho da primeira "Provável causa"
};

static const dica_esperada dicas_esperadas[] = {
	{"simples_muda", ".c", "maiusculas_simples", "nunca definiu"},
	{"simples_sem_valor", ".cpp", "maiusculas_simples", "nunca definiu"},
	{"por_letra_sem_fim", ".cpp", "maiusculas_por_letra", "não para quando a entrada acaba"},
	{"por_letra_sem_fim_c", ".c", "maiusculas_por_letra", "não para quando a entrada acaba"},
	{"por_letra_sem_pedido", ".cpp", "maiusculas_por_letra", "pedido"},
	{"ficha_double", ".cpp", "ficha_pessoal", "float"},
	{"ficha_lf", ".c", "ficha_pessoal", "float"},
	{"ficha_scanf_inf", ".c", "ficha_pessoal", "além do maior float não falhou"},
	{"ficha_limpa_falha", ".cpp", "ficha_pessoal", "escolhas contrárias"},
	{"ficha_nome_palavra", ".cpp", "ficha_pessoal", "primeira palavra"},
	{"ficha_resp_sem_valor", ".cpp", "ficha_pessoal_resp", "nunca definiu"},
	{"ficha_rotulo_errado", ".cpp", "ficha_pessoal", "rótulo"},
	{"ficha_rotulo_espaco", ".cpp", "ficha_pessoal", "espaço"},
	{"ficha_rotulo_dobrado", ".cpp", "ficha_pessoal", "espaço a mais ou a menos"},
	{"ficha_rotulo_trocado", ".cpp", "ficha_pessoal",
	 "texto fixo (pedido ou rótulo) está errado"},
	{"ficha_nome_sem_espacos_dobrados", ".cpp", "ficha_pessoal",
	 "espaços do que veio da entrada"},
	{"validadas_cerr", ".cpp", "maiusculas_validadas", "saída de erro"},
	{"validadas_estoura", ".cpp", "maiusculas_validadas", "vetor"},
	{"simples_zero", ".cpp", "maiusculas_simples", ""},
	{"simples_stdio", ".c", "maiusculas_simples", ""},
	{"por_letra_parcial", ".cpp", "maiusculas_por_letra", ""},
	{"por_letra_sai", ".c", "maiusculas_por_letra", ""},
	{"por_letra_zero", ".cpp", "maiusculas_por_letra", ""},
	{"ficha_s", ".cpp", "ficha_pessoal", ""},
	{"ficha_s", ".cpp", "ficha_pessoal_resp", ""},
	{"ficha_resp_s", ".cpp", "ficha_pessoal_resp", ""},
	{"ficha_scanf_isinf", ".c", "ficha_pessoal", ""},
};

// Quantas dicas certas bastam, em cada cem alunos errados.
constexpr size_t dicas_certas_por_cem = 90;

// A primeira dica de cada aluno errado nomeia a falta que ele tem; aos certos, nenhuma.
// Todo comportamento que falhou vem com uma frase em palavras.
TEST(fontes, a_primeira_dica_nomeia_a_falta)
{
	PULA_SEM_ISOLAMENTO();
	std::string cache = pasta_nova("cache_das_dicas");
	std::string pastas;
	for (const dica_esperada &d : dicas_esperadas) {
		std::string pasta = pasta_nova(std::string("dica_") + d.aluno + "_" + d.programa);
		copia(std::string(FONTES_DO_PROJETO) + "/tests/alunos/" + d.aluno + d.extensao,
		      pasta + "/" + d.programa + d.extensao);
		pastas += " '" + pasta + "'";
	}
	std::string devolutivas = raiz() + "/devolutivas_das_dicas";
	resultado_confere r = roda_confere("--devolutiva '" + devolutivas + "'" + pastas,
					   "XDG_CACHE_HOME='" + cache + "'");
	// Com o confere e tudo o mais sob o sanitizador, numa maquina cheia, um programa pode
	// gastar os seus 60 s antes do fim: o orcamento cumpre o seu papel, e a dica e a dele.
	if (PROGRAMAS_COM_SANITIZADOR &&
	    r.relatorio.find("o programa já gastou") != std::string::npos)
		GTEST_SKIP() << "a máquina ocupada gastou o orçamento de um programa";
	EXPECT_EQ(r.status, 1) << r.relatorio;
	// Cada comportamento que falhou diz em palavras o que houve.
	std::string devolutiva = tudo_em(devolutivas);
	ASSERT_NE(devolutiva.find("\n  Falhou: "), std::string::npos) << devolutiva;
	for (size_t k = devolutiva.find("\n  Falhou: "); k != std::string::npos;
	     k = devolutiva.find("\n  Falhou: ", k + 1)) {
		size_t fim = devolutiva.find("\n\n", k + 1);
		std::string bloco = devolutiva.substr(k, fim == std::string::npos ? fim : fim - k);
		EXPECT_NE(bloco.find("O que houve: "), std::string::npos) << bloco;
	}
	// O sorteio que falhou mostra a entrada encolhida e a parte da regra que quebrou.
	EXPECT_NE(devolutiva.find("O que houve: numa entrada sorteada, encolhida até a menor "
				  "que ainda falha,\n      \""),
		  std::string::npos)
		<< devolutiva;
	size_t certas = 0;
	size_t erradas = 0;
	std::string falhas;
	for (const dica_esperada &d : dicas_esperadas) {
		SCOPED_TRACE(std::string(d.aluno) + " como " + d.programa);
		std::string pasta = raiz() + "/dica_" + d.aluno + "_" + d.programa;
		std::string dela = trecho_de(r.relatorio, pasta);
		ASSERT_NE(dela, "") << r.relatorio;
		size_t dica = dela.find("Provável causa: ");
		std::string primeira = dica == std::string::npos
					       ? ""
					       : dela.substr(dica, dela.find('\n', dica) - dica);
		if (*d.falta == '\0') {
			EXPECT_EQ(primeira, "") << dela;
			continue;
		}
		// O texto fixo errado so quando o que veio da entrada saiu certo.
		const std::string fixo = "está errado: no caso";
		if (std::string(d.falta).find("está errado") == std::string::npos)
			EXPECT_EQ(dela.find(fixo), std::string::npos) << dela;
		erradas++;
		if (primeira.find(d.falta) != std::string::npos)
			certas++;
		else
			falhas += std::string("  ") + d.aluno + ": \"" + d.falta +
				  "\" não está em «" + primeira + "»\n";
	}
	size_t por_cem = erradas == 0 ? 0 : certas * 100 / erradas;
	std::cout << certas << " de " << erradas << " dicas certas, " << por_cem << " %\n"
		  << falhas;
	EXPECT_GE(certas * 100, dicas_certas_por_cem * erradas) << falhas << r.relatorio;
}
