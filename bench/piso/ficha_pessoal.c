/* Piso de ficha_pessoal e ficha_pessoal_resp: o mesmo dialogo so com read e write
   (e snprintf para o numero, como o fluxo do C++ faz). */
#include <stdio.h>
#include <stdlib.h>

#include "piso.h"

#define CAPACIDADE 50
#define TAMANHO_NUMERO 64

/* Pula brancos e junta os bytes que podem formar um numero. */
static void le_numero(struct entrada *e, char *numero)
{
	int n = 0;
	int c = le_nao_branco(e);

	while (c != -1 && n < TAMANHO_NUMERO - 1 &&
	       ((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' ||
		c == 'E')) {
		numero[n++] = (char)c;
		c = le_byte(e);
	}
	if (c != -1)
		devolve_byte(e);
	numero[n] = '\0';
}

int main(void)
{
	struct entrada e = {{0}, 0, 0};
	char numero[TAMANHO_NUMERO];
	char nome[CAPACIDADE + 1];
	char texto[TAMANHO_NUMERO];
	int idade;
	float peso;
	int resp;

	escreve("Digite sua idade, e tecle ENTER :");
	le_numero(&e, numero);
	idade = (int)strtol(numero, NULL, 10);
	le_byte(&e);
	escreve("Digite seu nome completo, ate 50 caracteres, e pressione ENTER: \n");
	le_linha(&e, nome, CAPACIDADE + 1);
	escreve("Digite seu peso, e tecle ENTER :");
	le_numero(&e, numero);
	peso = strtof(numero, NULL);
	escreve("\nDeseja imprimir os dados? (s-sim/n-nao): ");
	resp = le_nao_branco(&e);
	if (resp == 's') {
		snprintf(texto, sizeof texto, "%d", idade);
		escreve("\nIdade :");
		escreve(texto);
		escreve(" anos\nNome  :");
		escreve(nome);
		snprintf(texto, sizeof texto, "%g", (double)peso);
		escreve("\nPeso  :");
		escreve(texto);
		escreve(" Kg\n");
	}
	escreve("\n");
	return 0;
}
