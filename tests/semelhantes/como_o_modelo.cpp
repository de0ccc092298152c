// Aluno: o desenho do enunciado, como a solucao do projeto, com a troca feita a mao.
#include <iostream>

constexpr int total_caracteres = 10;

int main()
{
	char nome[total_caracteres];

	for (int i = 0; i < total_caracteres; i++)
		nome[i] = ' ';

	std::cout << "Digite " << total_caracteres << " caracteres e, ENTER :";
	for (int i = 0; i < total_caracteres; i++)
		std::cin >> nome[i];

	for (int i = 0; i < total_caracteres; i++)
		if (nome[i] >= 'a' && nome[i] <= 'z')
			nome[i] = static_cast<char>(nome[i] - 'a' + 'A');

	std::cout << "Os caracteres resultantes foram: ";
	for (int i = 0; i < total_caracteres; i++)
		std::cout << nome[i];
	std::cout << std::endl;
	return 0;
}
