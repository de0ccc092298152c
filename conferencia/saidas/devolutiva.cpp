// A devolutiva para o aluno: feita so dos resultados, sem caminhos nem termos da conferencia.
#include "devolutiva.h"

#include <algorithm>
#include <string>
#include <vector>

#include "casos.h"
#include "notas.h"
#include "processo.h"
#include "texto.h"

// A largura da devolutiva: a de um terminal comum, e a que um editor mostra sem rolar.
constexpr size_t largura_da_devolutiva = 80;

// With a participante set, the name is taken as it stands. Otherwise it is treated as a path and
// cut to its last part, so that no folder reaches the student: "turma/a1/" loses the final slash
// and becomes "a1".
std::string nome_do_aluno(const resultado_aluno &a)
{
	if (!a.participante.empty())
		return a.nome;
	std::string n = a.nome;
	while (n.size() > 1 && n.back() == '/')
		n.pop_back();
	size_t barra = n.rfind('/');
	return barra == std::string::npos ? n : n.substr(barra + 1);
}

// Os bytes visiveis, sem as aspas de fora.
static std::string por_dentro(const std::string &bytes)
{
	// Counts on visivel putting one quote at each end, which the start at 1 and the length size()
	// - 2 take off.
	std::string v = visivel(bytes);
	return v.substr(1, v.size() - 2);
}

// Ordinal escrito com o indicador: 1º, 30º.
static std::string ordinal(size_t n)
{
	return std::to_string(n) + "º";
}

// diferenca counts from zero, so it is also the number of bytes that were right. That is why the
// text says "after" with diferenca itself and "from" with diferenca + 1. The two cases where one
// side simply ends are tested first, since there is no pair of differing bytes to point at in
// them.
std::string onde_difere(const execucao_vista &v)
{
	if (v.diferenca >= v.saida.tamanho)
		return "a saída acabou antes da hora: depois do " + ordinal(v.diferenca) +
		       " byte faltou o que a regra pede";
	// What is still expected is just the closing quote, so the expected text ends here and the
	// rest of the output is surplus.
	if (v.esperada_adiante == "\"")
		return "a saída devia acabar aqui: sobra do " + ordinal(v.diferenca + 1) +
		       " byte em diante";
	size_t linha = 1;
	size_t coluna = 1;
	for (size_t k = 0; k < v.diferenca && k < v.saida.bytes.size(); k++) {
		coluna++;
		if (v.saida.bytes[k] == '\n') {
			linha++;
			coluna = 1;
		}
	}
	return "o primeiro byte diferente é o " + ordinal(v.diferenca + 1) + " da saída (linha " +
	       std::to_string(linha) + ", coluna " + std::to_string(coluna) + ")";
}

// Writes the expected and obtained texts one above the other, with a ^ under the point where they
// part. The indent of the mark comes from rotulo_esperada alone, so both labels must take up the
// same number of columns or the mark will be off for the second line.
std::string mostra_a_diferenca(const execucao_vista &v, const std::string &rotulo_esperada,
			       const std::string &rotulo_obtida, size_t largura)
{
	// The difference may lie beyond the stored bytes; without this limit the substr below would
	// start past the end and throw.
	size_t ate = std::min(v.diferenca, v.saida.bytes.size());
	std::string comum = "\"" + por_dentro(v.saida.bytes.substr(0, ate));
	// A closing quote says that the output ended there, while the ellipsis says that the program
	// wrote more than was stored.
	std::string obtido = por_dentro(v.saida.bytes.substr(ate)) +
			     (v.saida.tamanho > v.saida.bytes.size() ? "…" : "\"");
	size_t recuo = colunas(rotulo_esperada);
	// The subtraction is on unsigned values: a label wider than largura gives zero columns here
	// instead of wrapping round to a huge number.
	lados_da_diferenca l =
		lado_a_lado(comum, v.esperada_adiante, obtido, largura - std::min(largura, recuo));
	std::string r = rotulo_esperada + l.esperado + "\n" + rotulo_obtida + l.obtido + "\n";
	std::string marca = std::string(recuo + l.coluna, ' ') + "^";
	std::string onde = onde_difere(v);
	// The explanation shares the line of the mark when both fit in largura. If not, it goes below,
	// wrapped, starting at the indent of the label.
	if (colunas(marca + " " + onde) <= largura)
		return r + marca + " " + onde + "\n";
	// A label made only of spaces, or an empty one, has no first visible character, and the indent
	// is then zero.
	size_t antes = rotulo_esperada.find_first_not_of(' ');
	return r + marca + "\n" +
	       quebra_linhas(std::string(antes == std::string::npos ? 0 : antes, ' ') + onde,
			     largura) +
	       "\n";
}

// O que houve de anormal, dito ao aluno sem os termos da conferencia.
static std::string anomalia_para_o_aluno(const std::string &anomalia)
{
	// Sem tempo, a execucao nem comecou: nao houve nada de proibido.
	const std::string sem_tempo = "não rodou: o programa ";
	// Only the prefix is compared, and what follows it is reused: "não rodou: o programa X" turns
	// into "O programa X, e o resto dele não rodou."
	if (anomalia.compare(0, sem_tempo.size(), sem_tempo) == 0)
		return "O programa " + anomalia.substr(sem_tempo.size()) +
		       ", e o resto dele não rodou.";
	// These beginnings were chosen to read well after "O programa ", so a new one must also start
	// with a verb in that form. Any other anomaly gets the general sentence below. Each return of
	// this function starts with a capital O, and em_palavras depends on it.
	for (const char *conhecida : {"não terminou", "escreveu mais", "morreu pelo sinal",
				      "passou do limite", "fez escolhas"})
		if (anomalia.compare(0, std::string(conhecida).size(), conhecida) == 0)
			return "O programa " + anomalia + ".";
	return "O programa fez algo que a conferência não permite (abrir arquivos fora da sua "
	       "pasta, usar a rede ou criar processos demais) e foi parado.";
}

