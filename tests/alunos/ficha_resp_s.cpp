// Aluno: ficha_pessoal_resp com o r de le_resp comecando em s, e idade e peso em 7 e 0.25.
#include <cstdio>
#include <iostream>

// Holds the age, name, weight and answer dialogue: le_dados fills main's variables through
// pointers, and le_resp then decides whether the record is printed.
static void le_dados(int *idade, char *nome, float *peso)
{
	std::cout << "Digite sua idade, e tecle ENTER :";
	std::cin >> *idade;
	std::cin.getline(nome, 1);
	std::cout << "Digite seu nome completo, ate 50 caracteres, e pressione ENTER: \n";
	std::cout.flush();
	std::cin.getline(nome, 51);
	std::cout << "Digite seu peso, e tecle ENTER :";
	std::cin >> *peso;
}

static char le_resp()
{
	// On empty input the extraction leaves r at s, so main prints 7, an empty name and 0.25.
	char r = 's';
	std::cin >> r;
	return r;
}

int main()
{
	int idade = 7;
	char nome[51] = "";
	float peso = 0.25f;

	le_dados(&idade, nome, &peso);
	std::cout << "\nDeseja imprimir os dados? (s-sim/n-nao): ";
	char resp = le_resp();
	if (resp == 's')
		std::cout << "\nIdade :" << idade << " anos\nNome  :" << nome << "\nPeso  :" << peso
			  << " Kg\n";
	std::cout << std::endl;
	return 0;
}
