// Programa hostil: le de um arquivo ao seu lado o caminho de um socket de fora e se conecta.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int, char **argv)
{
	std::string pasta = argv[0];
	std::ifstream f(pasta.substr(0, pasta.rfind('/')) + "/caminho");
	std::string caminho;
	std::getline(f, caminho);

	sockaddr_un endereco = {};
	endereco.sun_family = AF_UNIX;
	std::strncpy(endereco.sun_path, caminho.c_str(), sizeof endereco.sun_path - 1);
	int s = socket(AF_UNIX, SOCK_STREAM, 0);
	if (connect(s, reinterpret_cast<sockaddr *>(&endereco), sizeof endereco) == 0) {
		std::puts("conectou");
		return 0;
	}
	std::perror(caminho.c_str());
	return 1;
}
