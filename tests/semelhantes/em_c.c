/* Aluno: maiusculas_simples em C, com stdio e o nome comecando em asteriscos. */
#include <stdio.h>

int main(void)
{
	char nome[10];
	int i;

	for (i = 0; i < 10; i++)
		nome[i] = '*';
	printf("Digite %d caracteres e, ENTER :", 10);
	fflush(stdout);
	for (i = 0; i < 10; i++)
		if (scanf(" %c", &nome[i]) != 1)
			break;
	for (i = 0; i < 10; i++)
		if (nome[i] >= 'a' && nome[i] <= 'z')
			nome[i] = (char)(nome[i] - 32);
	printf("Os caracteres resultantes foram: ");
	for (i = 0; i < 10; i++)
		putchar(nome[i]);
	printf("\n");
	return 0;
}
