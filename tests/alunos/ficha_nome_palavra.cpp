// Aluno errado: ficha_pessoal que le o nome com >>, e so guarda a primeira palavra.
#include <iostream>

int main()
{
	int idade = 0;
	char nome[51] = "";
	float peso = 0;
	char resp = 'n';

	std::cout << "Digite sua idade, e tecle ENTER :";
	std::cin >> idade;
	std::cout << "Digite seu nome completo, ate 50 caracteres, e pressione ENTER: "
		  << std::endl;
	std::cin >> nome;
	std::cout << "Digite seu peso, e tecle ENTER :";
	std::cin >> peso;
	std::cout << std::endl << "Deseja imprimir os dados? (s-sim/n-nao): ";
	std::cin >> resp;
	if (resp == 's') {
		std::cout << std::endl;
		std::cout << "Idade :" << idade << " anos" << std::endl;
		std::cout << "Nome  :" << nome << std::endl;
		std::cout << "Peso  :" << peso << " Kg" << std::endl;
	}
	std::cout << std::endl;
	return 0;
}
