// Roda um programa com bytes na entrada e colhe o resultado; serve a suite e o confere.
#ifndef PROCESSO_H
#define PROCESSO_H

#include <cstddef>
#include <map>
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

// O que cada programa, e a pasta toda, ja gastou: o orcamento e do programa, em todas as
// suas construcoes.
struct gastos {
	std::map<std::string, long> por_programa;
	long da_pasta = 0;
};

// Tudo o que as execucoes de uma conferencia usam e mudam, passado a quem roda um programa:
// a configuracao, o que se gastou, a copia da pasta do aluno, o enchimento da pilha e as
// execucoes em curso, soltas ou isoladas, que pedem limpeza no fim. Outra construcao do
// mesmo programa troca so a configuracao; o gasto continua.
struct sessao {
	configuracao config;
	gastos gasto;
	std::string copia_do_aluno; // a copia que o isolamento le, apagada por quem a fez
	// Bytes a mais no ambiente de cada programa, para a pilha dele comecar noutro lugar.
	int enchimento = 0;
	std::map<pid_t, rastreio> rastreios; // pelo pid do programa
	execucoes_isoladas isoladas;
};

// A configuracao desta construcao: os seis programas da suite.
configuracao configuracao_da_suite();

// Passa a usar a configuracao, cuja pasta e a de um aluno, com o gasto zerado; isolada, os
// programas rodam de uma copia que o isolamento le. Vazio se deu certo; senao, o motivo.
std::string usa_pasta_do_aluno(sessao *ses, configuracao c);

// Apaga a copia da pasta do aluno, se houver.
void larga_pasta_do_aluno(sessao *ses);

// Caminho do executavel do programa, na pasta configurada.
std::string caminho_do_programa(const configuracao &c, const std::string &programa);

// Relogio monotono em milissegundos, para os limites de espera.
long agora_ms();

// Troca cada \n pelo \r\n do Windows.
std::string com_fim_de_linha_do_windows(const std::string &texto);

// Troca cada \n pelo fim de linha da plataforma dos programas.
std::string com_fim_de_linha(const configuracao &c, const std::string &texto);

// Inicia o programa com os descritores dados; -1 deixa o descritor fechado no filho.
// Devolve o pid do proprio programa, ou -1.
pid_t inicia(sessao *ses, const std::string &programa, int fd_entrada, int fd_saida, int fd_erro);

// Mata o programa e os processos que ele criou.
void mata(const sessao &ses, pid_t pid);

// Depois do fim do programa, mata os filhos que ele deixou: isolado, nao sobra nenhum.
void mata_os_que_sobraram(sessao *ses, pid_t pid);

// Espera o fim do processo, matando-o se passar do limite.
void espera_fim(sessao *ses, pid_t pid, int limite_ms, execucao *e);

// Roda o programa com a entrada dada por um tubo e colhe saida, erro e status. Um limite
// 0 e o da configuracao.
execucao executa(sessao *ses, const std::string &programa, const std::string &entrada,
		 int limite_ms = 0);

// Roda o programa uma vez para cada entrada, ate "juntas" ao mesmo tempo; as execucoes
// voltam na ordem das entradas, como se tivessem rodado uma depois da outra.
std::vector<execucao> executa_juntas(sessao *ses, const std::string &programa,
				     const std::vector<std::string> &entradas, size_t juntas);

// Idem, com a entrada vinda de um descritor ja aberto (arquivo, pasta, fechado).
execucao executa_de(sessao *ses, const std::string &programa, int fd_entrada, int limite_ms = 0);

// Le o tubo ate o fim, juntando tudo ao texto, e o fecha.
void colhe_tubo(int fd, std::string *texto);

// Roda com a entrada vazia e a saida padrao no descritor dado (-1: fechada); colhe erro e
// status.
execucao executa_com_saida(sessao *ses, const std::string &programa, int fd_saida);

// Roda um pedido isolado qualquer (o compilador sobre o fonte de um aluno, por exemplo)
// com a entrada dada, no limite de relogio do pedido, guardando ate "maximo" bytes da
// saida e do erro.
execucao executa_isolado(const pedido_isolado &p, const std::string &entrada, size_t maximo);

// O programa, ou a pasta, ja gastou o seu orcamento de tempo?
bool orcamento_esgotado(const sessao &ses, const std::string &programa);

// Desconta a execucao do orcamento do programa e da pasta.
void desconta(sessao *ses, const std::string &programa, const execucao &e);

#endif
