// O relatorio no terminal, feito so dos resultados: nada aqui roda um programa.
#include "relatorio.h"

#include <algorithm>
#include <string>
#include <vector>

#include "casos.h"
#include "devolutiva.h"
#include "notas.h"
#include "processo.h"
#include "texto.h"

// Casos que falharam mostrados por programa; os demais so contam.
constexpr int falhas_mostradas = 3;
// O rotulo de cada lado de uma execucao, todos da mesma largura.
constexpr const char *rotulo_entrada = "    entrada:        ";
constexpr const char *rotulo_esperada = "    saída esperada: ";
constexpr const char *rotulo_obtida = "    saída obtida:   ";
constexpr const char *rotulo_erro = "    saída de erro:  ";
// mostra_execucao measures this label to set the indent of the later forms of the rule, so its
// text can change without breaking that alignment.
constexpr const char *rotulo_regra = "    a regra inteira: ";
// O que vem antes de cada forma da regra depois da primeira.
constexpr const char *antes_da_forma = "ou ";

// Um texto de um programa depois do rotulo, cortado na largura; cortado, diz o tamanho.
static std::string mostra(const trecho &t, const std::string &rotulo, size_t largura)
{
	// Widths are measured on the visible form, since escaping can make the text longer than its
	// raw bytes.
	std::string v = visivel(t.bytes);
	std::string tamanho = " (" + std::to_string(t.tamanho) + " bytes)";
	// The min keeps the unsigned subtraction from wrapping when the label is wider than the line:
	// with 80 columns and a label of 20 there are 60 left, with a width of 10 there are 0.
	size_t cabe = largura - std::min(largura, colunas(rotulo));
	// tamanho above bytes.size() means that only part of the text was kept, so the size is printed
	// even when that part fits in the line.
	if (t.tamanho <= t.bytes.size() && colunas(v) <= cabe)
		return rotulo + v + "\n";
	// lado_a_lado serves here just to cut one text: the other sides are empty and only esperado is
	// used. The room for the size note is taken off first, so the note still fits after the cut.
	lados_da_diferenca l = lado_a_lado("", v, "", cabe - std::min(cabe, colunas(tamanho)));
	return rotulo + l.esperado + tamanho + "\n";
}

static std::string mostra(const std::string &bytes, const std::string &rotulo, size_t largura)
{
	// Here the excerpt is the whole text, so the size note appears only when the width forces a
	// cut.
	return mostra(trecho{bytes, bytes.size()}, rotulo, largura);
}

// A right output is shown alone. A wrong one is set against the expected text if there is one in
// esperada_adiante; without it, the output is shown alone and the whole rule follows, even without
// detalhes, so that the reader still sees what was expected.
static std::string mostra_execucao(const execucao_vista &v, const opcoes_do_relatorio &o,
				   size_t largura)
{
	std::string r = mostra(v.entrada, rotulo_entrada, largura);
	if (v.saida_certa)
		r += mostra(v.saida, rotulo_obtida, largura);
	else if (!v.esperada_adiante.empty())
		r += mostra_a_diferenca(v, rotulo_esperada, rotulo_obtida, largura);
	else
		r += mostra(v.saida, rotulo_obtida, largura);
	// The label takes 21 columns and "ou " takes 3, so the indent is 18 spaces. formas_em_linhas
	// then writes the "ou " itself, and every later form starts at column 21, right under the
	// first.
	if (o.detalhes || v.esperada_adiante.empty())
		r += rotulo_regra +
		     formas_em_linhas(
			     v.esperada,
			     std::string(colunas(rotulo_regra) - colunas(antes_da_forma), ' ')) +
		     "\n";
	// A negative status means that there is no exit status to show, and it is written as "nenhum".
	std::string obtido = v.status >= 0 ? std::to_string(v.status) : "nenhum";
	r += "    status esperado " + v.status_esperado + ", obtido " + obtido + "\n";
	if (v.erro.tamanho > 0)
		r += mostra(v.erro, rotulo_erro, largura);
	if (!v.anomalia.empty())
		r += "    o programa " + v.anomalia + "\n";
	return r;
}