// Um trecho curto para uma frase: ate tantos bytes, sem partir um caracter de UTF-8.
constexpr size_t trecho_numa_frase = 40;

static std::string encurta(const std::string &s)
{
	if (s.size() <= trecho_numa_frase)
		return s;
	size_t n = trecho_numa_frase;
	// Steps back while the first byte to be dropped is a UTF-8 continuation byte (10xxxxxx). If a
	// two-byte letter sits at 39 and 40, s[40] is a continuation and the cut moves to 39, leaving
	// the letter out whole.
	while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
		n--;
	// Nem um lugar livre nem um escape partidos ao meio.
	size_t livre = s.rfind("«", n);
	// When the cut falls inside a «...» place, it moves forward to just after the closing mark, so
	// the result may be longer than trecho_numa_frase.
	if (livre != std::string::npos && s.find("»", livre) != std::string::npos &&
	    s.find("»", livre) >= n)
		n = s.find("»", livre) + std::string("»").size();
	// A cut right after a backslash would leave half of an escape such as \n, so the backslash
	// goes too.
	if (n < s.size() && n > 0 && s[n - 1] == '\\')
		n--;
	// Moving past a closing mark may have reached the end of the text, and then nothing was
	// dropped and no ellipsis is due.
	if (n >= s.size())
		return s;
	return s.substr(0, n) + "…";
}

// O que a execucao fez de errado, em palavras: a parte da saida ou o status que fugiu da
// regra. So descreve; nao supoe causa.
static std::string em_palavras(const execucao_vista &v)
{
	// An anomaly comes before any comparison, since a program that was stopped or died explains
	// its own short output.
	if (!v.anomalia.empty()) {
		std::string a = anomalia_para_o_aluno(v.anomalia);
		// Lowers the initial O, a single byte, so that the sentence can follow a comma or a colon.
		return "o" + a.substr(1);
	}
	std::string obtido = v.status >= 0 ? std::to_string(v.status) : "nenhum";
	// With the output right, the status is what remains to explain a failure. This function is
	// meant for executions that failed, and it would word a correct one as a wrong status.
	if (v.saida_certa)
		return "a saída está certa, mas o status de saída foi " + obtido +
		       ", e a regra pede " + v.status_esperado + ".";
	// A regra vem com as aspas abertas: fecha-se a de fora quando ela comeca num lugar livre.
	std::string pedia =
		encurta(v.esperada_adiante.compare(0, 1, "\"") == 0 ? v.esperada_adiante.substr(1)
								    : "\"" + v.esperada_adiante);
	// This test has to come before the reading of what arrived, because there is nothing at
	// diferenca to show when the output is already over.
	if (v.diferenca >= v.saida.tamanho)
		return "a saída acabou antes da hora: depois do " + ordinal(v.diferenca) +
		       " byte, a regra pedia " + pedia + ", e não veio mais nada.";
	// The text is shortened as raw bytes and made visible afterwards, so an escape produced by
	// visivel cannot be cut in half. The min keeps substr in range when the difference lies past
	// the stored bytes.
	std::string veio =
		visivel(encurta(v.saida.bytes.substr(std::min(v.diferenca, v.saida.bytes.size()))));
	if (v.esperada_adiante == "\"")
		return "a saída devia acabar depois do " + ordinal(v.diferenca) +
		       " byte, e ainda veio " + veio + ".";
	return onde_difere(v) + ": a regra pedia ali " + pedia + ", e veio " + veio + ".";
}

// A frase que diz o que houve num comportamento que falhou.
static std::string o_que_houve(const std::string &frase)
{
	return quebra_linhas("    O que houve: " + frase, largura_da_devolutiva) + "\n";
}

// Builds the block with input, expected and obtained for one execution. The labels are padded to
// the same width, which mostra_a_diferenca needs for its mark.
static std::string exemplo(const std::string &titulo, const execucao_vista &v)
{
	const std::string recuo = "      ";
	std::string r = "    " + titulo + "\n";
	r += recuo + "entrada:  " + visivel(v.entrada) + "\n";
	// The side by side view needs a wrong output and a known continuation of the rule. Without
	// them the accepted forms are written out in full, followed by the whole stored output.
	if (!v.saida_certa && !v.esperada_adiante.empty()) {
		r += mostra_a_diferenca(
			v, recuo + "esperado: ", recuo + "obtido:   ", largura_da_devolutiva);
	} else {
		r += recuo + "esperado: " + formas_em_linhas(v.esperada, recuo + "       ") + "\n";
		r += recuo + "obtido:   " + visivel(v.saida.bytes) + "\n";
	}
	std::string obtido = v.status >= 0 ? std::to_string(v.status) : "nenhum";
	// "qualquer" means that the rule does not fix the status, so no line about it is written,
	// whatever came back.
	if (v.status_esperado != "qualquer" && v.status_esperado != obtido)
		r += recuo + "status de saída esperado " + v.status_esperado + ", obtido " +
		     obtido + "\n";
	if (v.erro.tamanho > 0)
		r += recuo + "o programa escreveu na saída de erro: " + visivel(v.erro.bytes) +
		     "\n";
	if (!v.anomalia.empty())
		r += recuo + anomalia_para_o_aluno(v.anomalia) + "\n";
	return r;
}

