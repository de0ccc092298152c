// A pagina da turma sem script nenhum: cada celula da grade e um link para os detalhes do
// programa, que o :target do CSS mostra; o clique e o Enter fazem o mesmo, e o foco vai com o
// link. Tudo o que vem do aluno (nomes, saidas, mensagens) passa pelo em_html.
#include "pagina_da_turma.h"

#include <algorithm>

#include "casos.h"
#include "devolutiva.h"
#include "notas.h"
#include "processo.h"
#include "relatorio.h"
#include "texto.h"

// Builds the class page as one string. pagina_da_turma joins the style sheet, the grid, one
// section for each pupil's program, the table of behaviours and, when it was asked for, the table
// of similar pairs. The grid and the sections meet only through the ids that ancora makes from
// positions in the pupil and program vectors, so both must walk the same vectors in the same
// order. The class names and ids written by the functions must also match the selectors below,
// since the style sheet does the hiding and the colouring.
static const char *const estilo = R"css(
body { font-family: system-ui, sans-serif; margin: 1.5rem; color: #1a1a1a; background: #fff;
	line-height: 1.4; }
h1 { font-size: 1.6rem; }
table { border-collapse: collapse; margin: 0.5rem 0 1.5rem; }
th, td { border: 1px solid #8a8a8a; padding: 0.3rem 0.5rem; text-align: left;
	vertical-align: top; }
