// Os casos para o GitHub Classroom: o autograding.json do corretor antigo e o workflow do
// corretor de entrada e saida. Os dois comparam a saida depois de tirar os brancos das
// pontas; por isso o comando a poe entre colchetes, e os brancos do fim contam.
#include "exportacao.h"

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// Minutos que cada caso pode levar; o corretor so aceita minutos inteiros.
constexpr int minutos_por_caso_classroom = 1;
constexpr int pontos_por_caso_classroom = 1;
// O programa que nao para roda ate este tempo e escreve ate este tanto, em blocos de 512
// bytes: os corretores juntam a saida toda na memoria antes de comparar.
constexpr int segundos_do_programa_classroom = 10;
constexpr int blocos_da_saida_classroom = 2048;
// Os status de 128 para cima sao de um sinal: o do tempo, o do tamanho ou o do programa.
constexpr int primeiro_status_de_sinal = 128;

static const char *const antes_da_saida = "[";
static const char *const depois_da_saida = "]";

std::string fora_do_classroom(const std::string &, const caso &c)
{
	// O status vai na saida, numa linha depois dela, como no BOCA.
	molde m = regra_no_boca(c);
	// O workflow passa cada texto por uma expressao do GitHub Actions.
	if (c.entrada.find("${{") != std::string::npos || c.saida.find("${{") != std::string::npos)
		return "um texto seria lido como expressão do GitHub Actions";
	if (tem_escolha(m)) {
		if (em_regex_posix(entre(antes_da_saida, m, depois_da_saida)).empty())
			return "a saída tem escolhas do programa que uma expressão regular não "
			       "exprime";
	} else if (!sobrevive(c.saida)) {
		return "a saída tem bytes que o Classroom lê como outro texto (CR, NUL, controle "
		       "ou "
		       "UTF-8 inválido)";
	}
	return "";
}

// Os bytes como formato do printf do shell, entre aspas simples: qualquer byte passa, e o
// arquivo fica em ASCII.
static std::string formato_printf(const std::string &bytes)
{
	static const char octal[] = "01234567";
	std::string r = "'";
	for (char c : bytes) {
		auto b = static_cast<unsigned char>(c);
		// Um formato que comeca com - seria lido como opcao do printf.
		bool primeiro = r.size() == 1;
		if (c == '-' && primeiro)
			r += "\\055";
		else if (c == '\'')
			r += "'\\''";
		else if (c == '\\')
			r += "\\\\";
		else if (c == '%')
			r += "%%";
		else if (c == '\n')
			r += "\\n";
		else if (c == '\t')
			r += "\\t";
		else if (b < 32 || b >= 127)
			r += std::string("\\") + octal[b >> 6] + octal[(b >> 3) & 7] + octal[b & 7];
		else
			r += c;
	}
	return r + "'";
}

std::string comando_no_classroom(const std::string &programa, const caso &c)
{
	// A entrada vai pelo comando, e nao pelo campo input, que o corretor novo apara. Os
	// corretores tomam um status diferente de 0 por erro: o comando escreve o do programa
	// depois da saida e termina com 0, menos quando um sinal o parou. A saida passa por um
	// arquivo, que o limite de tamanho alcanca.
	return std::string("printf '") + antes_da_saida + "' && { (ulimit -f " +
	       std::to_string(blocos_da_saida_classroom) + "; printf " + formato_printf(c.entrada) +
	       " | timeout -s KILL " + std::to_string(segundos_do_programa_classroom) + " ./" +
	       programa + " >saida_do_caso); s=$?; cat saida_do_caso; [ $s -lt " +
	       std::to_string(primeiro_status_de_sinal) +
	       " ] || exit $s; [ $s -eq 0 ] || printf '\\n[saiu com o status %d]\\n' $s; "
	       "printf '" +
	       depois_da_saida + "'; }";
}

std::string regex_em_js(const std::string &posix)
{
	// Um byte livre que o programa escolheu pode formar com o vizinho um caracter UTF-8, que o
	// corretor le como um so: uma fila de n bytes livres vira de n/3 a n caracteres.
	static const std::string byte_livre = "[^abcdefghijklmnopqrstuvwxyz]";
	std::string r;
	size_t k = 0;
	while (k < posix.size()) {
		char c = posix[k];
		if (c == '.') {
			r += "[\\s\\S]"; // o ponto do JavaScript nao pega o fim de linha
			k++;
			continue;
		}
		if (c != '[') {
			r += c;
			k++;
			continue;
		}
		if (posix.compare(k, byte_livre.size(), byte_livre) == 0) {
			size_t n = 0;
			while (posix.compare(k, byte_livre.size(), byte_livre) == 0) {
				n++;
				k += byte_livre.size();
			}
			r += "[^a-z]{" + std::to_string((n + 2) / 3) + "," + std::to_string(n) +
			     "}";
			continue;
		}
		// Um colchete do POSIX: o ] logo no comeco e um membro; no JavaScript vai escapado.
		size_t j = k + 1;
		r += "[";
		if (posix[j] == '^') {
			r += "^";
			j++;
		}
		bool primeiro = true;
		while (j < posix.size() && (posix[j] != ']' || primeiro)) {
			char m = posix[j];
			r += (m == ']' || m == '[' || m == '\\' || m == '^') ? std::string("\\") + m
									     : std::string(1, m);
			primeiro = false;
			j++;
		}
		r += "]";
		k = j + 1;
	}
	return r;
}

