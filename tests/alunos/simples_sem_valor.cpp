// Aluno errado: o vetor nunca recebe valor inicial. Quando a entrada acaba antes do decimo
// caracter, as posicoes nao lidas mostram o que havia na memoria.
#include <iostream>

int main()
{
	char nome[10];
	std::cout << "Digite " << 10 << " caracteres e, ENTER :";
	for (int i = 0; i < 10; i++)
		std::cin >> nome[i];
	for (int i = 0; i < 10; i++)
		if (nome[i] >= 'a' && nome[i] <= 'z')
			nome[i] = static_cast<char>(nome[i] - 32);
	std::cout << "Os caracteres resultantes foram: ";
	for (int i = 0; i < 10; i++)
		std::cout << nome[i];
	std::cout << std::endl;
	return 0;
}
