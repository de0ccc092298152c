// Moldes da saida: que bytes sao regra e que lugares ficam a escolha do programa.
#ifndef MOLDE_H
#define MOLDE_H

#include <string>
#include <vector>

enum class tipo_de_pedaco {
	texto,         // estes bytes, exatos: um texto fixo (pedido, rotulo)
	eco,           // estes bytes, exatos, vindos da entrada (o nome, as letras convertidas)
	byte_livre,    // um byte qualquer que nao seja minuscula: um valor inicial ja convertido
	resto_livre,   // qualquer coisa ate o fim da saida
	inteiro_livre, // um int qualquer, em decimal
	decimal_livre, // um float qualquer, em notacao geral
	decimal,       // este float, com o expoente de dois ou de tres digitos
};

struct pedaco {
	tipo_de_pedaco tipo;
	std::string texto; // os bytes exatos, ou o numero como nos o escrevemos
	const char *o_que; // o que um lugar livre mostra, para o relatorio
};

// Uma saida aceita, pedaco a pedaco.
struct forma {
	std::vector<pedaco> pedacos;
	const char *escolha; // o que o programa escolheu quando a saida tem esta forma, ou ""
};

// O que a regra de um caso aceita: qualquer uma das formas e, se livre, qualquer status.
struct molde {
	std::vector<forma> formas;
	bool status_livre = false;
};

// Os pedacos de que os moldes sao feitos.
pedaco texto(const std::string &bytes);
pedaco eco(const std::string &bytes);
pedaco byte_livre(const char *o_que);
pedaco resto_livre(const char *o_que);
pedaco inteiro_livre(const char *o_que);
pedaco decimal_livre(const char *o_que);
pedaco decimal(const std::string &escrito);

// Um molde de uma forma so, que aceita estes bytes e nada mais.
molde exato(const std::string &bytes);

// Junta as formas dos dois moldes; o status fica livre se estiver livre num deles.
molde uniao(const molde &a, const molde &b);

// O que o encaixe da saida no molde achou.
struct encaixe {
	bool cabe = false;
	std::vector<std::string> escolhas; // o que cada lugar livre mostrou, ja explicado
};

// A folga de um encaixe: que brancos podem sobrar ou faltar na saida.
enum class folga {
	nenhuma, // os bytes exatos: so assim passa a apresentacao exata
	// Onde os espacos sao o assunto do comportamento: os brancos dos textos fixos, e do eco
	// so os fins de linha (LF, CR, VT e FF). Um espaco dobrado num rotulo e apresentacao;
	// no nome, substancia.
	espacos_do_eco,
	brancos, // os bytes 9 a 13 e 32, no texto fixo e no eco
};

// Com folga, os brancos podem sobrar ou faltar: e como se julgam os comportamentos de
// substancia; a apresentacao exata os cobra byte a byte.
encaixe encaixa(const molde &m, const std::string &saida, folga f = folga::nenhuma);

// O que so um texto fixo errado explica: numa forma com partes que vem da entrada ou sao
// livres, todas elas saem certas e no seu lugar, linha por linha, e os textos fixos em volta,
// fora os brancos, diferem em poucos bytes (um rotulo com uma letra trocada, um pedido com
// uma palavra a menos), sem sumir nem mudar por inteiro.
bool so_o_texto_fixo_difere(const molde &m, const std::string &saida);

// Ate onde a saida ainda poderia ser de alguma forma do molde: a posicao do primeiro byte
// que nenhuma forma aceita ali, ou o tamanho da saida se ela toda cabe num comeco de forma.
size_t ate_onde_cabe(const molde &m, const std::string &saida);

// O molde para quem le: os bytes exatos entre aspas, os lugares livres por extenso e uma
// forma por linha.
std::string descreve(const molde &m);

// O que a forma que aceitou mais da saida pedia dali em diante, como o descreve escreve,
// mas com as aspas ja abertas: o que vem depois do comeco que a saida acertou. So as aspas
// que fecham: a forma ja tinha acabado.
std::string descreve_adiante(const molde &m, const std::string &saida);

// O molde tem algum lugar livre?
bool tem_escolha(const molde &m);

// O molde como expressao regular estendida do POSIX, ancorada e sem barra invertida
// (os caracteres especiais vao entre colchetes); vazio se algum byte nao couber nela.
std::string em_regex_posix(const molde &m);

#endif
