// Pede dez letras, uma de cada vez, e as escreve de volta em maiusculas.
#include <iostream>

#include "letras.h"
#include "saida.h"

// Nome com que o programa assina a sua mensagem de erro.
constexpr const char *nome_programa = "maiusculas_por_letra";

constexpr int total_letras = 10;

// A entrada acabou antes da decima letra: nao ha o que escrever.
constexpr int status_fim_da_entrada = 1;

// Pede a letra da posicao ate vir uma; falso se a entrada acabar antes.
static bool pede_letra(int posicao, char *letra)
{
	do {
		std::cout << posicao + 1 << ".a letra: ";
		// Sem este teste, o fim da entrada repetiria o pedido para sempre.
		if (!(std::cin >> *letra))
			return false;
	} while (!eh_letra(*letra));
	return true;
}

int main()
{
	char nome[total_letras] = {};

	std::cout << "Digite " << total_letras << " letras minusculas " << std::endl;
	for (int i = 0; i < total_letras; i++) {
		if (!pede_letra(i, &nome[i])) {
			// O proximo prompt do console comeca na sua propria linha.
			std::cout << std::endl;
			return termina(nome_programa, status_fim_da_entrada);
		}
	}

	for (int i = 0; i < total_letras; i++)
		nome[i] = para_maiuscula(nome[i]);

	std::cout << "Os caracteres resultantes foram: ";
	for (int i = 0; i < total_letras; i++)
		std::cout << nome[i];
	std::cout << std::endl;
	return termina(nome_programa, 0);
}
