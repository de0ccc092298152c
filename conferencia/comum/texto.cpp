// Texto para quem le: nomes de fora escapados, linhas cortadas na largura da tela.
#include "texto.h"

size_t caracteres(const std::string &texto)
{
	size_t n = 0;
	for (char c : texto)
		n += (static_cast<unsigned char>(c) & 0xc0) != 0x80 ? 1 : 0;
	return n;
}

std::string corta(const std::string &linha, size_t largura)
{
	if (largura == 0 || caracteres(linha) <= largura)
		return linha;
	std::string r;
	size_t n = 0;
	for (char c : linha) {
		bool comeca = (static_cast<unsigned char>(c) & 0xc0) != 0x80;
		if (comeca && ++n == largura)
			break;
		r += c;
	}
	return r + "…";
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
	size_t n = caracteres(texto);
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