std::string saida_no_classroom(const caso &c)
{
	molde m = regra_no_boca(c);
	if (tem_escolha(m))
		return regex_em_js(em_regex_posix(entre(antes_da_saida, m, depois_da_saida)));
	return antes_da_saida + saida_no_boca(c) + depois_da_saida;
}

// O fonte do aluno, com o nome do programa, compilado uma vez, no primeiro caso, com os
// modulos ao lado dele: os outros fontes C++ da pasta que nao tem um main.
static std::string compilacao(const std::string &programa)
{
	return "set --; for f in *.cpp; do [ \"$f\" = " + programa +
	       ".cpp ] || grep -Eq '(^|[^A-Za-z0-9_])main[[:space:]]*[(]' \"$f\" || set -- \"$@\" "
	       "\"$f\"; done; g++ -O2 -o " +
	       programa + " " + programa + ".cpp \"$@\"";
}

std::string autograding_json(const std::string &programa)
{
	selecao s = seleciona(programa, fora_do_classroom);
	nlohmann::ordered_json testes = nlohmann::ordered_json::array();
	for (const caso_exportado &e : s.dentro) {
		nlohmann::ordered_json t;
		t["name"] = e.nome;
		t["setup"] = testes.empty() ? compilacao(programa) : "";
		t["run"] = comando_no_classroom(programa, e.c);
		t["input"] = "";
		t["output"] = saida_no_classroom(e.c);
		t["comparison"] = tem_escolha(regra_do_caso(e.c)) ? "regex" : "exact";
		t["timeout"] = minutos_por_caso_classroom;
		t["points"] = pontos_por_caso_classroom;
		testes.push_back(t);
	}
	nlohmann::ordered_json j;
	j["tests"] = testes;
	return j.dump(2) + "\n";
}

// Um texto como cadeia entre aspas do YAML, que aceita as do JSON.
static std::string em_yaml(const std::string &texto)
{
	return nlohmann::json(texto).dump();
}

// O id do passo de um caso: caso e o numero do seu par.
static std::string id_do_passo(const caso_exportado &e)
{
	return "caso" + e.nome.substr(0, e.nome.find('-'));
}

std::string workflow_classroom(const std::string &programa)
{
	selecao s = seleciona(programa, fora_do_classroom);
	int com_regex = 0;
	for (const caso_exportado &e : s.dentro)
		com_regex += tem_escolha(regra_do_caso(e.c)) ? 1 : 0;

	std::string r =
		"# Casos de " + programa +
		" para o GitHub Classroom, gerados das tabelas do projeto\n"
		"# programas-console. Vai em .github/workflows/classroom.yml do repositório "
		"modelo, com\n"
		"# o fonte do aluno em " +
		programa + ".cpp. " + std::to_string(s.dentro.size()) +
		" casos; a saída vai entre colchetes, para que os\n"
		"# brancos do fim contem.\n";
	if (com_regex > 0)
		r += "# " + std::to_string(com_regex) +
		     " deles comparam por expressão regular: o que é escolha de cada programa vale "
		     "qualquer valor.\n";
	r += nota_de_fora(s, "# ");
	r += "# Todos os casos estão nos pares de arquivos, em pares/" + programa + ".\n";
	r += "name: Autograding Tests\n"
	     "\"on\":\n"
	     "- push\n"
	     "- repository_dispatch\n"
	     "permissions:\n"
	     "  checks: write\n"
	     "  actions: read\n"
	     "  contents: read\n"
	     "jobs:\n"
	     "  run-autograding-tests:\n"
	     "    runs-on: ubuntu-latest\n"
	     "    if: github.actor != 'github-classroom[bot]'\n"
	     "    steps:\n"
	     "    - name: Checkout code\n"
	     "      uses: actions/checkout@v4\n";
	std::string ambiente;
	std::string ids;
	for (size_t k = 0; k < s.dentro.size(); k++) {
		const caso_exportado &e = s.dentro[k];
		std::string id = id_do_passo(e);
		r += "    - name: " + em_yaml(e.nome) + "\n";
		r += "      id: " + id + "\n";
		r += "      uses: classroom-resources/autograding-io-grader@v1\n";
		r += "      with:\n";
		r += "        test-name: " + em_yaml(e.nome) + "\n";
		r += "        setup-command: " + em_yaml(k == 0 ? compilacao(programa) : "") + "\n";
		r += "        command: " + em_yaml(comando_no_classroom(programa, e.c)) + "\n";
		r += "        input: \"\"\n";
		r += "        expected-output: " + em_yaml(saida_no_classroom(e.c)) + "\n";
		r += std::string("        comparison-method: ") +
		     (tem_escolha(regra_do_caso(e.c)) ? "regex" : "exact") + "\n";
		r += "        timeout: " + std::to_string(minutos_por_caso_classroom) + "\n";
		r += "        max-score: " + std::to_string(pontos_por_caso_classroom) + "\n";
		std::string maiusculo = id;
		for (char &c : maiusculo)
			c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
		ambiente += "        " + maiusculo + "_RESULTS: \"${{steps." + id +
			    ".outputs.result}}\"\n";
		ids += (ids.empty() ? "" : ",") + id;
	}
	r += "    - name: Autograding Reporter\n"
	     "      uses: classroom-resources/autograding-grading-reporter@v1\n"
	     "      env:\n" +
	     ambiente +
	     "      with:\n"
	     "        runners: " +
	     ids + "\n";
	return r;
}
