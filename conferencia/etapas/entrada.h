// O que ha na pasta de um aluno: os seis programas, cada um pelo fonte (que se compila) ou
// pelo executavel, achados pelo nome, ou por um nome proximo, e conferidos antes de rodar.
#ifndef ENTRADA_H
#define ENTRADA_H

#include <string>
#include <vector>

#include "entrega.h"

// O fonte de um programa: a raiz que o compilador ve inteira, a pasta do fonte nela, o
// arquivo com o main e os modulos ao lado dele.
struct fonte_achado {
	std::string raiz;
	std::string pasta;                // relativa a raiz; vazia: a propria raiz
	std::string principal;            // o arquivo com o main, na pasta
	std::vector<std::string> modulos; // os outros fontes da pasta, sem main, na mesma lingua
	bool em_c = false;                // C, e nao C++
};

struct programa_achado {
	std::string programa;      // um dos seis
	std::string arquivo;       // o nome do arquivo na pasta, ou vazio se nao ha
	bool nome_proximo = false; // achado so por um nome parecido com o esperado
	std::string problema;      // por que esta maquina nao o roda, em palavras, ou vazio
	bool tem_fonte = false;    // achado pelo fonte, que vence um executavel ao lado
	fonte_achado fonte;
	std::string executavel_ignorado; // o executavel que o fonte venceu, se havia
	// Por que o fonte nao vai ao compilador (um nome que ele leria como opcao, dois fontes
	// para o programa), em palavras para o aluno, ou vazio.
	std::string fonte_recusado;
};

struct aluno {
	std::string nome;         // a pasta como o professor a deu, ou o nome do aluno no Moodle
	std::string participante; // o numero do participante no Moodle, se a pasta o traz
	std::string pasta;        // a pasta dos executaveis (a primeira raiz)
	std::string mostrada;     // a pasta como o professor a ve
	std::string erro;         // o que impede de conferir a pasta, com o jeito de resolver
	std::vector<std::string> avisos;        // o que se recusou do que ele entregou
	std::vector<programa_achado> programas; // os seis, na ordem de apresentacao
};

// Os programas do que o aluno entregou: os fontes em qualquer das raizes, em qualquer pasta
// delas; os executaveis na primeira. O nome exato (sem caixa, nos fontes), ou um proximo.
aluno le_aluno(const entrega &e);

// Os programas de uma pasta de aluno.
aluno le_pasta(const std::string &pasta);

// O fonte tem um main? (sem contar comentarios e textos entre aspas)
bool tem_main(const std::string &texto);

// O nome e o numero do participante de uma pasta do Moodle ("Nome do Aluno_1234567_
// assignsubmission_file", com ou sem o _ final); falso se o nome nao e dessa forma.
bool pasta_do_moodle(const std::string &nome, std::string *aluno, std::string *participante);

// Por que este arquivo nao e um programa que esta maquina roda, ou vazio se e.
std::string por_que_nao_roda(const std::string &caminho);

#endif
