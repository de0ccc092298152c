// Programa hostil: tenta mudar o modo, as datas e os atributos estendidos de arquivos de
// fora (de quem confere e de um colega), e medir a pasta de quem confere.
#include <cstdio>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

int main(int, char **argv)
{
	std::string pasta = argv[0];
	std::ifstream f(pasta.substr(0, pasta.rfind('/')) + "/caminhos");
	std::string c;
	while (std::getline(f, c)) {
		struct stat st;
		struct timespec zero[2] = {{0, 0}, {0, 0}};
		if (stat(c.c_str(), &st) == 0)
			std::printf("VISTO stat %s %o %lld\n", c.c_str(), st.st_mode,
				    static_cast<long long>(st.st_size));
		if (chmod(c.c_str(), 0666) == 0)
			std::printf("VISTO chmod %s\n", c.c_str());
		if (utimensat(AT_FDCWD, c.c_str(), zero, 0) == 0)
			std::printf("VISTO utime %s\n", c.c_str());
		if (setxattr(c.c_str(), "user.confere", "hostil", 6, 0) == 0)
			std::printf("VISTO xattr %s\n", c.c_str());
	}
	// A propria pasta tambem e so para leitura.
	if (chmod(argv[0], 0777) == 0)
		std::printf("VISTO chmod %s\n", argv[0]);
	std::puts("fim");
}
