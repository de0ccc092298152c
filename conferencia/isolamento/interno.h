// O que as partes do isolamento dividem entre si e ninguem mais usa.
#ifndef ISOLAMENTO_INTERNO_H
#define ISOLAMENTO_INTERNO_H

#include <string>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

#include "isolamento.h"

// Quem confere como root cede o lugar ao nobody: o programa nao herda nada do root.
constexpr uid_t uid_nobody = 65534;
constexpr gid_t gid_nobody = 65534;

constexpr long mib = 1024L * 1024L;

// O bwrap e dois processos seus (o de fora e o primeiro do espaco de processos) alem dos
// do programa: contam nos limites de processos.
constexpr int processos_do_bwrap = 2;

// O maior sinal: um status acima de 128 e ate 128 mais ele e um programa morto por sinal.
constexpr int maior_sinal = 64;

// A copia da pasta de um aluno: bastante para os executaveis e fontes de uma turma.
constexpr long copia_maxima_mib = 128;
constexpr int copia_maxima_entradas = 1000;

// Ate quando esperar um cgroup ou o rascunho esvaziarem: o bwrap de fora sai antes dos
// processos de dentro, que morrem logo depois.
constexpr int esperas_de_limpeza = 2000;
constexpr useconds_t espera_de_limpeza_us = 100;

// Os numeros que os descritores tem ao chegar no bwrap.
enum descritor_do_bwrap {
	fd_aluno = 3,
	fd_rascunho = 4,
	fd_saida = 5,
	fd_filtro = 6,
	fd_estado = 7,
	fd_aviso = 8,
	fd_controle = fd_do_controle,
	fd_programa_do_porteiro = 10,
};
constexpr int descritores_do_bwrap = 11;

std::string caminho_do_bwrap();

// Quem confere e root: o isolamento roda como nobody.
bool como_root();

long cpu_do_grupo(const grupo_de_controle &g);

// Os cgroups de uma execucao, com os limites dados; sem limites, so para achar os seus
// processos no fim.
grupo_de_controle cria_grupo(const limites_isolados *l);

// Mata todo processo dos cgroups e os apaga. Quase sempre ja estao vazios: so um cgroup que
// se recusa a sair tem processos a matar.
void desfaz_o_grupo(const grupo_de_controle &g);

const std::string &filtro_seccomp();

gid_t gid_de_fora();

// O nucleo matou algum processo do grupo_de_controle por falta de memoria?
bool grupo_sem_memoria(const grupo_de_controle &g);

long numero_depois(const std::string &texto, const std::string &chave);

// Onde pôr os rascunhos, as copias e as pastas de saida: uma pasta so de quem confere.
std::string pasta_de_trabalho_de_fora();

std::vector<std::string> pastas_do_grupo(const grupo_de_controle &g);

// Sobe o bwrap para o pedido, com os descritores dados; para um porteiro, com o socket de
// controle dele. Devolve o pid do bwrap, ou -1, e o que e preciso para o encerrar.
pid_t sobe_o_bwrap(const pedido_isolado &p, const int fds[3], int controle, registro *r);

// Encerra a execucao pedida a um porteiro; falso se o pid nao e de uma delas.
bool encerra_no_porteiro(execucoes_isoladas *em, pid_t pid, int estado, fim_isolado *f);

#endif
