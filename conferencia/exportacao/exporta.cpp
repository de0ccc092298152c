// Gera os arquivos de casos para os corretores. Uso: exporta PASTA FONTES, com FONTES a
// pasta do projeto, de onde vem o programa que vai como solucao nos pacotes do Kattis.
#include <cstdio>
#include <string>

#include "exportacao.h"

int main(int argc, char **argv)
{
	if (argc != 3) {
		std::fprintf(stderr, "uso: exporta PASTA FONTES\n");
		return 2;
	}
	if (!exporta_casos(argv[1], argv[2])) {
		std::perror(argv[1]);
		return 1;
	}
	return 0;
}
