/* Piso de maiusculas_por_letra: o mesmo dialogo so com read e write. */
#include "piso.h"

#define TOTAL 10

int main(void)
{
	struct entrada e = {{0}, 0, 0};
	char nome[TOTAL];
	char pedido[] = "0.a letra: ";
	int i;

	escreve("Digite 10 letras minusculas \n");
	for (i = 0; i < TOTAL; i++) {
		int c;
		do {
			/* Only one digit of pedido is rewritten, so it serves i = 0 to 8 ('1' to '9'); the
			   tenth needs its own text. */
			if (i + 1 == TOTAL)
				escreve("10.a letra: ");
			else {
				pedido[0] = (char)('1' + i);
				escreve(pedido);
			}
			/* Skipped blanks cost no new prompt, but a non-letter such as '1' repeats it for the
			   same i. */
			c = le_nao_branco(&e);
			if (c == -1) {
				escreve("\n");
				return 1;
			}
		} while (!eh_letra(c));
		nome[i] = (char)(c >= 'a' ? c - 32 : c);
	}
	escreve("Os caracteres resultantes foram: ");
	(void)!write(1, nome, TOTAL);
	escreve("\n");
	return 0;
}
