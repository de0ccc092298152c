/* Leitura e escrita cruas, com read e write, para os programas piso do benchmark. */
#ifndef PISO_H
#define PISO_H

#include <string.h>
#include <unistd.h>

#define TAMANHO_BUFFER 4096

struct entrada {
	char buf[TAMANHO_BUFFER];
	long cheio;
	long pos;
};

static void escreve(const char *texto)
{
	(void)!write(1, texto, strlen(texto));
}

/* Proximo byte da entrada, ou -1 no fim. */
static int le_byte(struct entrada *e)
{
	if (e->pos == e->cheio) {
		e->cheio = read(0, e->buf, sizeof e->buf);
		e->pos = 0;
		if (e->cheio <= 0) {
			e->cheio = 0;
			return -1;
		}
	}
	return (unsigned char)e->buf[e->pos++];
}

static void devolve_byte(struct entrada *e)
{
	e->pos--;
}

static int eh_branco(int c)
{
	return c == ' ' || (c >= '\t' && c <= '\r');
}

static int le_nao_branco(struct entrada *e)
{
	int c;

	do
		c = le_byte(e);
	while (c != -1 && eh_branco(c));
	return c;
}

/* Le ate o fim de linha, guardando no maximo capacidade - 1 bytes. */
static void le_linha(struct entrada *e, char *linha, int capacidade)
{
	int n = 0;
	int c;

	while ((c = le_byte(e)) != -1 && c != '\n' && n < capacidade - 1)
		linha[n++] = (char)c;
	linha[n] = '\0';
}

static int eh_letra(int c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

#endif
