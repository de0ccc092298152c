// Conferencia independente: um modelo das regras de leitura, escrito sem fluxos do C++,
// preve a saida de cada programa para muitas entradas sorteadas perto de cada limite.
#include "modelo.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "casos.h"
#include "processo.h"
#include "texto.h"

// A entrada como o modelo a le: posicao, estado de falha e fim ja encontrado.
struct leitor {
	std::string dados;
	size_t pos = 0;
	bool falhou = false;
	bool viu_o_fim = false;
	bool libcxx = false; // le os numeros como a libc++, e nao como a libstdc++
};

static bool parado(const leitor &l)
{
	return l.falhou || l.viu_o_fim;
}

static bool branco(char c)
{
	return c == ' ' || (c >= '\t' && c <= '\r');
}

static bool digito(char c)
{
	return c >= '0' && c <= '9';
}

static bool no_fim(leitor *l)
{
	if (l->pos < l->dados.size())
		return false;
	l->viu_o_fim = true;
	return true;
}

static void pula_brancos(leitor *l)
{
	while (!no_fim(l) && branco(l->dados[l->pos]))
		l->pos++;
}

// Leitura de um caracter que pula brancos; falso se nao tomou nada.
static bool le_caracter(leitor *l, char *c)
{
	if (parado(*l)) {
		l->falhou = true;
		return false;
	}
	pula_brancos(l);
	if (no_fim(l)) {
		l->falhou = true;
		return false;
	}
	*c = l->dados[l->pos++];
	return true;
}

// Junta os digitos a partir da posicao atual.
static std::string junta_digitos(leitor *l)
{
	std::string r;
	while (!no_fim(l) && digito(l->dados[l->pos]))
		r += l->dados[l->pos++];
	return r;
}

static std::string junta_sinal(leitor *l)
{
	if (!no_fim(l) && (l->dados[l->pos] == '+' || l->dados[l->pos] == '-'))
		return std::string(1, l->dados[l->pos++]);
	return "";
}

// Comeco das leituras de numero: pula brancos e junta o sinal e os digitos.
// Falso se a entrada ja parou.
static bool comeca_numero(leitor *l, std::string *sinal, std::string *digitos)
{
	if (parado(*l)) {
		l->falhou = true;
		return false;
	}
	pula_brancos(l);
	*sinal = junta_sinal(l);
	*digitos = junta_digitos(l);
	return true;
}

// Leitura de inteiro; falso se nao guardou nada.
static bool le_inteiro(leitor *l, int *n)
{
	std::string texto;
	std::string digitos;

	if (!comeca_numero(l, &texto, &digitos))
		return false;
	if (digitos.empty()) {
		l->falhou = true;
		return false;
	}
	errno = 0;
	long long v = std::strtoll((texto + digitos).c_str(), nullptr, 10);
	if (errno != 0 || v < -2147483648LL || v > 2147483647LL) {
		l->falhou = true;
		return false;
	}
	*n = static_cast<int>(v);
	return true;
}

// Leitura de decimal; falso se nao guardou nada. Um numero abaixo do menor float normal
// marca *da_plataforma: o que acontece com ele e escolha de cada biblioteca.
static bool le_decimal(leitor *l, float *f, bool *da_plataforma)
{
	std::string texto;
	std::string digitos;

	if (!comeca_numero(l, &texto, &digitos))
		return false;
	texto += digitos;
	if (!no_fim(l) && l->dados[l->pos] == '.') {
		l->pos++;
		std::string fracao = junta_digitos(l);
		texto += "." + fracao;
		digitos += fracao;
	}
	bool completo = !digitos.empty();
	// Um e sem algarismos depois: o >> falha, e o scanf da glibc guarda a mantissa e segue.
	bool expoente_vazio = false;
	if (completo && !no_fim(l) && (l->dados[l->pos] == 'e' || l->dados[l->pos] == 'E')) {
		texto += l->dados[l->pos++];
		texto += junta_sinal(l);
		std::string expoente = junta_digitos(l);
		texto += expoente;
		completo = !expoente.empty();
		expoente_vazio = !completo;
	}
	errno = 0;
	float v = completo ? std::strtof(texto.c_str(), nullptr) : 0;
	// A libstdc++ so recusa o que passa do maior float; a libc++ recusa tambem o que fica
	// abaixo do menor float normal.
	*da_plataforma = (completo && errno == ERANGE && !std::isinf(v)) || expoente_vazio;
	bool fora = std::isinf(v) || (l->libcxx && errno == ERANGE);
	// A libc++ junta, antes de converter, tudo o que poderia ser de um numero (digitos
	// hexadecimais, x, p, i, n, um ponto ainda nao visto): parada num desses, a leitura
	// guarda outra coisa, ou falha e leva o resto, conforme a biblioteca.
	if (l->pos < l->dados.size()) {
		char c = l->dados[l->pos];
		bool junta_mais = (c != 0 && std::strchr("abcdefABCDEFxXpPiInN", c) != nullptr) ||
				  (c == '.' && texto.find('.') == std::string::npos);
		*da_plataforma = *da_plataforma || junta_mais;
	}
	if (!completo || fora) {
		l->falhou = true;
		return false;
	}
	*f = v;
	return true;
}