// O exemplo mais curto de um comportamento que falhou, e o que houve nele em palavras.
static std::string exemplo_do_grupo(const resultado_programa &p, const resultado_grupo &g)
{
	// Shows the first conversation that ran, failed and has a recorded failure. If there is none,
	// the group failed because the conversations did not get to run, and the text after the loop
	// says so.
	if (g.nome == grupo_das_conversas) {
		for (const resultado_conversa &c : p.conversas)
			if (c.rodou && !c.passou && !c.falhas.empty())
				return "    conversa \"" + c.nome + "\" " +
				       (c.terminal ? "num terminal" : "por tubos, como um script") +
				       "\n      " + c.falhas[0] + "\n" +
				       o_que_houve(
					       "numa conversa, em que se digita uma linha de cada "
					       "vez e se olha a tela antes de cada uma, o que o "
					       "programa mostrou não foi o que a regra pede: " +
					       c.falhas[0] + ".");
		return "    As conversas não puderam rodar.\n" +
		       o_que_houve("o programa travou antes, e as conversas não rodaram.");
	}
	if (g.nome == grupo_do_fonte) {
		std::string r;
		for (const falta_do_fonte &f : p.faltas_do_fonte) {
			r += "    caso \"" + f.caso + "\": " + f.tipo +
			     (f.linha.empty() ? "" : ", em " + f.linha) + "\n";
			r += recua(f.relato, "      ");
		}
		// Every finding is listed above, but the sentence in words is about the first one alone.
		if (!p.faltas_do_fonte.empty())
			r += o_que_houve("o fonte foi compilado de novo de outro jeito, com "
					 "verificações a mais, e nessa construção o programa " +
					 p.faltas_do_fonte[0].tipo + ", no caso \"" +
					 p.faltas_do_fonte[0].caso + "\".");
		return r;
	}
	// This group can fail in two ways: the drawn inputs never ran, or one of them went wrong. In
	// the first case modelo.vista has no execution to show, so it is tested before the view is
	// used.
	if (g.nome == grupo_do_modelo) {
		if (!p.modelo.rodou)
			return "    As entradas sorteadas não rodaram, porque o programa travou "
			       "antes.\n" +
			       o_que_houve("o programa travou antes, e as entradas sorteadas não "
					   "rodaram.");
		return exemplo("entrada sorteada", p.modelo.vista) +
		       o_que_houve(
			       "numa entrada sorteada, encolhida até a menor que ainda falha, " +
			       visivel(p.modelo.vista.entrada) + ", " +
			       em_palavras(p.modelo.vista));
	}
	// Da apresentacao exata, um caso que so errou brancos nos textos fixos; dos outros
	// comportamentos, de preferencia um que errou mais que isso.
	const resultado_caso *escolhido = nullptr;
	// Among the candidates the first stands, unless it missed only spaces and a later one missed
	// more. With failures in the order spacing, content, content, the second is chosen. For the
	// presentation group a case may come from any group, since what counts is having failed by
	// spacing alone.
	for (const resultado_caso &c : p.casos) {
		bool deste = g.nome == grupo_da_apresentacao ? c.passou_com_folga && !c.passou
							     : c.grupo == g.nome && !c.passou;
		if (deste &&
		    (escolhido == nullptr || (escolhido->passou_com_folga && !c.passou_com_folga)))
			escolhido = &c;
	}
	// Um rotulo errado por inteiro, e nao so nos espacos, tambem e deste comportamento.
	for (const resultado_caso &c : p.casos)
		if (escolhido == nullptr && g.nome == grupo_da_apresentacao && c.grupo == g.nome &&
		    !c.passou)
			escolhido = &c;
	// No case of its own to show means that the presentation was held back by another behaviour,
	// so the student is told that and not given a misleading example.
	if (escolhido == nullptr && g.nome == grupo_da_apresentacao)
		return "    Os bytes exatos só contam quando os outros comportamentos passam.\n" +
		       o_que_houve("outro comportamento falhou, e a apresentação só se confere "
				   "com todos os outros certos.");
	// The order matters: a case that did not run has no view, and one with a falha text already
	// says what went wrong, so the comparison of outputs is left for last.
	if (escolhido != nullptr) {
		const resultado_caso &c = *escolhido;
		if (!c.rodou)
			return "    Os casos deste comportamento não rodaram, porque o programa "
			       "travou "
			       "antes.\n" +
			       o_que_houve("o programa travou num caso anterior, e estes não "
					   "rodaram.");
		if (!c.falha.empty())
			return "    caso \"" + c.nome + "\"\n      " + c.falha + "\n" +
			       o_que_houve("no caso \"" + c.nome + "\", " + c.falha + ".");
		std::string frase = em_palavras(c.vista);
		// The exact difference still follows, but the student first learns that just the spacing
		// of a fixed text is at fault.
		if (c.passou_com_folga)
			frase = "um texto fixo (pedido ou rótulo) tem espaços a mais ou a menos; " +
				frase;
		return exemplo("caso \"" + c.nome + "\"", c.vista) +
		       o_que_houve("no caso \"" + c.nome + "\", " + frase);
	}
	return o_que_houve("um caso deste comportamento falhou.");
}

