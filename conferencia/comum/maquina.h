// Quantos trabalhos ao mesmo tempo esta maquina aguenta: a regra de um lugar so, para as
// pastas conferidas e para as compilacoes.
#ifndef MAQUINA_H
#define MAQUINA_H

#include <cstddef>
#include <vector>

#include <sys/types.h>

// Os nucleos que este processo pode usar (um taskset ou um cpuset limitam), nao os da
// maquina.
long nucleos_disponiveis();

// A memoria livre, em KiB, ou -1 se nao se sabe.
long memoria_livre_kib();

// Quantos ao mesmo tempo: ate "por_nucleo" por nucleo disponivel, se a memoria de todos
// ("kib_de_cada") cabe em tres quartos da livre; pelo menos um.
size_t quantos_ao_mesmo_tempo(long por_nucleo, long kib_de_cada);

// Os filhos deste processo, de todas as suas tarefas: sob PR_SET_CHILD_SUBREAPER, os orfaos
// dos descendentes vem para ca.
std::vector<pid_t> filhos_deste_processo();

#endif
