// Os pesos do professor, lidos pelo toml++ sem excecoes: o erro volta no resultado.
#include "pesos.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <toml++/toml.h>

#include "casos.h"

// Os nomes dos comportamentos de um programa, os das tabelas e os de todos.
static std::vector<std::string> comportamentos_de(const std::string &programa)
{
	std::vector<std::string> r;
	for (const grupo &g : grupos_de(programa))
		r.push_back(g.nome);
	// These four names are accepted for every program, even grupo_do_fonte, which the judging adds
	// only when the extra builds could be checked.
	for (const char *g :
	     {grupo_das_conversas, grupo_do_modelo, grupo_do_fonte, grupo_da_apresentacao})
		r.push_back(g);
	return r;
}

static bool conhecido(const std::string &nome, const std::string &programa)
{
	for (const std::string &p : todos_os_programas) {
		// With an empty programa, as for a weight outside any table, it is enough that one program
		// has the behaviour.
		if (!programa.empty() && p != programa)
			continue;
		std::vector<std::string> nomes = comportamentos_de(p);
		if (std::find(nomes.begin(), nomes.end(), nome) != nomes.end())
			return true;
	}
	return false;
}

static std::string na_linha(const toml::node &n)
{
	return "linha " + std::to_string(n.source().begin.line) + ": ";
}

// Um peso: inteiro, de 0 ao maximo, de um comportamento que o programa (ou algum) tem.
static std::string le_um(const std::string &nome, const toml::node &valor,
			 const std::string &programa, int *peso)
{
	if (!conhecido(nome, programa))
		return na_linha(valor) + "\"" + nome + "\" não é um comportamento" +
		       (programa.empty() ? "" : " de " + programa);
	// value_exact does no conversion, so 2.0 or "2" is refused as not being an integer.
	std::optional<int64_t> n = valor.value_exact<int64_t>();
	if (!valor.is_integer() || !n.has_value())
		return na_linha(valor) + "o peso de \"" + nome + "\" não é um número inteiro";
	// The range is checked on the 64-bit value, before the cast to int, so a huge number cannot
	// wrap into a valid weight.
	if (*n < 0 || *n > peso_maximo)
		return na_linha(valor) + "o peso de \"" + nome + "\" não está entre 0 e " +
		       std::to_string(peso_maximo);
	*peso = static_cast<int>(*n);
	return "";
}

std::string le_pesos(const std::string &caminho, pesos_dados *p)
{
	toml::parse_result lido = toml::parse_file(caminho);
	if (!lido) {
		// O toml++ diz o erro em ingles; sem linha, o arquivo nem se abriu.
		const toml::parse_error &e = lido.error();
		if (e.source().begin.line == 0)
			return "não deu para ler o arquivo";
		return "linha " + std::to_string(e.source().begin.line) + ": não é TOML válido (" +
		       std::string(e.description()) + ")";
	}
	for (auto &&[chave, valor] : lido.table()) {
		std::string nome(chave.str());
		// as_table gives null for anything that is not a table, which separates a general weight
		// from a program's section.
		const toml::table *tabela = valor.as_table();
		if (tabela == nullptr) {
			// The operator[] creates the entry, at 0, before le_um has checked the name and the
			// value. After an error *p may therefore hold a rejected name, and the caller must use
			// it only when the returned text is empty.
			std::string erro = le_um(nome, valor, "", &p->de_todos[nome]);
			if (!erro.empty())
				return erro;
			continue;
		}
		if (std::find(todos_os_programas.begin(), todos_os_programas.end(), nome) ==
		    todos_os_programas.end())
			return na_linha(valor) + "[" + nome + "] não é um dos seis programas";
		for (auto &&[dentro, peso] : *tabela) {
			std::string d(dentro.str());
			std::string erro = le_um(d, peso, nome, &p->por_programa[nome][d]);
			if (!erro.empty())
				return erro;
		}
	}
	return "";
}

void aplica_pesos(const pesos_dados &p, resultado_programa *r)
{
	auto do_programa = p.por_programa.find(r->programa);
	// The general weight goes in first and the program's own second, so the latter wins: 2 outside
	// and 5 in the table leave 5. A behaviour named in neither place keeps the weight it came
	// with, and a given weight whose behaviour is not in r->grupos has no effect.
	for (resultado_grupo &g : r->grupos) {
		auto de_todos = p.de_todos.find(g.nome);
		if (de_todos != p.de_todos.end())
			g.peso = de_todos->second;
		if (do_programa == p.por_programa.end())
			continue;
		auto deste = do_programa->second.find(g.nome);
		if (deste != do_programa->second.end())
			g.peso = deste->second;
	}
}