// Returns a pointer into p.casos, good while that vector is not changed, or null if no case has
// this name. Programs have different cases, so the callers must expect null.
static const resultado_caso *caso_chamado(const resultado_programa &p, const std::string &nome)
{
	for (const resultado_caso &c : p.casos)
		if (c.nome == nome)
			return &c;
	return nullptr;
}

// A case that is absent or did not run does not count as failed, so a hint is not given on the
// strength of a test that never happened.
static bool falhou(const resultado_programa &p, const std::string &caso)
{
	const resultado_caso *c = caso_chamado(p, caso);
	return c != nullptr && c->rodou && !c->passou;
}

// Asks for a failed case whose stored output contains the text. falhou runs first in the return
// and rules out a null c before it is used.
static bool obteve(const resultado_programa &p, const std::string &caso, const std::string &trecho)
{
	const resultado_caso *c = caso_chamado(p, caso);
	return falhou(p, caso) && c->vista.saida.bytes.find(trecho) != std::string::npos;
}

// A group that the program does not have counts as passed, so hints tied to its failure stay
// silent.
static bool grupo_passou(const resultado_programa &p, const std::string &nome)
{
	for (const resultado_grupo &g : p.grupos)
		if (g.nome == nome)
			return g.passou;
	return true;
}

// A lingua do fonte, pela extensao sem caixa, como o compilador a tomou; de um executavel
// nao se sabe, e as dicas dao as duas.
enum class lingua { c, cpp, desconhecida };

static lingua lingua_do_fonte(const resultado_programa &p)
{
	const std::string &f = p.fonte;
	if (f.empty())
		return lingua::desconhecida;
	// Looks at the last two characters: ".c" and ".C" are taken as C and any other ending as C++.
	// The size test also keeps a name that is nothing but the extension out of C.
	bool em_c = f.size() > 2 && f[f.size() - 2] == '.' && (f.back() == 'c' || f.back() == 'C');
	return em_c ? lingua::c : lingua::cpp;
}

// A mesma dica em C, em C++, ou nas duas quando o programa veio executavel.
static std::string na_lingua(lingua l, const std::string &em_c, const std::string &em_cpp)
{
	if (l == lingua::c)
		return em_c;
	if (l == lingua::cpp)
		return em_cpp;
	// With the language unknown the C++ form leads and the C one follows in brackets, so both
	// texts must read well inside the same sentence.
	return em_cpp + " (em C, " + em_c + ")";
}

// A falta do esvaziamento se confirma quando a mesma conversa passa no terminal (que
// esvazia a saida a cada leitura) e, por tubos, o que devia aparecer antes da espera nao
// apareceu.
static bool pedido_guardado_no_tubo(const resultado_programa &p)
{
	for (const resultado_conversa &c : p.conversas) {
		// Starts from the conversations over pipes that failed; the inner loop then looks for the
		// terminal one with the same name that passed. If the terminal one failed as well, this is
		// not the cause, and pedido_que_falta deals with that pair.
		if (c.terminal || !c.rodou || c.passou)
			continue;
		bool guardado = false;
		for (const std::string &f : c.falhas)
			guardado = guardado || f.find("devia mostrar") != std::string::npos;
		for (const resultado_conversa &t : p.conversas)
			if (guardado && t.terminal && t.rodou && t.passou && t.nome == c.nome)
				return true;
	}
	return false;
}

// O que falta na saida e esta na de erro, a partir deste tamanho, diz que a mensagem foi
// para o lugar errado; menor, poderia estar la por acaso.
constexpr size_t linha_que_se_reconhece = 8;

// O caso em que o texto esperado que falta na saida saiu na de erro, e o texto; vazio se
// nenhum.
static std::string mensagem_no_erro(const resultado_programa &p, std::string *nome_do_caso)
{
	for (const resultado_caso &rc : p.casos) {
		if (!rc.rodou || rc.passou || rc.vista.erro.bytes.empty())
			continue;
		// The expected output is worked out again from the list of cases, matched by name, because
		// the view keeps the rule in its display form and not as plain bytes to search for.
		for (const caso &c : casos_de(p.programa)) {
			if (rc.nome != c.nome)
				continue;
			// Os programas dos alunos rodam na plataforma desta construcao.
			std::string esperada = saida_esperada(configuracao_da_suite(), c);
			const std::string &obtida = rc.vista.saida.bytes;
			// Finds where the two outputs part and takes the rest of that expected line. With
			// "Peso: 10\nInvalido\n" expected and "Peso: 10\n" obtained, k stops at 9 and falta is
			// "Invalido", whose 8 bytes just reach the minimum. On a last line without a line
			// break, find gives npos and substr runs to the end.
			size_t k = 0;
			while (k < esperada.size() && k < obtida.size() && esperada[k] == obtida[k])
				k++;
			std::string falta = esperada.substr(k, esperada.find('\n', k) - k);
			if (falta.size() >= linha_que_se_reconhece &&
			    rc.vista.erro.bytes.find(falta) != std::string::npos) {
				*nome_do_caso = c.nome;
				return falta;
			}
		}
	}
	return "";
}

// O texto digitado num passo de conversa que nao parou para ler, ou vazio.
static std::string digitado_sem_parar(const std::string &falha)
{
	// Depends on the wording of the failure text: what lies between this opening and the next
	// quote followed by a bracket is returned. From (depois de digitar "a b") it takes a b. If the
	// wording changes where it is written, this hint goes silent without any error.
	const std::string antes = "depois de digitar \"";
	size_t k = falha.find(antes);
	if (k == std::string::npos || falha.find("não parou para ler") == std::string::npos)
		return "";
	k += antes.size();
	size_t fim = falha.find("\")", k);
	return fim == std::string::npos ? "" : falha.substr(k, fim - k);
}

