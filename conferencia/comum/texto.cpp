// Texto para quem le: nomes de fora escapados, linhas cortadas na largura da tela.
#include "texto.h"

#include <cwchar>

#include <locale.h>

// O espaco de mais no recuo da continuacao de uma linha quebrada.
constexpr size_t recuo_da_continuacao = 2;
// Do que cabe na largura, a parte que o comeco em comum de uma diferenca pode tomar.
constexpr size_t divisor_do_comeco = 3;

size_t caracteres(const std::string &texto)
{
	size_t n = 0;
	for (char c : texto)
		n += (static_cast<unsigned char>(c) & 0xc0) != 0x80 ? 1 : 0;
	return n;
}

// A lingua C.UTF-8, so para o wcwidth: a do processo fica a "C". E um fato do processo,
// criada uma vez e nunca trocada.
static locale_t lingua_utf8()
{
	static locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
	return l;
}

// O caractere que comeca em k: quantos bytes tem e quantas colunas ocupa. Um byte que nao
// comeca um caractere valido conta como um, de uma coluna.
static size_t um_caractere(const std::string &s, size_t k, size_t *largura)
{
	auto c = static_cast<unsigned char>(s[k]);
	size_t n = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
	if (k + n > s.size())
		n = 1;
	for (size_t j = 1; j < n; j++)
		if ((static_cast<unsigned char>(s[k + j]) & 0xc0) != 0x80)
			n = 1;
	*largura = 1;
	locale_t l = lingua_utf8();
	if (n == 1 || l == static_cast<locale_t>(nullptr))
		return n;
	locale_t antes = uselocale(l);
	wchar_t w = 0;
	std::mbstate_t estado{};
	if (std::mbrtowc(&w, s.data() + k, n, &estado) == n) {
		int colunas = wcwidth(w);
		*largura = colunas < 0 ? 1 : static_cast<size_t>(colunas);
	}
	uselocale(antes);
	return n;
}

size_t colunas(const std::string &texto)
{
	size_t r = 0;
	for (size_t k = 0; k < texto.size();) {
		size_t largura = 0;
		k += um_caractere(texto, k, &largura);
		r += largura;
	}
	return r;
}

// Quantos bytes do comeco do texto cabem nas colunas dadas, sem partir um caractere.
static size_t bytes_que_cabem(const std::string &texto, size_t largura)
{
	size_t usadas = 0;
	size_t k = 0;
	while (k < texto.size()) {
		size_t l = 0;
		size_t n = um_caractere(texto, k, &l);
		if (usadas + l > largura)
			break;
		usadas += l;
		k += n;
	}
	return k;
}

std::string corta(const std::string &linha, size_t largura)
{
	if (largura == 0 || colunas(linha) <= largura)
		return linha;
	return linha.substr(0, bytes_que_cabem(linha, largura - 1)) + "…";
}

// Uma linha longa quebrada: as palavras juntas ate a largura, e as maiores partidas.
static std::string quebra(const std::string &linha, size_t largura)
{
	size_t recuo = linha.find_first_not_of(' ');
	recuo = recuo == std::string::npos ? 0 : recuo;
	size_t continuacao = recuo + recuo_da_continuacao;
	if (continuacao * 2 > largura)
		continuacao = 0;
	std::string r;
	std::string atual = linha.substr(0, recuo);
	bool vazia = true; // a linha atual ainda nao tem palavra
	size_t k = recuo;
	while (k < linha.size()) {
		size_t fim = linha.find(' ', k);
		fim = fim == std::string::npos ? linha.size() : fim;
		std::string palavra = linha.substr(k, fim - k);
		k = fim + 1;
		std::string com = vazia ? atual + palavra : atual + " " + palavra;
		if (colunas(com) <= largura) {
			atual = com;
			vazia = false;
			continue;
		}
		if (!vazia) {
			r += atual + "\n";
			atual = std::string(continuacao, ' ');
		}
		// A palavra que nao cabe numa linha inteira se parte.
		while (colunas(atual + palavra) > largura) {
			size_t cabe = bytes_que_cabem(palavra, largura - colunas(atual));
			cabe = cabe == 0 ? 1 : cabe;
			r += atual + palavra.substr(0, cabe) + "\n";
			palavra = palavra.substr(cabe);
			atual = std::string(continuacao, ' ');
		}
		atual += palavra;
		vazia = false;
	}
	return r + atual;
}

