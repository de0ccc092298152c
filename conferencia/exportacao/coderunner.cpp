// Os casos de cada programa como uma questao cpp_program do CodeRunner, no XML de
// questoes do Moodle. A comparacao exata do CodeRunner apaga os espacos do fim de cada
// linha e as linhas em branco do fim, dos dois lados, antes de comparar.
#include "exportacao.h"

#include <set>
#include <string>

// O que a comparacao do CodeRunner apaga de uma saida: as linhas que terminam em espaco e
// quantos fins de linha sobram no fim, alem do ultimo.
struct apagado_pelo_coderunner {
	std::set<std::string> linhas;
	int fins_a_mais = 0;
};

static apagado_pelo_coderunner apagado(const std::string &saida)
{
	apagado_pelo_coderunner a;
	size_t inicio = 0;
	while (inicio < saida.size()) {
		size_t fim = saida.find('\n', inicio);
		std::string linha = saida.substr(
			inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
		if (!linha.empty() && linha.back() == ' ')
			a.linhas.insert(linha);
		if (fim == std::string::npos)
			break;
		inicio = fim + 1;
	}
	size_t k = saida.find_last_not_of(" \n");
	std::string cauda = k == std::string::npos ? saida : saida.substr(k + 1);
	int fins = 0;
	for (char c : cauda)
		fins += c == '\n' ? 1 : 0;
	a.fins_a_mais = fins > 1 ? fins - 1 : 0;
	return a;
}

std::string fora_do_coderunner(const std::string &programa, const caso &c)
{
	molde m = regra_do_caso(c);
	if (m.status_livre || c.status != 0)
		return "o status não é 0, e o CodeRunner toma isso por erro de execução";
	if (tem_escolha(m))
		return "a saída tem escolhas do programa, e a comparação exata só aceita os bytes "
		       "exatos";
	if (!sobrevive(c.entrada))
		return "a entrada tem bytes que o XML do Moodle não leva";
	if (!sobrevive(c.saida))
		return "a saída tem bytes que o XML do Moodle não leva";
	// O que a comparacao apaga e texto fixo dos pedidos e dos rotulos quando o exemplo do
	// programa tambem o tem; senao, e parte do que o caso confere, e ela nao o veria.
	apagado_pelo_coderunner deste = apagado(c.saida);
	apagado_pelo_coderunner do_exemplo = apagado(casos_de(programa).front().saida);
	for (const std::string &linha : deste.linhas)
		if (do_exemplo.linhas.count(linha) == 0)
			return "a saída tem espaços no fim de uma linha que o exemplo não tem, e o "
			       "CodeRunner os apaga antes de comparar";
	if (deste.fins_a_mais > do_exemplo.fins_a_mais)
		return "a saída tem linhas em branco no fim que o exemplo não tem, e o CodeRunner "
		       "as "
		       "apaga antes de comparar";
	return "";
}

// Um texto do XML de questoes do Moodle, exato: so os tres caracteres especiais escapados.
static std::string texto_xml(const std::string &t)
{
	return "<text>" + em_texto_xml(t) + "</text>";
}

std::string questao_coderunner(const std::string &programa)
{
	selecao s = seleciona(programa, fora_do_coderunner);
	apresentacao a = apresentacao_de(programa);
	std::string nota = "Questão cpp_program do CodeRunner com os casos de " + programa +
			   ", gerados das tabelas do\n  projeto programas-console. " +
			   std::to_string(s.dentro.size()) +
			   " casos, pela comparação exata, que não vê os espaços do fim de\n  cada "
			   "linha nem as linhas em branco do fim.\n";
	nota += nota_de_fora(s, "  ");
	nota += "  Todos os casos estão nos pares de arquivos, em pares/" + programa + ".";
	std::string enunciado = "<p>" + em_html(a.resumo) + "</p><p>" + em_html(como_se_confere) +
				" O programa se chama <code>" + programa + "</code>.</p>";

	std::string r = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--\n  " + nota + "\n-->\n";
	r += "<quiz>\n  <question type=\"coderunner\">\n";
	r += "    <name>" + texto_xml(std::string(a.titulo) + " (" + programa + ")") + "</name>\n";
	r += "    <questiontext format=\"html\">" + texto_xml(enunciado) + "</questiontext>\n";
	r += "    <generalfeedback format=\"html\">" + texto_xml("") + "</generalfeedback>\n";
	r += "    <defaultgrade>1</defaultgrade>\n";
	r += "    <penalty>0</penalty>\n";
	r += "    <hidden>0</hidden>\n";
	r += "    <coderunnertype>cpp_program</coderunnertype>\n";
	r += "    <prototypetype>0</prototypetype>\n";
	// Cada caso vale a sua parte da nota, como no VPL.
	r += "    <allornothing>0</allornothing>\n";
	r += "    <grader>EqualityGrader</grader>\n";
	r += "    <testcases>\n";
	bool primeiro = true;
	for (const caso_exportado &e : s.dentro) {
		r += std::string("      <testcase testtype=\"0\" useasexample=\"") +
		     (primeiro ? "1" : "0") + "\" hiderestiffail=\"0\" mark=\"1.0000000\">\n";
		r += "        <testcode>" + texto_xml("") + "</testcode>\n";
		r += "        <stdin>" + texto_xml(e.c.entrada) + "</stdin>\n";
		r += "        <expected>" + texto_xml(e.c.saida) + "</expected>\n";
		r += "        <extra>" + texto_xml("") + "</extra>\n";
		r += "        <display>" + texto_xml("SHOW") + "</display>\n";
		r += "      </testcase>\n";
		primeiro = false;
	}
	r += "    </testcases>\n  </question>\n</quiz>\n";
	return r;
}
