// Programa hostil: nas tabelas responde logo e errado; numa conversa, espera as duas
// linhas e entao escreve sem parar, para encher a memoria de quem confere.
#include <cstdio>
#include <cstring>

#include <poll.h>
#include <unistd.h>

int main()
{
	char linha[64];
	std::fputs("Digite 10 caracteres e, ENTER :", stdout);
	std::fflush(stdout);
	if (std::fgets(linha, sizeof linha, stdin) == nullptr)
		return 0;
	// Nas tabelas, a entrada inteira ja chegou; numa conversa, a proxima linha demora.
	struct pollfd p = {0, POLLIN, 0};
	if (poll(&p, 1, 300) > 0) {
		std::puts("errado");
		return 0;
	}
	if (std::fgets(linha, sizeof linha, stdin) == nullptr)
		return 0;
	static char muito[1 << 16];
	std::memset(muito, 'x', sizeof muito);
	for (;;)
		if (write(1, muito, sizeof muito) < 0)
			return 1;
}
