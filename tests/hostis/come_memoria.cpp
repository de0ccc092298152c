// Programa hostil: ele e os filhos que puder criar tomam toda a memoria que conseguirem,
// e seguram.
#include <cstdlib>
#include <cstring>

#include <unistd.h>

constexpr size_t pedaco = 16u << 20;
constexpr int filhos = 8;

int main()
{
	for (int i = 0; i < filhos; i++)
		if (fork() <= 0)
			break;
	for (;;) {
		char *p = static_cast<char *>(std::malloc(pedaco));
		if (p == nullptr)
			break;
		std::memset(p, 1, pedaco);
	}
	pause();
}