std::string quebra_linhas(const std::string &texto, size_t largura)
{
	std::string r;
	std::vector<std::string> l = linhas_de(texto);
	for (size_t k = 0; k < l.size(); k++) {
		bool cabe = largura == 0 || colunas(l[k]) <= largura;
		r += (cabe ? l[k] : quebra(l[k], largura)) + (k + 1 < l.size() ? "\n" : "");
	}
	if (!texto.empty() && texto.back() == '\n')
		r += '\n';
	return r;
}

// As unidades de um texto visivel, que nao se partem: um escape (\n, \", \x41), um lugar
// livre entre « e », ou um caractere.
static std::vector<std::string> unidades(const std::string &t)
{
	std::vector<std::string> r;
	size_t k = 0;
	while (k < t.size()) {
		size_t n = 1;
		if (t[k] == '\\' && k + 1 < t.size())
			n = t[k + 1] == 'x' && k + 3 < t.size() ? 4 : 2;
		else if (t.compare(k, 2, "«") == 0 && t.find("»", k) != std::string::npos)
			n = t.find("»", k) + 2 - k;
		else {
			size_t l = 0;
			n = um_caractere(t, k, &l);
		}
		r.push_back(t.substr(k, n));
		k += n;
	}
	return r;
}

// As unidades do comeco do texto que cabem na largura; reticencias no fim se nao cabem todas.
static std::string frente(const std::string &texto, size_t largura)
{
	if (colunas(texto) <= largura)
		return texto;
	std::string r;
	for (const std::string &u : unidades(texto)) {
		if (colunas(r + u) + 1 > largura)
			break;
		r += u;
	}
	return r + "…";
}

lados_da_diferenca lado_a_lado(const std::string &comum, const std::string &esperado,
			       const std::string &obtido, size_t largura)
{
	lados_da_diferenca r;
	std::string antes = comum;
	size_t cabe_antes = largura / divisor_do_comeco;
	if (colunas(comum) > cabe_antes) {
		// O fim do comeco, o que fica perto da diferenca.
		std::vector<std::string> u = unidades(comum);
		antes.clear();
		for (size_t k = u.size(); k > 0; k--) {
			if (colunas(u[k - 1] + antes) + 1 > cabe_antes)
				break;
			antes = u[k - 1] + antes;
		}
		antes = "…" + antes;
	}
	r.coluna = colunas(antes);
	size_t resto = largura > r.coluna ? largura - r.coluna : 0;
	r.esperado = antes + frente(esperado, resto);
	r.obtido = antes + frente(obtido, resto);
	return r;
}

std::vector<std::string> linhas_de(const std::string &texto)
{
	std::vector<std::string> r;
	size_t k = 0;
	while (k < texto.size()) {
		size_t fim = texto.find('\n', k);
		if (fim == std::string::npos)
			fim = texto.size();
		r.push_back(texto.substr(k, fim - k));
		k = fim + 1;
	}
	return r;
}

std::string recua(const std::string &texto, const std::string &recuo)
{
	std::string r;
	for (std::string l : linhas_de(texto)) {
		for (size_t k = l.find('\t'); k != std::string::npos; k = l.find('\t', k))
			l.replace(k, 1, "    ");
		r += recuo + texto_visivel(l) + "\n";
	}
	return r;
}

std::string corta_linhas(const std::string &texto, size_t largura)
{
	std::string r;
	std::vector<std::string> l = linhas_de(texto);
	for (size_t k = 0; k < l.size(); k++)
		r += corta(l[k], largura) + (k + 1 < l.size() ? "\n" : "");
	if (!texto.empty() && texto.back() == '\n')
		r += '\n';
	return r;
}

