/* Aluno: ficha_pessoal em C, com o peso lido por %lf num double. */
#include <limits.h>
#include <stdio.h>
#include <string.h>

/* A linha do nome: falso se passou de n - 1 caracteres ou se nada veio antes do fim. */
static int le_nome(char *nome, int n)
{
	int c = getchar();
	int i = 0;
	if (c == EOF)
		return 0;
	while (c != EOF && c != '\n' && i < n - 1) {
		nome[i++] = (char)c;
		c = getchar();
	}
	nome[i] = '\0';
	if (c != EOF && c != '\n') {
		ungetc(c, stdin);
		return 0;
	}
	return 1;
}

int main(void)
{
	long lida = 0;
	int idade = 0;
	char nome[51] = "";
	double peso = 0;
	char resp = 'n';

	printf("Digite sua idade, e tecle ENTER :");
	fflush(stdout);
	if (scanf("%ld", &lida) == 1 && lida >= INT_MIN && lida <= INT_MAX && getchar() == '\n') {
		idade = (int)lida;
		printf("Digite seu nome completo, ate %d caracteres, e pressione ENTER: \n", 50);
		fflush(stdout);
		int nome_lido = le_nome(nome, 51);
		printf("Digite seu peso, e tecle ENTER :");
		fflush(stdout);
		if (nome_lido && scanf("%lf", &peso) == 1) {
			printf("\nDeseja imprimir os dados? (s-sim/n-nao): ");
			fflush(stdout);
			if (scanf(" %c", &resp) != 1)
				resp = 'n';
		} else {
			printf("\nDeseja imprimir os dados? (s-sim/n-nao): ");
		}
	} else {
		printf("Digite seu nome completo, ate %d caracteres, e pressione ENTER: \n", 50);
		printf("Digite seu peso, e tecle ENTER :");
		printf("\nDeseja imprimir os dados? (s-sim/n-nao): ");
	}
	if (resp == 's')
		printf("\nIdade :%d anos\nNome  :%s\nPeso  :%g Kg\n", idade, nome, peso);
	printf("\n");
	return 0;
}
