/* Aluno errado, em C: maiusculas_por_letra que nao olha o que o scanf devolve e pede para
   sempre quando a entrada acaba. */
#include <stdio.h>

int main(void)
{
	char nome[10] = {0};
	int i;
	printf("Digite 10 letras minusculas \n");
	for (i = 0; i < 10; i++) {
		do {
			printf("%d.a letra: ", i + 1);
			fflush(stdout);
			scanf(" %c", &nome[i]);
		} while (!((nome[i] >= 'a' && nome[i] <= 'z') ||
			   (nome[i] >= 'A' && nome[i] <= 'Z')));
	}
	printf("Os caracteres resultantes foram: ");
	for (i = 0; i < 10; i++)
		putchar(nome[i] >= 'a' ? nome[i] - 32 : nome[i]);
	printf("\n");
	return 0;
}
