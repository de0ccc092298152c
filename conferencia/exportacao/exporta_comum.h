// O que as exportacoes para os corretores compartilham: gravar arquivos, escolher os casos
// de cada corretor e contar os que ficaram de fora, e apresentar cada programa.
#ifndef EXPORTA_COMUM_H
#define EXPORTA_COMUM_H

#include <string>
#include <vector>

#include "arquivos.h"
#include "casos.h"
#include "molde.h"
#include "texto.h"

// Grava os bytes no caminho; um executavel fica com o modo 0755, os outros com 0644.
bool grava(const std::string &caminho, const std::string &bytes, bool executavel = false);

// Um zip no caminho com os arquivos da pasta, na ordem dada, e nada da maquina de quem
// constroi: datas fixas, sem dono, o modo 0755 ou 0644 de cada um. O mesmo zip em toda
// construcao.
bool grava_zip(const std::string &caminho, const std::string &pasta,
	       const std::vector<std::string> &arquivos);

// Bytes que passam por um terminal, por um campo de texto do Moodle e por um XML: ASCII
// visivel, tabulacao, fim de linha e UTF-8 valido.
bool sobrevive(const std::string &texto);

// O nome, sem extensao, dos arquivos do par do caso de numero dado (contado de 1).
std::string nome_do_par(int numero, const caso &c);

// Um caso que vai para um corretor, com o nome do seu par nos arquivos.
struct caso_exportado {
	caso c;
	std::string nome;
};

// Os casos de um programa que vao para um corretor, e os que ficaram de fora, contados por
// motivo na ordem em que cada motivo apareceu.
struct selecao {
	std::vector<caso_exportado> dentro;
	std::vector<std::string> motivos;
	std::vector<int> contagem;
};

// Vazio se o caso vai para o corretor; senao, o motivo de ficar de fora.
using motivo_de_fora = std::string (*)(const std::string &programa, const caso &c);

selecao seleciona(const std::string &programa, motivo_de_fora fora);

// Quantos casos ficaram de fora.
int total_de_fora(const selecao &s);

// As linhas que contam o que ficou de fora, cada uma comecando pelo prefixo dado (o jeito
// de comentar do formato).
std::string nota_de_fora(const selecao &s, const std::string &prefixo);

// Cada forma do molde entre os dois textos.
molde entre(const std::string &antes, const molde &m, const std::string &depois);

// O titulo e o resumo de um programa, para os enunciados dos corretores.
struct apresentacao {
	const char *titulo;
	const char *resumo;
};

apresentacao apresentacao_de(const std::string &programa);

// O texto comum dos enunciados: como a saida e conferida.
extern const char *const como_se_confere;

#endif
