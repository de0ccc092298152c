// Apoio dos testes: roda um programa construido com bytes na entrada e colhe o resultado.
#ifndef PROCESSO_H
#define PROCESSO_H

#include <string>

#include <sys/types.h>

struct execucao {
	std::string saida;
	std::string erro;
	int status = -1;       // status de saida, ou -1 se nao saiu por si
	int sinal = 0;         // sinal que o matou, ou 0
	bool estourou = false; // passou do limite de tempo e foi morto
	long memoria_kb = 0;   // pico de memoria residente
};

// Limite que so pega um programa travado, nunca mede velocidade.
constexpr int limite_padrao_ms = 120000;

// Relogio monotono em milissegundos, para os limites de espera.
long agora_ms();

// Verdadeiro quando os programas sao .exe rodados sob o wine.
bool programas_windows();

// Verdadeiro quando os programas usam a libc++ do LLVM em vez da libstdc++.
bool programas_libcxx();

// Troca cada \n pelo fim de linha da plataforma dos programas.
std::string com_fim_de_linha(const std::string &texto);

// Inicia o programa com os descritores dados; -1 deixa o descritor fechado no filho.
pid_t inicia(const std::string &programa, int fd_entrada, int fd_saida, int fd_erro);

// Espera o fim do processo, matando-o se passar do limite.
void espera_fim(pid_t pid, int limite_ms, execucao *e);

// Roda o programa com a entrada dada por um tubo e colhe saida, erro e status.
execucao executa(const std::string &programa, const std::string &entrada,
		 int limite_ms = limite_padrao_ms);

// Idem, com a entrada vinda de um descritor ja aberto (arquivo, pasta, fechado).
execucao executa_de(const std::string &programa, int fd_entrada, int limite_ms = limite_padrao_ms);

// Le o tubo ate o fim, juntando tudo ao texto, e o fecha.
void colhe_tubo(int fd, std::string *texto);

// Roda com a entrada vazia e a saida padrao no descritor dado (-1: fechada); colhe erro e
// status.
execucao executa_com_saida(const std::string &programa, int fd_saida);

#endif
