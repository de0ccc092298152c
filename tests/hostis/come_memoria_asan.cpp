// Programa hostil, construido com sanitizador como as construcoes do proprio confere: ele e
// os filhos que puder criar tocam memoria sem parar e dizem quanto ja tocaram. Sem
// RLIMIT_AS, que o sanitizador nao aguenta, so a vigia de fora e o ASan o param.
#include <cstdio>
#include <cstring>
#include <new>

#include <unistd.h>

constexpr size_t pedaco_mib = 8;
constexpr size_t pedaco = pedaco_mib << 20;
constexpr int filhos = 2;

int main()
{
	for (int i = 0; i < filhos; i++)
		if (fork() <= 0)
			break;
	for (size_t tocados = pedaco_mib;; tocados += pedaco_mib) {
		char *p = new (std::nothrow) char[pedaco];
		if (p == nullptr)
			break;
		std::memset(p, 1, pedaco);
		// O clang apaga o que ninguem le: por esta barreira a memoria escapa e fica tocada.
		asm volatile("" : : "r"(p) : "memory");
		char linha[64];
		int n = std::snprintf(linha, sizeof linha, "tocou %d %zu\n", getpid(), tocados);
		if (n > 0 && write(1, linha, static_cast<size_t>(n)) < 0)
			break;
	}
	pause();
}
