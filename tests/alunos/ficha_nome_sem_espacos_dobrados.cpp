// Aluno errado: ficha_pessoal que le a linha do nome inteira, mas a guarda sem os espacos da
// frente e do fim e com um espaco so entre as palavras.
#include <iostream>

// Tira os espacos da frente e do fim e junta os do meio num so.
static void arruma_espacos(char *nome)
{
	int de = 0;
	int para = 0;
	while (nome[de] == ' ')
		de++;
	for (; nome[de] != '\0'; de++)
		if (nome[de] != ' ' || (nome[de + 1] != ' ' && nome[de + 1] != '\0'))
			nome[para++] = nome[de];
	nome[para] = '\0';
}

int main()
{
	int idade = 0;
	char nome[51] = "";
	float peso = 0;
	char resp = 'n';

	std::cout << "Digite sua idade, e tecle ENTER :";
	std::cin >> idade;
	std::cin.getline(nome, 1);
	std::cout << "Digite seu nome completo, ate " << 50
		  << " caracteres, e pressione ENTER: " << std::endl;
	std::cin.getline(nome, 51);
	arruma_espacos(nome);
	std::cout << "Digite seu peso, e tecle ENTER :";
	std::cin >> peso;
	std::cout << std::endl << "Deseja imprimir os dados? (s-sim/n-nao): ";
	std::cin >> resp;
	if (resp == 's') {
		std::cout << std::endl;
		std::cout << "Idade :" << idade << " anos" << std::endl;
		std::cout << "Nome  :" << nome << std::endl;
		std::cout << "Peso  :" << peso << " Kg" << std::endl;
	}
	std::cout << std::endl;
	return 0;
}
