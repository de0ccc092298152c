// Regras de letras: aritmetica pura sobre os codigos ASCII.
#include "letras.h"

// No ASCII, cada minuscula fica sempre 32 codigos depois da sua maiuscula.
constexpr int distancia_da_caixa = 'a' - 'A';

static bool eh_maiuscula(char c)
{
	return c >= 'A' && c <= 'Z';
}

static bool eh_minuscula(char c)
{
	return c >= 'a' && c <= 'z';
}

bool eh_letra(char c)
{
	return eh_maiuscula(c) || eh_minuscula(c);
}

char para_maiuscula(char c)
{
	if (eh_minuscula(c))
		return static_cast<char>(c - distancia_da_caixa);
	return c;
}

char para_minuscula(char c)
{
	if (eh_maiuscula(c))
		return static_cast<char>(c + distancia_da_caixa);
	return c;
}
