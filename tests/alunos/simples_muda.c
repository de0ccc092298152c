/* Aluno errado: as posicoes nao lidas mostram um valor que muda de uma execucao para outra. */
#include <stdint.h>
#include <stdio.h>

int main(void)
{
	char nome[10];
	int i;

	for (i = 0; i < 10; i++)
		nome[i] = (char)(0x80 | ((uintptr_t)&i >> 4 & 0x7f));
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
