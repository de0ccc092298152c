// Le uma linha de dez letras e a escreve em maiusculas, ou a recusa se houver nao letra.
#include <iostream>

#include "letras.h"
#include "saida.h"

// Nome com que o programa assina a sua mensagem de erro.
constexpr const char *nome_programa = "maiusculas_validadas";

constexpr int total_letras = 10;

// Status que diz ao chamador que a linha foi recusada.
constexpr int status_invalido = 10;

// Para no primeiro caracter que nao e letra; o terminador de uma linha curta e um deles.
static bool so_letras(const char *nome)
{
	for (int i = 0; i < total_letras; i++) {
		if (!eh_letra(nome[i]))
			return false;
	}
	return true;
}

int main()
{
	char nome[total_letras + 1] = {};

	std::cout << "Digite " << total_letras << " letras minusculas: ";
	std::cin.getline(nome, total_letras + 1);

	if (!so_letras(nome)) {
		std::cout << "Existe caracter invalido" << std::endl;
		return termina(nome_programa, status_invalido);
	}

	for (int i = 0; i < total_letras; i++)
		nome[i] = para_maiuscula(nome[i]);

	std::cout << "Os caracteres resultantes foram: " << nome << std::endl;
	return termina(nome_programa, 0);
}
