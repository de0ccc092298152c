// O relatorio no terminal: a matriz de notas, os detalhes de cada aluno e o resumo.
#ifndef RELATORIO_H
#define RELATORIO_H

#include <string>
#include <vector>

#include "resultado.h"

struct opcoes_do_relatorio {
	double nota_maxima = 10;
	bool detalhes = false;       // todos os casos que falharam, nao so os primeiros
	bool resumo = false;         // so a matriz
	size_t largura = 0;          // corta as linhas dos detalhes nisto; 0 nao corta
	bool sem_isolamento = false; // os programas rodaram soltos, e o relatorio diz
	std::string compilacao;      // as linhas de comando dos fontes compilados, se houve
};

// O relatorio inteiro da turma.
std::string relatorio(const std::vector<resultado_aluno> &alunos, const opcoes_do_relatorio &o);

// A conferencia do aluno achou algum programa? Passaram todos os achados?
bool achou_algum(const resultado_aluno &a);
bool passaram_todos(const resultado_aluno &a);

#endif
