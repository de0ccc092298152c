// Aluno: maiusculas_simples com o nome comecando em zeros, e toupper da biblioteca.
#include <cctype>
#include <iostream>

int main()
{
	char nome[10] = {0};
	std::cout << "Digite " << 10 << " caracteres e, ENTER :";
	for (int i = 0; i < 10; i++)
		std::cin >> nome[i];
	for (int i = 0; i < 10; i++)
		if (nome[i] >= 'a' && nome[i] <= 'z')
			nome[i] = static_cast<char>(std::toupper(nome[i]));
	std::cout << "Os caracteres resultantes foram: ";
	for (int i = 0; i < 10; i++)
		std::cout << nome[i];
	std::cout << std::endl;
	return 0;
}
