// Aluno: o desenho do enunciado, como a solucao do projeto, com o toupper.
#include <cctype>
#include <iostream>

const int N = 10;

int main()
{
	char c[N];
	for (int j = 0; j < N; j++)
		c[j] = ' ';
	std::cout << "Digite " << N << " caracteres e, ENTER :";
	for (int j = 0; j < N; j++)
		std::cin >> c[j];
	for (char &x : c)
		x = (char)std::toupper((unsigned char)x);
	std::cout << "Os caracteres resultantes foram: ";
	for (int j = 0; j < N; j++)
		std::cout << c[j];
	std::cout << "\n";
	return 0;
}