static std::string conta(int passaram, int total)
{
	return std::to_string(passaram) + " de " + std::to_string(total);
}

// Junta uma escolha ("peso não lido: 1.5") as do seu tipo, sem repetir valores.
static void junta_escolha(const std::string &e, std::vector<std::string> *tipos,
			  std::vector<std::string> *valores)
{
	// "peso não lido: 1.5" gives the type "peso não lido" and the value "1.5". Without ": " the
	// find returns npos, the whole text becomes the type and the value stays empty.
	size_t dois_pontos = e.find(": ");
	std::string tipo = e.substr(0, dois_pontos);
	std::string valor = dois_pontos == std::string::npos ? "" : e.substr(dois_pontos + 2);
	// tipos and valores are parallel: the same index is one type and its joined values, so both
	// must grow together. Types keep the order in which they first appeared.
	size_t k = 0;
	while (k < tipos->size() && (*tipos)[k] != tipo)
		k++;
	if (k == tipos->size()) {
		tipos->push_back(tipo);
		valores->push_back(valor);
		return;
	}
	std::string &v = (*valores)[k];
	// Both sides are wrapped in separators so that only whole values match: "1.5" is not taken as
	// present in "11.5, 2", because ", 1.5, " does not occur in ", 11.5, 2, ".
	if (!valor.empty() && (", " + v + ", ").find(", " + valor + ", ") == std::string::npos)
		v += ", " + valor;
}

