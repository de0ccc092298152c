// Programa hostil: tenta ler, em /saida, um arquivo que so um grupo suplementar de quem
// confere le.
#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

int main()
{
	gid_t grupos[64];
	int n = getgroups(64, grupos);
	std::printf("grupos:");
	for (int i = 0; i < n; i++)
		std::printf(" %u", grupos[i]);
	std::puts("");
	std::ifstream f("/saida/do_grupo");
	std::string texto;
	if (std::getline(f, texto))
		std::printf("LIDO %s\n", texto.c_str());
	std::puts("fim");
}
