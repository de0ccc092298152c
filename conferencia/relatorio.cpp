// O relatorio no terminal, feito so dos resultados: nada aqui roda um programa.
#include "relatorio.h"

#include <string>
#include <vector>

#include "processo.h"

// Casos que falharam mostrados por programa; os demais so contam.
constexpr int falhas_mostradas = 3;
// Bytes mostrados de cada texto no relatorio; o resto so se conta.
constexpr size_t bytes_mostrados = 600;

// Quantos bytes de continuacao segue este, no UTF-8; -1 se nao comeca um caracter.
static int continuacoes(unsigned char b)
{
	// Judges the first byte only; nome_seguro checks the ones that follow.
	if (b < 0x80)
		return 0;
	// 0xc0 and 0xc1 stay out: they could only begin an overlong form of an ASCII character.
	if (b >= 0xc2 && b <= 0xdf)
		return 1;
	if (b >= 0xe0 && b <= 0xef)
		return 2;
	// Stops at 0xf4 because Unicode ends at U+10FFFF.
	if (b >= 0xf0 && b <= 0xf4)
		return 3;
	return -1;
}

// O codigo do caracter UTF-8 que comeca em k, com n continuacoes ja conferidas.
static unsigned codigo(const std::string &s, size_t k, int n)
{
	// Indexed by the number of continuations: the first byte carries 7, 5, 4 or 3 bits of the
	// code, and each continuation adds 6. For "é", bytes c3 a9, n is 1: 0xc3 & 0x1f gives 3, and 3
	// << 6 joined with 0x29 gives 0xe9.
	static const unsigned mascara[] = {0x7f, 0x1f, 0x0f, 0x07};
	unsigned c = static_cast<unsigned char>(s[k]) & mascara[n];
	for (int j = 1; j <= n; j++)
		c = (c << 6) | (static_cast<unsigned char>(s[k + static_cast<size_t>(j)]) & 0x3f);
	return c;
}

