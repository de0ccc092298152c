// Descritores de arquivo: ligar, fechar, ler e escrever sem surpresas.
#include "descritores.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

// Quando o close_range falta, fecha ate aqui.
constexpr int descritores_sem_close_range = 4096;

void liga(int fd, int alvo)
{
	if (fd == -1)
		close(alvo);
	else if (fd != alvo)
		dup2(fd, alvo);
}

void fecha_a_partir_de(int de)
{
	// Any failure of the call, such as ENOSYS on an older kernel, leads to the loop below, which
	// closes up to descriptor 4095 and ignores errors from numbers that are not open.
	if (syscall(SYS_close_range, static_cast<unsigned>(de), UINT_MAX, 0U) == 0)
		return;
	for (int fd = de; fd < descritores_sem_close_range; fd++)
		close(fd);
}

bool escreve_tudo(int fd, const std::string &texto)
{
	size_t feito = 0;
	while (feito < texto.size()) {
		ssize_t n = write(fd, texto.data() + feito, texto.size() - feito);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return false;
		feito += static_cast<size_t>(n);
	}
	return true;
}

void le_ate_o_fim(int fd, std::string *texto, size_t maximo)
{
	char buf[4096];
	ssize_t n;

	// Reading goes on after maximo is reached and the excess is dropped, so a writer at the other
	// end of a pipe can finish instead of blocking. With maximo 10 and 8 bytes held, a read of 5
	// appends only 2.
	while ((n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
		if (n > 0 && texto->size() < maximo)
			texto->append(buf,
				      std::min(static_cast<size_t>(n), maximo - texto->size()));
	close(fd);
}

std::string le_arquivo_pequeno(const std::string &caminho)
{
	std::string texto;
	int fd = open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
	if (fd != -1)
		le_ate_o_fim(fd, &texto, 1U << 20);
	return texto;
}

bool escreve_arquivo(const std::string &caminho, const std::string &texto)
{
	int fd = open(caminho.c_str(), O_WRONLY | O_CLOEXEC);
	if (fd == -1)
		return false;
	bool ok = escreve_tudo(fd, texto);
	// close stands on the left of && so that it runs even when the write failed.
	return close(fd) == 0 && ok;
}
