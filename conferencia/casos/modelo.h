// Um modelo independente das regras de leitura preve a saida de entradas sorteadas.
#ifndef MODELO_H
#define MODELO_H

#include <string>
#include <vector>

#include "casos.h"
#include "molde.h"
#include "processo.h"

// Sorteios por programa: bastantes para passar por cada limite muitas vezes.
constexpr int sorteios_por_programa = 300;

// A semente do sorteio; a variavel MODELO_SEMENTE a troca.
unsigned semente_do_modelo();

// O primeiro sorteio em que o programa e o modelo discordam, se houver.
struct falha_do_modelo {
	bool falhou = false;
	int sorteios = 0; // quantos rodaram, o que falhou incluido
	std::string entrada;
	std::string esperada; // os bytes destes programas
	molde regra;          // o que a regra aceita
	int status_esperado = 0;
	execucao obtida;
	std::string contraria; // a saida cabe, mas a escolha contradiz a de outro caso
};

// O programa leria ate o fim desta entrada? Num terminal, so terminaria com o Ctrl-D.
bool precisa_do_fim(const configuracao &plataforma, const std::string &programa,
		    const std::string &entrada);

// Roda os sorteios ate o primeiro desacordo. Com vistas, cada escolha de uma vez so tem de ser
// a dos casos (e dos sorteios anteriores), e as novas se guardam ali.
falha_do_modelo confere_modelo(sessao *ses, const std::string &programa, int sorteios,
			       unsigned semente, std::vector<escolha_vista> *vistas = nullptr);

// A mesma falha com uma entrada menor, tirando pedacos enquanto o programa falhar do mesmo
// jeito, em ate tantas execucoes.
falha_do_modelo encolhe(sessao *ses, const std::string &programa, const falha_do_modelo &f,
			int tentativas, const std::vector<escolha_vista> *vistas = nullptr);

#endif
