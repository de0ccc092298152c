// As notas da turma em CSV e em JSON, feitas dos mesmos resultados do relatorio.
#include "arquivos_de_notas.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "casos.h"
#include "notas.h"

using json = nlohmann::json;

// Um campo do CSV, entre aspas quando tem separador, aspas ou fim de linha.
static std::string campo(const std::string &valor)
{
	// A field with none of these characters goes out bare, so plain names and grades stay
	// readable.
	if (valor.find_first_of(",\"\r\n") == std::string::npos)
		return valor;
	std::string r = "\"";
	// A quote inside the field is doubled: a"b,c is written as "a""b,c".
	for (char c : valor)
		r += c == '"' ? std::string("\"\"") : std::string(1, c);
	return r + "\"";
}

static std::string linha(const std::vector<std::string> &campos)
{
	std::string r;
	for (size_t k = 0; k < campos.size(); k++)
		r += (k > 0 ? "," : "") + campo(campos[k]);
	return r + "\r\n";
}

std::string csv_das_notas(const std::vector<resultado_aluno> &alunos, double maxima)
{
	std::vector<std::string> cabeca = {"aluno", "participante", "nota"};
	std::vector<std::string> programas = programas_da_turma(alunos);
	for (const std::string &p : programas)
		cabeca.push_back("nota " + p);
	// The verdicts form a second block after all the grades, and the rows below make the same two
	// passes. The columns match as long as a student's programs come in the order of
	// programas_da_turma.
	for (const std::string &p : programas)
		cabeca.push_back("veredito " + p);
	std::string r = linha(cabeca);
	for (const resultado_aluno &a : alunos) {
		// A student with an error gets an empty grade and not a zero, so a spreadsheet does not
		// count it in an average. The error text is added as a last field further down.
		std::vector<std::string> campos = {
			a.nome, a.participante,
			a.erro.empty() ? nota_escrita(nota_do_aluno(a, maxima), '.') : ""};
		for (const resultado_programa &p : a.programas)
			campos.push_back(nota_escrita(fracao_do_programa(p) * maxima, '.'));
		for (const resultado_programa &p : a.programas)
			campos.push_back(veredito_curto(p));
		if (!a.erro.empty())
			campos.push_back("ERRO: " + a.erro);
		r += linha(campos);
	}
	return r;
}

// Os bytes de um programa nao sao UTF-8: o JSON leva cada um como o caracter de mesmo codigo.
std::string json_dos_resultados(const std::vector<resultado_aluno> &alunos, double maxima,
				const semelhanca_da_turma *semelhanca)
{
	json lista = json::array();
	for (const resultado_aluno &a : alunos) {
		json programas = json::array();
		for (const resultado_programa &p : a.programas) {
			json j = json::parse(em_json(p), nullptr, false);
			// Rounds to one decimal: a fraction of 5/6 with a maximum of 10 is 8.333..., times 10
			// and rounded is 83, which gives 8.3.
			j["nota"] = std::round(fracao_do_programa(p) * maxima * 10) / 10;
			j["veredito"] = veredito_curto(p);
			programas.push_back(j);
		}
		json aluno = {{"nome", a.nome},
			      {"participante", a.participante},
			      {"pasta", a.pasta},
			      {"erro", a.erro},
			      {"programas", programas}};
		// With an error the key "nota" is left out altogether, so a reader must test for it before
		// using it.
		if (a.erro.empty())
			aluno["nota"] = nota_do_aluno(a, maxima);
		lista.push_back(aluno);
	}
	json turma = json::array();
	for (const comportamento_na_turma &c : o_que_a_turma_fez(alunos))
		turma.push_back({{"programa", c.programa},
				 {"comportamento", c.comportamento},
				 {"conferidos", c.conferidos},
				 {"falharam", c.falharam}});
	json r = {{"formato", "confere-resultados"},
		  {"versao", 1},
		  {"nota_maxima", maxima},
		  {"alunos", lista},
		  {"o_que_a_turma_fez", turma}};
	// The key "semelhantes" appears only if a comparison was asked for. An empty list of pairs
	// therefore means that it was requested and has no pairs to show, unless "erro" says
	// otherwise.
	if (semelhanca != nullptr && semelhanca->pedida) {
		json pares = json::array();
		// The pairs point to students by position, so they must have been made from this same
		// vector in this same order.
		for (const par_semelhante &p : semelhanca->pares)
			pares.push_back({{"programa", p.programa},
					 {"alunos", {alunos[p.a].nome, alunos[p.b].nome}},
					 {"partes", {p.parte_a, p.parte_b}},
					 {"arquivos", {p.arquivos_a, p.arquivos_b}}});
		r["semelhantes"] = {{"limiar", semelhanca->limiar},
				    {"modelo", semelhanca->modelo},
				    {"erro", semelhanca->erro},
				    {"avisos", semelhanca->avisos},
				    {"pares", pares}};
	}
	// Student names, folders and error texts enter the JSON as raw bytes. With the replace handler
	// an invalid sequence becomes U+FFFD, where the default handler would throw and lose the whole
	// file.
	return r.dump(1, '\t', false, json::error_handler_t::replace) + "\n";
}