// O passo mostrou so o comeco do que devia mostrar: faltou texto antes da espera, e nao
// sobrou (o que sobra e de quem nao parou para ler).
static bool mostrou_menos(const std::string &falha)
{
	// Takes the two quoted texts out of a failure worded as devia mostrar "X", mostrou "Y", which
	// must end in the closing quote. Y has to be a shorter beginning of X: "Nome: " against an
	// empty text is true, while equal texts or a Y with something different are false.
	const std::string devia = "devia mostrar \"";
	const std::string mostrou = "\", mostrou \"";
	size_t k = falha.find(devia);
	// The search starts at the first mark, so that the two pieces are taken in order and the
	// length computed below cannot be negative.
	size_t m = falha.find(mostrou, k == std::string::npos ? 0 : k);
	if (k == std::string::npos || m == std::string::npos || falha.back() != '"')
		return false;
	std::string pedido = falha.substr(k + devia.size(), m - k - devia.size());
	std::string visto = falha.substr(m + mostrou.size(), falha.size() - 1 - m - mostrou.size());
	return visto.size() < pedido.size() && pedido.compare(0, visto.size(), visto) == 0;
}

// A mesma conversa falhou no terminal e por tubos mostrando menos do que devia: o pedido
// nao foi escrito antes da espera, e nao e questao de esvaziar a saida.
static std::string pedido_que_falta(const resultado_programa &p)
{
	// The counterpart of pedido_guardado_no_tubo: here the terminal conversation fails too, so
	// flushing would not help. The failure returned is the one seen on the terminal, and it is
	// quoted in the hint.
	for (const resultado_conversa &c : p.conversas) {
		if (!c.terminal || !c.rodou || c.passou)
			continue;
		for (const resultado_conversa &t : p.conversas)
			if (!t.terminal && t.rodou && !t.passou && t.nome == c.nome)
				for (const std::string &f : c.falhas)
					if (mostrou_menos(f))
						return f;
	}
	return "";
}

// The names must match the groups of the cases letter by letter, as the hint about float is
// limited to these two.
static bool grupo_do_peso(const std::string &nome)
{
	return nome == "peso escrito com seis algarismos" || nome == "peso nos limites do float";
}

// Accepts null, so the result of caso_chamado can be passed straight in. The choice has to be
// equal in full, not just contain the text.
static bool mostrou(const resultado_caso *c, const std::string &escolha)
{
	if (c == nullptr || !c->rodou)
		return false;
	for (const std::string &e : c->escolhas)
		if (e == escolha)
			return true;
	return false;
}

// O mesmo peso alem do float, seguido de s e de n: se a ficha saiu num, com o peso inf, e
// nao no outro, a resposta foi lida, e a leitura do peso, que devia falhar, guardou inf e
// seguiu (o scanf). Quem limpa a entrada depois da falha tambem le a resposta, mas a ficha
// mostra o peso que a leitura que falhou deixou.
static bool resposta_decidiu_depois_do_infinito(const resultado_programa &p)
{
	// Three facts are needed together: with s the condition held and the weight shown was inf, and
	// with n in the second case the condition did not hold. Either case missing or not run makes
	// the answer false.
	const resultado_caso *s = caso_chamado(p, "grande demais para float falha");
	return mostrou(s, resposta_nao_lida + " vale s") && mostrou(s, "peso não lido: inf") &&
	       mostrou(caso_chamado(p, "grande demais para float falha antes da resposta n"),
		       resposta_nao_lida + " não vale s");
}

