// Texto para quem le: nomes vindos de fora escapados, e linhas na largura da tela.
#ifndef TEXTO_H
#define TEXTO_H

#include <string>
#include <vector>

// Quantos caracteres o texto em UTF-8 tem.
size_t caracteres(const std::string &texto);

// Quantas colunas o texto em UTF-8 ocupa na tela: um ideograma ocupa duas, um acento que se
// combina nenhuma.
size_t colunas(const std::string &texto);

// A linha com no maximo tantas colunas, terminada por reticencias se cortada; 0 nao corta.
std::string corta(const std::string &linha, size_t largura);

// Cada linha do texto cortada assim.
std::string corta_linhas(const std::string &texto, size_t largura);

// Cada linha do texto quebrada nos espacos para caber na largura, sem perder nada: a
// continuacao vem com o recuo da linha e mais dois espacos, e uma palavra maior que a
// largura se parte. 0 nao quebra.
std::string quebra_linhas(const std::string &texto, size_t largura);

// Os dois lados de uma diferenca, um sobre o outro: o comeco que tem em comum e o que cada
// um tem dali em diante, em texto ja visivel. O comeco longo perde a frente, e o resto longo
// o fim, em reticencias; nunca se parte um \n, um \x41 ou um «...».
struct lados_da_diferenca {
	std::string esperado;
	std::string obtido;
	size_t coluna = 0; // onde os dois comecam a diferir, a partir de 0
};
lados_da_diferenca lado_a_lado(const std::string &comum, const std::string &esperado,
			       const std::string &obtido, size_t largura);

// As linhas do texto, sem os fins de linha.
std::vector<std::string> linhas_de(const std::string &texto);

// Cada linha com o recuo dado, as tabulacoes como espacos e os bytes de controle escapados.
std::string recua(const std::string &texto, const std::string &recuo);

// Os nomes separados pelo texto dado.
std::string junta(const std::vector<std::string> &nomes, const std::string &entre = ", ");

// As formas aceitas, uma por linha como o molde as descreve, com " ou " e o recuo dado
// antes de cada uma depois da primeira.
std::string formas_em_linhas(const std::string &formas, const std::string &recuo);

// O texto com espacos ate a largura, em colunas.
std::string completa(const std::string &texto, size_t largura);

// Os bytes entre aspas, com os invisiveis a mostra: \n, \r, \t, \0 e \xNN.
std::string visivel(const std::string &bytes);

// Um nome (de pasta) como se le, sem aspas: os bytes de controle, a barra invertida, o
// UTF-8 invalido e os controles do Unicode viram \xNN; letras acentuadas ficam.
std::string nome_visivel(const std::string &nome);

// Um texto de varias linhas (as mensagens do compilador, o que ja foi escapado) do mesmo
// jeito, mas com a barra invertida como esta: um fonte a usa muito, e ela nao engana o
// terminal.
std::string texto_visivel(const std::string &texto);

// O texto dentro do HTML: & < > e as aspas como entidades.
std::string em_html(const std::string &texto);

// O texto de um elemento do XML, exato: so & < > escapados.
std::string em_texto_xml(const std::string &texto);

#endif
