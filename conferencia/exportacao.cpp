// Exportacao dos casos: arquivos gerados das tabelas, nunca copiados a mao. Aqui o VPL, os
// pares e o JSON; cada um dos outros corretores tem o seu arquivo exporta_*.cpp.
#include "exportacao.h"

#include <string>
#include <vector>

#include "modelo.h"

// O VPL tem a saida por certa ao cabo deste tempo por caso; a atividade precisa de folga.
constexpr int segundos_por_caso_vpl = 3;

std::string fora_do_vpl(const std::string &programa, const caso &c)
{
	if (!sobrevive(c.entrada))
		return "a entrada tem bytes que um terminal ou o Moodle mudariam";
	if (!sobrevive(c.saida))
		return "a saida tem bytes que o Moodle mudaria";
	// Uma linha com = pode parecer um comando do arquivo de casos.
	if (c.entrada.find('=') != std::string::npos || c.saida.find('=') != std::string::npos)
		return "uma linha pareceria um comando do VPL";
	// O VPL poe um fim de linha na entrada que nao o tem.
	if (c.entrada.empty() || c.entrada.back() != '\n')
		return "a entrada nao termina num fim de linha";
	if (precisa_do_fim(programa, c.entrada))
		return "o programa so termina com o fim da entrada, que o VPL nunca manda";
	molde m = regra_do_caso(c);
	if (tem_escolha(m) && em_regex_posix(m).empty())
		return "a saida tem escolhas do programa que uma expressao regular nao exprime";
	if (m.status_livre)
		return "o status e escolha do programa";
	return "";
}

std::string saida_no_vpl(const caso &c)
{
	molde m = regra_do_caso(c);
	if (tem_escolha(m))
		return "/" + em_regex_posix(m) + "/";
	return "\"" + c.saida + "\"";
}

// Um valor de varias linhas: o VPL junta as linhas ate o proximo comando.
static std::string sem_o_ultimo_fim_de_linha(const std::string &texto)
{
	if (!texto.empty() && texto.back() == '\n')
		return texto.substr(0, texto.size() - 1);
	return texto;
}

std::string arquivo_vpl(const std::string &programa)
{
	std::string casos;
	int dentro = 0;
	int com_regex = 0;
	std::vector<std::string> motivos;
	std::vector<int> contagem;

	for (const caso &c : casos_de(programa)) {
		std::string motivo = fora_do_vpl(programa, c);
		if (!motivo.empty()) {
			size_t k = 0;
			while (k < motivos.size() && motivos[k] != motivo)
				k++;
			if (k == motivos.size()) {
				motivos.push_back(motivo);
				contagem.push_back(0);
			}
			contagem[k]++;
			continue;
		}
		dentro++;
		com_regex += tem_escolha(regra_do_caso(c)) ? 1 : 0;
		casos += "\nCase = " + std::string(c.nome) + "\n";
		casos += "Input = " + sem_o_ultimo_fim_de_linha(c.entrada) + "\n";
		// Entre aspas, a saida e comparada como texto exato; entre barras, pela expressao
		// regular que aceita as escolhas de cada programa.
		casos += "Output = " + saida_no_vpl(c) + "\n";
		// Um codigo negativo exige status e saida; o 0 so vale depois dele.
		if (c.status == 0)
			casos += "Expected exit code = -1\nExpected exit code = 0\n";
		else
			casos += "Expected exit code = -" + std::to_string(c.status) + "\n";
	}

	int fora = 0;
	for (int n : contagem)
		fora += n;
	std::string r = "# Casos de " + programa +
			" para o VPL do Moodle, gerados das tabelas do "
			"projeto programas-console.\n";
	r += "# " + std::to_string(dentro) +
	     " casos. Defina o tempo maximo de execucao da "
	     "atividade em pelo menos " +
	     std::to_string(dentro * segundos_por_caso_vpl) + " s.\n";
	if (com_regex > 0)
		r += "# " + std::to_string(com_regex) +
		     " deles tem a saida como expressao regular: nela, o que e escolha de cada "
		     "programa\n# (o valor inicial de uma variavel que a entrada nao preencheu) "
		     "vale qualquer valor.\n";
	r += "# Ficaram de fora " + std::to_string(fora) + " casos";
	r += fora == 0 ? ".\n" : ":\n";
	for (size_t k = 0; k < motivos.size(); k++)
		r += "#   " + std::to_string(contagem[k]) + ": " + motivos[k] + "\n";
	r += "# Todos estao nos pares de arquivos, em pares/" + programa + ".\n";
	return r + casos;
}

// Uma cadeia JSON em que cada caracter e um byte: os acima de 127 e os de controle vao
// como \u00NN.
static std::string em_json(const std::string &bytes)
{
	static const char hexa[] = "0123456789abcdef";
	std::string r = "\"";
	for (char c : bytes) {
		auto b = static_cast<unsigned char>(c);
		if (c == '"' || c == '\\')
			r += std::string("\\") + c;
		else if (b < 32 || b >= 127)
			r += std::string("\\u00") + hexa[b >> 4] + hexa[b & 15];
		else
			r += c;
	}
	return r + "\"";
}

std::string casos_em_json()
{
	std::string r = "[\n";
	bool primeiro = true;
	for (const std::string &p : todos_os_programas)
		for (const caso &c : casos_de(p)) {
			r += primeiro ? "" : ",\n";
			primeiro = false;
			r += "{\"programa\": " + em_json(p) + ", \"nome\": " + em_json(c.nome) +
			     ", \"entrada\": " + em_json(c.entrada) +
			     ", \"saida\": " + em_json(c.saida) + ", \"saida_libcxx\": " +
			     em_json(c.saida_libcxx.empty() ? c.saida : c.saida_libcxx) +
			     ", \"status\": " + std::to_string(c.status) + "}";
		}
	return r + "\n]\n";
}

bool exporta_casos(const std::string &pasta)
{
	bool ok = cria_pastas(pasta + "/vpl") && cria_pastas(pasta + "/pares") &&
		  cria_pastas(pasta + "/coderunner");
	ok = ok && grava(pasta + "/casos.json", casos_em_json());
	for (const std::string &p : todos_os_programas) {
		ok = ok && grava(pasta + "/vpl/" + p + ".cases", arquivo_vpl(p));
		std::string dir = pasta + "/pares/" + p;
		ok = ok && cria_pastas(dir);
		int numero = 0;
		for (const caso &c : casos_de(p)) {
			std::string base = dir + "/" + nome_do_par(++numero, c);
			ok = ok && grava(base + ".in", c.entrada) && grava(base + ".out", c.saida);
		}
		ok = ok && monta_boca(p, pasta + "/montagem/boca");
		ok = ok && monta_kattis(p, pasta + "/montagem/kattis");
		std::string classroom = pasta + "/classroom/" + p;
		ok = ok && cria_pastas(classroom) &&
		     grava(classroom + "/autograding.json", autograding_json(p)) &&
		     grava(classroom + "/classroom.yml", workflow_classroom(p));
		ok = ok && grava(pasta + "/coderunner/" + p + ".xml", questao_coderunner(p));
	}
	return ok;
}