// O trecho de um programa que rodou.
static std::string trecho_do_programa(const resultado_programa &p, const opcoes_do_relatorio &o,
				      size_t largura)
{
	// Called just for programs that ran; detalhes_do_aluno handles the missing, uncompiled and
	// unexecutable ones. The details are gathered first, while the counts are made, and are
	// appended at the end, because the heading needs the final counts.
	bool todas = o.detalhes;
	std::string detalhes;
	int casos = 0;
	int casos_ok = 0;
	int mostradas = 0;
	std::vector<std::string> tipos;   // o que cada lugar livre e
	std::vector<std::string> valores; // os valores que mostrou, sem repetir
	for (const resultado_caso &c : p.casos) {
		casos++;
		casos_ok += c.passou ? 1 : 0;
		// Free choices are collected from passing cases alone, and the continue keeps those cases
		// out of the failure details.
		if (c.passou) {
			for (const std::string &e : c.escolhas)
				junta_escolha(e, &tipos, &valores);
			continue;
		}
		// The order of the tests matters. A case that did not run stops at the first one and is
		// not counted in mostradas, though it is in casos. The increment happens even for failures
		// that are not printed: with 5 failures, 3 are shown, mostradas ends at 5 and the note
		// below says 2 more.
		if (!c.rodou || (mostradas++ >= falhas_mostradas && !todas))
			continue;
		// Quem so errou brancos nos textos fixos falhou na apresentacao exata.
		detalhes += "  caso \"" + c.nome + "\" (" +
			    (c.passou_com_folga ? std::string(grupo_da_apresentacao) : c.grupo) +
			    ")\n";
		// A ready-made failure text takes the place of the execution view; the two are not printed
		// together.
		if (!c.falha.empty())
			detalhes += "    " + c.falha + "\n";
		else
			detalhes += mostra_execucao(c.vista, o, largura);
	}
	if (mostradas > falhas_mostradas && !todas)
		detalhes += "  (e mais " + std::to_string(mostradas - falhas_mostradas) +
			    " casos que falharam; --detalhes mostra todos)\n";
	if (p.estado == situacao::travou)
		detalhes += "  o programa trava ou escreve sem parar: os casos restantes, as "
			    "conversas e o modelo não rodaram\n";

	int conversas = 0;
	int conversas_ok = 0;
	for (const resultado_conversa &c : p.conversas) {
		conversas++;
		conversas_ok += c.passou ? 1 : 0;
		// A conversation that did not run counts in the total but has no lines of its own;
		// conversas_puladas, below, gives the reason.
		if (!c.rodou || c.passou)
			continue;
		detalhes += "  conversa \"" + c.nome + "\" " +
			    (c.terminal ? "no terminal" : "por tubos") + "\n";
		for (const std::string &f : c.falhas)
			detalhes += "    " + f + "\n";
	}
	if (!p.conversas_puladas.empty())
		detalhes += "  conversas puladas: " + p.conversas_puladas + "\n";
	if (p.modelo.falhou) {
		// vista holds the input that is displayed and sorteada the one that was drawn. When they
		// differ, the drawn input was shrunk, and both are printed so that the original draw is
		// not lost.
		detalhes += "  modelo, sorteio " + std::to_string(p.modelo.sorteios) +
			    (p.modelo.sorteada != p.modelo.vista.entrada ? ", encolhido de:" : "") +
			    "\n";
		if (p.modelo.sorteada != p.modelo.vista.entrada)
			detalhes += mostra(p.modelo.sorteada, "    sorteada:       ", largura);
		detalhes += mostra_execucao(p.modelo.vista, o, largura);
	}
	for (size_t k = 0; k < tipos.size(); k++)
		detalhes += "  escolha do programa: " + tipos[k] +
			    (valores[k].empty() ? "" : ": " + valores[k]) + "\n";

	std::vector<std::string> falharam;
	for (const resultado_grupo &g : p.grupos)
		if (!g.passou)
			falharam.push_back(g.nome);
	// After a failure, sorteios is the draw that failed and total is how many were planned, as in
	// "falhou no sorteio 7 de 200". Without a failure only the total is given.
	std::string modelo = !p.modelo.rodou ? "não rodou"
			     : p.modelo.falhou
				     ? "falhou no sorteio " + std::to_string(p.modelo.sorteios) +
					       " de " + std::to_string(p.modelo.total)
				     : std::to_string(p.modelo.total) + " sorteios";
	for (const falta_do_fonte &f : p.faltas_do_fonte) {
		detalhes += "  falta que só o fonte mostra: " + f.tipo +
			    (f.linha.empty() ? "" : ", em " + f.linha) + " (caso \"" + f.caso +
			    "\")\n";
		for (const std::string &l : linhas_de(f.relato))
			detalhes += "    " + l + "\n";
	}
	if (!p.fonte_sem_conferir.empty())
		detalhes += "  do fonte: " + p.fonte_sem_conferir + "\n";
	if (!p.avisos_do_compilador.empty())
		detalhes += "  o compilador deu avisos (estão na devolutiva e no JSON)\n";
	// Any state other than passou and apresentacao reads FALHOU here, travou included; the note
	// about the hang is already in detalhes.
	std::string r = p.programa + ": " +
			(p.estado == situacao::passou         ? "passou"
			 : p.estado == situacao::apresentacao ? "apresentação"
							      : "FALHOU") +
			" (comportamentos " + conta(grupos_que_passaram(p), grupos_do_programa(p)) +
			"; casos " + conta(casos_ok, casos) + ", conversas " +
			conta(conversas_ok, conversas) + ", modelo " + modelo + ")\n";
	if (!falharam.empty())
		r += "  falharam: " + junta(falharam) + "\n";
	for (const std::string &causa : erros_conhecidos(p))
		r += "  Provável causa: " + causa + "\n";
	if (!p.fonte.empty())
		r += "  compilado de " + visivel(p.fonte) + "\n";
	if (!p.aviso.empty())
		r += "  " + p.aviso + "\n";
	return r + detalhes;
}

// A program that did not compile or cannot run still counts as found; only ausente does not.
bool achou_algum(const resultado_aluno &a)
{
	for (const resultado_programa &p : a.programas)
		if (p.estado != situacao::ausente)
			return true;
	return false;
}

// Missing programs are skipped, so this is also true when no program was found. A caller that must
// tell the two apart has to ask achou_algum too.
bool passaram_todos(const resultado_aluno &a)
{
	for (const resultado_programa &p : a.programas)
		if (p.estado != situacao::ausente && p.estado != situacao::passou)
			return false;
	return true;
}

