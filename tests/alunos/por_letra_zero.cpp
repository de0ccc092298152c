// Aluno: maiusculas_por_letra que, no fim da entrada, so termina a linha e sai com 0.
#include <iostream>

int main()
{
	char nome[10];
	std::cout << "Digite 10 letras minusculas " << std::endl;
	for (int i = 0; i < 10; i++) {
		do {
			std::cout << i + 1 << ".a letra: ";
			if (!(std::cin >> nome[i])) {
				std::cout << std::endl;
				return 0;
			}
		} while (!((nome[i] >= 'a' && nome[i] <= 'z') ||
			   (nome[i] >= 'A' && nome[i] <= 'Z')));
	}
	std::cout << "Os caracteres resultantes foram: ";
	for (int i = 0; i < 10; i++)
		std::cout << static_cast<char>(nome[i] >= 'a' ? nome[i] - 32 : nome[i]);
	std::cout << std::endl;
	return 0;
}
