// Os pares de fontes semelhantes no relatorio do terminal.
#ifndef SEMELHANTES_H
#define SEMELHANTES_H

#include <string>
#include <vector>

#include "resultado.h"
#include "semelhanca.h"

// A secao do relatorio: os pares acima do limiar, com a parte de cada um e os arquivos.
std::string secao_de_semelhanca(const semelhanca_da_turma &s,
				const std::vector<resultado_aluno> &alunos);

#endif
