// A pagina da turma: um arquivo HTML so, que abre sem rede nem servidor, com a grade alunos x
// programas, quantos falharam cada comportamento, os detalhes de cada programa e os pares de
// fontes semelhantes.
#ifndef PAGINA_DA_TURMA_H
#define PAGINA_DA_TURMA_H

#include <string>
#include <vector>

#include "resultado.h"
#include "semelhanca.h"

std::string pagina_da_turma(const std::vector<resultado_aluno> &alunos,
			    const semelhanca_da_turma &semelhanca, double nota_maxima);

#endif
