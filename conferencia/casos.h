// Os casos de ponta a ponta: entrada, bytes esperados na saida e status de cada programa.
#ifndef CASOS_H
#define CASOS_H

#include <string>
#include <vector>

#include "processo.h"

struct caso {
	const char *nome;
	std::string entrada;
	std::string saida; // com \n; no Windows vira \r\n
	int status;
	std::string saida_windows =
		std::string(); // quando o Windows difere de mais que o fim de linha
	std::string saida_libcxx = std::string(); // quando a libc++ difere da libstdc++
};

// Os seis programas, na ordem em que se apresentam.
extern const std::vector<std::string> todos_os_programas;

// Rotulo do resultado dos quatro programas de letras.
extern const std::string resultado;

// Os pedidos "N.a letra: " de maiusculas_por_letra, de um numero ate outro.
std::string pedidos_de_letra(int de, int ate);

// Os casos de um programa.
std::vector<caso> casos_de(const std::string &programa);

// Bytes que o programa deve escrever neste caso, na plataforma dos programas.
std::string saida_esperada(const caso &c);

// A execucao deu a saida e o status do caso, sem nada na saida de erro e sem morrer.
bool passou(const caso &c, const execucao &e);

#endif
