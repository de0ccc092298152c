// Le uma linha de ate vinte caracteres e a escreve com as maiusculas em minusculas.
#include <iostream>

#include "letras.h"
#include "saida.h"

// Nome com que o programa assina a sua mensagem de erro.
constexpr const char *nome_programa = "minusculas_linha";

constexpr int total_caracteres = 20;

int main()
{
	char nome[total_caracteres + 1] = {};

	std::cout << "Digite " << total_caracteres << " caracteres e, ENTER :";
	std::cin.getline(nome, total_caracteres + 1);

	for (int i = 0; i < total_caracteres && nome[i] != '\0'; i++)
		nome[i] = para_minuscula(nome[i]);

	std::cout << "Os caracteres resultantes foram: " << nome << std::endl;
	return termina(nome_programa, 0);
}
