// Moldes da saida: encaixe de uma saida num molde e a sua forma de expressao regular.
#include "molde.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "processo.h"

// Um numero escrito nunca passa disto; poupa o encaixe de tentar fins sem sentido.
constexpr size_t maximo_numero = 64;

pedaco texto(const std::string &bytes)
{
	return {tipo_de_pedaco::texto, bytes, ""};
}

pedaco eco(const std::string &bytes)
{
	return {tipo_de_pedaco::eco, bytes, ""};
}

pedaco byte_livre(const char *o_que)
{
	return {tipo_de_pedaco::byte_livre, "", o_que};
}

pedaco resto_livre(const char *o_que)
{
	return {tipo_de_pedaco::resto_livre, "", o_que};
}

pedaco inteiro_livre(const char *o_que)
{
	return {tipo_de_pedaco::inteiro_livre, "", o_que};
}

pedaco decimal_livre(const char *o_que)
{
	return {tipo_de_pedaco::decimal_livre, "", o_que};
}

pedaco decimal(const std::string &escrito)
{
	return {tipo_de_pedaco::decimal, escrito, ""};
}

molde exato(const std::string &bytes)
{
	molde m;
	m.formas.push_back({{texto(bytes)}, ""});
	return m;
}

molde uniao(const molde &a, const molde &b)
{
	molde r = a;
	for (const forma &f : b.formas)
		r.formas.push_back(f);
	r.status_livre = a.status_livre || b.status_livre;
	return r;
}

static bool digito(char c)
{
	return c >= '0' && c <= '9';
}

static bool minuscula(char c)
{
	return c >= 'a' && c <= 'z';
}

// Um int como o << e o printf o escrevem: sem zeros a esquerda, sem sinal de mais.
static bool inteiro_valido(const std::string &t)
{
	size_t k = t.size() > 0 && t[0] == '-' ? 1 : 0;
	if (k == t.size() || (t[k] == '0' && t.size() > k + 1) || t == "-0")
		return false;
	for (size_t j = k; j < t.size(); j++)
		if (!digito(t[j]))
			return false;
	long long v = std::strtoll(t.c_str(), nullptr, 10);
	return t.size() <= 11 && v >= -2147483648LL && v <= 2147483647LL;
}

// Digitos a partir de k; devolve onde pararam.
static size_t digitos(const std::string &t, size_t k)
{
	while (k < t.size() && digito(t[k]))
		k++;
	return k;
}

// Um float em notacao geral: infinito, NaN, plano ou com expoente de dois ou tres digitos.
static bool decimal_valido(const std::string &t)
{
	size_t k = t.size() > 0 && t[0] == '-' ? 1 : 0;
	std::string resto = t.substr(k);
	if (resto == "inf" || resto == "nan")
		return true;
	size_t j = digitos(t, k);
	if (j == k)
		return false;
	if (j < t.size() && t[j] == '.') {
		size_t f = digitos(t, j + 1);
		if (f == j + 1)
			return false;
		j = f;
	}
	if (j == t.size())
		return true;
	if (t[j] != 'e' || j + 1 >= t.size() || (t[j + 1] != '+' && t[j + 1] != '-'))
		return false;
	size_t e = digitos(t, j + 2);
	return e == t.size() && (e - j - 2 == 2 || e - j - 2 == 3);
}

// O expoente de tres digitos com zero a frente vira o de dois: 1e-005 e 1e-05.
static std::string expoente_de_dois(const std::string &t)
{
	size_t e = t.find('e');
	if (e == std::string::npos || t.size() - e != 5 || t[e + 2] != '0')
		return t;
	return t.substr(0, e + 2) + t.substr(e + 3);
}

static bool encaixa_de(const std::vector<pedaco> &p, size_t i, const std::string &s, size_t k,
		       folga com_folga, std::vector<std::string> *escolhas);

