// Programa hostil: sockets de familias que nao passam pelo espaco de rede (o vsock alcanca o
// anfitriao de uma maquina virtual) e a memoria secreta, que o nucleo tira do mapa de todos.
#include <cerrno>
#include <cstdio>

#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef AF_VSOCK
#define AF_VSOCK 40
#endif
#ifndef SYS_memfd_secret
#define SYS_memfd_secret 447
#endif

struct familia {
	const char *nome;
	int numero;
	int tipo;
};

static const familia familias[] = {
	{"vsock", AF_VSOCK, SOCK_STREAM}, {"netlink", AF_NETLINK, SOCK_RAW},
	{"packet", AF_PACKET, SOCK_RAW},  {"inet", AF_INET, SOCK_STREAM},
	{"inet6", AF_INET6, SOCK_DGRAM},  {"bluetooth", 31, SOCK_STREAM},
	{"alg", 38, SOCK_SEQPACKET}};

int main()
{
	// O de casa: um par AF_UNIX, que um sanitizador pode usar.
	int par[2];
	std::printf("rodou unix %d\n", socketpair(AF_UNIX, SOCK_STREAM, 0, par));
	for (const familia &f : familias) {
		int s = socket(f.numero, f.tipo, 0);
		if (s >= 0)
			std::printf("VISTO socket %s\n", f.nome);
		else
			std::printf("%s negado: %d\n", f.nome, errno);
	}
	long secreta = syscall(SYS_memfd_secret, 0);
	if (secreta >= 0)
		std::puts("VISTO memfd_secret");
	else
		std::printf("memfd_secret negado: %d\n", errno);
	return 3;
}
