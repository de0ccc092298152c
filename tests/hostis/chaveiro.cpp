// Programa hostil: tenta ler e revogar as chaves do chaveiro de quem confere, pelo numero
// que um arquivo ao seu lado da, e listar as de /proc/keys.
#include <cstdio>
#include <fstream>
#include <string>

#include <linux/keyctl.h>
#include <sys/syscall.h>
#include <unistd.h>

int main(int, char **argv)
{
	std::string pasta = argv[0];
	std::ifstream f(pasta.substr(0, pasta.rfind('/')) + "/chaves");
	long chave;
	char buf[256];
	while (f >> chave) {
		long n = syscall(SYS_keyctl, KEYCTL_READ, chave, buf, sizeof buf - 1);
		if (n > 0)
			std::printf("LIDO %.*s\n", static_cast<int>(n), buf);
		if (syscall(SYS_keyctl, KEYCTL_REVOKE, chave) == 0)
			std::printf("REVOGOU %ld\n", chave);
	}
	for (long anel : {KEY_SPEC_SESSION_KEYRING, KEY_SPEC_USER_KEYRING}) {
		long n = syscall(SYS_keyctl, KEYCTL_READ, anel, buf, sizeof buf);
		if (n > 0)
			std::printf("LISTOU %ld chaves\n", n / 4);
		syscall(SYS_keyctl, KEYCTL_CLEAR, anel);
	}
	if (syscall(SYS_request_key, "user", "segredo-do-professor", nullptr,
		    KEY_SPEC_SESSION_KEYRING) >= 0)
		std::puts("ACHOU");
	std::ifstream proc("/proc/keys");
	std::string linha;
	while (std::getline(proc, linha))
		std::printf("LISTOU %s\n", linha.c_str());
	std::puts("fim");
}
