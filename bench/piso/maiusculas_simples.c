/* Piso de maiusculas_simples: o mesmo dialogo so com read e write. */
#include "piso.h"

#define TOTAL 10

int main(void)
{
	struct entrada e = {{0}, 0, 0};
	char nome[TOTAL];
	int i;

	escreve("Digite 10 caracteres e, ENTER :");
	for (i = 0; i < TOTAL; i++) {
		int c = le_nao_branco(&e);
		nome[i] = c == -1 ? ' ' : (char)c;
		if (nome[i] >= 'a' && nome[i] <= 'z')
			nome[i] = (char)(nome[i] - 32);
	}
	escreve("Os caracteres resultantes foram: ");
	(void)!write(1, nome, TOTAL);
	escreve("\n");
	return 0;
}
