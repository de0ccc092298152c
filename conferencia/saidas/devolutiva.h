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

// A saida obtida depois do rotulo, uma linha com uma marca sob o byte dado e a frase que diz
// onde ele esta, cada linha com o recuo dado.
std::string marca_a_diferenca(const std::string &saida, size_t tamanho, size_t diferenca,
			      const std::string &recuo, const std::string &rotulo);

#endif
