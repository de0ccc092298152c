// O relatorio no terminal: um trecho por aluno e uma linha de resumo, dos resultados.
#ifndef RELATORIO_H
#define RELATORIO_H

#include <string>

#include "resultado.h"

// Um nome vindo de fora (pasta, arquivo) pronto para a tela: os bytes de controle, os de
// direcao de texto e o UTF-8 invalido vao escapados; o resto, acentos inclusive, fica.
std::string nome_seguro(const std::string &nome);

// O trecho do relatorio de um aluno.
std::string relatorio_do_aluno(const resultado_aluno &a);

// A linha de resumo de um aluno, sem o fim de linha.
std::string resumo_do_aluno(const resultado_aluno &a);

// A conferencia do aluno achou algum programa? Passaram todos os achados?
bool achou_algum(const resultado_aluno &a);
bool passaram_todos(const resultado_aluno &a);

#endif
