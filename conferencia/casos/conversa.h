// Conversas passo a passo com um programa, num pseudo-terminal ou por dois tubos.
#ifndef CONVERSA_H
#define CONVERSA_H

#include <string>
#include <vector>

#include "processo.h"

struct passo {
	std::string digita; // o que se digita; vazio no primeiro passo
	std::string mostra; // o que deve aparecer em seguida
	bool fecha = false; // Ctrl-D no terminal, fim do tubo na conversa por tubos
	bool livre = false; // o que aparece depois deste passo fica a escolha do programa
};

struct dialogo {
	const char *nome;
	const char *programa;
	std::vector<passo> passos;
	int status;
	bool status_livre = false; // o status fica a escolha do programa
};

// Os dialogos de um programa.
std::vector<dialogo> dialogos_de(const std::string &programa);

// O /proc deixa ver em que chamada o programa esta parado?
bool pode_ver_chamadas();

// Ha pseudo-terminais nesta maquina?
bool tem_pseudo_terminal();

// Conduz o dialogo e devolve as falhas, ja explicadas; vazio quando passou.
std::vector<std::string> conversa(sessao *ses, const dialogo &d, bool terminal);

#endif
