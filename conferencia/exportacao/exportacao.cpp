// Exportacao dos casos: arquivos gerados das tabelas, nunca copiados a mao. Aqui os pares, o
// JSON e a ordem de tudo; cada corretor tem o seu arquivo.
#include "exportacao.h"

#include <sstream>
#include <string>
#include <vector>

#include "modelo.h"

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

// O zip do pacote montado, com os arquivos na ordem da lista do exportador, que e a ordem
// em que o BOCA roda os casos.
static bool fecha_zip(const std::string &pasta, const std::string &corretor,
		      const std::string &nome)
{
	std::string montagem = pasta + "/montagem/" + corretor;
	std::string lista;
	if (!cria_pastas(pasta + "/" + corretor) ||
	    !le_arquivo(montagem + "/" + nome + ".lista", &lista))
		return false;
	std::vector<std::string> arquivos;
	std::istringstream linhas(lista);
	for (std::string a; std::getline(linhas, a);)
		arquivos.push_back(a);
	return grava_zip(pasta + "/" + corretor + "/" + nome + ".zip", montagem + "/" + nome,
			 arquivos);
}

bool exporta_casos(const std::string &pasta, const std::string &fontes)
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
		ok = ok && monta_boca(p, pasta + "/montagem/boca") && fecha_zip(pasta, "boca", p);
		ok = ok && monta_kattis(p, pasta + "/montagem/kattis", fontes) &&
		     fecha_zip(pasta, "kattis", nome_curto_kattis(p));
		std::string classroom = pasta + "/classroom/" + p;
		ok = ok && cria_pastas(classroom) &&
		     grava(classroom + "/autograding.json", autograding_json(p)) &&
		     grava(classroom + "/classroom.yml", workflow_classroom(p));
		ok = ok && grava(pasta + "/coderunner/" + p + ".xml", questao_coderunner(p));
	}
	return ok;
}