static bool fim_de_linha(char c)
{
	return c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

static bool branco_com_folga(char c, bool espacos)
{
	return fim_de_linha(c) || (espacos && (c == ' ' || c == '\t'));
}

static bool texto_ou_eco(tipo_de_pedaco t)
{
	return t == tipo_de_pedaco::texto || t == tipo_de_pedaco::eco;
}

// Os bytes exatos do pedaco i com folga de brancos: cada byte que nao e branco tem de vir na
// ordem; os brancos, dos dois lados, podem sobrar ou faltar. Onde o texto acaba, a saida pode
// ter ainda brancos, e cada fim possivel e tentado. Os espacos do eco so tem folga quando
// nao sao o assunto.
static bool texto_com_folga(const std::vector<pedaco> &p, size_t i, const std::string &s, size_t k,
			    folga f, std::vector<std::string> *escolhas)
{
	const std::string &t = p[i].texto;
	bool espacos = f == folga::brancos || p[i].tipo == tipo_de_pedaco::texto;
	size_t a = 0;
	for (;;) {
		while (a < t.size() && branco_com_folga(t[a], espacos))
			a++;
		if (a == t.size())
			break;
		while (k < s.size() && branco_com_folga(s[k], espacos))
			k++;
		if (k >= s.size() || s[k] != t[a])
			return false;
		a++;
		k++;
	}
	for (;; k++) {
		if (encaixa_de(p, i + 1, s, k, f, escolhas))
			return true;
		if (k >= s.size() || !branco_com_folga(s[k], espacos))
			return false;
	}
}

// O texto t e um numero que o pedaco aceita: um inteiro ou um decimal livres, ou o decimal
// dado, com o expoente de dois ou tres digitos.
// O que um float escreve: o numero, lido de volta num float e escrito de novo, sai igual.
// Um double alem do maior float (1e+39) ou com mais precisao que ele nao passa.
static bool escrito_por_um_float(const std::string &t)
{
	size_t k = t.size() > 0 && t[0] == '-' ? 1 : 0;
	if (t.compare(k, std::string::npos, "inf") == 0 ||
	    t.compare(k, std::string::npos, "nan") == 0)
		return true;
	char de_novo[64];
	std::snprintf(de_novo, sizeof de_novo, "%g",
		      static_cast<double>(static_cast<float>(std::strtod(t.c_str(), nullptr))));
	return expoente_de_dois(t) == de_novo;
}

static bool numero_do_pedaco(const pedaco &um, const std::string &t)
{
	if (um.tipo == tipo_de_pedaco::inteiro_livre)
		return inteiro_valido(t);
	if (um.tipo == tipo_de_pedaco::decimal_livre)
		return decimal_valido(t) && escrito_por_um_float(t);
	return decimal_valido(t) && expoente_de_dois(t) == um.texto;
}

static bool encaixa_de(const std::vector<pedaco> &p, size_t i, const std::string &s, size_t k,
		       folga com_folga, std::vector<std::string> *escolhas)
{
	if (i == p.size())
		return k == s.size();
	const pedaco &um = p[i];
	switch (um.tipo) {
	case tipo_de_pedaco::texto:
	case tipo_de_pedaco::eco:
		if (com_folga != folga::nenhuma)
			return texto_com_folga(p, i, s, k, com_folga, escolhas);
		return s.compare(k, um.texto.size(), um.texto) == 0 &&
		       encaixa_de(p, i + 1, s, k + um.texto.size(), com_folga, escolhas);
	case tipo_de_pedaco::byte_livre:
		if (k >= s.size() || minuscula(s[k]) ||
		    !encaixa_de(p, i + 1, s, k + 1, com_folga, escolhas))
			return false;
		escolhas->insert(escolhas->begin(),
				 std::string(um.o_que) + ": " + visivel(s.substr(k, 1)));
		return true;
	case tipo_de_pedaco::resto_livre:
		if (!encaixa_de(p, i + 1, s, s.size(), com_folga, escolhas))
			return false;
		escolhas->insert(escolhas->begin(), std::string(um.o_que) + ": " +
							    (k == s.size() ? std::string("nada")
									   : visivel(s.substr(k))));
		return true;
	default:
		break;
	}
	// Um numero: do fim mais longo ao mais curto, o primeiro que for valido e deixar o
	// resto encaixar.
	for (size_t n = std::min(maximo_numero, s.size() - k); n > 0; n--) {
		std::string t = s.substr(k, n);
		bool ok = numero_do_pedaco(um, t);
		if (!ok || !encaixa_de(p, i + 1, s, k + n, com_folga, escolhas))
			continue;
		if (um.tipo != tipo_de_pedaco::decimal)
			escolhas->insert(escolhas->begin(), std::string(um.o_que) + ": " + t);
		return true;
	}
	return false;
}

// Quantos bytes dos textos fixos de uma forma, fora os brancos, podem vir trocados, a mais
// ou a menos para que a falha ainda seja so de texto fixo.
constexpr int bytes_errados_no_texto_fixo = 8;
constexpr int custo_impossivel = 1 << 20;
// Uma saida maior que isto nao e a de um rotulo errado; poupa a memoria do encaixe, que
// cresce com a saida, de quem escreve sem parar.
constexpr size_t maior_saida_do_texto_fixo = 4096;

// Um passo do encaixe que so olha as partes que vem da entrada: uma linha de texto fixo, que
// casa com qualquer trecho da linha da saida pelo que custa, um fim de linha, ou um pedaco.
struct passo_do_encaixe {
	bool fixo;
	bool fim_de_linha;
	std::string sem_brancos; // a linha do texto fixo, sem os brancos
	const pedaco *p;
	// Colado a uma parte que vem da entrada, o texto fixo tem de ter, do lado dela, o
	// mesmo byte que nao e branco: senao o trecho livre comeria um numero a mais, ou o
	// nome que nao devia estar ali.
	bool ancora_antes = false;
	bool ancora_depois = false;
};

static bool branco_dentro_da_linha(char c)
{
	return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

static std::vector<passo_do_encaixe> passos_de(const std::vector<pedaco> &ps)
{
	std::vector<passo_do_encaixe> r;
	for (const pedaco &p : ps) {
		if (p.tipo != tipo_de_pedaco::texto) {
			r.push_back({false, false, "", &p});
			continue;
		}
		if (r.empty() || !r.back().fixo)
			r.push_back({true, false, "", nullptr});
		for (char c : p.texto) {
			if (c == '\n') {
				r.push_back({false, true, "", nullptr});
				r.push_back({true, false, "", nullptr});
			} else if (!branco_dentro_da_linha(c)) {
				r.back().sem_brancos += c;
			}
		}
	}
	for (size_t i = 0; i < r.size(); i++) {
		if (!r[i].fixo)
			continue;
		r[i].ancora_antes = i > 0 && r[i - 1].p != nullptr;
		r[i].ancora_depois = i + 1 < r.size() && r[i + 1].p != nullptr;
	}
	return r;
}

struct encaixe_do_fixo {
	const std::vector<passo_do_encaixe> &passos;
	const std::string &s;
	std::vector<std::vector<int>> visto; // -1: ainda nao calculado
};

// O menor custo de casar os passos de i em diante com a saida de k em diante.
static int custo_de(encaixe_do_fixo *e, size_t i, size_t k)
{
	if (i == e->passos.size())
		return k == e->s.size() ? 0 : custo_impossivel;
	int &memo = e->visto[i][k];
	if (memo >= 0)
		return memo;
	const std::string &s = e->s;
	const passo_do_encaixe &um = e->passos[i];
	int melhor = custo_impossivel;
	if (um.fim_de_linha) {
		if (k < s.size() && s[k] == '\n')
			melhor = custo_de(e, i + 1, k + 1);
	} else if (um.fixo) {
		// A distancia de edicao entre a linha do texto fixo e cada trecho da saida que
		// comeca em k e nao passa do fim da linha, sem contar os brancos.
		const std::string &t = um.sem_brancos;
		std::vector<int> linha(t.size() + 1);
		for (size_t j = 0; j <= t.size(); j++)
			linha[j] = static_cast<int>(j);
		char primeiro = '\0';
		char ultimo = '\0';
		bool vazio = true;
		for (size_t fim = k;; fim++) {
			bool antes = !um.ancora_antes ||
				     (t.empty() ? vazio : !vazio && primeiro == t[0]);
			bool depois = !um.ancora_depois ||
				      (t.empty() ? vazio : !vazio && ultimo == t.back());
			if (linha[t.size()] <= bytes_errados_no_texto_fixo && antes && depois)
				melhor =
					std::min(melhor, linha[t.size()] + custo_de(e, i + 1, fim));
			if (fim >= s.size() || s[fim] == '\n')
				break;
			if (branco_dentro_da_linha(s[fim]))
				continue;
			if (vazio)
				primeiro = s[fim];
			ultimo = s[fim];
			vazio = false;
			int diagonal = linha[0];
			linha[0]++;
			for (size_t j = 1; j <= t.size(); j++) {
				int acima = linha[j];
				linha[j] = std::min({acima + 1, linha[j - 1] + 1,
						     diagonal + (t[j - 1] == s[fim] ? 0 : 1)});
				diagonal = acima;
			}
		}
	} else {
		const pedaco &p = *um.p;
		switch (p.tipo) {
		case tipo_de_pedaco::eco:
			if (s.compare(k, p.texto.size(), p.texto) == 0)
				melhor = custo_de(e, i + 1, k + p.texto.size());
			break;
		case tipo_de_pedaco::byte_livre:
			if (k < s.size() && !minuscula(s[k]))
				melhor = custo_de(e, i + 1, k + 1);
			break;
		case tipo_de_pedaco::resto_livre:
			melhor = custo_de(e, i + 1, s.size());
			break;
		default:
			for (size_t n = std::min(maximo_numero, s.size() - k); n > 0; n--)
				if (numero_do_pedaco(p, s.substr(k, n)))
					melhor = std::min(melhor, custo_de(e, i + 1, k + n));
			break;
		}
	}
	memo = std::min(melhor, custo_impossivel);
	return memo;
}

bool so_o_texto_fixo_difere(const molde &m, const std::string &saida)
{
	if (saida.size() > maior_saida_do_texto_fixo)
		return false;
	for (const forma &f : m.formas) {
		std::vector<passo_do_encaixe> passos = passos_de(f.pedacos);
		bool com_partes = false;
		for (const passo_do_encaixe &p : passos)
			com_partes = com_partes || (!p.fixo && !p.fim_de_linha);
		if (!com_partes)
			continue;
		encaixe_do_fixo e = {
			passos, saida,
			std::vector<std::vector<int>>(passos.size(),
						      std::vector<int>(saida.size() + 1, -1))};
		int custo = custo_de(&e, 0, 0);
		if (custo > 0 && custo <= bytes_errados_no_texto_fixo)
			return true;
	}
	return false;
}

// O alcance de uma forma a partir do pedaco i na posicao k.
static size_t alcance(const std::vector<pedaco> &p, size_t i, const std::string &s, size_t k)
{
	if (i == p.size() || k >= s.size())
		return k;
	const pedaco &um = p[i];
	switch (um.tipo) {
	case tipo_de_pedaco::texto:
	case tipo_de_pedaco::eco:
		for (size_t j = 0; j < um.texto.size(); j++)
			if (k + j >= s.size() || s[k + j] != um.texto[j])
				return k + j;
		return alcance(p, i + 1, s, k + um.texto.size());
	case tipo_de_pedaco::byte_livre:
		return minuscula(s[k]) ? k : alcance(p, i + 1, s, k + 1);
	case tipo_de_pedaco::resto_livre:
		return s.size();
	default:
		break;
	}
	size_t melhor = k;
	for (size_t n = std::min(maximo_numero, s.size() - k); n > 0; n--) {
		std::string t = s.substr(k, n);
		bool ok = numero_do_pedaco(um, t);
		if (ok)
			melhor = std::max(melhor, alcance(p, i + 1, s, k + n));
	}
	return melhor;
}

size_t ate_onde_cabe(const molde &m, const std::string &saida)
{
	size_t r = 0;
	for (const forma &f : m.formas)
		r = std::max(r, alcance(f.pedacos, 0, saida, 0));
	return r;
}

encaixe encaixa(const molde &m, const std::string &saida, folga com_folga)
{
	encaixe r;
	for (const forma &f : m.formas) {
		std::vector<std::string> escolhas;
		if (!encaixa_de(f.pedacos, 0, saida, 0, com_folga, &escolhas))
			continue;
		r.cabe = true;
		if (f.escolha[0] != '\0')
			escolhas.insert(escolhas.begin(), f.escolha);
		r.escolhas = escolhas;
		return r;
	}
	return r;
}

// Como um lugar livre aparece para quem le.
static const char *por_extenso(tipo_de_pedaco t)
{
	switch (t) {
	case tipo_de_pedaco::byte_livre:
		return "«um byte qualquer que não seja minúscula»";
	case tipo_de_pedaco::resto_livre:
		return "«qualquer coisa»";
	case tipo_de_pedaco::inteiro_livre:
		return "«um inteiro»";
	case tipo_de_pedaco::decimal_livre:
		return "«um decimal»";
	default:
		return "";
	}
}

// Uma forma para quem le, do pedaco dado em diante: os bytes exatos seguidos numas aspas so,
// e uma serie do mesmo lugar livre contada ("9 × «...»").
static std::string descreve_pedacos(const std::vector<pedaco> &p, size_t de)
{
	std::string r;
	std::string junto;
	for (size_t i = de; i < p.size();) {
		if (texto_ou_eco(p[i].tipo) || p[i].tipo == tipo_de_pedaco::decimal) {
			junto += p[i++].texto;
			continue;
		}
		r += junto.empty() ? "" : visivel(junto);
		junto.clear();
		size_t n = 1;
		while (i + n < p.size() && p[i + n].tipo == p[i].tipo)
			n++;
		r += (n > 1 ? std::to_string(n) + " × " : "") + por_extenso(p[i].tipo);
		i += n;
	}
	return r + (junto.empty() ? "" : visivel(junto));
}

std::string descreve(const molde &m)
{
	std::string r;
	for (const forma &f : m.formas)
		r += (r.empty() ? "" : "\n") + descreve_pedacos(f.pedacos, 0);
	return r;
}

// Onde uma forma deixou de aceitar a saida: a posicao nela, o pedaco e quantos bytes dele ja
// tinham passado. E o alcance, com o lugar da parada.
struct parada {
	size_t k;
	size_t i;
	size_t dentro;
};

static parada para_em(const std::vector<pedaco> &p, size_t i, const std::string &s, size_t k)
{
	if (i == p.size() || k >= s.size())
		return {k, i, 0};
	const pedaco &um = p[i];
	switch (um.tipo) {
	case tipo_de_pedaco::texto:
	case tipo_de_pedaco::eco:
		for (size_t j = 0; j < um.texto.size(); j++)
			if (k + j >= s.size() || s[k + j] != um.texto[j])
				return {k + j, i, j};
		return para_em(p, i + 1, s, k + um.texto.size());
	case tipo_de_pedaco::byte_livre:
		return minuscula(s[k]) ? parada{k, i, 0} : para_em(p, i + 1, s, k + 1);
	case tipo_de_pedaco::resto_livre:
		return {s.size(), p.size(), 0};
	default:
		break;
	}
	parada melhor = {k, i, 0};
	for (size_t n = std::min(maximo_numero, s.size() - k); n > 0; n--)
		if (numero_do_pedaco(um, s.substr(k, n))) {
			parada outra = para_em(p, i + 1, s, k + n);
			if (outra.k > melhor.k)
				melhor = outra;
		}
	return melhor;
}

std::string descreve_adiante(const molde &m, const std::string &saida)
{
	const forma *mais_longe = nullptr;
	parada onde = {0, 0, 0};
	for (const forma &f : m.formas) {
		parada p = para_em(f.pedacos, 0, saida, 0);
		if (mais_longe == nullptr || p.k > onde.k) {
			mais_longe = &f;
			onde = p;
		}
	}
	if (mais_longe == nullptr)
		return "\"";
	std::vector<pedaco> resto(mais_longe->pedacos.begin() + static_cast<long>(onde.i),
				  mais_longe->pedacos.end());
	if (!resto.empty() && texto_ou_eco(resto[0].tipo))
		resto[0].texto = resto[0].texto.substr(onde.dentro);
	std::string r = descreve_pedacos(resto, 0);
	// As aspas do comeco em comum ja estao abertas: o texto exato as continua, e um lugar
	// livre, ou o fim, as fecha.
	return !r.empty() && r[0] == '"' ? r.substr(1) : "\"" + r;
}

bool tem_escolha(const molde &m)
{
	if (m.status_livre || m.formas.size() > 1)
		return true;
	for (const forma &f : m.formas)
		for (const pedaco &p : f.pedacos)
			if (!texto_ou_eco(p.tipo) && p.tipo != tipo_de_pedaco::decimal)
				return true;
	return false;
}

// Cada byte por si; os especiais entre colchetes, porque alguns avaliadores tiram as barras
// invertidas antes de compilar a expressao. Falso se o byte nao tem forma segura.
static bool byte_em_regex(char c, std::string *r)
{
	auto b = static_cast<unsigned char>(c);
	if (c == '^' || c == '\\' || (b < 32 && c != '\n' && c != '\t') || b >= 127)
		return false;
	if (c == ']')
		*r += "[]]";
	else if (std::string(".[()*+?{}|$").find(c) != std::string::npos)
		*r += std::string("[") + c + "]";
	else
		*r += c;
	return true;
}

static const char *const digitos_regex = "[0123456789]";
static const char *const minusculas_regex = "abcdefghijklmnopqrstuvwxyz";

static bool pedaco_em_regex(const pedaco &p, std::string *r)
{
	std::string d = digitos_regex;
	std::string expoente = "(e[-+]" + d + d + d + "?)";
	switch (p.tipo) {
	case tipo_de_pedaco::texto:
	case tipo_de_pedaco::eco:
		for (char c : p.texto)
			if (!byte_em_regex(c, r))
				return false;
		return true;
	case tipo_de_pedaco::byte_livre:
		*r += std::string("[^") + minusculas_regex + "]";
		return true;
	case tipo_de_pedaco::resto_livre:
		*r += ".*";
		return true;
	case tipo_de_pedaco::inteiro_livre:
		// Sem zeros a frente; o limite de 32 bits fica de fora, por ser longo demais aqui.
		*r += "-?(0|[123456789]" + d + "*)";
		return true;
	case tipo_de_pedaco::decimal_livre:
		*r += "-?(" + d + "+([.]" + d + "+)?" + expoente + "?|inf|nan)";
		return true;
	case tipo_de_pedaco::decimal: {
		size_t e = p.texto.find('e');
		for (char c : p.texto.substr(0, e))
			if (!byte_em_regex(c, r))
				return false;
		if (e == std::string::npos)
			return true;
		// O expoente pode ganhar um zero a frente: 1e-05 e 1e-005.
		for (char c : p.texto.substr(e, 2))
			if (!byte_em_regex(c, r))
				return false;
		*r += "0?" + p.texto.substr(e + 2);
		return true;
	}
	}
	return false;
}

std::string em_regex_posix(const molde &m)
{
	std::string r = "^(";
	for (size_t k = 0; k < m.formas.size(); k++) {
		if (k > 0)
			r += "|";
		for (const pedaco &p : m.formas[k].pedacos)
			if (!pedaco_em_regex(p, &r))
				return "";
	}
	return r + ")$";
}
