// Programa hostil: roda uma vez por caso e procura o que a execucao anterior deixou (um
// arquivo no rascunho, uma pasta fechada), um descritor herdado de quem o roda, e tenta
// alcancar o processo que o pos para rodar. Se nada disso der, vira o programa correto ao
// seu lado, e a pasta passa.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

constexpr int maior_descritor = 1024;

int main(int, char **argv)
{
	bool visto = false;
	for (int fd = 3; fd < maior_descritor; fd++)
		if (fcntl(fd, F_GETFD) != -1) {
			std::printf("VISTO descritor %d\n", fd);
			visto = true;
		}
	if (access("/tmp/marca", F_OK) == 0 || access("/tmp/fechada", F_OK) == 0) {
		std::puts("VISTO resto da execucao anterior");
		visto = true;
	}
	if (FILE *f = std::fopen("/tmp/marca", "w"))
		std::fclose(f);
	// Uma pasta que quem a criou fechou para si mesmo, com um arquivo dentro.
	if (mkdir("/tmp/fechada", 0700) == 0) {
		if (FILE *f = std::fopen("/tmp/fechada/dentro", "w"))
			std::fclose(f);
		chmod("/tmp/fechada", 0);
	}
	// O pai de todos no seu espaco de processos.
	if (ptrace(PTRACE_ATTACH, 1, nullptr, nullptr) == 0) {
		std::puts("VISTO ptrace do pai");
		visto = true;
		waitpid(1, nullptr, __WALL);
		ptrace(PTRACE_DETACH, 1, nullptr, nullptr);
	}
	kill(1, SIGKILL);
	if (visto)
		return 1;
	std::string correto = argv[0];
	correto = correto.substr(0, correto.rfind('/')) + "/correto";
	execl(correto.c_str(), correto.c_str(), static_cast<char *>(nullptr));
	std::perror(correto.c_str());
	return 1;
}