// Leitura de linha de capacidade n: guarda ate n - 1 caracteres e o terminador.
static std::string le_linha(leitor *l, size_t n)
{
	std::string r;
	if (parado(*l)) {
		l->falhou = true;
		return r;
	}
	bool tomou = false;
	while (r.size() < n - 1) {
		if (no_fim(l)) {
			if (!tomou)
				l->falhou = true;
			return r;
		}
		char c = l->dados[l->pos++];
		tomou = true;
		if (c == '\n')
			return r;
		r += c;
	}
	if (no_fim(l)) {
		if (!tomou)
			l->falhou = true;
	} else if (l->dados[l->pos] == '\n') {
		l->pos++;
	} else {
		l->falhou = true;
	}
	return r;
}

static char maiuscula(char c)
{
	return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

static bool letra(char c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A cadeia escrita para so no primeiro NUL, como num char*.
static std::string como_cadeia(const std::string &s)
{
	return s.substr(0, s.find('\0'));
}

static const std::string rotulo = "Os caracteres resultantes foram: ";

struct previsao {
	std::string saida;
	int status;
	bool pediu_o_fim; // leu ate o fim da entrada: num terminal, esperaria o Ctrl-D
	molde regra;      // sem formas: a saida exata e a regra
};

static previsao preve_maiusculas_simples(leitor l)
{
	std::string nome(10, ' ');
	int lidas = 0;
	for (char &c : nome)
		lidas += le_caracter(&l, &c) ? 1 : 0;
	for (char &c : nome)
		c = maiuscula(c);
	std::string antes = "Digite 10 caracteres e, ENTER :" + rotulo;
	return {antes + nome + "\n", 0, l.viu_o_fim,
		lidas < 10
			? nao_lidas(antes + nome.substr(0, static_cast<size_t>(lidas)), 10 - lidas)
			: molde()};
}

static previsao preve_maiusculas_por_letra(leitor l)
{
	std::string s = "Digite 10 letras minusculas \n";
	std::string nome;
	for (int i = 0; i < 10; i++) {
		char c = '\0';
		do {
			s += pedidos_de_letra(i + 1, i + 1);
			if (!le_caracter(&l, &c))
				return {s + "\n", 1, l.viu_o_fim, ate_o_fim(s)};
		} while (!letra(c));
		nome += maiuscula(c);
	}
	return {s + rotulo + nome + "\n", 0, l.viu_o_fim, molde()};
}

static previsao preve_maiusculas_validadas(leitor l)
{
	std::string nome = le_linha(&l, 11);
	std::string s = "Digite 10 letras minusculas: ";
	for (size_t i = 0; i < 10; i++)
		if (i >= nome.size() || !letra(nome[i]))
			return {s + "Existe caracter invalido\n", 10, l.viu_o_fim, molde()};
	for (char &c : nome)
		c = maiuscula(c);
	return {s + rotulo + nome + "\n", 0, l.viu_o_fim, molde()};
}

static previsao preve_minusculas_linha(leitor l)
{
	std::string nome = como_cadeia(le_linha(&l, 21));
	for (char &c : nome)
		if (c >= 'A' && c <= 'Z')
			c = static_cast<char>(c + 32);
	return {"Digite 20 caracteres e, ENTER :" + rotulo + nome + "\n", 0, l.viu_o_fim, molde()};
}

// O peso como o << de um float o escreve.
static std::string escrito(float peso)
{
	char numero[64];
	std::snprintf(numero, sizeof numero, "%g", static_cast<double>(peso));
	return numero;
}

static previsao preve_ficha(leitor l)
{
	int idade = 0;
	float peso = 0;
	char resp = 'n';
	bool peso_da_plataforma = false;
	std::string s = "Digite sua idade, e tecle ENTER :";

	bool idade_lida = le_inteiro(&l, &idade);
	le_linha(&l, 1);
	s += "Digite seu nome completo, ate 50 caracteres, e pressione ENTER: \n";
	std::string nome = como_cadeia(le_linha(&l, 51));
	s += "Digite seu peso, e tecle ENTER :";
	bool peso_lido = le_decimal(&l, &peso, &peso_da_plataforma);
	s += "\nDeseja imprimir os dados? (s-sim/n-nao): ";
	bool resp_lida = le_caracter(&l, &resp);
	if (resp == 's')
		s += "\nIdade :" + std::to_string(idade) + " anos\nNome  :" + nome +
		     "\nPeso  :" + escrito(peso) + " Kg\n";
	s += "\n";

	pedaco p_idade = idade_lida ? texto(std::to_string(idade)) : idade_livre;
	molde regra;
	if (peso_da_plataforma)
		regra = ficha_da_plataforma(std::to_string(idade), nome);
	else if (!resp_lida)
		regra = talvez_ficha(p_idade, nome,
				     peso_lido ? decimal(escrito(peso)) : peso_livre);
	else if (resp == 's')
		regra = ficha_com(std::to_string(idade), nome, escrito(peso));
	return {s, 0, l.viu_o_fim, regra};
}

// O Windows entrega cada CR LF da entrada como um fim de linha so.
static std::string como_o_programa_le(const configuracao &plataforma, const std::string &entrada)
{
	if (!plataforma.windows)
		return entrada;
	std::string r;
	for (size_t k = 0; k < entrada.size(); k++)
		if (!(entrada[k] == '\r' && k + 1 < entrada.size() && entrada[k + 1] == '\n'))
			r += entrada[k];
	return r;
}

// Sorteio de entradas: pedacos que cruzam os limites de cada leitura.
struct sorteio {
	std::mt19937 gerador;

	size_t ate(size_t n)
	{
		return std::uniform_int_distribution<size_t>(0, n)(gerador);
	}

	template <size_t n> const char *um_de(const char *const (&opcoes)[n])
	{
		return opcoes[ate(n - 1)];
	}

	// Um byte de um alfabeto com letras, limites das faixas, brancos e bytes altos.
	char byte()
	{
		static const std::string alfabeto =
			std::string("abcxyzABCXYZ@[`{09 \t\n\r\v\f.,-+es") +
			std::string("\0\x80\xa0\xc3\xa1\xff", 6);
		return alfabeto[ate(alfabeto.size() - 1)];
	}

	std::string bytes(size_t maximo)
	{
		std::string r;
		for (size_t k = ate(maximo); k > 0; k--)
			r += byte();
		return r;
	}

	std::string letras(size_t minimo, size_t maximo)
	{
		std::string r;
		for (size_t k = minimo + ate(maximo - minimo); k > 0; k--)
			r += static_cast<char>((ate(1) == 0 ? 'a' : 'A') +
					       static_cast<int>(ate(25)));
		return r;
	}

	std::string fim_de_linha()
	{
		static const char *const opcoes[] = {"\n", "\n", "\n", "\r\n", "", " \n", "\n\n"};
		return um_de(opcoes);
	}

	// Uma linha de letras perto de 10 ou de 20, com uma troca de vez em quando.
	std::string linha_de_letras()
	{
		std::string r = ate(1) == 0 ? letras(8, 12) : letras(18, 26);
		if (!r.empty() && ate(2) == 0)
			r[ate(r.size() - 1)] = byte();
		return r + fim_de_linha() + (ate(3) == 0 ? bytes(5) : "");
	}

	std::string entrada_de_letras()
	{
		switch (ate(2)) {
		case 0:
			return bytes(30);
		case 1:
			return linha_de_letras();
		default:
			return bytes(4) + letras(0, 12) + bytes(4) + letras(0, 6);
		}
	}

	std::string entrada_de_ficha()
	{
		static const char *const idades[] = {
			"25",          "-3",          "+7",      "0",    "2147483647", "2147483648",
			"-2147483648", "-2147483649", "25 anos", "25.5", "vinte",      " \n 31",
			"99999999999", "007",         "-",       ""};
		static const char *const pesos[] = {
			"60.5",     "70",           "72.25", "123.456789", "0.00001",  "60,5",
			"1e39",     "-1e39",        "1e-50", "6.05E1",     ".5",       "5.",
			".",        "60.5e",        "1e+",   "-0",         "999999.5", "0.0001",
			"1.5.3",    "3.4028235e38", "1e-40", "  \n\t8",    "+.25e-2",  "3.5e38",
			"60.00005", "65.43215",     "inf",   "-nan",       "INFINITY"};
		static const char *const respostas[] = {"s",      "n", "S", "sim",
							" \n\ns", ",", "",  "x"};
		std::string nome = ate(3) == 0 ? std::string(48 + ate(4), 'N') : bytes(12);
		for (char &c : nome)
			if (c == '\n')
				c = ' ';
		std::string r = um_de(idades) + fim_de_linha() + nome + fim_de_linha() +
				um_de(pesos) + (ate(3) == 0 ? " " : fim_de_linha()) +
				um_de(respostas) + fim_de_linha();
		// Corta a entrada em qualquer ponto, como um fim inesperado.
		if (ate(4) == 0)
			r.resize(ate(r.size()));
		return r;
	}
};

unsigned semente_do_modelo()
{
	const char *texto = std::getenv("MODELO_SEMENTE");
	return texto != nullptr ? static_cast<unsigned>(std::strtoul(texto, nullptr, 10))
				: 20261222u;
}

// Cada programa com o seu modelo e o sorteio das suas entradas.
struct conferencia {
	const char *programa;
	previsao (*prever)(leitor);
	bool ficha; // entradas de ficha ou de letras
};

static const conferencia conferencias[] = {
	{"maiusculas_simples", preve_maiusculas_simples, false},
	{"maiusculas_por_letra", preve_maiusculas_por_letra, false},
	{"maiusculas_validadas", preve_maiusculas_validadas, false},
	{"minusculas_linha", preve_minusculas_linha, false},
	{"ficha_pessoal", preve_ficha, true},
	{"ficha_pessoal_resp", preve_ficha, true},
};

bool precisa_do_fim(const configuracao &plataforma, const std::string &programa,
		    const std::string &entrada)
{
	for (const conferencia &c : conferencias) {
		if (programa != c.programa)
			continue;
		leitor l;
		l.dados = entrada;
		l.libcxx = plataforma.libcxx;
		return c.prever(l).pediu_o_fim;
	}
	return true;
}

// A execucao bate com a previsao: byte a byte na suite, so na regra no confere.
static bool cumpre(const configuracao &c, const previsao &p, const execucao &e)
{
	if (!terminou_limpo(e))
		return false;
	if (!c.so_regras)
		return e.saida == com_fim_de_linha(c, p.saida) && e.status == p.status;
	// Os textos fixos byte a byte pesam nos pedidos e rotulos das tabelas; aqui so o
	// comportamento, com folga de espacos.
	molde m = p.regra.formas.empty() ? exato(p.saida) : p.regra;
	return encaixa(m, e.saida, folga::brancos).cabe && (m.status_livre || e.status == p.status);
}

// Confere com a previsao o que o programa fez com a entrada; verdadeiro se bateu, senao
// preenche a falha.
static bool confere_obtida(const configuracao &config, const conferencia &c,
			   const std::string &entrada, const execucao &e, falha_do_modelo *f,
			   std::vector<escolha_vista> *vistas)
{
	leitor l;
	l.dados = como_o_programa_le(config, entrada);
	l.libcxx = config.libcxx;
	previsao p = c.prever(l);
	std::string sorteada = "a entrada sorteada «" + visivel(entrada) + "»";
	// Cumpre a previsao, e as escolhas que a saida mostra batem com as ja vistas.
	auto aceita = [&](const previsao &x, std::string *contraria) {
		if (!cumpre(config, x, e))
			return false;
		if (vistas != nullptr && !x.regra.formas.empty())
			*contraria = escolha_contraria(
				encaixa(x.regra, e.saida, folga::brancos).escolhas, sorteada,
				vistas);
		return contraria->empty();
	};
	bool cumpriu = aceita(p, &f->contraria);
	// Nas regras valem as duas bibliotecas: o aluno em C le pela glibc, e o executavel
	// dado pode vir da libc++, seja qual for a desta construcao.
	if (!cumpriu && config.so_regras) {
		leitor outra;
		outra.dados = l.dados;
		outra.libcxx = !config.libcxx;
		previsao q = c.prever(outra);
		std::string contraria;
		if (aceita(q, &contraria)) {
			p = q;
			f->contraria.clear();
			cumpriu = true;
		}
	}
	if (cumpriu)
		return true;
	f->falhou = true;
	f->entrada = entrada;
	f->esperada = com_fim_de_linha(config, p.saida);
	f->regra = p.regra.formas.empty() ? exato(p.saida) : p.regra;
	f->status_esperado = p.status;
	f->obtida = e;
	return false;
}

// Roda uma entrada e a confere com a previsao.
static bool confere_entrada(sessao *ses, const conferencia &c, const std::string &entrada,
			    falha_do_modelo *f, std::vector<escolha_vista> vistas)
{
	execucao e = executa(ses, c.programa, entrada);
	return confere_obtida(ses->config, c, entrada, e, f, vistas.empty() ? nullptr : &vistas);
}

falha_do_modelo confere_modelo(sessao *ses, const std::string &programa, int sorteios,
			       unsigned semente, std::vector<escolha_vista> *vistas)
{
	falha_do_modelo f;
	for (const conferencia &c : conferencias) {
		if (programa != c.programa)
			continue;
		sorteio s{std::mt19937(semente)};
		// Os sorteios rodam aos pares, mas se conferem na ordem: a falha relatada e a
		// primeira, como se rodassem um depois do outro.
		for (int k = 0; k < sorteios;) {
			std::vector<std::string> entradas;
			while (entradas.size() < execucoes_juntas &&
			       k + static_cast<int>(entradas.size()) < sorteios)
				entradas.push_back(c.ficha ? s.entrada_de_ficha()
							   : s.entrada_de_letras());
			std::vector<execucao> obtidas =
				executa_juntas(ses, c.programa, entradas, execucoes_juntas);
			for (size_t j = 0; j < entradas.size(); j++, k++) {
				f.sorteios = k + 1;
				if (!confere_obtida(ses->config, c, entradas[j], obtidas[j], &f,
						    vistas))
					return f;
			}
		}
	}
	return f;
}

// Duas falhas sao do mesmo jeito quando o programa erra do mesmo modo: morre, trava ou
// escreve demais da mesma forma, e erra a saida ou so o status.
static bool mesmo_jeito(const falha_do_modelo &a, const falha_do_modelo &b)
{
	const execucao &x = a.obtida;
	const execucao &y = b.obtida;
	bool saida_x = encaixa(a.regra, x.saida).cabe;
	bool saida_y = encaixa(b.regra, y.saida).cabe;
	return x.sinal == y.sinal && x.estourou == y.estourou && x.transbordou == y.transbordou &&
	       x.erro.empty() == y.erro.empty() && saida_x == saida_y;
}

falha_do_modelo encolhe(sessao *ses, const std::string &programa, const falha_do_modelo &f,
			int tentativas, const std::vector<escolha_vista> *vistas)
{
	falha_do_modelo menor = f;
	const conferencia *c = nullptr;
	for (const conferencia &um : conferencias)
		if (programa == um.programa)
			c = &um;
	// Uma falha que trava custaria o limite de tempo a cada tentativa.
	if (c == nullptr || !f.falhou || f.obtida.estourou)
		return menor;
	// Delta debugging: tira pedacos cada vez menores enquanto a falha continuar igual.
	for (size_t pedaco = std::max<size_t>(menor.entrada.size() / 2, 1); pedaco > 0;) {
		bool tirou = false;
		for (size_t de = 0; de < menor.entrada.size() && tentativas > 0;) {
			std::string tentativa = menor.entrada;
			tentativa.erase(de, pedaco);
			falha_do_modelo nova;
			tentativas--;
			if (!confere_entrada(ses, *c, tentativa, &nova,
					     vistas == nullptr ? std::vector<escolha_vista>()
							       : *vistas) &&
			    mesmo_jeito(nova, f) && nova.contraria.empty() == f.contraria.empty()) {
				nova.sorteios = f.sorteios;
				menor = nova;
				tirou = true;
			} else {
				de += pedaco;
			}
		}
		if (tentativas <= 0)
			break;
		if (!tirou)
			pedaco /= 2;
	}
	return menor;
}