std::string junta(const std::vector<std::string> &nomes, const std::string &entre)
{
	std::string r;
	for (const std::string &n : nomes)
		r += (r.empty() ? "" : entre) + n;
	return r;
}

std::string formas_em_linhas(const std::string &formas, const std::string &recuo)
{
	std::string r;
	for (char c : formas)
		r += c == '\n' ? "\n" + recuo + "ou " : std::string(1, c);
	return r;
}

std::string completa(const std::string &texto, size_t largura)
{
	size_t n = colunas(texto);
	return n >= largura ? texto : texto + std::string(largura - n, ' ');
}

std::string visivel(const std::string &bytes)
{
	static const char hexa[] = "0123456789abcdef";
	std::string r = "\"";
	for (char c : bytes) {
		auto b = static_cast<unsigned char>(c);
		if (c == '\n')
			r += "\\n";
		else if (c == '\r')
			r += "\\r";
		else if (c == '\t')
			r += "\\t";
		else if (c == '\0')
			r += "\\0";
		else if (c == '"' || c == '\\')
			r += std::string("\\") + c;
		else if (b < 32 || b >= 127)
			r += std::string("\\x") + hexa[b >> 4] + hexa[b & 15];
		else
			r += c;
	}
	return r + "\"";
}

// Quantos bytes tem o caractere UTF-8 que comeca em k, se for valido e se imprimir; 0
// senao. Ficam de fora os controles C1 e os que invertem ou escondem o texto.
static size_t caractere_imprimivel(const std::string &s, size_t k)
{
	auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
	unsigned char c = b(k);
	size_t n = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
	if (n == 0 || k + n > s.size())
		return 0;
	unsigned long ponto = c & (0x7f >> n);
	for (size_t i = 1; i < n; i++) {
		if ((b(k + i) & 0xc0) != 0x80)
			return 0;
		ponto = (ponto << 6) | (b(k + i) & 0x3f);
	}
	bool curto = (n == 3 && ponto < 0x800) || (n == 4 && ponto < 0x10000);
	bool controle = ponto < 0xa0 || (ponto >= 0x200b && ponto <= 0x200f) ||
			(ponto >= 0x2028 && ponto <= 0x202e) ||
			(ponto >= 0x2060 && ponto <= 0x206f) ||
			(ponto >= 0xd800 && ponto <= 0xdfff) || ponto == 0xfeff || ponto > 0x10ffff;
	return curto || controle ? 0 : n;
}

// Os bytes de controle (e, se pedido, a barra invertida) como \xNN.
static std::string escapado(const std::string &nome, bool barra)
{
	static const char hexa[] = "0123456789abcdef";
	std::string r;
	for (size_t k = 0; k < nome.size();) {
		auto b = static_cast<unsigned char>(nome[k]);
		size_t n = b >= 0x80 ? caractere_imprimivel(nome, k) : 0;
		if (n > 0) {
			r += nome.substr(k, n);
			k += n;
			continue;
		}
		if (b < 32 || b >= 127 || (barra && b == '\\'))
			r += std::string("\\x") + hexa[b >> 4] + hexa[b & 15];
		else
			r += nome[k];
		k++;
	}
	return r;
}

std::string nome_visivel(const std::string &nome)
{
	return escapado(nome, true);
}

std::string texto_visivel(const std::string &texto)
{
	return escapado(texto, false);
}

// Os caracteres especiais da marcacao como entidades; as aspas so quando pedido.
static std::string escapa_marcacao(const std::string &texto, bool aspas)
{
	std::string r;
	for (char c : texto) {
		if (c == '&')
			r += "&amp;";
		else if (c == '<')
			r += "&lt;";
		else if (c == '>')
			r += "&gt;";
		else if (aspas && c == '"')
			r += "&quot;";
		else
			r += c;
	}
	return r;
}

std::string em_html(const std::string &texto)
{
	return escapa_marcacao(texto, true);
}

std::string em_texto_xml(const std::string &texto)
{
	return escapa_marcacao(texto, false);
}
