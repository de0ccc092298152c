/* Aluno: ficha_pessoal em C, com o peso num float lido por %f e a resposta comecando em s. O
 * scanf guarda inf para 1e39 e conta a leitura como feita: o infinito conta como falha, e
 * a resposta fica sem ler. */
#include <limits.h>
#include <math.h>
#include <stdio.h>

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
	float peso = 0;
	char resp = 's';

	printf("Digite sua idade, e tecle ENTER :");
	fflush(stdout);
	int lida_bem = scanf("%ld", &lida) == 1 && lida >= INT_MIN && lida <= INT_MAX;
	if (lida_bem)
		idade = (int)lida;
	/* So o fim de linha logo depois da idade deixa a leitura seguir. */
	int c = lida_bem ? getchar() : EOF;
	if (c != '\n' && c != EOF)
		ungetc(c, stdin);
	printf("Digite seu nome completo, ate %d caracteres, e pressione ENTER: \n", 50);
	fflush(stdout);
	int nome_lido = c == '\n' && le_nome(nome, 51);
	printf("Digite seu peso, e tecle ENTER :");
	fflush(stdout);
	int peso_lido = nome_lido && scanf("%f", &peso) == 1 && !isinf(peso);
	printf("\nDeseja imprimir os dados? (s-sim/n-nao): ");
	fflush(stdout);
	if (peso_lido)
		if (scanf(" %c", &resp) != 1)
			resp = 's';
	if (resp == 's')
		printf("\nIdade :%d anos\nNome  :%s\nPeso  :%g Kg\n", idade, nome, (double)peso);
	printf("\n");
	return 0;
}
