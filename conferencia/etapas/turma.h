// A turma conferida: cada programa de cada aluno num processo proprio, tantos ao mesmo tempo
// quantos a maquina aguenta, cada pasta dentro do seu orcamento de tempo.
#ifndef TURMA_H
#define TURMA_H

#include <vector>

#include "compilacao.h"
#include "entrada.h"
#include "resultado.h"

// O que muda a conferencia da turma.
struct opcoes_da_turma {
	bool isolado = true;       // cada execucao no isolamento
	bool aceita_nomes = false; // confere tambem o achado so por um nome proximo
};

// Confere os programas de cada aluno lido, ja compilados, e deixa um resultado por aluno;
// falso se nao deu para rodar a conferencia.
bool confere_turma(const std::vector<aluno> &lidos, const turma_compilada &compilada,
		   const opcoes_da_turma &o, std::vector<resultado_aluno> *alunos);

#endif
