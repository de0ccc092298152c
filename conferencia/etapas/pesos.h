// Os pesos dos comportamentos que o professor troca num arquivo (--pesos ARQUIVO, em TOML).
#ifndef PESOS_H
#define PESOS_H

#include <map>
#include <string>

#include "resultado.h"

// Um peso alem deste e erro de quem escreveu, nao uma escolha.
constexpr long peso_maximo = 1000;

// Os pesos dados: os de fora de uma tabela valem em todos os programas; os da tabela de um
// programa, so nele, e acima dos outros.
struct pesos_dados {
	std::map<std::string, int> de_todos;
	std::map<std::string, std::map<std::string, int>> por_programa;
};

// Le o arquivo; devolve o erro numa linha (com a linha do arquivo), ou vazio.
std::string le_pesos(const std::string &caminho, pesos_dados *p);

// Troca os pesos dos comportamentos do programa pelos dados.
void aplica_pesos(const pesos_dados &p, resultado_programa *r);

#endif
