// O que o professor entrega ao confere: pastas de alunos, e em cada uma os seis programas,
// achados pelo nome, ou por um nome proximo, e conferidos antes de rodar.
#ifndef ENTRADA_H
#define ENTRADA_H

#include <string>
#include <vector>

struct programa_achado {
	std::string programa;      // um dos seis
	std::string arquivo;       // o nome do arquivo na pasta, ou vazio se nao ha
	bool nome_proximo = false; // achado so por um nome parecido com o esperado
	std::string problema;      // por que esta maquina nao o roda, em palavras, ou vazio
};

struct aluno {
	std::string nome;         // a pasta como o professor a deu, ou o nome do aluno no Moodle
	std::string participante; // o numero do participante no Moodle, se a pasta o traz
	std::string pasta;
	std::string erro; // o que impede de conferir a pasta, com o jeito de resolver
	std::vector<programa_achado> programas; // os seis, na ordem de apresentacao
};

// Os programas de uma pasta de aluno, pelo nome exato ou por um proximo.
aluno le_pasta(const std::string &pasta);

// O nome e o numero do participante de uma pasta do Moodle ("Nome do Aluno_1234567_
// assignsubmission_file", com ou sem o _ final); falso se o nome nao e dessa forma.
bool pasta_do_moodle(const std::string &nome, std::string *aluno, std::string *participante);

// Por que este arquivo nao e um programa que esta maquina roda, ou vazio se e.
std::string por_que_nao_roda(const std::string &caminho);

#endif
