// O pacote de problema no formato do Kattis, que o DOMjudge importa: problem.yaml,
// enunciado e os pares em data/sample e data/secret, julgados pelo validador padrao.
#include "exportacao.h"

#include <algorithm>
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
	// Uma entrada sem fim de linha, com CR ou que nao e UTF-8 o verifyproblem so avisa; a
	// saida, que o validador compara, tem de ser texto do formato.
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
	return r;
}

// O validador de entrada, um por problema: aceita (42) uma entrada de ate tantos bytes
// quanto a maior das tabelas, feita so dos bytes que as entradas das tabelas usam, e recusa
// (43) as outras. Vale para as que um professor acrescentar ao pacote.
static std::string validador_de_entrada(const std::string &programa)
{
	bool usado[256] = {};
	size_t maior = 0;
	for (const caso &c : casos_de(programa)) {
		maior = std::max(maior, c.entrada.size());
		for (char ch : c.entrada)
			usado[static_cast<unsigned char>(ch)] = true;
	}
	std::string bytes;
	for (int b = 0; b < 256; b++)
		if (usado[b])
			bytes += (bytes.empty() ? "" : ", ") + std::to_string(b);
	return "// Validador de entrada de " + programa +
	       ", gerado das tabelas do projeto programas-console:\n"
	       "// aceita uma entrada de ate " +
	       std::to_string(maior) +
	       " bytes feita so dos bytes que as entradas das tabelas usam.\n"
	       "#include <cstdio>\n\n"
	       "constexpr long maximo_de_bytes = " +
	       std::to_string(maior) +
	       ";\nconstexpr int aceita = 42;\nconstexpr int recusa = 43;\n"
	       "static const unsigned char permitidos[] = {" +
	       bytes +
	       "};\n\n"
	       "int main()\n{\n"
	       "\tbool pode[256] = {};\n"
	       "\tfor (unsigned char b : permitidos)\n"
	       "\t\tpode[b] = true;\n"
	       "\tlong n = 0;\n"
	       "\tfor (int c = std::getchar(); c != EOF; c = std::getchar())\n"
	       "\t\tif (++n > maximo_de_bytes || !pode[c]) {\n"
	       "\t\t\tstd::printf(\"byte %d na posicao %ld fora do que o programa le\\n\", c, n);\n"
	       "\t\t\treturn recusa;\n"
	       "\t\t}\n"
	       "\treturn aceita;\n}\n";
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

std::string nome_curto_kattis(const std::string &programa)
{
	std::string r;
	for (char c : programa)
		if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
			r += c;
	return r;
}

// Os fontes do programa do projeto: o main da sua pasta e, de cada "MODULO.h" que ele
// inclui, o MODULO.h e o MODULO.cpp da pasta do modulo; vazio se algum nao se le.
static std::vector<std::pair<std::string, std::string>>
fontes_do_programa(const std::string &programa, const std::string &fontes)
{
	std::vector<std::pair<std::string, std::string>> r;
	std::string main;
	if (!le_arquivo(fontes + "/" + programa + "/main.cpp", &main))
		return {};
	r.emplace_back("main.cpp", main);
	const std::string inclui = "#include \"";
	for (size_t k = main.find(inclui); k != std::string::npos; k = main.find(inclui, k + 1)) {
		size_t fim = main.find(".h\"", k);
		if (fim == std::string::npos)
			return {};
		std::string modulo = main.substr(k + inclui.size(), fim - k - inclui.size());
		for (const char *ext : {".h", ".cpp"}) {
			std::string bytes;
			if (!le_arquivo(fontes + "/" + modulo + "/" + modulo + ext, &bytes))
				return {};
			r.emplace_back(modulo + ext, bytes);
		}
	}
	return r;
}

bool monta_kattis(const std::string &programa, const std::string &pasta, const std::string &fontes)
{
	selecao s = seleciona(programa, fora_do_kattis);
	std::string raiz = pasta + "/" + nome_curto_kattis(programa);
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
	// O formato legado tira o limite de tempo das solucoes aceitas; o DOMjudge o le daqui.
	poe(".timelimit", std::to_string(segundos_por_caso_kattis) + "\n");
	poe("input_validators/valida_entrada.cpp", validador_de_entrada(programa));
	// O verifyproblem julga o pacote com as solucoes dele: a do projeto passa em tudo.
	std::vector<std::pair<std::string, std::string>> solucao =
		fontes_do_programa(programa, fontes);
	ok = ok && !solucao.empty();
	for (const auto &f : solucao)
		poe("submissions/accepted/" + nome_curto_kattis(programa) + "/" + f.first,
		    f.second);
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
	return ok && grava(pasta + "/" + nome_curto_kattis(programa) + ".lista", lista);
}