// As dicas que um caso, uma conversa ou um sorteio feitos para elas confirmam.
static std::vector<std::string> dicas_das_regras(const resultado_programa &p, lingua l)
{
	std::vector<std::string> r;
	bool ficha = p.programa.compare(0, 5, "ficha") == 0;
	// A space in the typed line is what ties the failure to reading a single word, since a name
	// without one would be read whole anyway. One conversation is enough, hence the break after
	// the hint.
	for (const resultado_conversa &c : p.conversas) {
		if (!ficha || !c.rodou || c.passou)
			continue;
		std::string digitado;
		for (const std::string &f : c.falhas)
			if (digitado.empty())
				digitado = digitado_sem_parar(f);
		if (digitado.find(' ') != std::string::npos) {
			std::string visto = "depois de digitar \"" + digitado +
					    "\", o programa seguiu sem parar para a leitura "
					    "seguinte, que ficou com o resto do nome. Leia a linha "
					    "inteira: ";
			r.push_back(na_lingua(
				l,
				"O nome é lido só até o primeiro espaço (scanf(\"%s\")), "
				"e só a primeira palavra fica: " +
					visto + "fgets(nome, 52, stdin), tirando o fim de linha.",
				"O nome é lido com >>, e só a primeira palavra fica: " + visto +
					"cin.getline(nome, 51)."));
			break;
		}
	}
	std::string sem_pedido = pedido_que_falta(p);
	if (!sem_pedido.empty())
		r.push_back("O pedido não aparece antes de o programa esperar a digitação, nem num "
			    "terminal, que mostra tudo o que foi escrito: " +
			    sem_pedido +
			    ". O programa lê, ou olha se a entrada acabou, antes de escrever o "
			    "pedido; escreva o pedido primeiro, e só então leia.");
	for (const resultado_caso &c : p.casos) {
		const std::string &obtida = c.vista.saida.bytes;
		// The label has 7 characters, so the difference must be at peso + 7 or later, inside the
		// value. With the label at position 20, a difference at 25 is in the label itself and says
		// nothing about the type of the variable. rfind takes the last label in case there are
		// more.
		size_t peso = obtida.rfind("Peso  :");
		if (!ficha || !grupo_do_peso(c.grupo) || !c.rodou || c.passou || !c.falha.empty() ||
		    c.vista.saida_certa || peso == std::string::npos ||
		    c.vista.diferenca < peso + 7)
			continue;
		r.push_back("O peso não se comporta como um float: no caso \"" + c.nome + "\", " +
			    em_palavras(c.vista) +
			    " Guarde e leia o peso num float, e não num "
			    "double: " +
			    na_lingua(l, "float peso; scanf(\"%f\", &peso)",
				      "float peso; cin >> peso") +
			    ".");
		break;
	}
	// This does not depend on the weight hint above, which needs a wrong output; here the evidence
	// is in the choices the program made.
	if (ficha && resposta_decidiu_depois_do_infinito(p))
		r.push_back("A leitura de um peso além do maior float não falhou: com 1e39 no "
			    "peso, a resposta digitada depois decidiu se a ficha sai (com s, "
			    "saiu; com n, não). Um peso além do float faz a leitura falhar, e a "
			    "resposta fica sem ler: " +
			    na_lingua(l,
				      "o scanf(\"%f\") guarda inf e devolve 1; confira o peso "
				      "lido com isinf (de math.h), ou leia com strtof e confira "
				      "errno == ERANGE",
				      "leia o peso num float com cin >> peso, que falha sozinho") +
			    ".");
	const std::string contrarias = "escolhas contrárias: ";
	for (const resultado_caso &c : p.casos)
		if (c.falha.compare(0, contrarias.size(), contrarias) == 0) {
			// The prefix is cut off and the rest of the text, which names the choices, is reused
			// in the sentence.
			r.push_back("O programa fez escolhas contrárias: " +
				    c.falha.substr(contrarias.size()) +
				    ". Confira o que cada variável vale antes de ser lida, e "
				    "que nenhum caminho do programa a muda.");
			break;
		}
	for (const resultado_caso &c : p.casos)
		if (c.rodou && !c.passou && c.passou_com_folga) {
			r.push_back(
				"Um texto fixo (pedido ou rótulo) tem espaço a mais ou a menos: no "
				"caso \"" +
				c.nome + "\", " + em_palavras(c.vista) +
				" Copie os textos fixos exatamente como a regra os dá.");
			break;
		}
	// Asks just for espacos_do_eco and not for a failed or passed mark, and the advice changes
	// with the program: for the ficha it is about the name, for the others about how blanks are
	// read.
	for (const resultado_caso &c : p.casos)
		if (c.rodou && c.espacos_do_eco) {
			r.push_back(
				"Os espaços do que veio da entrada não saíram como vieram: no caso "
				"\"" +
				c.nome + "\", " + em_palavras(c.vista) +
				(ficha ? " O nome se guarda e se escreve como foi digitado, com os "
					 "espaços da frente, do fim e dobrados: " +
						 na_lingua(l, "fgets(nome, 52, stdin)",
							   "cin.getline(nome, 51)") +
						 ", sem mexer nos espaços."
				       : " Ali os espaços contam: os brancos são pulados na "
					 "leitura, "
					 "ou escritos como vieram, como a regra pede."));
			break;
		}
	// Cases that passed with slack are left out because the hint about spaces has already covered
	// them; this one is for a wrong word or sign.
	for (const resultado_caso &c : p.casos)
		if (c.rodou && !c.passou_com_folga && c.texto_fixo_errado) {
			r.push_back("Um texto fixo (pedido ou rótulo) está errado: no caso \"" +
				    c.nome + "\", " + em_palavras(c.vista) +
				    " O que veio da entrada saiu certo; copie os textos fixos "
				    "exatamente como a regra os dá.");
			break;
		}
	return r;
}

// Sem dica confirmada, o que falhou primeiro, em palavras, sem supor causa.
static std::vector<std::string> o_que_falhou(const resultado_programa &p)
{
	// Goes through cases, conversations and the drawn input, in that order, and returns at the
	// first failure. The result is empty if none of them ran and failed.
	for (const resultado_caso &c : p.casos) {
		if (!c.rodou || c.passou)
			continue;
		if (!c.falha.empty())
			return {"No caso \"" + c.nome + "\" (" + c.grupo + "), " + c.falha + "."};
		// em_palavras ends its own sentence, so no full stop is added here, unlike in the branches
		// that use a falha text.
		return {"No caso \"" + c.nome + "\" (" + c.grupo + "), " + em_palavras(c.vista)};
	}
	for (const resultado_conversa &c : p.conversas)
		if (c.rodou && !c.passou && !c.falhas.empty())
			return {"Na conversa \"" + c.nome + "\" " +
				(c.terminal ? "num terminal" : "por tubos") + ", " + c.falhas[0] +
				"."};
	if (p.modelo.falhou)
		return {"Numa entrada sorteada, encolhida até a menor que ainda falha, " +
			visivel(p.modelo.vista.entrada) + ", " + em_palavras(p.modelo.vista)};
	return {};
}

