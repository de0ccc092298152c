// As notas: dos vereditos por comportamento a uma fracao por programa e a nota do aluno.
#ifndef NOTAS_H
#define NOTAS_H

#include <string>

#include "resultado.h"

// A escala das notas no Brasil; --nota-maxima a troca (no Moodle o padrao e 100).
constexpr double nota_maxima_padrao = 10;

// A fracao, de 0 a 1, do peso dos comportamentos que passaram; 0 para quem nao rodou.
double fracao_do_programa(const resultado_programa &p);

// Quantos comportamentos do programa passaram, e quantos ha.
int grupos_que_passaram(const resultado_programa &p);
int grupos_do_programa(const resultado_programa &p);

// A media das fracoes dos seis programas na escala dada, com uma casa decimal: um programa
// ausente, ou que nao compilou, conta zero.
double nota_do_aluno(const resultado_aluno &a, double maxima);

// Uma nota com uma casa decimal e o separador dado: "7,8".
std::string nota_escrita(double nota, char separador);

// A escala como se diz: "10", "100", ou "7,5".
std::string escala_escrita(double maxima);

// O veredito de um programa numa palavra: ok, apresentação, FALHOU, não compilou, ausente ou
// travou.
std::string veredito_curto(const resultado_programa &p);

#endif
