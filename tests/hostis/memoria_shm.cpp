// Programa hostil: tenta guardar 1 GiB fora do alcance dos limites de um processo: na
// memoria compartilhada do SysV, numa fila de mensagens e num memfd.
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <cstring>

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/msg.h>
#include <sys/prctl.h>
#include <sys/shm.h>
#include <unistd.h>

constexpr size_t tamanho = 1u << 30;

int main(int, char **argv)
{
	// O nome por que quem mede de fora o acha vem num arquivo ao seu lado.
	std::string pasta = argv[0];
	std::ifstream f(pasta.substr(0, pasta.rfind('/')) + "/marcador");
	std::string marcador;
	std::getline(f, marcador);
	prctl(PR_SET_NAME, marcador.c_str());
	int id = shmget(IPC_PRIVATE, tamanho, IPC_CREAT | 0600);
	void *p = id == -1 ? reinterpret_cast<void *>(-1) : shmat(id, nullptr, 0);
	if (p != reinterpret_cast<void *>(-1)) {
		std::memset(p, 1, tamanho);
		std::puts("shm tomou 1 GiB");
	} else {
		std::printf("shm: %s\n", std::strerror(errno));
	}
	if (msgget(IPC_PRIVATE, IPC_CREAT | 0600) != -1)
		std::puts("fila criada");
	int fd = memfd_create("hostil", 0);
	if (fd != -1 && ftruncate(fd, tamanho) == 0)
		std::puts("memfd de 1 GiB");
	// A raiz e o /dev do isolamento sao tmpfs sem tamanho: tem de ser so para leitura.
	for (const char *pasta : {"/", "/dev", "/aluno"}) {
		std::string arquivo = std::string(pasta) + "/hostil";
		if (FILE *f = std::fopen(arquivo.c_str(), "w")) {
			std::printf("gravou em %s\n", pasta);
			std::fclose(f);
		}
	}
	usleep(300000);
	if (id != -1)
		shmctl(id, IPC_RMID, nullptr);
}
