// Os fontes da turma comparados programa a programa pelo sim_c++ do similarity-tester, fora o
// que todos tem por causa do enunciado (os nomes, os textos e as constantes), que o modelo
// de solucao mostra: o do professor, ou o do proprio projeto.
#ifndef SEMELHANCA_H
#define SEMELHANCA_H

#include <string>
#include <vector>

#include "entrada.h"

// A parte, em porcentagem, do que um aluno escreveu fora do modelo que tambem esta no
// fonte do outro, a partir da qual o par se mostra.
constexpr int limiar_de_semelhanca_padrao = 60;

// Trechos em comum, em simbolos do C++: com o modelo, trechos curtos ja contam (o enunciado
// fixa pedacos pequenos); entre alunos, o padrao do sim.
constexpr int simbolos_em_comum_com_o_modelo = 12;
constexpr int simbolos_em_comum_entre_alunos = 24;

// Um fonte maior que isto nao se compara: nenhum dos seis chega perto.
constexpr size_t bytes_de_fonte_comparados = 256 * 1024;

struct opcoes_de_semelhanca {
	bool pedida = false;
	std::string modelo; // a pasta da solucao do professor; vazia: a do projeto
	int limiar = limiar_de_semelhanca_padrao;
	bool isolado = true;
};

// Dois alunos com fontes semelhantes de um programa.
struct par_semelhante {
	std::string programa;
	size_t a = 0; // os indices dos dois na turma
	size_t b = 0;
	int parte_a = 0; // quanto do que o primeiro escreveu esta no fonte do segundo, em %
	int parte_b = 0;
	std::vector<std::string> arquivos_a; // os fontes comparados, como estao na pasta
	std::vector<std::string> arquivos_b;
};

struct semelhanca_da_turma {
	bool pedida = false;
	int limiar = limiar_de_semelhanca_padrao;
	std::string modelo;              // de onde veio o modelo, em palavras
	std::string erro;                // por que nao se comparou; vazio se comparou
	std::vector<std::string> avisos; // programas que nao se compararam, e por que
	std::vector<par_semelhante> pares;
};

// Compara os fontes de cada programa, dois a dois, no isolamento como o compilador (ou solto,
// com --sem-isolamento). Os pares ficam na ordem dos programas e, em cada um, do mais
// semelhante ao menos.
semelhanca_da_turma compara_turma(const std::vector<aluno> &alunos, const opcoes_de_semelhanca &o);

// O modelo que o confere traz: os fontes deste projeto para o programa, juntos.
std::string modelo_do_projeto(const std::string &programa);

#endif
