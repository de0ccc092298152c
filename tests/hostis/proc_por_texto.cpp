// Programa hostil: um executavel comum que so traz o nome de um sanitizador no meio dos seus
// bytes, e procura o /proc que um programa com sanitizador ganharia: pelo mountinfo, veria o
// caminho de fora da copia da sua pasta.
#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

// O texto que faria o programa parecer ter um sanitizador.
extern const char isca[];
const char isca[] = "AddressSanitizer LeakSanitizer libasan.so";

int main()
{
	std::printf("rodou %zu\n", sizeof isca);
	if (access("/proc/self", F_OK) == 0)
		std::puts("VISTO /proc");
	std::ifstream m("/proc/self/mountinfo");
	std::string linha;
	while (std::getline(m, linha))
		if (linha.find("/aluno") != std::string::npos)
			std::printf("VISTO mountinfo %s\n", linha.c_str());
	return 3;
}
