// Gera os arquivos de casos para os corretores. Uso: exporta PASTA
#include <cstdio>
#include <string>

#include "exportacao.h"

int main(int argc, char **argv)
{
	if (argc != 2) {
		std::fprintf(stderr, "uso: exporta PASTA\n");
		return 2;
	}
	if (!exporta_casos(argv[1])) {
		std::perror(argv[1]);
		return 1;
	}
	return 0;
}
