// A devolutiva de cada aluno: a nota, os comportamentos que passaram e falharam, um exemplo
// curto de cada falha e os erros conhecidos, em portugues simples e sem nada da maquina de
// quem confere.
#ifndef DEVOLUTIVA_H
#define DEVOLUTIVA_H

#include <string>
#include <vector>

#include "resultado.h"

// A devolutiva inteira, para o arquivo do aluno.
std::string devolutiva(const resultado_aluno &a, double nota_maxima);

// A devolutiva curta, num paragrafo, para o campo de comentarios do Moodle.
std::string devolutiva_curta(const resultado_aluno &a, double nota_maxima);

// O nome do aluno como a devolutiva o mostra: o do Moodle, ou a ultima parte da pasta.
std::string nome_do_aluno(const resultado_aluno &a);

// Os erros conhecidos que a evidencia do programa mostra, explicados.
std::vector<std::string> erros_conhecidos(const resultado_programa &p);

// Onde a saida obtida deixa de ser a que a regra pede, em palavras.
std::string onde_difere(const execucao_vista &v);

// A saida esperada e a obtida depois dos seus rotulos (da mesma largura), uma sobre a outra
// na largura dada, em volta da primeira diferenca, e uma marca sob ela com onde esta.
std::string mostra_a_diferenca(const execucao_vista &v, const std::string &rotulo_esperada,
			       const std::string &rotulo_obtida, size_t largura);

#endif
