// Aluno: ficha_pessoal que, quando o peso falha, limpa a entrada e pergunta de novo pela
// resposta: sozinha, cada escolha passa, mas a resposta nao lida ora vale s, ora nao.
#include <iostream>
#include <limits>

static void le_dados(int *idade, char *nome, float *peso)
{
	std::cout << "Digite sua idade, e tecle ENTER :";
	std::cin >> *idade;
	std::cin.getline(nome, 1);
	std::cout << "Digite seu nome completo, ate " << 50
		  << " caracteres, e pressione ENTER: " << std::endl;
	std::cin.getline(nome, 51);
	std::cout << "Digite seu peso, e tecle ENTER :";
	if (!(std::cin >> *peso) && !std::cin.eof() && *nome != '\0') {
		std::cin.clear();
		std::cin.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
	}
}

static void imp_dados(int idade, const char *nome, float peso)
{
	std::cout << std::endl;
	std::cout << "Idade :" << idade << " anos" << std::endl;
	std::cout << "Nome  :" << nome << std::endl;
	std::cout << "Peso  :" << peso << " Kg" << std::endl;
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
