// As notas, feitas so dos vereditos por comportamento que o julgamento deixou.
#include "notas.h"

#include <cmath>
#include <cstdio>

// Turns the pass flags and weights in a program's grupos into a fraction, averages the fractions
// into a rounded mark, and writes marks and verdicts as text. nota_do_aluno sums
// fracao_do_programa over the student's programs, and escala_escrita leans on nota_escrita when
// the scale is not whole. Weights are read as they stand, so any change to them has to come before
// the mark.
double fracao_do_programa(const resultado_programa &p)
{
	if (p.estado == situacao::ausente || p.estado == situacao::nao_compilou ||
	    p.estado == situacao::nao_executavel)
		return 0;
	int passou = 0;
	int total = 0;
	for (const resultado_grupo &g : p.grupos) {
		total += g.peso;
		passou += g.passou ? g.peso : 0;
	}
	// Weights that add up to zero give 0, not a division by zero.
	return total > 0 ? static_cast<double>(passou) / total : 0;
}

int grupos_que_passaram(const resultado_programa &p)
{
	int n = 0;
	for (const resultado_grupo &g : p.grupos)
		n += g.passou ? 1 : 0;
	return n;
}

int grupos_do_programa(const resultado_programa &p)
{
	return static_cast<int>(p.grupos.size());
}

double nota_do_aluno(const resultado_aluno &a, double maxima)
{
	if (a.programas.empty())
		return 0;
	double soma = 0;
	for (const resultado_programa &p : a.programas)
		soma += fracao_do_programa(p);
	// The extra factor of 10 keeps one decimal: fractions 1, 0.8 and 0.5 on a scale of 10 give
	// 76.67, rounded to 77, so 7.7.
	return std::round(soma / static_cast<double>(a.programas.size()) * maxima * 10) / 10;
}

std::string nota_escrita(double nota, char separador)
{
	char texto[32];
	std::snprintf(texto, sizeof texto, "%.1f", nota);
	std::string r = texto;
	for (char &c : r)
		if (c == '.')
			c = separador;
	return r;
}

std::string escala_escrita(double maxima)
{
	if (maxima == std::floor(maxima))
		return std::to_string(static_cast<long>(maxima));
	return nota_escrita(maxima, ',');
}

std::string veredito_curto(const resultado_programa &p)
{
	switch (p.estado) {
	case situacao::passou:
		return "ok";
	case situacao::apresentacao:
		return "apresentação";
	case situacao::travou:
		return "travou";
	case situacao::nao_compilou:
		return "não compilou";
	case situacao::ausente:
		return "ausente";
	default:
		return "FALHOU";
	}
}
