// Os casos de ponta a ponta: entrada, bytes esperados na saida e status de cada programa.
#ifndef CASOS_H
#define CASOS_H

#include <string>
#include <vector>

#include "molde.h"
#include "processo.h"

// Um caso: a saida e o status sao os bytes exatos destes programas, que a suite confere;
// a regra diz o que e obrigatorio e o que fica a escolha de quem escreve o programa, e e so
// ela que o confere cobra de um aluno.
struct caso {
	const char *nome;
	std::string entrada;
	std::string saida; // com \n; no Windows vira \r\n
	int status;
	molde regra = molde(); // sem formas: a saida exata, nesta ou na outra biblioteca
	std::string saida_windows =
		std::string(); // quando o Windows difere de mais que o fim de linha
	std::string saida_libcxx = std::string(); // quando a libc++ difere da libstdc++
	const char *grupo = "";                   // o comportamento a que o caso pertence
};

// Um comportamento que o professor avalia, com os casos que o mostram e o seu peso na nota
// do programa. O grupo passa quando passam todos os seus casos.
struct grupo {
	const char *nome;
	int peso;
	std::vector<caso> casos;
	// Os espacos do que veio da entrada (o eco) contam no julgamento deste comportamento, e
	// deles so os fins de linha tem folga; um branco a mais ou a menos nos textos fixos, aqui
	// e nos outros, so pesa na apresentacao exata.
	bool espacos_contam = false;
};

// O exemplo de cada programa pesa mais que os outros comportamentos.
constexpr int peso_do_exemplo = 2;

// Os grupos que nao estao nas tabelas: a apresentacao exata, os bytes de todos os casos, que
// so passa quando passam todos os outros comportamentos (quem erra a substancia erra tambem
// os bytes, e perde mais que quem so erra os brancos); as conversas (cada pedido visivel antes de o
// programa esperar); os sorteios do modelo; e, de um programa compilado do fonte, as faltas
// que so as construcoes a mais mostram (escrita fora de um vetor, comportamento indefinido,
// valor nunca definido), mesmo quando a saida sai certa.
constexpr const char *grupo_da_apresentacao = "apresentação exata";
// Com este peso, quem so erra brancos e fins de linha fica entre 7 e 9 em cada programa.
constexpr int peso_da_apresentacao = 2;
constexpr const char *grupo_das_conversas = "pedidos visíveis antes de esperar";
constexpr int peso_das_conversas = 1;
constexpr const char *grupo_do_modelo = "entradas sorteadas";
constexpr int peso_do_modelo = 1;
constexpr const char *grupo_do_fonte = "memória e valores definidos";
constexpr int peso_do_fonte = 1;

// Os seis programas, na ordem em que se apresentam.
extern const std::vector<std::string> todos_os_programas;

// Rotulo do resultado dos quatro programas de letras.
extern const std::string resultado;

// Os pedidos "N.a letra: " de maiusculas_por_letra, de um numero ate outro.
std::string pedidos_de_letra(int de, int ate);

// Os grupos de casos de um programa, e os mesmos casos numa lista so, cada um com o nome
// do seu grupo.
std::vector<grupo> grupos_de(const std::string &programa);
std::vector<caso> casos_de(const std::string &programa);

// As marcas do que fica a escolha do programa, usadas pela tabela e pelo modelo.
// As posicoes de nome que a entrada nunca preencheu, depois dos bytes dados.
molde nao_lidas(const std::string &antes, int posicoes);
// A entrada acabou antes da decima letra: os pedidos feitos e regra, o resto e o status nao.
molde ate_o_fim(const std::string &pedidos_feitos);
// A resposta nao foi lida: a ficha sai ou nao; se sair, com estes campos.
molde talvez_ficha(const pedaco &idade, const std::string &nome, const pedaco &peso);
// Um peso que cada biblioteca le do seu jeito: a ficha sai ou nao, e o peso e livre.
molde ficha_da_plataforma(const std::string &idade, const std::string &nome);
// A ficha impressa com o peso escrito assim, de expoente com dois ou tres digitos.
molde ficha_com(const std::string &idade, const std::string &nome, const std::string &peso);
// Uma idade ou um peso que a leitura nao guardou.
extern const pedaco idade_livre;
extern const pedaco peso_livre;

// O ponto em aberto que o programa escolhe uma vez so: o valor inicial da resposta decide
// em todos os casos e sorteios em que ela nao e lida.
extern const std::string resposta_nao_lida;

// Uma escolha de uma vez so, com o caso em que apareceu primeiro ("o caso «nome»", ou "a
// entrada sorteada «...»").
struct escolha_vista {
	std::string ponto;
	std::string escolha;
	std::string caso;
};

// Confere as escolhas que uma execucao mostrou com as ja vistas no mesmo programa e guarda as
// novas; devolve a explicacao de uma contraria, com os dois casos, ou vazio.
std::string escolha_contraria(const std::vector<std::string> &escolhas, const std::string &caso,
			      std::vector<escolha_vista> *vistas);

// Bytes que o programa deve escrever neste caso, na plataforma dos programas.
std::string saida_esperada(const configuracao &plataforma, const caso &c);

// A execucao deu a saida e o status do caso, sem nada na saida de erro e sem morrer.
bool passou(const configuracao &plataforma, const caso &c, const execucao &e);

// A regra do caso: a dada na tabela, ou a saida exata da libstdc++ ou da libc++.
molde regra_do_caso(const caso &c);

// A execucao cumpre a regra do caso: o que o confere cobra. As escolhas que a saida
// mostrou vao em escolhas, se dado. Com folga, brancos a mais ou a menos nos textos fixos
// nao contam.
bool cumpre_a_regra(const caso &c, const execucao &e, std::vector<std::string> *escolhas = nullptr,
		    folga com_folga = folga::nenhuma);

// A execucao terminou por si, sem sinal, sem limite estourado e sem nada na saida de erro.
bool terminou_limpo(const execucao &e);

#endif