static std::vector<std::string> ausentes(const resultado_aluno &a)
{
	std::vector<std::string> r;
	for (const resultado_programa &p : a.programas)
		if (p.estado == situacao::ausente)
			r.push_back(p.programa);
	return r;
}

static std::string detalhes_do_aluno(const resultado_aluno &a, const opcoes_do_relatorio &o,
				     size_t largura)
{
	std::string r = "== " + nome_visivel(a.nome) + "\n";
	// A folder error ends the section here: no grade and no program lines are written for this
	// student.
	if (!a.erro.empty())
		return r + "ERRO: a pasta " + a.erro + "\n\n";
	if (!achou_algum(a)) {
		// Holds the names of all the programs that were asked for, which may be fewer than six;
		// the size comparison below picks the wording.
		std::vector<std::string> seis;
		for (const resultado_programa &p : a.programas)
			seis.push_back(p.programa);
		r += (seis.size() == todos_os_programas.size() ? "nenhum dos seis programas"
							       : "nenhum dos programas pedidos") +
		     std::string(" está nesta pasta (") + junta(seis) + ")\n";
	} else {
		r += "nota " + nota_escrita(nota_do_aluno(a, o.nota_maxima), ',') + " de " +
		     escala_escrita(o.nota_maxima) + "\n";
	}
	for (const resultado_programa &p : a.programas) {
		if (p.estado == situacao::nao_executavel)
			r += p.programa + ": FALHOU: o arquivo " + visivel(p.arquivo) + " " +
			     p.problema + "\n";
		else if (p.estado == situacao::nao_compilou)
			r += p.programa + ": NÃO COMPILOU (" + visivel(p.fonte) + ")\n" +
			     recua(p.problema, "  ") +
			     (p.aviso.empty() ? "" : "  " + p.aviso + "\n");
		else if (p.estado != situacao::ausente)
			r += trecho_do_programa(p, o, largura);
	}
	std::vector<std::string> faltam = ausentes(a);
	// When nothing was found, the message above has already named every program, so the list of
	// missing ones is left out.
	if (!faltam.empty() && achou_algum(a))
		r += "ausentes: " + junta(faltam) + "\n";
	for (const std::string &aviso : a.avisos)
		r += "da entrega: " + aviso + "\n";
	// Missing programs have no section of their own, so a warning attached to one is printed here.
	for (const resultado_programa &p : a.programas)
		if (p.estado == situacao::ausente && !p.aviso.empty())
			r += p.programa + ": " + p.aviso + "\n";
	return r + "\n";
}

// Returns the line without its newline, because relatorio may still add the isolation mark to it.
static std::string resumo_do_aluno(const resultado_aluno &a)
{
	std::string r = nome_visivel(a.nome) + ": ";
	if (!a.erro.empty())
		return r + "ERRO: a pasta " + a.erro;
	if (!achou_algum(a))
		return r + (a.programas.size() == todos_os_programas.size()
				    ? "ERRO: nenhum dos seis programas"
				    : "ERRO: nenhum dos programas pedidos");
	std::vector<std::string> achados;
	std::vector<std::string> falharam;
	for (const resultado_programa &p : a.programas) {
		if (p.estado == situacao::ausente)
			continue;
		achados.push_back(p.programa);
		if (p.estado != situacao::passou)
			falharam.push_back(p.programa);
	}
	// The first number changes meaning with the verdict: "passou (3 de 3 programas)" counts those
	// that passed, while "FALHOU (1 de 3 programas: ...)" counts those that failed. Missing
	// programs are in neither number.
	if (falharam.empty())
		r += "passou (" +
		     conta(static_cast<int>(achados.size()), static_cast<int>(achados.size())) +
		     " programas)";
	else
		r += "FALHOU (" +
		     conta(static_cast<int>(falharam.size()), static_cast<int>(achados.size())) +
		     " programas: " + junta(falharam) + ")";
	std::vector<std::string> faltam = ausentes(a);
	if (!faltam.empty())
		r += "; ausentes: " + junta(faltam);
	return r;
}

