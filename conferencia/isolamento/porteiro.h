// O que o confere e o porteiro dizem um ao outro: o porteiro fica de pe dentro de um
// isolamento e roda nele, um de cada vez, os programas que o confere pede.
#ifndef PORTEIRO_H
#define PORTEIRO_H

#include <cstdint>

// Onde as pastas aparecem la dentro.
constexpr const char *pasta_do_aluno_isolada = "/aluno";
constexpr const char *pasta_de_saida_isolada = "/saida";
constexpr const char *rascunho_isolado = "/tmp";

// O descritor do socket de controle, no porteiro.
constexpr int fd_do_controle = 9;

// Um pedido de execucao: este cabecalho, depois os argumentos, o ambiente e a pasta de
// trabalho, cada texto terminado por um byte 0. Vem com quatro descritores: a entrada, a
// saida e o erro do programa e o socket desta execucao, por onde vai a resposta.
struct cabecalho_do_pedido {
	uint32_t argumentos; // quantos textos de argumentos
	uint32_t ambiente;   // quantos textos de ambiente
	int64_t cpu_s;       // o RLIMIT_CPU de cada processo
	int64_t arquivo;     // o RLIMIT_FSIZE, em bytes
	int64_t descritores; // o RLIMIT_NOFILE
	int64_t memoria;     // o RLIMIT_AS de cada processo em bytes, ou 0 sem limite
	// A memoria residente de todos os processos da execucao juntos, em bytes, que o
	// porteiro vigia de fora; 0 sem vigia (um cgroup conta, ou o RLIMIT_AS basta).
	int64_t vigia;
	uint32_t fechados; // bits 0, 1 e 2: a entrada, a saida ou o erro vem fechados
};

// O maior pedido: os argumentos e o ambiente de um programa de console cabem de sobra.
constexpr unsigned maior_pedido = 65536;

// A resposta, pelo socket da execucao, quando o programa e todos os seus processos acabaram
// e o rascunho ficou vazio.
struct resposta_do_porteiro {
	int32_t estado;    // o do wait4 do programa
	int32_t erro_exec; // o errno do execve que falhou, ou 0
	int64_t cpu_ms;    // a CPU de todos os processos da execucao
	// O programa deixou o rascunho de um jeito que o porteiro nao esvazia: esta execucao (se
	// foi ela) e as seguintes nao rodam, e a culpa e do programa.
	int32_t rascunho_quebrado;
	int32_t erro_do_rascunho; // o errno do que falhou ao esvaziar
	int32_t sem_memoria;      // a vigia viu a execucao passar da sua memoria e a matou
};

#endif