thead th { background: #ececec; }
.grade td.v-ok, .grade td.v-apresentacao, .grade td.v-falhou, .grade td.v-travou, .grade td.v-nao-compilou,
.grade td.v-ausente { padding: 0; }
.rolagem { overflow-x: auto; }
.grade a { display: block; padding: 0.35rem 0.6rem; color: inherit; text-decoration: none;
	white-space: nowrap; }
.grade a:hover { text-decoration: underline; }
a:focus-visible, a:focus { outline: 3px solid #0b3d91; outline-offset: 1px; }
.v-ok { background: #d9f2dd; color: #0f3d1a; }
.v-apresentacao { background: #fff3b0; color: #4a3b00; }
.v-falhou { background: #fbdada; color: #6b0f0f; }
.v-travou { background: #fde2c4; color: #5c2c00; }
.v-nao-compilou { background: #e8dcf5; color: #3b1464; }
.v-ausente { background: #eeeeee; color: #333333; }
.vh { position: absolute; width: 1px; height: 1px; overflow: hidden; clip: rect(0 0 0 0);
	white-space: nowrap; }
.detalhe { display: none; border: 2px solid #555; padding: 0.5rem 1rem; margin: 1rem 0; }
.detalhe:target { display: block; }
pre { margin: 0; white-space: pre-wrap; word-break: break-all;
	font-family: "DejaVu Sans Mono", monospace; }
.caso th { width: 6rem; }
mark { background: #ffe066; color: #000; outline: 1px solid #000; }
)css";

// For short texts that belong on one line, such as names and titles; h_linhas is for longer ones.
// The escape is the outer call, so it also covers whatever nome_visivel puts in the text.
static std::string h(const std::string &texto)
{
	return em_html(nome_visivel(texto));
}

// Um texto de varias linhas vindo de fora (mensagens do compilador, avisos), escapado.
static std::string h_linhas(const std::string &texto)
{
	return em_html(texto_visivel(texto));
}

// Each name returned needs its rule in the style sheet, twice: the colour, and the removal of the
// cell padding so that the link fills the cell. A situation without its own case is shown as
// failed.
static std::string classe_do_veredito(const resultado_programa &p)
{
	switch (p.estado) {
	case situacao::passou:
		return "v-ok";
	case situacao::apresentacao:
		return "v-apresentacao";
	case situacao::travou:
		return "v-travou";
	case situacao::nao_compilou:
		return "v-nao-compilou";
	case situacao::ausente:
		return "v-ausente";
	default:
		return "v-falhou";
	}
}

// Made of positions and not of names, so it needs no escaping and two pupils with the same name
// stay apart. The dash between the numbers matters: pupil 1, program 12 gives "d-1-12", and pupil
// 11, program 2 gives "d-11-2".
static std::string ancora(size_t aluno, size_t programa)
{
	return "d-" + std::to_string(aluno) + "-" + std::to_string(programa);
}

// Os bytes como o relatorio os mostra (entre aspas, os invisiveis escritos), com o primeiro
// byte que a regra nao aceita marcado; no fim da saida, a marca diz que faltou o resto.
static std::string obtido_marcado(const execucao_vista &v)
{
	const std::string &b = v.saida.bytes;
	if (v.saida_certa)
		return em_html(visivel(b));
	// The bytes held can be fewer than the program wrote (tamanho has the full count), so the
	// difference may lie beyond them; substr throws if it starts past the end.
	size_t d = std::min(v.diferenca, b.size());
	std::string antes = visivel(b.substr(0, d));
	// Drops the closing quote so that the mark falls inside the quotes. With the bytes abX and d =
	// 2, antes is "ab without its last quote, then come the marked X and the quote left over from
	// depois.
	antes.pop_back();
	if (d >= b.size())
		return em_html(antes) + "<mark>(acabou aqui)</mark>\"";
	// One byte may be written as several characters when it is invisible, so the mark takes all
	// that lies between the quotes, not just one character. As d is below the size here, d + 1 is
	// at most the size, and the substr for depois is valid even at the last byte.
	std::string byte = visivel(b.substr(d, 1));
	std::string depois = visivel(b.substr(d + 1));
	return em_html(antes) + "<mark>" + em_html(byte.substr(1, byte.size() - 2)) + "</mark>" +
	       em_html(depois.substr(1)) + (b.size() < v.saida.tamanho ? "..." : "");
}

// Serves both the written cases and the drawn input. The title is escaped here, so callers pass it
// raw; escaping it before would show the entities on the page.
static std::string tabela_do_caso(const std::string &titulo, const execucao_vista &v)
{
	std::string r = "<table class=\"caso\">\n<caption>" + h(titulo) + "</caption>\n";
	r += "<tr><th scope=\"row\">entrada</th><td><pre>" + em_html(visivel(v.entrada)) +
	     "</pre></td></tr>\n";
	r += "<tr><th scope=\"row\">esperado</th><td><pre>" + h_linhas(v.esperada) +
	     "</pre></td></tr>\n";
	r += "<tr><th scope=\"row\">obtido</th><td><pre>" + obtido_marcado(v) +
	     "</pre></td></tr>\n";
	// A negative status means there was no exit status. It becomes a word because the comparison
	// below is between texts: an expected "nenhum" matches it, and "qualquer" accepts any status
	// and leaves the row out.
	std::string status = v.status >= 0 ? std::to_string(v.status) : "nenhum";
	if (v.status_esperado != "qualquer" && v.status_esperado != status)
		r += "<tr><th scope=\"row\">status</th><td>esperado " + h(v.status_esperado) +
		     ", obtido " + h(status) + "</td></tr>\n";
	if (v.erro.tamanho > 0)
		r += "<tr><th scope=\"row\">saída de erro</th><td><pre>" +
		     em_html(visivel(v.erro.bytes)) + "</pre></td></tr>\n";
	if (!v.anomalia.empty())
		r += "<tr><th scope=\"row\">anomalia</th><td>" + h(v.anomalia) + "</td></tr>\n";
	return r + "</table>\n";
}

// ia and ip must be the positions that grade uses for the same program, or the cell would open
// another section or none. A program that passed gets its section too, because its cell also has a
// link. The tabindex of -1 lets the section take the focus when the link is followed, without
// adding a stop to the Tab order.
static std::string detalhes_do_programa(const resultado_aluno &a, size_t ia,
					const resultado_programa &p, size_t ip, double maxima)
{
	std::string r = "<section class=\"detalhe\" id=\"" + ancora(ia, ip) +
			"\" tabindex=\"-1\" aria-labelledby=\"t-" + ancora(ia, ip) + "\">\n";
	// The fraction is scaled to the maximum just as in the grid, so both show the same mark: 0.75
	// with a maximum of 10 passes 7.5 to nota_escrita.
	r += "<h3 id=\"t-" + ancora(ia, ip) + "\">" + h(nome_do_aluno(a)) + ": " + h(p.programa) +
	     " — " + h(veredito_curto(p)) + ", nota " +
	     nota_escrita(fracao_do_programa(p) * maxima, ',') + "</h3>\n";
	if (!p.arquivo.empty())
		r += "<p>Arquivo: <code>" + h(p.arquivo) + "</code></p>\n";
	if (!p.aviso.empty())
		r += "<p>" + h_linhas(p.aviso) + "</p>\n";
	if (!p.problema.empty())
		r += "<pre>" + h_linhas(p.problema) + "</pre>\n";
	std::vector<std::string> dicas = erros_conhecidos(p);
	if (!dicas.empty()) {
		r += "<h4>Prováveis causas</h4>\n<ul>\n";
		for (const std::string &d : dicas)
			r += "<li>" + h_linhas(d) + "</li>\n";
		r += "</ul>\n";
	}
	std::vector<std::string> falharam;
	for (const resultado_grupo &g : p.grupos)
		if (!g.passou)
			falharam.push_back(g.nome);
	if (!falharam.empty())
		r += "<p>Comportamentos que falharam: " + h(junta(falharam)) + ".</p>\n";
	// Cases that did not run are left out, as they have no output to compare.
	for (const resultado_caso &c : p.casos)
		if (c.rodou && !c.passou)
			r += tabela_do_caso("caso \"" + c.nome + "\" (" + c.grupo + ")" +
						    (c.falha.empty() ? "" : ": " + c.falha),
					    c.vista);
	if (p.modelo.rodou && p.modelo.falhou)
		r += tabela_do_caso("entrada sorteada", p.modelo.vista);
	for (const resultado_conversa &c : p.conversas)
		if (c.rodou && !c.passou) {
			r += "<p>Conversa \"" + h(c.nome) + "\" " +
			     (c.terminal ? "num terminal" : "por tubos") + ":</p>\n<ul>\n";
			for (const std::string &f : c.falhas)
				r += "<li>" + h_linhas(f) + "</li>\n";
			r += "</ul>\n";
		}
	for (const falta_do_fonte &f : p.faltas_do_fonte)
		r += "<p>No caso \"" + h(f.caso) + "\": " + h(f.tipo) +
		     (f.linha.empty() ? "" : ", em <code>" + h(f.linha) + "</code>") +
		     "</p>\n<pre>" + h_linhas(f.relato) + "</pre>\n";
	return r + "<p><a href=\"#grade\">Voltar à grade</a></p>\n</section>\n";
}

static std::string grade(const std::vector<resultado_aluno> &alunos, double maxima)
{
	std::string r = "<div class=\"rolagem\">\n<table class=\"grade\" id=\"grade\">\n"
			"<caption>Notas de 0 a " +
			escala_escrita(maxima) +
			"; cada célula abre os detalhes do programa</caption>\n<thead><tr>"
			"<th scope=\"col\">Aluno</th><th scope=\"col\">Nota</th>";
	// The header takes its columns from the whole class, while the rows below place cells by
	// position, not by name. The programs of each pupil must therefore come in the same order as
	// these columns.
	std::vector<std::string> programas = programas_da_turma(alunos);
	for (const std::string &p : programas)
		r += "<th scope=\"col\">" + h(p) + "</th>";
	r += "</tr></thead>\n<tbody>\n";
	for (size_t ia = 0; ia < alunos.size(); ia++) {
		const resultado_aluno &a = alunos[ia];
		r += "<tr><th scope=\"row\">" + h(nome_do_aluno(a)) + "</th>";
		if (!a.erro.empty()) {
			// The message takes the mark column and all the program columns: with 4 programs the
			// colspan is 5. The row is closed here, before the continue.
			r += "<td colspan=\"" + std::to_string(programas.size() + 1) +
			     "\">não conferido: " + h_linhas(a.erro) + "</td></tr>\n";
			continue;
		}
		r += "<td>" + nota_escrita(nota_do_aluno(a, maxima), ',') + "</td>";
		for (size_t ip = 0; ip < a.programas.size(); ip++) {
			const resultado_programa &p = a.programas[ip];
			// The hidden span gives a screen reader the pupil and the program, which sighted
			// readers take from the row and column headers.
			r += "<td class=\"" + classe_do_veredito(p) + "\"><a href=\"#" +
			     ancora(ia, ip) + "\"><span class=\"vh\">" + h(nome_do_aluno(a)) +
			     ", " + h(p.programa) + ": </span>" + h(veredito_curto(p)) + " " +
			     nota_escrita(fracao_do_programa(p) * maxima, ',') + "</a></td>";
		}
		r += "</tr>\n";
	}
	return r + "</tbody>\n</table>\n</div>\n";
}

// Por programa e comportamento: quantos dos que rodaram o programa falharam.
static std::string falhas_por_comportamento(const std::vector<resultado_aluno> &alunos)
{
	std::string r = "<table>\n<caption>Quantos alunos falharam cada comportamento, entre os "
			"que tiveram o programa conferido</caption>\n<thead><tr>"
			"<th scope=\"col\">Programa</th><th scope=\"col\">Comportamento</th>"
			"<th scope=\"col\">Falharam</th></tr></thead>\n<tbody>\n";
	std::vector<comportamento_na_turma> todos = o_que_a_turma_fez(alunos);
	for (size_t k = 0; k < todos.size(); k++) {
		const comportamento_na_turma &c = todos[k];
		r += "<tr>";
		// The header cell is written only at the first row of each run of equal programs and spans
		// the run. For the programs A, A, B, row 0 spans 2, row 1 writes no header and row 2 spans
		// 1. This needs the rows of a program to come together in the list.
		if (k == 0 || todos[k - 1].programa != c.programa) {
			size_t deste = 0;
			while (k + deste < todos.size() && todos[k + deste].programa == c.programa)
				deste++;
			r += "<th scope=\"rowgroup\" rowspan=\"" + std::to_string(deste) + "\">" +
			     h(c.programa) + "</th>";
		}
		r += "<td>" + h(c.comportamento) + "</td><td>" + std::to_string(c.falharam) +
		     " de " + std::to_string(c.conferidos) + "</td></tr>\n";
	}
	return r + "</tbody>\n</table>\n";
}

// p.a and p.b are positions in alunos, used without a bounds check, so the comparison must have
// been made over this same vector in this same order. An error returns before the pairs are looked
// at; otherwise an empty list would read as no similarity found.
static std::string pares_semelhantes(const std::vector<resultado_aluno> &alunos,
				     const semelhanca_da_turma &s)
{
	std::string r = "<h2 id=\"semelhantes\">Fontes semelhantes</h2>\n";
	if (!s.erro.empty())
		return r + "<p>Não se compararam os fontes: " + h_linhas(s.erro) + "</p>\n";
	r += "<p>Comparados pelo sim_c++ (similarity-tester), programa a programa, fora o que " +
	     h(s.modelo) +
	     " também tem. A parte é quanto do que cada aluno escreveu está também no fonte do "
	     "outro. Semelhança não prova nada: é um convite a olhar os dois fontes.</p>\n";
	for (const std::string &aviso : s.avisos)
		r += "<p>" + h_linhas(aviso) + "</p>\n";
	// Tested after the warnings are written, so they appear even when no pair reached the limit.
	if (s.pares.empty())
		return r + "<p>Nenhum par com " + std::to_string(s.limiar) + "% ou mais.</p>\n";
	r += "<table>\n<caption>Pares com " + std::to_string(s.limiar) +
	     "% ou mais em comum</caption>\n<thead><tr><th scope=\"col\">Programa</th>"
	     "<th scope=\"col\">Aluno</th><th scope=\"col\">Parte</th><th scope=\"col\">"
	     "Arquivos</th><th scope=\"col\">Aluno</th><th scope=\"col\">Parte</th>"
	     "<th scope=\"col\">Arquivos</th></tr></thead>\n<tbody>\n";
	// The two parts can differ widely: a short source found whole inside a long one may give 100%
	// on one side and 25% on the other.
	for (const par_semelhante &p : s.pares)
		r += "<tr><td>" + h(p.programa) + "</td><td>" + h(nome_do_aluno(alunos[p.a])) +
		     "</td><td>" + std::to_string(p.parte_a) + "%</td><td>" +
		     h(junta(p.arquivos_a)) + "</td><td>" + h(nome_do_aluno(alunos[p.b])) +
		     "</td><td>" + std::to_string(p.parte_b) + "%</td><td>" +
		     h(junta(p.arquivos_b)) + "</td></tr>\n";
	return r + "</tbody>\n</table>\n";
}

std::string pagina_da_turma(const std::vector<resultado_aluno> &alunos,
			    const semelhanca_da_turma &semelhanca, double nota_maxima)
{
	std::string r = "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n"
			"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
			"<title>Conferência da turma</title>\n<style>";
	// Goes in unescaped, because it is constant text of this program and escaping would spoil the
	// CSS.
	r += estilo;
	r += "</style>\n</head>\n<body>\n<main>\n<h1>Conferência da turma</h1>\n";
	r += "<p>" + std::to_string(alunos.size()) +
	     " alunos. A cor da célula repete o veredito escrito nela: verde ok, amarelo "
	     "apresentação, vermelho falhou, laranja travou, roxo não compilou, cinza "
	     "ausente.</p>\n";
	r += "<h2>Notas</h2>\n" + grade(alunos, nota_maxima);
	r += "<h2>Detalhes</h2>\n<p>Escolha uma célula da grade para ver aqui os casos que "
	     "falharam e as prováveis causas.</p>\n";
	// Walks the same indices as the grid, and a pupil without programs adds nothing. The sections
	// stay hidden until a link targets one, so only the sentence above shows at first.
	for (size_t ia = 0; ia < alunos.size(); ia++)
		for (size_t ip = 0; ip < alunos[ia].programas.size(); ip++)
			r += detalhes_do_programa(alunos[ia], ia, alunos[ia].programas[ip], ip,
						  nota_maxima);
	r += "<h2>Comportamentos</h2>\n" + falhas_por_comportamento(alunos);
	if (semelhanca.pedida)
		r += pares_semelhantes(alunos, semelhanca);
	return r + "</main>\n</body>\n</html>\n";
}