// Collects the hints in the order in which they will be printed. Each test looks for its own
// evidence, so several may come out together, and the plain description of o_que_falhou enters
// when none did.
std::vector<std::string> erros_conhecidos(const resultado_programa &p)
{
	std::vector<std::string> r;
	lingua l = lingua_do_fonte(p);
	bool exemplo_ok = grupo_passou(p, "o exemplo");
	std::string caso_do_erro;
	std::string no_erro = mensagem_no_erro(p, &caso_do_erro);
	if (!no_erro.empty())
		r.push_back("A mensagem foi para a saída de erro: no caso \"" + caso_do_erro +
			    "\", " + visivel(no_erro) +
			    " saiu na saída de erro, e devia sair na saída padrão (" +
			    na_lingua(l, "printf, não fprintf(stderr, ...)", "cout, não cerr") +
			    ").");
	// The example has to pass: it shows that the output is right when all the input comes at once,
	// which is what the hint claims. Skipped conversations prove nothing and are ruled out.
	if (!grupo_passou(p, grupo_das_conversas) && exemplo_ok && p.conversas_puladas.empty() &&
	    pedido_guardado_no_tubo(p))
		r.push_back(
			"O pedido não aparece antes de o programa esperar a digitação: com a "
			"entrada toda de uma vez a saída sai certa, mas numa conversa o pedido "
			"fica guardado. Depois de escrever um pedido sem fim de linha, esvazie a "
			"saída: " +
			na_lingua(l, "fflush(stdout)", "cout << flush (ou endl)") + ".");
	for (const resultado_caso &c : p.casos) {
		if (!c.rodou || c.passou || !c.vista.saida_certa ||
		    c.vista.status_esperado == "qualquer")
			continue;
		std::string obtido =
			c.vista.status >= 0 ? std::to_string(c.vista.status) : "nenhum";
		// With an anomaly the status was not chosen by the program's return, so advice about the
		// return would mislead.
		if (c.vista.anomalia.empty() && obtido != c.vista.status_esperado) {
			r.push_back("O status de saída está errado: no caso \"" + c.nome +
				    "\" a saída está certa, mas o programa terminou com " + obtido +
				    " e devia terminar com " + c.vista.status_esperado +
				    " (return " + c.vista.status_esperado + "; no main).");
			break;
		}
	}
	// A hang counts here only in the group about the end of input; elsewhere it could come from
	// any endless loop.
	for (const resultado_caso &c : p.casos)
		if (c.grupo == std::string("fim da entrada") && c.travou) {
			r.push_back(
				"O programa não para quando a entrada acaba: ele continua "
				"pedindo ou esperando para sempre. Teste o resultado de cada "
				"leitura (por exemplo, " +
				na_lingua(
					l,
					"if (scanf(\" %c\", &c) != 1), o valor que o scanf devolve",
					"if (!(cin >> c))") +
				") e pare quando ela falhar.");
			break;
		}
	if (p.programa.compare(0, 5, "ficha") == 0) {
		// The line break right after the first word is the evidence: a program that kept the full
		// name would have a space there.
		if (obteve(p, "exemplo", "Nome  :Fulano\n") ||
		    obteve(p, "nome guarda espacos", "Nome  :Ana\n"))
			r.push_back(na_lingua(
				l,
				"O nome é lido com scanf(\"%s\"), e só a primeira palavra fica. "
				"Leia a linha inteira: fgets(nome, 52, stdin), tirando o fim de "
				"linha.",
				"O nome é lido com >>, e só a primeira palavra fica. Leia a linha "
				"inteira: cin.getline(nome, 51)."));
		// The digits after the point show that the comma was taken as a decimal mark: the right
		// reading stops at 60.
		if (obteve(p, "virgula no peso vira a resposta", "Peso  :60.5"))
			r.push_back(
				"O programa aceita vírgula no peso, mas o peso usa ponto decimal: "
				"60,5 deve ser lido como 60, e a vírgula fica para a resposta.");
	}
	if (obteve(p, "mais de dez: o resto nunca e olhado", "Existe caracter invalido"))
		r.push_back("O programa olha além da décima posição: só as dez primeiras contam, e "
			    "o que vem depois nunca é olhado.");
	// The text searched for has 21 letters, a to u, so finding it proves that at least one
	// character beyond the twentieth was used.
	if (obteve(p, "vinte e um", "abcdefghijklmnopqrstu") ||
	    obteve(p, "vinte e cinco", "abcdefghijklmnopqrstu"))
		r.push_back("O programa lê mais de vinte caracteres: só os vinte primeiros da "
			    "linha contam.");
	// A to K are eleven letters, one more than the ten that count.
	if (obteve(p, "onze: o decimo primeiro fica sem ler", "ABCDEFGHIJK"))
		r.push_back("O programa lê e escreve mais de dez caracteres: só os dez primeiros "
			    "contam.");
	for (const std::string &d : dicas_das_regras(p, l))
		r.push_back(d);
	for (const falta_do_fonte &f : p.faltas_do_fonte) {
		std::string onde = f.linha.empty() ? "" : " (" + f.linha + ")";
		// The kind is compared as full text, so it must stay the same as where the finding is
		// created. Other kinds fall into the advice about vector sizes.
		if (f.tipo == "lê um valor que nunca definiu")
			r.push_back("O programa lê um valor que nunca definiu" + onde +
				    ": uma variável local é usada antes de receber um valor, e o "
				    "resultado depende do que havia na memória. Dê a ela um valor "
				    "inicial, ou confira a leitura antes de usá-la.");
		else
			r.push_back("O programa " + f.tipo + onde + ", no caso \"" + f.caso +
				    "\", mesmo quando a saída sai certa. Confira o tamanho de cada "
				    "vetor e o que se lê nele: " +
				    na_lingua(l, "fgets(nome, N, stdin)", "cin.getline(nome, N)") +
				    " escreve até N bytes, e o vetor precisa ter N.");
	}
	// 17 is the length of the phrase in bytes; a change to the phrase has to change the number, or
	// the test stops matching.
	for (const resultado_caso &c : p.casos)
		if (c.vista.anomalia.compare(0, 17, "morreu pelo sinal") == 0) {
			r.push_back("O programa morreu no caso \"" + c.nome + "\" (" +
				    c.vista.anomalia +
				    "): em geral é um acesso fora de um vetor ou uma divisão por "
				    "zero.");
			break;
		}
	// The general description would repeat what a confirmed hint already explains, so it is kept
	// for when there is no hint.
	if (r.empty())
		r = o_que_falhou(p);
	return r;
}

