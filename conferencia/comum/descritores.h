// Descritores de arquivo: o que o arnes e o isolamento fazem com eles, num lugar so.
#ifndef DESCRITORES_H
#define DESCRITORES_H

#include <cstddef>
#include <string>

// Poe o descritor no lugar do alvo (0, 1 ou 2); -1 deixa o alvo fechado.
void liga(int fd, int alvo);

// Fecha todo descritor a partir de "de": nada de quem confere passa adiante no exec.
void fecha_a_partir_de(int de);

// Escreve o texto inteiro; falso se o descritor recusou.
bool escreve_tudo(int fd, const std::string &texto);

// Le o que houver ate o fim, guardando ate "maximo" bytes, e fecha o descritor.
void le_ate_o_fim(int fd, std::string *texto, size_t maximo);

// O conteudo de um arquivo pequeno (do /proc ou de um cgroup), ou vazio.
std::string le_arquivo_pequeno(const std::string &caminho);

// Escreve o texto num arquivo que ja existe (do /proc ou de um cgroup); falso se recusou.
bool escreve_arquivo(const std::string &caminho, const std::string &texto);

#endif
