// Texto para quem le: nomes de fora escapados, linhas cortadas na largura da tela.
#include "texto.h"

#include "processo.h"

size_t caracteres(const std::string &texto)
{
	size_t n = 0;
	// In UTF-8 the bytes of the form 10xxxxxx continue a character, so only the others count: "é"
	// has two bytes and counts as 1.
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
		// n grows only at the first byte of a character, so the cut never splits one. The last
		// column is kept for the ellipsis: "abcdef" at width 4 gives "abc…".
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
		// A final newline adds no empty line, but one in the middle does: "a\n\nb\n" gives "a", ""
		// and "b".
		k = fim + 1;
	}
	return r;
}

std::string recua(const std::string &texto, const std::string &recuo)
{
	std::string r;
	for (std::string l : linhas_de(texto)) {
		// Tabs become spaces before texto_visivel sees the line, so they remain indentation.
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
	// linhas_de drops the final newline, so it is put back here.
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

// Pads by characters, not bytes, and never cuts a longer text.
std::string completa(const std::string &texto, size_t largura)
{
	size_t n = caracteres(texto);
	return n >= largura ? texto : texto + std::string(largura - n, ' ');
}
