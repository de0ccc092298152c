// Le dez caracteres nao brancos e os escreve de volta, com as minusculas em maiusculas.
#include <iostream>

#include "letras.h"
#include "saida.h"

// Nome com que o programa assina a sua mensagem de erro.
constexpr const char *nome_programa = "maiusculas_simples";

constexpr int total_caracteres = 10;

int main()
{
	char nome[total_caracteres];

	// Se a entrada acabar antes, a posicao nunca lida sai como espaco.
	for (int i = 0; i < total_caracteres; i++)
		nome[i] = ' ';

	std::cout << "Digite " << total_caracteres << " caracteres e, ENTER :";
	for (int i = 0; i < total_caracteres; i++)
		std::cin >> nome[i];

	for (int i = 0; i < total_caracteres; i++)
		nome[i] = para_maiuscula(nome[i]);

	std::cout << "Os caracteres resultantes foram: ";
	for (int i = 0; i < total_caracteres; i++)
		std::cout << nome[i];
	std::cout << std::endl;
	return termina(nome_programa, 0);
}