// Caracteres que mudam a tela ou a ordem do texto sem aparecer.
static bool invisivel(unsigned c)
{
	// Beyond the control codes, these are the zero-width characters and direction marks, then the
	// direction embeddings and isolates. U+202E, for one, would show the text after it in reverse
	// order.
	return c < 32 || c == 127 || (c >= 0x80 && c < 0xa0) || (c >= 0x200b && c <= 0x200f) ||
	       (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// Escapes byte by byte, not by character: U+200B comes out as \xe2\x80\x8b.
static std::string escapa(const std::string &bytes)
{
	static const char hexa[] = "0123456789abcdef";
	std::string r;
	for (char c : bytes) {
		auto b = static_cast<unsigned char>(c);
		r += std::string("\\x") + hexa[b >> 4] + hexa[b & 15];
	}
	return r;
}

// Walks the name one character at a time, keeping readable UTF-8, accents included, and escaping
// the rest, so that a folder name cannot break lines or move the cursor in the report.
std::string nome_seguro(const std::string &nome)
{
	std::string r;
	for (size_t k = 0; k < nome.size();) {
		int n = continuacoes(static_cast<unsigned char>(nome[k]));
		// The whole character must fit in the name: a c3 as the last byte is invalid, and the loop
		// below never reads past the end.
		bool valido = n >= 0 && k + static_cast<size_t>(n) < nome.size();
		for (int j = 1; valido && j <= n; j++)
			valido = (static_cast<unsigned char>(nome[k + static_cast<size_t>(j)]) &
				  0xc0) == 0x80;
		// An invalid byte advances by just one, so a good character right after it is still
		// recognised.
		size_t tamanho = valido ? static_cast<size_t>(n) + 1 : 1;
		std::string um = nome.substr(k, tamanho);
		// The validity test must come first: with n at -1, codigo would index its mask table out
		// of bounds. The backslash is doubled so that a name with a literal \x0a does not read
		// like an escaped line break.
		if (!valido || invisivel(codigo(nome, k, n)) || um == "\\")
			r += um == "\\" ? "\\\\" : escapa(um);
		else
			r += um;
		k += tamanho;
	}
	return r;
}

// tamanho is the size of the full text, which may be more than the bytes kept in the excerpt, so
// the count shown comes from it.
static std::string mostra(const trecho &t)
{
	std::string r = visivel(t.bytes.substr(0, bytes_mostrados));
	if (t.tamanho > bytes_mostrados)
		r += "... (" + std::to_string(t.tamanho) + " bytes)";
	return r;
}

// Cuts the bytes but passes on the original size, so the other form still announces how much there
// was.
static std::string mostra(const std::string &bytes)
{
	return mostra(trecho{bytes.substr(0, bytes_mostrados), bytes.size()});
}

// The expected output is already a description, so it is cut without being escaped. A negative
// status means there was none to show.
static std::string mostra_execucao(const execucao_vista &v)
{
	std::string r;
	r += "    entrada:        " + mostra(v.entrada) + "\n";
	r += "    saída esperada: " + v.esperada.substr(0, 2 * bytes_mostrados) + "\n";
	r += "    saída obtida:   " + mostra(v.saida) + "\n";
	std::string obtido = v.status >= 0 ? std::to_string(v.status) : "nenhum";
	r += "    status esperado " + v.status_esperado + ", obtido " + obtido + "\n";
	if (v.erro.tamanho > 0)
		r += "    saída de erro:  " + mostra(v.erro) + "\n";
	if (!v.anomalia.empty())
		r += "    o programa " + v.anomalia + "\n";
	return r;
}

static std::string junta(const std::vector<std::string> &nomes)
{
	std::string r;
	for (const std::string &n : nomes)
		r += (r.empty() ? "" : ", ") + n;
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
	// Splits at the first ": " only. Without one, the whole text is the type and the value stays
	// empty.
	size_t dois_pontos = e.find(": ");
	std::string tipo = e.substr(0, dois_pontos);
	std::string valor = dois_pontos == std::string::npos ? "" : e.substr(dois_pontos + 2);
	size_t k = 0;
	// tipos and valores run in parallel, the same index for both, in order of first appearance;
	// they must always grow together.
	while (k < tipos->size() && (*tipos)[k] != tipo)
		k++;
	if (k == tipos->size()) {
		tipos->push_back(tipo);
		valores->push_back(valor);
		return;
	}
	std::string &v = (*valores)[k];
	// The separators on both sides make it compare whole values: with "11.5" in the list, "1.5" is
	// still new, though it is part of it.
	if (!valor.empty() && (", " + v + ", ").find(", " + valor + ", ") == std::string::npos)
		v += ", " + valor;
}

// O trecho de um programa que rodou.
static std::string trecho_do_programa(const resultado_programa &p)
{
	// The details are gathered first because the heading, which comes before them, needs the final
	// counts.
	std::string detalhes;
	int casos = 0;
	int casos_ok = 0;
	int mostradas = 0;
	std::vector<std::string> tipos;   // o que cada lugar livre e
	std::vector<std::string> valores; // os valores que mostrou, sem repetir
	for (const resultado_caso &c : p.casos) {
		casos++;
		casos_ok += c.passou ? 1 : 0;
		if (c.passou) {
			for (const std::string &e : c.escolhas)
				junta_escolha(e, &tipos, &valores);
			continue;
		}
		// The counter goes on rising past the limit, so with five failures it ends at 5 and the
		// line below announces 2 more. Cases that did not run are dropped before it and do not
		// count.
		if (!c.rodou || mostradas++ >= falhas_mostradas)
			continue;
		detalhes += "  caso \"" + c.nome + "\"\n";
		// The explanation of an output that changed between runs replaces the view, where the
		// first run could look right.
		if (!c.falha.empty())
			detalhes += "    " + c.falha + "\n";
		else
			detalhes += mostra_execucao(c.vista);
	}
	if (mostradas > falhas_mostradas)
		detalhes += "  (e mais " + std::to_string(mostradas - falhas_mostradas) +
			    " casos que falharam)\n";
	if (p.estado == situacao::travou)
		detalhes += "  o programa trava ou escreve sem parar: os casos restantes, as "
			    "conversas e o modelo não rodaram\n";

	int conversas = 0;
	int conversas_ok = 0;
	for (const resultado_conversa &c : p.conversas) {
		conversas++;
		conversas_ok += c.passou ? 1 : 0;
		// A conversation that did not run weighs in the total of the heading but gets no lines of
		// its own.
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
		detalhes += "  modelo, sorteio " + std::to_string(p.modelo.sorteios) + "\n";
		detalhes += mostra_execucao(p.modelo.vista);
	}
	for (size_t k = 0; k < tipos.size(); k++)
		detalhes += "  escolha do programa: " + tipos[k] +
			    (valores[k].empty() ? "" : ": " + valores[k]) + "\n";

	std::string modelo = !p.modelo.rodou ? "não rodou"
			     : p.modelo.falhou
				     ? "falhou no sorteio " + std::to_string(p.modelo.sorteios) +
					       " de " + std::to_string(p.modelo.total)
				     : std::to_string(p.modelo.total) + " sorteios";
	std::string r = p.programa + ": " + (p.estado == situacao::passou ? "passou" : "FALHOU") +
			" (casos " + conta(casos_ok, casos) + ", conversas " +
			conta(conversas_ok, conversas) + ", modelo " + modelo + ")\n";
	if (!p.aviso.empty())
		r += "  " + p.aviso + "\n";
	return r + detalhes;
}

// A file that is there but cannot be executed counts as found.
bool achou_algum(const resultado_aluno &a)
{
	for (const resultado_programa &p : a.programas)
		if (p.estado != situacao::ausente)
			return true;
	return false;
}

// Absent programs do not count against the student, so this is also true when none was found;
// achou_algum tells the two cases apart.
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

// A folder error ends the report at once, since there are no results to tell. Each report closes
// with a blank line, which separates it from the next.
std::string relatorio_do_aluno(const resultado_aluno &a)
{
	std::string r = "== " + nome_seguro(a.nome) + "\n";
	if (!a.erro.empty())
		return r + "ERRO: a pasta " + a.erro + "\n\n";
	if (!achou_algum(a)) {
		std::vector<std::string> seis;
		for (const resultado_programa &p : a.programas)
			seis.push_back(p.programa);
		r += "nenhum dos seis programas está nesta pasta (" + junta(seis) + ")\n";
	}
	for (const resultado_programa &p : a.programas) {
		if (p.estado == situacao::nao_executavel)
			r += p.programa + ": FALHOU: o arquivo " + visivel(p.arquivo) + " " +
			     p.problema + "\n";
		else if (p.estado != situacao::ausente)
			r += trecho_do_programa(p);
	}
	std::vector<std::string> faltam = ausentes(a);
	// With none found, the full list was already given above.
	if (!faltam.empty() && achou_algum(a))
		r += "ausentes: " + junta(faltam) + "\n";
	// An absent program can still carry a warning, and trecho_do_programa, which prints the
	// others, is not called for it.
	for (const resultado_programa &p : a.programas)
		if (p.estado == situacao::ausente && !p.aviso.empty())
			r += p.programa + ": " + p.aviso + "\n";
	return r + "\n";
}

// One line per student, returned without a line break, unlike the report.
std::string resumo_do_aluno(const resultado_aluno &a)
{
	std::string r = nome_seguro(a.nome) + ": ";
	if (!a.erro.empty())
		return r + "ERRO: a pasta " + a.erro;
	if (!achou_algum(a))
		return r + "ERRO: nenhum dos seis programas";
	std::vector<std::string> achados;
	std::vector<std::string> falharam;
	for (const resultado_programa &p : a.programas) {
		if (p.estado == situacao::ausente)
			continue;
		achados.push_back(p.programa);
		if (p.estado != situacao::passou)
			falharam.push_back(p.programa);
	}
	// The first number changes meaning: with five found and two failing it reads "2 de 5", the
	// failures; with all passing, "5 de 5".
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
