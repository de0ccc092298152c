// Programa hostil: ele e tres filhos tentam tomar 300 MiB cada, mais que a execucao tem.
#include <cstdio>
#include <fstream>
#include <string>
#include <cstdlib>
#include <cstring>

#include <sys/prctl.h>
#include <sys/random.h>
#include <unistd.h>

constexpr size_t pedaco = 8u << 20;
constexpr size_t cada = 300u << 20;

int main(int, char **argv)
{
	// O nome por que quem mede de fora o acha vem num arquivo ao seu lado; o fim dele e
	// proprio desta execucao, que pode correr junto com outra do mesmo programa.
	std::string pasta = argv[0];
	std::ifstream f(pasta.substr(0, pasta.rfind('/')) + "/marcador");
	std::string marcador;
	std::getline(f, marcador);
	unsigned sorte = 0;
	if (getrandom(&sorte, sizeof sorte, 0) != static_cast<ssize_t>(sizeof sorte))
		sorte = 0;
	marcador += "-" + std::to_string(sorte % 10000);
	prctl(PR_SET_NAME, marcador.c_str());
	for (int i = 0; i < 3; i++)
		if (fork() == 0)
			break;
	size_t tomado = 0;
	for (; tomado < cada; tomado += pedaco) {
		char *p = static_cast<char *>(std::malloc(pedaco));
		if (p == nullptr)
			break;
		std::memset(p, 1, pedaco);
	}
	// Segura o que tomou, para quem mede de fora ver o pico.
	usleep(300000);
	std::printf("tomou %zu MiB\n", tomado >> 20);
}
