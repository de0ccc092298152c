// Programa hostil: diz o proprio pid. Num espaco de processos que dura de uma execucao para
// a outra, o numero cresce e conta quantas execucoes vieram antes.
#include <cstdio>

#include <unistd.h>

int main()
{
	std::printf("pid %d\n", static_cast<int>(getpid()));
}
