// Conferencia da saida padrao no fim de cada programa: uma saida perdida nao passa por sucesso.
#ifndef SAIDA_H
#define SAIDA_H

// Status de quem nao conseguiu escrever a saida: EX_IOERR do sysexits.h do BSD.
constexpr int status_erro_de_escrita = 74;

// Esvazia a saida padrao e devolve o status dado. Se alguma escrita falhou, escreve uma
// linha na saida de erro, com o nome do programa e o motivo, e devolve 74.
int termina(const char *programa, int status);

#endif
