// VPL do Moodle: o arquivo .cases de cada programa, com a saida exata ou a expressao regular
// da regra, e o que ficou de fora.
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
	// O GIOTES tira o primeiro espaco de um valor, e o avaliador padrao nao.
	if (!c.entrada.empty() && c.entrada[0] == ' ')
		return "a entrada comeca com um espaco, que so um dos avaliadores do VPL tira";
	// O VPL poe um fim de linha na entrada que nao o tem.
	if (c.entrada.empty() || c.entrada.back() != '\n')
		return "a entrada nao termina num fim de linha";
	if (precisa_do_fim(configuracao_da_suite(), programa, c.entrada))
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
		// O avaliador padrao do VPL so fecha a entrada e a saida de varias linhas num
		// Case, Input, Output ou Grade reduction: o codigo vem antes delas. Nele um codigo
		// negativo nunca casa e so a saida conta; no GIOTES, exige status e saida. Um
		// codigo 0 o padrao aceitaria sem a saida, e por isso o status 0 fica sem codigo.
		if (c.status != 0)
			casos += "Expected exit code = -" + std::to_string(c.status) + "\n";
		// Sem o espaco depois do =: o padrao passaria o espaco ao programa.
		casos += "Input =" + sem_o_ultimo_fim_de_linha(c.entrada) + "\n";
		// Entre aspas, a saida e comparada como texto exato; entre barras, pela expressao
		// regular que aceita as escolhas de cada programa.
		casos += "Output = " + saida_no_vpl(c) + "\n";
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