// A sigla de cada programa, para a coluna da matriz, que a legenda explica.
static std::string sigla(const std::string &programa)
{
	static const std::pair<const char *, const char *> siglas[] = {
		{"maiusculas_simples", "ms"},   {"maiusculas_por_letra", "mpl"},
		{"maiusculas_validadas", "mv"}, {"minusculas_linha", "ml"},
		{"ficha_pessoal", "fp"},        {"ficha_pessoal_resp", "fpr"},
	};
	for (const auto &[longo, curto] : siglas)
		if (programa == longo)
			return curto;
	// A program outside the table keeps its full name as the column heading.
	return programa;
}

// O veredito de um programa numa celula curta, que a legenda explica.
static std::string celula(const resultado_programa &p)
{
	std::string n_de_m = std::to_string(grupos_que_passaram(p)) + "/" +
			     std::to_string(grupos_do_programa(p));
	// The first characters of each cell must match an entry in legendas, or the cell appears
	// without an explanation. There is no default, so a compiler that warns about unhandled
	// enumerators will point here when a state is added.
	switch (p.estado) {
	case situacao::passou:
		return "ok";
	case situacao::falhou:
		return "F " + n_de_m;
	case situacao::apresentacao:
		return "A " + n_de_m;
	case situacao::travou:
		return "T " + n_de_m;
	case situacao::nao_compilou:
		return "NC";
	case situacao::nao_executavel:
		return "NR";
	case situacao::ausente:
		return "-";
	}
	return veredito_curto(p);
}

// O que cada celula quer dizer, pelo comeco dela; a legenda so traz as que aparecem.
static const std::pair<const char *, const char *> legendas[] = {
	{"ok", "ok passou"},
	{"A ", "A n/m só a apresentação exata falhou (brancos, fins de linha)"},
	{"F ", "F n/m falhou, com n de m comportamentos que passaram"},
	{"T ", "T n/m travou"},
	{"NC", "NC não compilou"},
	{"NR", "NR não roda nesta máquina"},
	{"-", "- ausente"},
	{"ERRO", "ERRO a pasta não se conferiu"},
};

static std::string legenda_das_celulas(const std::vector<std::vector<std::string>> &celulas)
{
	std::vector<std::string> r;
	for (const auto &[comeco, legenda] : legendas) {
		bool aparece = false;
		for (const auto &l : celulas)
			for (size_t k = 0; k + 1 < l.size(); k++)
				aparece = aparece ||
					  l[k].compare(0, std::string(comeco).size(), comeco) == 0;
		if (aparece)
			r.push_back(legenda);
	}
	return r.empty() ? "" : junta(r, "; ") + ".\n";
}

// O espaco entre as colunas da matriz, e a menor largura da coluna dos nomes.
constexpr size_t entre_colunas = 2;
// Must stay above entre_colunas, since names are wrapped at the difference between the two, 10
// columns at the least.
constexpr size_t menor_coluna_de_nomes = 12;

