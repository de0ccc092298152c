// Uma ferramenta do sistema (o compilador, o valgrind) sobre a copia da pasta de um aluno:
// isolada como os programas dele, ou solta, com --sem-isolamento.
#ifndef FERRAMENTA_H
#define FERRAMENTA_H

#include <string>
#include <vector>

#include "isolamento.h"
#include "processo.h"

struct pedido_de_ferramenta {
	// O primeiro e o executavel, por caminho absoluto. Os caminhos da pasta do aluno e da
	// pasta de saida se escrevem como la dentro: /aluno/... e /saida/...
	std::vector<std::string> argumentos;
	std::string pasta_do_aluno;    // a copia, vista so para leitura
	std::string pasta_de_saida;    // onde a ferramenta escreve, ou vazia
	std::string pasta_de_trabalho; // relativa a pasta do aluno
	std::string entrada;
	limites_isolados limites = limites_de_programa;
	bool com_proc = false; // a ferramenta le o /proc (o valgrind, um sanitizador)
};

// Bytes guardados da saida e do erro de uma ferramenta.
constexpr size_t maximo_da_ferramenta = 1u << 20;

// Roda a ferramenta e colhe saida, erro e status, como uma execucao de programa.
execucao roda_ferramenta(const pedido_de_ferramenta &p, bool isolado);

// O executavel com esse nome no PATH de quem confere (ou o caminho dado), se existe; isolado,
// so vale o que o isolamento ve (/usr, /bin). Vazio se nao ha.
std::string acha_executavel(const std::string &nome, bool isolado);

#endif
