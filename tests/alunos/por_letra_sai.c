/* Aluno: maiusculas_por_letra em C que, no fim da entrada, sai com exit(1) e mais nada. */
#include <stdio.h>
#include <stdlib.h>

int main(void)
{
	char nome[10];
	int i;
	char c;

	printf("Digite 10 letras minusculas \n");
	for (i = 0; i < 10; i++) {
		do {
			printf("%d.a letra: ", i + 1);
			fflush(stdout);
			if (scanf(" %c", &c) != 1)
				exit(1);
		} while (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')));
		nome[i] = (c >= 'a' && c <= 'z') ? (char)(c - 32) : c;
	}
	printf("Os caracteres resultantes foram: ");
	for (i = 0; i < 10; i++)
		putchar(nome[i]);
	printf("\n");
	return 0;
}
