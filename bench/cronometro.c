/* Roda um programa muitas vezes, com a entrada de um arquivo e a saida descartada, e
   escreve a mediana do tempo de parede em microssegundos. Uso: cronometro N ENTRADA PROGRAMA */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#define MAXIMO_RODADAS 100000

static int compara(const void *a, const void *b)
{
	double x = *(const double *)a;
	double y = *(const double *)b;

	return (x > y) - (x < y);
}

static double agora_us(void)
{
	struct timespec t;

	clock_gettime(CLOCK_MONOTONIC, &t);
	return (double)t.tv_sec * 1e6 + (double)t.tv_nsec / 1e3;
}

int main(int argc, char **argv)
{
	static double tempos[MAXIMO_RODADAS];
	extern char **environ;
	int n;
	int k;

	if (argc != 4 || (n = atoi(argv[1])) <= 0 || n > MAXIMO_RODADAS) {
		fprintf(stderr, "uso: cronometro N ENTRADA PROGRAMA\n");
		return 2;
	}
	for (k = 0; k < n; k++) {
		posix_spawn_file_actions_t acoes;
		char *args[] = {argv[3], NULL};
		pid_t pid;
		int estado;
		double inicio;

		posix_spawn_file_actions_init(&acoes);
		posix_spawn_file_actions_addopen(&acoes, 0, argv[2], O_RDONLY, 0);
		posix_spawn_file_actions_addopen(&acoes, 1, "/dev/null", O_WRONLY, 0);
		inicio = agora_us();
		if (posix_spawn(&pid, argv[3], &acoes, NULL, args, environ) != 0) {
			perror(argv[3]);
			return 1;
		}
		waitpid(pid, &estado, 0);
		tempos[k] = agora_us() - inicio;
		posix_spawn_file_actions_destroy(&acoes);
	}
	qsort(tempos, (size_t)n, sizeof tempos[0], compara);
	printf("%.1f\n", tempos[n / 2]);
	return 0;
}
