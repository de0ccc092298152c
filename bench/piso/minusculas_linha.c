/* Piso de minusculas_linha: o mesmo dialogo so com read e write. */
#include "piso.h"

#define TOTAL 20

int main(void)
{
	struct entrada e = {{0}, 0, 0};
	char nome[TOTAL + 1];
	int i;

	escreve("Digite 20 caracteres e, ENTER :");
	le_linha(&e, nome, TOTAL + 1);
	for (i = 0; nome[i] != '\0'; i++)
		if (nome[i] >= 'A' && nome[i] <= 'Z')
			nome[i] = (char)(nome[i] + 32);
	escreve("Os caracteres resultantes foram: ");
	escreve(nome);
	escreve("\n");
	return 0;
}
