// Os casos das tabelas em arquivos para os corretores das escolas: o VPL do Moodle e os
// juizes que comparam a saida com um arquivo.
#ifndef EXPORTACAO_H
#define EXPORTACAO_H

#include <string>

#include "casos.h"

// Vazio se o caso vai para o arquivo do VPL; senao, o motivo de ficar de fora.
std::string fora_do_vpl(const std::string &programa, const caso &c);

// A saida do caso no arquivo do VPL: o texto exato entre aspas ou, se o caso tem escolhas
// do programa, a expressao regular da regra entre barras.
std::string saida_no_vpl(const caso &c);

// O arquivo de casos do VPL de um programa, com o comentario do que ficou de fora.
std::string arquivo_vpl(const std::string &programa);

// O nome, sem extensao, dos arquivos do par do caso de numero dado (contado de 1).
std::string nome_do_par(int numero, const caso &c);

// Todos os casos num JSON, um caracter por byte, para os testes no navegador.
std::string casos_em_json();

// Escreve casos.json, vpl/PROGRAMA.cases e pares/PROGRAMA/NOME.in e .out; falso se algo falhou.
bool exporta_casos(const std::string &pasta);

#endif
