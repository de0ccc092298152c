// Exportacao dos casos: arquivos gerados das tabelas, nunca copiados a mao.
#include "exportacao.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "modelo.h"

// O VPL tem a saida por certa ao cabo deste tempo por caso; a atividade precisa de folga.
constexpr int segundos_por_caso_vpl = 3;

// Quantos bytes seguem este, numa sequencia UTF-8 valida que comeca nele; -1 se nenhuma.
static int continuacoes(unsigned char b)
{
	if (b < 0x80)
		return 0;
	if (b >= 0xc2 && b <= 0xdf)
		return 1;
	if (b >= 0xe0 && b <= 0xef)
		return 2;
	if (b >= 0xf0 && b <= 0xf4)
		return 3;
	return -1;
}

// Bytes que passam por um terminal e por um campo de texto do Moodle: ASCII visivel,
// tabulacao, fim de linha e UTF-8 valido.
static bool sobrevive(const std::string &texto)
{
	for (size_t k = 0; k < texto.size(); k++) {
		auto b = static_cast<unsigned char>(texto[k]);
		if (b == '\t' || b == '\n' || (b >= 32 && b < 127))
			continue;
		int n = continuacoes(b);
		if (n <= 0 || k + static_cast<size_t>(n) >= texto.size())
			return false;
		for (int j = 1; j <= n; j++)
			if ((static_cast<unsigned char>(texto[k + static_cast<size_t>(j)]) &
			     0xc0) != 0x80)
				return false;
		k += static_cast<size_t>(n);
	}
	return true;
}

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

std::string nome_do_par(int numero, const caso &c)
{
	std::string r = (numero < 10 ? "0" : "") + std::to_string(numero) + "-";
	bool traco = false;
	for (const char *p = c.nome; *p != '\0'; p++) {
		char ch = *p;
		bool letra = (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
		if (ch >= 'A' && ch <= 'Z') {
			ch = static_cast<char>(ch - 'A' + 'a');
			letra = true;
		}
		if (letra) {
			if (traco)
				r += '-';
			r += ch;
			traco = false;
		} else {
			traco = r.back() != '-';
		}
	}
	return r;
}

static bool grava(const std::string &caminho, const std::string &bytes)
{
	FILE *f = std::fopen(caminho.c_str(), "wb");
	if (f == nullptr)
		return false;
	bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
	return std::fclose(f) == 0 && ok;
}

static bool cria_pasta(const std::string &caminho)
{
	return mkdir(caminho.c_str(), 0755) == 0 || errno == EEXIST;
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
	bool ok = cria_pasta(pasta) && cria_pasta(pasta + "/vpl") && cria_pasta(pasta + "/pares");
	ok = ok && grava(pasta + "/casos.json", casos_em_json());
	for (const std::string &p : todos_os_programas) {
		ok = ok && grava(pasta + "/vpl/" + p + ".cases", arquivo_vpl(p));
		std::string dir = pasta + "/pares/" + p;
		ok = ok && cria_pasta(dir);
		int numero = 0;
		for (const caso &c : casos_de(p)) {
			std::string base = dir + "/" + nome_do_par(++numero, c);
			ok = ok && grava(base + ".in", c.entrada) && grava(base + ".out", c.saida);
		}
	}
	return ok;
}
