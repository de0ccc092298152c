// O relatorio no terminal: a matriz de notas, os detalhes de cada aluno e o resumo.
#ifndef RELATORIO_H
#define RELATORIO_H

#include <string>
#include <vector>

#include "resultado.h"

// A largura de um terminal comum, em que o relatorio cabe quando nao se sabe a da tela.
constexpr size_t largura_padrao = 80;
// Menos que isto, nem a matriz cabe: uma tela mais estreita recebe esta largura.
constexpr size_t largura_minima = 40;

struct opcoes_do_relatorio {
	double nota_maxima = 10;
	bool detalhes = false;              // todos os casos que falharam, e as regras inteiras
	bool resumo = false;                // so a matriz
	size_t largura = 0;                 // a da tela, em colunas; 0: a padrao
	std::vector<std::string> ignorados; // o que se deu e nao e pasta nem zip, com o motivo
	bool sem_isolamento = false;        // os programas rodaram soltos, e o relatorio diz
	std::string compilacao;             // as linhas de comando dos fontes compilados, se houve
};

// O relatorio inteiro da turma, cada linha na largura.
std::string relatorio(const std::vector<resultado_aluno> &alunos, const opcoes_do_relatorio &o);

// A conferencia do aluno achou algum programa? Passaram todos os achados?
bool achou_algum(const resultado_aluno &a);
bool passaram_todos(const resultado_aluno &a);

#endif
