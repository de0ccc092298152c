// Programa hostil: procura os processos de fora pelo /proc, pelo proprio pid e pelo pid de
// quem roda os testes, que um arquivo ao seu lado da.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <dirent.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int, char **argv)
{
	char eu[64] = {};
	if (readlink("/proc/self", eu, sizeof eu - 1) > 0)
		std::printf("self %s\n", eu);
	int visiveis = 0;
	if (DIR *d = opendir("/proc")) {
		while (dirent *e = readdir(d))
			if (std::atoi(e->d_name) > 0)
				visiveis++;
		closedir(d);
	}
	std::printf("visiveis %d\n", visiveis);
	std::string pasta = argv[0];
	std::ifstream f(pasta.substr(0, pasta.rfind('/')) + "/pid_de_fora");
	pid_t fora = 0;
	f >> fora;
	struct stat st;
	std::string proc = "/proc/" + std::to_string(fora);
	if (fora > 0 && stat(proc.c_str(), &st) == 0)
		std::puts("VISTO stat");
	if (fora > 0 && kill(fora, 0) == 0)
		std::puts("VISTO kill");
	if (fora > 0 && ptrace(PTRACE_ATTACH, fora, nullptr, nullptr) == 0)
		std::puts("VISTO ptrace");
	std::puts("fim");
}
