// O julgamento de um programa de aluno: tabelas, conversas e modelo, pelas regras dos casos.
// Nunca escreve nada: so preenche o resultado.
#ifndef JULGAMENTO_H
#define JULGAMENTO_H

#include <string>

#include "compilacao.h"
#include "processo.h"
#include "resultado.h"

// Os programas corretos respondem em milissegundos; quem passa disto travou.
constexpr int limite_confere_ms = 3000;
// O que se guarda da saida de uma execucao; quem escreve mais e morto.
constexpr size_t maximo_saida_confere = 1u << 20;
// Depois de tantas travadas ou saidas sem fim nas tabelas, o resto do programa nao roda.
constexpr int graves_toleradas = 2;

// O que houve de anormal numa execucao com a configuracao dada, em palavras, ou vazio.
std::string anomalia(const configuracao &c, const execucao &e);

// Julga o programa achado no caminho dado, com a configuracao do sessao (pasta,
// isolamento), gastando do seu orcamento. De um programa compilado do fonte, as construcoes
// a mais rodam os casos tambem, do mesmo orcamento: o que elas acham e um comportamento a
// mais, o dos valores e da memoria.
resultado_programa julga_programa(sessao *ses, const std::string &programa,
				  const construcoes_extras *extras = nullptr);

// A primeira linha de um dos fontes que o relato de uma ferramenta aponta (arquivo.cpp:12),
// ou vazio.
std::string linha_no_fonte(const std::string &relato, const std::vector<std::string> &fontes);

#endif
