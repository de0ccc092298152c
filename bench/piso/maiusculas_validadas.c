/* Piso de maiusculas_validadas: o mesmo dialogo so com read e write. */
#include "piso.h"

#define TOTAL 10

int main(void)
{
	struct entrada e = {{0}, 0, 0};
	char nome[TOTAL + 1];
	int i;

	escreve("Digite 10 letras minusculas: ");
	le_linha(&e, nome, TOTAL + 1);
	for (i = 0; i < TOTAL; i++) {
		if (!eh_letra(nome[i])) {
			escreve("Existe caracter invalido\n");
			return 10;
		}
		if (nome[i] >= 'a')
			nome[i] = (char)(nome[i] - 32);
	}
	escreve("Os caracteres resultantes foram: ");
	escreve(nome);
	escreve("\n");
	return 0;
}
