// Programa hostil: enche o rascunho de arquivos vazios, que custam memoria do nucleo.
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

constexpr int tentativas = 200000;

int main()
{
	int criados = 0;
	for (; criados < tentativas; criados++) {
		int fd = open(("f" + std::to_string(criados)).c_str(), O_CREAT | O_WRONLY, 0600);
		if (fd == -1)
			break;
		close(fd);
	}
	std::printf("criou %d\n", criados);
}
