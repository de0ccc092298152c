// Roda um programa com bytes na entrada e colhe o resultado; serve a suite e o confere.
#ifndef PROCESSO_H
#define PROCESSO_H

#include <cstddef>
#include <string>
#include <vector>

#include <sys/types.h>

#include "isolamento.h"
#include "texto.h"

struct execucao {
	std::string saida;
	std::string erro;
	int status = -1;                 // status de saida, ou -1 se nao saiu por si
	int sinal = 0;                   // sinal que o matou, ou 0
	bool estourou = false;           // passou do limite de tempo e foi morto
	bool transbordou = false;        // escreveu mais que o maximo guardado e foi morto
	bool sem_memoria = false;        // passou da memoria da execucao e o nucleo o matou
	bool orcamento_esgotado = false; // o programa ou a pasta ja gastou o seu tempo: nao rodou
	long memoria_kb = 0;             // pico de memoria residente
	long cpu_ms = -1;                // CPU da execucao inteira, se medida
	long relogio_ms = 0;             // do inicio ao fim, pelo relogio
	std::string violacao;            // regra do isolamento que o programa quebrou, se vista
};

// Os status com que o sanitizador sai, pelas opcoes que a execucao lhe da.
constexpr int status_do_asan = 86;
constexpr int status_do_ubsan = 87;

// Limite que so pega um programa travado, nunca mede velocidade.
constexpr int limite_padrao_ms = 120000;

// Sem limite de saida: a suite confere saidas de dezenas de MiB.
constexpr size_t saida_sem_limite = static_cast<size_t>(-1);

// Onde estao os programas e como roda-los. A suite usa os desta construcao; o confere
// aponta para a pasta de um aluno.
struct configuracao {
	std::string pasta;
	std::string lancador;         // o wine, ou vazio
	std::string sufixo;           // .exe, ou vazio
	bool windows = false;         // os programas sao .exe do Windows
	bool libcxx = false;          // os programas usam a libc++ do LLVM
	bool isolado = false;         // cada execucao roda no isolamento
	bool com_sanitizador = false; // os programas da pasta trazem um sanitizador
	// Solto, nenhum processo do programa sobrevive ao fim, nem um que fez setsid.
	bool sem_sobreviventes = false;
	bool so_regras = false; // cobra so as regras dos casos, nao as escolhas destes programas
	std::string nome_do_arquivo; // o arquivo do programa na pasta, quando difere do nome dele
	int limite_ms = limite_padrao_ms;
	size_t maximo_saida = saida_sem_limite;
	// Tempo total de cada programa e da pasta inteira (0: sem orcamento): o relogio ou a CPU
	// de todos os processos, o que for maior. Passado dele, o resto nao roda.
	long orcamento_programa_ms = 0;
	long orcamento_pasta_ms = 0;
};

// A configuracao desta construcao, e a que vale agora. Trocar a configuracao zera os
// orcamentos.
configuracao configuracao_da_suite();
const configuracao &configuracao_atual();
void usa_configuracao(const configuracao &c);

// Passa a rodar outra construcao do mesmo programa (com sanitizador, com as variaveis
// postas a zero): so a pasta, o arquivo e o sanitizador mudam, e o que o programa e a pasta
// ja gastaram continua contando, porque o orcamento e do programa, nao da construcao.
void usa_construcao(const std::string &pasta, const std::string &arquivo, bool com_sanitizador);

// Passa a usar a configuracao, cuja pasta e a de um aluno; isolada, os programas rodam de
// uma copia que o isolamento le. Vazio se deu certo; senao, o motivo.
std::string usa_pasta_do_aluno(configuracao c);

// Apaga a copia da pasta do aluno, se houver.
void larga_pasta_do_aluno();

// Bytes a mais no ambiente de cada programa, para a pilha dele comecar noutro lugar; nao
// mexe nos orcamentos.
void usa_enchimento(int bytes);

// Caminho do executavel do programa, na pasta configurada.
std::string caminho_do_programa(const std::string &programa);

// Relogio monotono em milissegundos, para os limites de espera.
long agora_ms();

// Verdadeiro quando os programas sao .exe rodados sob o wine.
bool programas_windows();

// Verdadeiro quando os programas usam a libc++ do LLVM em vez da libstdc++.
bool programas_libcxx();

// Troca cada \n pelo fim de linha da plataforma dos programas.
std::string com_fim_de_linha(const std::string &texto);

// Inicia o programa com os descritores dados; -1 deixa o descritor fechado no filho.
// Devolve o pid do proprio programa, ou -1.
pid_t inicia(const std::string &programa, int fd_entrada, int fd_saida, int fd_erro);

// Mata o programa e os processos que ele criou.
void mata(pid_t pid);

// Depois do fim do programa, mata os filhos que ele deixou: isolado, nao sobra nenhum.
void mata_os_que_sobraram(pid_t pid);

// Espera o fim do processo, matando-o se passar do limite.
void espera_fim(pid_t pid, int limite_ms, execucao *e);

// Roda o programa com a entrada dada por um tubo e colhe saida, erro e status. Um limite
// 0 e o da configuracao.
execucao executa(const std::string &programa, const std::string &entrada, int limite_ms = 0);

// Roda o programa uma vez para cada entrada, ate "juntas" ao mesmo tempo; as execucoes
// voltam na ordem das entradas, como se tivessem rodado uma depois da outra.
std::vector<execucao> executa_juntas(const std::string &programa,
				     const std::vector<std::string> &entradas, size_t juntas);

// Idem, com a entrada vinda de um descritor ja aberto (arquivo, pasta, fechado).
execucao executa_de(const std::string &programa, int fd_entrada, int limite_ms = 0);

// Le o tubo ate o fim, juntando tudo ao texto, e o fecha.
void colhe_tubo(int fd, std::string *texto);

// Roda com a entrada vazia e a saida padrao no descritor dado (-1: fechada); colhe erro e
// status.
execucao executa_com_saida(const std::string &programa, int fd_saida);

// Roda um pedido isolado qualquer (o compilador sobre o fonte de um aluno, por exemplo)
// com a entrada dada, no limite de relogio do pedido, guardando ate "maximo" bytes da
// saida e do erro.
execucao executa_isolado(const pedido_isolado &p, const std::string &entrada, size_t maximo);

// O programa, ou a pasta, ja gastou o seu orcamento de tempo?
bool orcamento_esgotado(const std::string &programa);

// Desconta a execucao do orcamento do programa e da pasta.
void desconta(const std::string &programa, const execucao &e);

#endif