static std::string trecho_do_programa(const resultado_programa &p)
{
	std::string r = p.programa + ": ";
	// The three states handled first leave before the count of behaviours, because a program that
	// never ran has none to report.
	if (p.estado == situacao::ausente)
		return r + "não foi entregue.\n";
	if (p.estado == situacao::nao_executavel)
		return r + "o arquivo entregue não roda: " + p.problema + ".\n";
	if (p.estado == situacao::nao_compilou)
		return r + "não compilou. O compilador disse:\n" + recua(p.problema, "    ");
	std::vector<std::string> passaram;
	std::vector<std::string> falharam;
	// The condition picks the vector, so every group lands in exactly one of the two lists, in its
	// original order.
	for (const resultado_grupo &g : p.grupos)
		(g.passou ? passaram : falharam).push_back(g.nome);
	r += std::to_string(passaram.size()) + " de " + std::to_string(p.grupos.size()) +
	     " comportamentos passaram.\n";
	// The warnings come before the exit for a program with no failures, so a student who got
	// everything right still sees them.
	if (!p.avisos_do_compilador.empty())
		r += "  O compilador avisou (os avisos não tiram nota, mas costumam apontar "
		     "erros):\n" +
		     recua(p.avisos_do_compilador, "    ");
	if (falharam.empty())
		return r;
	if (!passaram.empty())
		r += "  passaram: " + junta(passaram) + "\n";
	r += "  falharam: " + junta(falharam) + "\n";
	// This explanation comes before the causes, so that the student knows the logic is right
	// before reading about bytes.
	if (p.estado == situacao::apresentacao)
		r += "  Só a apresentação falhou: o que o programa faz está certo, mas os brancos "
		     "ou os fins de linha não são os pedidos (um espaço a mais ou a menos, uma "
		     "linha vazia a mais, o fim da última linha que falta). Os juízes automáticos "
		     "comparam cada byte.\n";
	for (const std::string &erro : erros_conhecidos(p))
		r += "  Provável causa: " + erro + "\n";
	for (const resultado_grupo &g : p.grupos)
		if (!g.passou)
			r += "\n  Falhou: " + g.nome + "\n" + exemplo_do_grupo(p, g);
	return r;
}

std::string devolutiva(const resultado_aluno &a, double nota_maxima)
{
	std::string r = "Devolutiva de " + nome_visivel(nome_do_aluno(a)) + "\n";
	// The decimal mark is a comma in the text for the student and a point in the CSV; the grade
	// comes from nota_do_aluno in both.
	r += "Nota: " + nota_escrita(nota_do_aluno(a, nota_maxima), ',') + " de " +
	     escala_escrita(nota_maxima) + "\n\n";
	r += "Cada programa foi conferido em comportamentos; um comportamento passa quando "
	     "passam todos os seus casos. A nota é a média dos seis programas: em cada um, a "
	     "parte dos comportamentos que passaram. Nos exemplos, os bytes que não se veem "
	     "aparecem escritos: \\n é o fim de linha, \\t a tabulação, \\0 o byte zero.\n";
	for (const resultado_programa &p : a.programas)
		r += "\n" + trecho_do_programa(p);
	return r;
}

std::string devolutiva_curta(const resultado_aluno &a, double nota_maxima)
{
	std::string r = "Nota " + nota_escrita(nota_do_aluno(a, nota_maxima), ',') + " de " +
			escala_escrita(nota_maxima) + ".";
	// Everything stays in one paragraph without line breaks: each program adds a space, its name
	// and a short sentence.
	for (const resultado_programa &p : a.programas) {
		r += " " + p.programa + ": ";
		if (p.estado == situacao::passou) {
			r += "ok.";
			continue;
		}
		// These states have no failed behaviours to list, and without this branch the sentence
		// would end in an empty "falhou em".
		if (p.estado == situacao::ausente || p.estado == situacao::nao_compilou ||
		    p.estado == situacao::nao_executavel) {
			r += veredito_curto(p) + ".";
			continue;
		}
		std::vector<std::string> falharam;
		for (const resultado_grupo &g : p.grupos)
			if (!g.passou)
				falharam.push_back(g.nome);
		// A presentation failure gets a fixed sentence in place of the group name, which would
		// tell the student little without the examples.
		r += p.estado == situacao::apresentacao
			     ? "apresentação: só os brancos ou os fins de linha erraram."
			     : "falhou em " + junta(falharam) + ".";
	}
	return r;
}
