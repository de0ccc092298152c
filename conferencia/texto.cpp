// Texto para quem le: nomes de fora escapados, linhas cortadas na largura da tela.
#include "texto.h"

// Quantos bytes de continuacao segue este, no UTF-8; -1 se nao comeca um caracter.
static int continuacoes(unsigned char b)
{
	if (b < 0x80)
		return 0;
	if (b >= 0xc2 && b <= 0xdf)
		return 1;
	if (b >= 0xe0 && b <= 0xef)
		return 2;
	if (b >= 0xf0 && b <= 0xf4)
		return 3;
	return -1;
}

// O codigo do caracter UTF-8 que comeca em k, com n continuacoes ja conferidas.
static unsigned codigo(const std::string &s, size_t k, int n)
{
	static const unsigned mascara[] = {0x7f, 0x1f, 0x0f, 0x07};
	unsigned c = static_cast<unsigned char>(s[k]) & mascara[n];
	for (int j = 1; j <= n; j++)
		c = (c << 6) | (static_cast<unsigned char>(s[k + static_cast<size_t>(j)]) & 0x3f);
	return c;
}

// Caracteres que mudam a tela ou a ordem do texto sem aparecer.
static bool invisivel(unsigned c)
{
	return c < 32 || c == 127 || (c >= 0x80 && c < 0xa0) || (c >= 0x200b && c <= 0x200f) ||
	       (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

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

std::string nome_seguro(const std::string &nome)
{
	std::string r;
	for (size_t k = 0; k < nome.size();) {
		int n = continuacoes(static_cast<unsigned char>(nome[k]));
		bool valido = n >= 0 && k + static_cast<size_t>(n) < nome.size();
		for (int j = 1; valido && j <= n; j++)
			valido = (static_cast<unsigned char>(nome[k + static_cast<size_t>(j)]) &
				  0xc0) == 0x80;
		size_t tamanho = valido ? static_cast<size_t>(n) + 1 : 1;
		std::string um = nome.substr(k, tamanho);
		if (!valido || invisivel(codigo(nome, k, n)) || um == "\\")
			r += um == "\\" ? "\\\\" : escapa(um);
		else
			r += um;
		k += tamanho;
	}
	return r;
}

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

std::string corta_linhas(const std::string &texto, size_t largura)
{
	std::string r;
	size_t k = 0;
	while (k < texto.size()) {
		size_t fim = texto.find('\n', k);
		if (fim == std::string::npos)
			fim = texto.size();
		r += corta(texto.substr(k, fim - k), largura);
		if (fim < texto.size())
			r += '\n';
		k = fim + 1;
	}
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
