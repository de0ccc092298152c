// Rotinas da ficha pessoal: pedir, ler e imprimir idade, nome e peso.
#include <iostream>

#include "ficha.h"

// Capacidade 1 nao guarda nada: so consome o fim de linha deixado apos a idade.
constexpr int capacidade_fim_de_linha = 1;

void le_dados(int *idade, char *nome, float *peso)
{
	std::cout << "Digite sua idade, e tecle ENTER :";
	std::cin >> *idade;
	std::cin.getline(nome, capacidade_fim_de_linha);

	std::cout << "Digite seu nome completo, ate " << capacidade_nome
		  << " caracteres, e pressione ENTER: " << std::endl;
	std::cin.getline(nome, capacidade_nome + 1);

	std::cout << "Digite seu peso, e tecle ENTER :";
	std::cin >> *peso;
}

char le_resp()
{
	char r = resposta_inicial;

	std::cin >> r;
	return r;
}

void imp_dados(int idade, const char *nome, float peso)
{
	std::cout << std::endl;
	std::cout << "Idade :" << idade << " anos" << std::endl;
	std::cout << "Nome  :" << nome << std::endl;
	std::cout << "Peso  :" << peso << " Kg" << std::endl;
}