// A matriz: uma linha por aluno, uma coluna curta por programa, e a nota; um nome que nao
// cabe na sua coluna continua nas linhas de baixo.
static std::string matriz(const std::vector<resultado_aluno> &alunos, const opcoes_do_relatorio &o,
			  size_t largura)
{
	std::vector<std::string> programas = programas_da_turma(alunos);
	std::vector<std::string> cabeca;
	std::vector<std::string> legenda;
	for (const std::string &p : programas) {
		cabeca.push_back(sigla(p));
		legenda.push_back(sigla(p) + " " + p);
	}
	cabeca.push_back("nota");
	std::vector<std::vector<std::string>> celulas;
	for (const resultado_aluno &a : alunos) {
		std::vector<std::string> l;
		for (const std::string &programa : programas) {
			// The starting value is what remains when the student has no result for this program;
			// a folder error marks the whole row as ERRO.
			std::string v = a.erro.empty() ? "-" : "ERRO";
			for (const resultado_programa &p : a.programas)
				if (p.programa == programa && a.erro.empty())
					v = celula(p);
			l.push_back(v);
		}
		l.push_back(a.erro.empty() ? nota_escrita(nota_do_aluno(a, o.nota_maxima), ',')
					   : "-");
		celulas.push_back(l);
	}
	std::vector<size_t> larguras;
	size_t das_colunas = 0;
	for (size_t k = 0; k < cabeca.size(); k++) {
		size_t l = colunas(cabeca[k]);
		for (const auto &c : celulas)
			l = std::max(l, colunas(c[k]));
		larguras.push_back(l);
		// The gap is added for the grade column too, although linha writes none after it, so a row
		// ends two columns before the limit.
		das_colunas += l + entre_colunas;
	}
	// O nome mais longo cabe, se a largura deixa; o espaco depois dele conta no de nomes.
	size_t maior_nome = colunas("aluno");
	for (const resultado_aluno &a : alunos)
		maior_nome = std::max(maior_nome, colunas(nome_visivel(a.nome)));
	// Comparing with a sum means the subtraction runs only when it cannot wrap. If the columns
	// take 48 of 80, 32 are left, and a longest name of 20 gets 22. At a width of 60 nothing
	// beyond the minimum is left, and names get 12.
	size_t de_nomes = largura > das_colunas + menor_coluna_de_nomes
				  ? std::min(largura - das_colunas, maior_nome + entre_colunas)
				  : menor_coluna_de_nomes;
	auto linha = [&](const std::string &nome, const std::vector<std::string> &l) {
		std::vector<std::string> partes =
			linhas_de(quebra_linhas(nome, de_nomes - entre_colunas));
		// linhas_de returns no lines for an empty name, and partes[0] below needs one.
		if (partes.empty())
			partes.push_back("");
		std::string r = completa(partes[0], de_nomes);
		// Program cells are padded on the right and the grade on the left, so that grades end in
		// the same column. larguras is the maximum over these same cells, so the subtraction does
		// not go below zero.
		for (size_t k = 0; k < l.size(); k++)
			r += k + 1 < l.size()
				     ? completa(l[k], larguras[k] + entre_colunas)
				     : std::string(larguras[k] - colunas(l[k]), ' ') + l[k];
		r += "\n";
		for (size_t k = 1; k < partes.size(); k++)
			r += partes[k] + "\n";
		return r;
	};
	std::string r =
		"Notas de 0 a " + escala_escrita(o.nota_maxima) + ": a média dos " +
		(programas.size() == todos_os_programas.size() ? std::string("seis programas")
							       : "programas conferidos") +
		"; em cada um, o peso dos comportamentos que passaram.\n";
	r += "Programas: " + junta(legenda) + ".\n";
	r += legenda_das_celulas(celulas);
	// Only the prose is wrapped. The rows are added afterwards because they are already laid out
	// and wrapping could break their columns.
	r = quebra_linhas(r, largura);
	r += linha("aluno", cabeca);
	for (size_t k = 0; k < alunos.size(); k++)
		r += linha(nome_visivel(alunos[k].nome), celulas[k]);
	return r;
}

