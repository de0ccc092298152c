// Pede idade, nome e peso e, se a resposta for s, imprime a ficha; le a resposta com le_resp.
#include <iostream>

#include "ficha.h"
#include "saida.h"

// Nome com que o programa assina a sua mensagem de erro.
constexpr const char *nome_programa = "ficha_pessoal_resp";

int main()
{
	int idade = 0;
	char nome[capacidade_nome + 1] = {};
	float peso = 0;
	char resp;

	le_dados(&idade, nome, &peso);

	std::cout << std::endl << "Deseja imprimir os dados? (s-sim/n-nao): ";
	resp = le_resp();

	if (resp == resposta_sim)
		imp_dados(idade, nome, peso);

	std::cout << std::endl;
	return termina(nome_programa, 0);
}
