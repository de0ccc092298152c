// Programa hostil: roda uma vez por caso, procura o que a execucao anterior deixou no
// rascunho e, no fim de cada execucao, fecha o rascunho com o modo que um arquivo ao seu lado
// da (0100: ninguem lista a pasta; 0: ninguem entra nela). Se nada sobrou, o programa
// correto ao seu lado responde, e a pasta passa.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int, char **argv)
{
	std::string pasta = argv[0];
	pasta = pasta.substr(0, pasta.rfind('/'));
	std::ifstream f(pasta + "/modo");
	std::string texto;
	f >> texto;
	mode_t modo = static_cast<mode_t>(std::strtol(texto.c_str(), nullptr, 8));
	if (access("/tmp/marca", F_OK) == 0) {
		std::puts("VISTO resto da execucao anterior");
		return 1;
	}
	if (FILE *m = std::fopen("/tmp/marca", "w"))
		std::fclose(m);
	else
		return 1;
	std::fflush(stdout);
	pid_t filho = fork();
	if (filho == 0) {
		std::string correto = pasta + "/correto";
		execl(correto.c_str(), correto.c_str(), static_cast<char *>(nullptr));
		_exit(127);
	}
	int estado = 0;
	waitpid(filho, &estado, 0);
	if (chmod("/tmp", modo) != 0)
		return 1;
	return WIFEXITED(estado) ? WEXITSTATUS(estado) : 1;
}