// O que a turma fez: em cada programa, os comportamentos em que alguem falhou, dos mais
// falhados aos menos, com quantos alunos falharam dos que tiveram o programa conferido.
static std::string tabela_da_turma(const std::vector<resultado_aluno> &alunos)
{
	std::vector<comportamento_na_turma> todos = o_que_a_turma_fez(alunos);
	if (todos.empty())
		return "";
	std::string r = "O que a turma fez: em cada programa, os comportamentos em que alunos "
			"falharam, e quantos, dos que tiveram o programa conferido.\n";
	for (size_t k = 0; k < todos.size();) {
		// Takes the run of neighbouring entries with the same program, so the input must come
		// grouped by program. The first entry matches itself, so deste has at least one item and
		// the outer loop moves forward.
		size_t fim = k;
		while (fim < todos.size() && todos[fim].programa == todos[k].programa)
			fim++;
		std::vector<comportamento_na_turma> deste(todos.begin() + static_cast<long>(k),
							  todos.begin() + static_cast<long>(fim));
		// The stable sort leaves behaviours with equal failure counts in the order in which they
		// arrived.
		std::stable_sort(
			deste.begin(), deste.end(),
			[](const comportamento_na_turma &a, const comportamento_na_turma &b) {
				return a.falharam > b.falharam;
			});
		int conferidos = 0;
		for (const comportamento_na_turma &c : deste)
			conferidos = std::max(conferidos, c.conferidos);
		r += "  " + deste[0].programa + " (" + std::to_string(conferidos) +
		     (conferidos == 1 ? " conferido)" : " conferidos)");
		// After the sort the first entry has the highest count, so a zero there means that nobody
		// failed in this program.
		if (deste[0].falharam == 0)
			r += ": nenhum comportamento falhou";
		r += "\n";
		for (const comportamento_na_turma &c : deste)
			if (c.falharam > 0)
				r += "    " + completa(std::to_string(c.falharam), 3) + " " +
				     c.comportamento + "\n";
		k = fim;
	}
	return r;
}

std::string relatorio(const std::vector<resultado_aluno> &alunos, const opcoes_do_relatorio &o)
{
	// 0 becomes 80, 20 is raised to 40 and 120 stays as it is.
	size_t largura = o.largura == 0 ? largura_padrao : std::max(o.largura, largura_minima);
	std::string r;
	if (o.sem_isolamento)
		r += "SEM ISOLAMENTO: os programas dos alunos rodaram soltos, com os direitos de "
		     "quem confere\n";
	if (!o.compilacao.empty())
		r += "Fontes compilados com:\n" + recua(o.compilacao, "  ") +
		     "  e, para as faltas que só o fonte mostra, mais três construções: com "
		     "-fsanitize=address,undefined -ftrivial-auto-var-init=pattern -g, com "
		     "-ftrivial-auto-var-init=zero, e, havendo o valgrind, com -O0 -g para ele\n";
	// Root com cgroup e um professor comum sem ele chegam aos mesmos vereditos; o relatorio
	// diz por quais limites.
	std::vector<std::string> limites;
	// Both lists keep each distinct text once, in order of appearance, so a limit shared by the
	// whole class gives a single line.
	std::vector<std::string> do_valgrind;
	for (const resultado_aluno &a : alunos)
		for (const resultado_programa &p : a.programas) {
			if (!p.limites_do_sanitizador.empty() &&
			    std::find(limites.begin(), limites.end(), p.limites_do_sanitizador) ==
				    limites.end())
				limites.push_back(p.limites_do_sanitizador);
			if (!p.limites_do_valgrind.empty() &&
			    std::find(do_valgrind.begin(), do_valgrind.end(),
				      p.limites_do_valgrind) == do_valgrind.end())
				do_valgrind.push_back(p.limites_do_valgrind);
		}
	for (const std::string &l : limites)
		r += "Memória da construção com sanitizador limitada por " + l + "\n";
	for (const std::string &l : do_valgrind)
		r += "Memória do valgrind limitada por " + l + "\n";
	for (const std::string &i : o.ignorados)
		r += "Ignorado: " + i + "\n";
	// The matrix is joined after the wrapping, since it has already fitted itself to the width.
	r = quebra_linhas(r, largura) + matriz(alunos, o, largura);
	if (o.resumo)
		return r;
	// With a single student the class table is left out, as the details below already say the
	// same.
	std::string turma = alunos.size() > 1 ? tabela_da_turma(alunos) : "";
	std::string resto = turma.empty() ? "" : "\n" + turma;
	resto += "\n";
	for (const resultado_aluno &a : alunos)
		resto += detalhes_do_aluno(a, o, largura);
	resto += "Resumo:\n";
	for (const resultado_aluno &a : alunos)
		resto += resumo_do_aluno(a) + (o.sem_isolamento ? " [SEM ISOLAMENTO]" : "") + "\n";
	return r + quebra_linhas(resto, largura);
}
