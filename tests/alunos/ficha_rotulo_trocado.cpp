// Aluno errado: ficha_pessoal com uma letra trocada no rotulo do peso.
#include <iostream>

// Asks for age, name and weight, then has imp_dados print them only if the answer is s.
static void le_dados(int *idade, char *nome, float *peso)
{
	std::cout << "Digite sua idade, e tecle ENTER :";
	std::cin >> *idade;
	// Size 1 leaves room only for the terminator: a newline right after the age is consumed, but
	// in "30 x" the space sets failbit, so the later reads fail and resp stays n.
	std::cin.getline(nome, 1);
	std::cout << "Digite seu nome completo, ate " << 50
		  << " caracteres, e pressione ENTER: " << std::endl;
	std::cin.getline(nome, 51);
	std::cout << "Digite seu peso, e tecle ENTER :";
	std::cin >> *peso;
}

static void imp_dados(int idade, const char *nome, float peso)
{
	std::cout << std::endl;
	std::cout << "Idade :" << idade << " anos" << std::endl;
	std::cout << "Nome  :" << nome << std::endl;
	std::cout << "Pezo  :" << peso << " Kg" << std::endl;
}

int main()
{
	int idade = 0;
	char nome[51];
	float peso = 0;
	char resp = 'n';

	le_dados(&idade, nome, &peso);
	std::cout << std::endl << "Deseja imprimir os dados? (s-sim/n-nao): ";
	std::cin >> resp;
	if (resp == 's')
		imp_dados(idade, nome, peso);
	std::cout << std::endl;
	return 0;
}
