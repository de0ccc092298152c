// Os pares de fontes semelhantes no relatorio do terminal.
#ifndef SEMELHANTES_H
#define SEMELHANTES_H

#include <string>
#include <vector>

#include "resultado.h"
#include "semelhanca.h"

// A secao do relatorio: os pares acima do limiar, com a parte de cada um e os arquivos,
// quebrada na largura da tela como o resto do relatorio (0: a padrao).
std::string secao_de_semelhanca(const semelhanca_da_turma &s,
				const std::vector<resultado_aluno> &alunos, size_t largura);

#endif
