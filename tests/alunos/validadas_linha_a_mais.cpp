// Aluno de apresentacao: maiusculas_validadas com uma linha vazia a mais no fim.
#include <iostream>

int main()
{
	char nome[11] = {};
	std::cout << "Digite 10 letras minusculas: " << std::flush;
	std::cin.getline(nome, 11);
	for (int i = 0; i < 10; i++)
		if (!((nome[i] >= 'a' && nome[i] <= 'z') || (nome[i] >= 'A' && nome[i] <= 'Z'))) {
			std::cout << "Existe caracter invalido\n\n";
			return 10;
		}
	std::cout << "Os caracteres resultantes foram: ";
	for (int i = 0; i < 10; i++)
		std::cout << static_cast<char>(nome[i] >= 'a' ? nome[i] - 32 : nome[i]);
	std::cout << "\n\n";
	return 0;
}
