// Aluno: maiusculas_por_letra que, no fim da entrada, escreve o que leu e sai com 0.
#include <iostream>

static bool letra(char c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int main()
{
	char nome[10];
	int lidas = 0;
	std::cout << "Digite 10 letras minusculas " << std::endl;
	for (int i = 0; i < 10; i++) {
		char c = 0;
		do {
			std::cout << i + 1 << ".a letra: ";
		} while (std::cin >> c && !letra(c));
		if (!std::cin)
			break;
		nome[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
		lidas++;
	}
	std::cout << "Os caracteres resultantes foram: ";
	for (int i = 0; i < lidas; i++)
		std::cout << nome[i];
	std::cout << std::endl;
	return 0;
}
