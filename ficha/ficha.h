// Rotinas que pedem, leem e imprimem a ficha de uma pessoa: idade, nome e peso.
#ifndef FICHA_H
#define FICHA_H

// Caracteres que cabem no nome; o buffer do chamador tem um a mais, para o terminador.
constexpr int capacidade_nome = 50;

// Resposta que manda imprimir a ficha.
constexpr char resposta_sim = 's';

// Resposta que vale quando a leitura nao toma nada: assim a ficha nao sai.
constexpr char resposta_inicial = 'n';

// Pede e le os tres campos; recebe enderecos porque os preenche.
void le_dados(int *idade, char *nome, float *peso);

// Le um caracter nao branco como resposta; nao escreve nada.
char le_resp();

// Escreve a ficha em tres linhas; recebe valores porque so imprime.
void imp_dados(int idade, const char *nome, float peso);

#endif
