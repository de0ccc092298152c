// Os casos das tabelas em arquivos para os corretores das escolas: o VPL e o CodeRunner do
// Moodle, os juizes que comparam a saida com um arquivo, os pacotes do BOCA e do formato do
// Kattis (DOMjudge) e o GitHub Classroom. Cada corretor tem a sua funcao que diz por que um
// caso fica de fora.
#ifndef EXPORTACAO_H
#define EXPORTACAO_H

#include <string>

#include "casos.h"
#include "exporta_comum.h"

// Vazio se o caso vai para o arquivo do VPL; senao, o motivo de ficar de fora.
std::string fora_do_vpl(const std::string &programa, const caso &c);

// A saida do caso no arquivo do VPL: o texto exato entre aspas ou, se o caso tem escolhas
// do programa, a expressao regular da regra entre barras.
std::string saida_no_vpl(const caso &c);

// O arquivo de casos do VPL de um programa, com o comentario do que ficou de fora.
std::string arquivo_vpl(const std::string &programa);

// Todos os casos num JSON, um caracter por byte, para os testes no navegador.
std::string casos_em_json();

// BOCA: o run do pacote poe o status, quando nao e 0, numa linha depois da saida, e o
// compare confere os dois.
std::string fora_do_boca(const std::string &programa, const caso &c);
// A linha que o run acrescenta a saida de um programa que terminou com este status.
std::string marca_de_status(int status);
// A saida certa do caso no pacote: a do programa e a marca do status.
std::string saida_no_boca(const caso &c);
// A regra do caso com a marca do status, que o compare confere quando o caso tem escolhas.
molde regra_no_boca(const caso &c);
// Monta o pacote em PASTA/PROGRAMA e grava em PASTA/PROGRAMA.lista os seus arquivos, na
// ordem em que vao para o zip: a das entradas e a ordem em que o BOCA roda os casos.
bool monta_boca(const std::string &programa, const std::string &pasta);

// Kattis e DOMjudge: o validador padrao, sensivel a caixa e aos brancos; so status 0.
std::string fora_do_kattis(const std::string &programa, const caso &c);
// O texto segue as regras do formato: UTF-8 sem BOM, so LF, e um fim de linha no fim.
bool texto_do_kattis(const std::string &bytes);
// O nome curto do problema, so letras minusculas e digitos, como o formato exige do zip e
// da pasta.
std::string nome_curto_kattis(const std::string &programa);
// Monta o pacote em PASTA/CURTO, com a lista dos arquivos em PASTA/CURTO.lista; o programa
// do projeto, lido da pasta dos FONTES, vai como a solucao aceita.
bool monta_kattis(const std::string &programa, const std::string &pasta, const std::string &fontes);

// GitHub Classroom: o comando da a entrada ao programa e poe a saida entre colchetes, que
// o corretor compara depois de tirar os brancos das pontas.
std::string fora_do_classroom(const std::string &programa, const caso &c);
std::string comando_no_classroom(const std::string &programa, const caso &c);
// A saida esperada, entre colchetes, ou a expressao regular (do JavaScript) da regra.
std::string saida_no_classroom(const caso &c);
// Uma expressao de em_regex_posix no dialeto do JavaScript, que o corretor usa.
std::string regex_em_js(const std::string &posix);
// O .github/classroom/autograding.json e o workflow do corretor de entrada e saida.
std::string autograding_json(const std::string &programa);
std::string workflow_classroom(const std::string &programa);

// CodeRunner do Moodle: a comparacao exata, que apaga os espacos do fim de cada linha e as
// linhas em branco do fim; so status 0.
std::string fora_do_coderunner(const std::string &programa, const caso &c);
// A questao cpp_program em XML do Moodle.
std::string questao_coderunner(const std::string &programa);

// Escreve casos.json, vpl/PROGRAMA.cases, pares/PROGRAMA/NOME.in e .out,
// classroom/PROGRAMA/ e coderunner/PROGRAMA.xml, e monta em montagem/boca e montagem/kattis
// os pacotes que a construcao fecha em zips; falso se algo falhou.
bool exporta_casos(const std::string &pasta, const std::string &fontes);

#endif
