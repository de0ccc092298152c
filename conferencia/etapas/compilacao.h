// Os fontes dos alunos viram executaveis: cada construcao isolada como um programa de
// aluno, guardada num cache pelo hash do compilador, das opcoes e dos arquivos, e a turma
// compilada ao mesmo tempo. Um fonte que nao compila fica com as suas primeiras mensagens.
#ifndef COMPILACAO_H
#define COMPILACAO_H

#include <string>
#include <vector>

#include "entrada.h"

// Como compilar: o compilador de C++ (o de C sai dele: g++ da gcc, clang++ da clang) e as
// opcoes que --flags troca. O padrao da lingua e os avisos vem sempre.
struct opcoes_de_compilacao {
	std::string compilador = "g++";
	std::vector<std::string> flags = {"-O2"};
	bool isolado = true;
};

// Mensagens do compilador mostradas de um fonte que nao compilou, e avisos guardados.
constexpr int linhas_de_erro = 10;
constexpr int linhas_de_aviso = 20;

// As construcoes a mais de um programa compilado, que mostram o que so o fonte mostra: com
// sanitizador e as variaveis locais postas a um padrao, com elas postas a zero, e uma para
// o valgrind.
// Os nomes sao de arquivos na pasta das extras; vazio, a construcao nao se fez.
struct construcoes_extras {
	std::string pasta;
	std::string sanitizada;
	std::string zero;
	std::string depuracao;
	std::vector<std::string> fontes; // relativos a pasta do aluno, para achar a linha
	std::string sem_extras;          // por que alguma nao se fez
	bool isolado = true;
};

struct programa_compilado {
	bool do_fonte = false;
	bool compilou = false;
	std::string erros;  // as primeiras mensagens, sem caminhos de fora, ou o motivo
	std::string avisos; // os avisos de -Wall -Wextra, que nunca reprovam
	construcoes_extras extras;
};

struct aluno_compilado {
	std::string pasta; // de onde os programas rodam: a do aluno, ou uma nova com os compilados
	std::vector<programa_compilado> programas; // na ordem dos do aluno
};

struct turma_compilada {
	std::vector<aluno_compilado> alunos;
	std::string linhas; // as linhas de comando, para o relatorio; vazio se nada se compilou
	std::string erro;   // o que impediu de compilar (um compilador que nao ha)
	std::vector<std::string> pastas; // o que apagar no fim
};

// Compila os fontes da turma: primeiro a construcao de cada programa, depois as extras dos
// que compilaram, tantas ao mesmo tempo quantas a maquina comporta.
turma_compilada compila_turma(const std::vector<aluno> &alunos, const opcoes_de_compilacao &o);

// Apaga as pastas que a compilacao criou (o cache fica).
void descarta_compilados(turma_compilada *t);

// A pasta do cache: ${XDG_CACHE_HOME:-$HOME/.cache}/confere.
std::string pasta_do_cache();

// As mensagens do compilador sem os caminhos de dentro e de fora (a pasta do aluno, a de
// saida, os temporarios), cortadas nas primeiras linhas do primeiro erro, ou nas primeiras.
std::string limpa_mensagens(const std::string &texto, const std::vector<std::string> &pastas,
			    int linhas, bool do_primeiro_erro);

#endif
