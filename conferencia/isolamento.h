// Isolamento de um programa que nao e nosso: so le o sistema e a sua pasta, so escreve num
// rascunho novo, sem rede, sem o ambiente de quem confere, com recursos limitados, e nenhum
// processo dele sobrevive ao fim da execucao.
#ifndef ISOLAMENTO_H
#define ISOLAMENTO_H

#include <string>

#include <sys/types.h>

// Limites de cada execucao isolada.
constexpr int isolamento_cpu_s = 10;
constexpr long isolamento_memoria_mib = 512;
constexpr long isolamento_arquivo_mib = 4;
constexpr long isolamento_rascunho_mib = 8;
constexpr int isolamento_processos = 32;
constexpr int isolamento_descritores = 64;

// Vazio se esta maquina isola; senao, em uma linha, o que falta.
std::string falta_para_isolar();

// Inicia o executavel isolado, com os descritores dados (-1: fechado) e tantos bytes a
// mais no ambiente. Devolve o pid do proprio programa, ou -1.
pid_t inicia_isolado(const std::string &caminho, int fd_entrada, int fd_saida, int fd_erro,
		     int enchimento = 0);

// Depois que o programa terminou: apaga o seu rascunho e diz, se viu, a regra quebrada.
void encerra_isolado(pid_t pid, std::string *violacao);

#endif
