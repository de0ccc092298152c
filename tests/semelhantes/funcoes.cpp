// Aluno: maiusculas_simples com uma funcao que le e o toupper, sem vetor.
#include <cctype>
#include <iostream>
#include <string>

static std::string le_caracteres(int quantos)
{
	std::string lidos;
	char c;
	while (static_cast<int>(lidos.size()) < quantos && std::cin >> c)
		lidos.push_back(c);
	lidos.resize(quantos, ' ');
	return lidos;
}

int main()
{
	std::cout << "Digite 10 caracteres e, ENTER :";
	std::string texto = le_caracteres(10);
	for (char &c : texto)
		c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
	std::cout << "Os caracteres resultantes foram: " << texto << '\n';
}
