// O pacote de problema no formato do Kattis, que o DOMjudge importa: problem.yaml,
// enunciado e os pares em data/sample e data/secret, julgados pelo validador padrao.
#include "exportacao.h"

#include <string>
#include <vector>

// O limite de tempo por caso, em segundos, so pega um programa travado.
constexpr int segundos_por_caso_kattis = 1;

bool texto_do_kattis(const std::string &bytes)
{
	if (bytes.compare(0, 3, "\xef\xbb\xbf") == 0)
		return false;
	if (!bytes.empty() && bytes.back() != '\n')
		return false;
	return sobrevive(bytes);
}

std::string fora_do_kattis(const std::string &, const caso &c)
{
	molde m = regra_do_caso(c);
	// O juiz toma um status diferente de 0 por erro de execucao, mesmo que seja o certo.
	if (m.status_livre || c.status != 0)
		return "o status não é 0, e o juiz toma isso por erro de execução";
	if (tem_escolha(m))
		return "a saída tem escolhas do programa, e o validador padrão só aceita os bytes "
		       "exatos";
	if (!texto_do_kattis(c.entrada))
		return "a entrada não é texto como o formato exige (UTF-8 sem BOM, só LF, fim de "
		       "linha no fim)";
	if (!texto_do_kattis(c.saida))
		return "a saída não é texto como o formato exige (UTF-8 sem BOM, só LF, fim de "
		       "linha no fim)";
	return "";
}

static std::string problem_yaml(const std::string &programa, const selecao &s)
{
	std::string r = "# Pacote de " + programa +
			" no formato do Kattis, gerado das tabelas do projeto\n"
			"# programas-console. " +
			std::to_string(s.dentro.size()) +
			" casos, julgados pelo validador padrão, sensível à caixa e aos\n"
			"# brancos: cada byte da saída conta.\n";
	r += nota_de_fora(s, "# ");
	r += "# Todos os casos estão nos pares de arquivos, em pares/" + programa + ".\n";
	r += "name: \"" + std::string(apresentacao_de(programa).titulo) + " (" + programa + ")\"\n";
	r += "source: programas-console\n";
	r += "validation: default\n";
	r += "validator_flags: case_sensitive space_change_sensitive\n";
	r += "limits:\n  time_limit: " + std::to_string(segundos_por_caso_kattis) + "\n";
	return r;
}

// O texto escapado para o LaTeX do enunciado.
static std::string em_latex(const std::string &texto)
{
	std::string r;
	for (char c : texto) {
		if (std::string("&%$#_{}").find(c) != std::string::npos)
			r += std::string("\\") + c;
		else if (c == '~')
			r += "\\textasciitilde{}";
		else if (c == '^')
			r += "\\textasciicircum{}";
		else if (c == '\\')
			r += "\\textbackslash{}";
		else
			r += c;
	}
	return r;
}

static std::string enunciado_latex(const std::string &programa)
{
	apresentacao a = apresentacao_de(programa);
	return "\\problemname{" + em_latex(a.titulo) + "}\n\n" + em_latex(a.resumo) + "\n\n" +
	       em_latex(como_se_confere) + "\n";
}

static std::string enunciado_html(const std::string &programa)
{
	apresentacao a = apresentacao_de(programa);
	return "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
	       em_html(a.titulo) + "</title>\n</head>\n<body>\n<h1>" + em_html(a.titulo) +
	       " (<code>" + programa + "</code>)</h1>\n<p>" + em_html(a.resumo) + "</p>\n<p>" +
	       em_html(como_se_confere) + "</p>\n</body>\n</html>\n";
}

bool monta_kattis(const std::string &programa, const std::string &pasta)
{
	selecao s = seleciona(programa, fora_do_kattis);
	std::string raiz = pasta + "/" + programa;
	std::vector<std::string> arquivos;
	bool ok = true;
	auto poe = [&](const std::string &nome, const std::string &bytes) {
		size_t barra = nome.rfind('/');
		std::string dir =
			barra == std::string::npos ? raiz : raiz + "/" + nome.substr(0, barra);
		ok = ok && cria_pastas(dir) && grava(raiz + "/" + nome, bytes);
		arquivos.push_back(nome);
	};

	poe("problem.yaml", problem_yaml(programa, s));
	poe("problem_statement/problem.pt.tex", enunciado_latex(programa));
	// O DOMjudge mostra o enunciado em HTML; o LaTeX e o que o Kattis le.
	poe("problem_statement/problem.html", enunciado_html(programa));
	// O primeiro caso, o exemplo, vai para os alunos verem; os outros ficam secretos.
	for (size_t k = 0; k < s.dentro.size(); k++) {
		std::string grupo = k == 0 ? "data/sample/" : "data/secret/";
		poe(grupo + s.dentro[k].nome + ".in", s.dentro[k].c.entrada);
		poe(grupo + s.dentro[k].nome + ".ans", s.dentro[k].c.saida);
	}

	std::string lista;
	for (const std::string &a : arquivos)
		lista += a + "\n";
	return ok && grava(pasta + "/" + programa + ".lista", lista);
}
