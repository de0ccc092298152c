// Isolamento de um programa que nao e nosso (o de um aluno, ou o compilador sobre o fonte de
// um): ele ve so o sistema, a sua pasta e um rascunho, sem rede, sem as credenciais de quem
// confere, com memoria, processos e tempo contados para a execucao inteira, e nenhum
// processo dele sobrevive ao fim. As garantias estao no topo de isolamento.cpp.
#ifndef ISOLAMENTO_H
#define ISOLAMENTO_H

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

#include "porteiro.h"

// Os limites de uma execucao isolada.
struct limites_isolados {
	int cpu_s;            // CPU de cada processo
	int relogio_ms;       // a execucao inteira, pelo relogio
	long memoria_mib;     // a execucao inteira: todos os processos, o rascunho e o nucleo
	int processos;        // ao mesmo tempo, contando as threads
	long arquivo_mib;     // cada arquivo escrito
	long rascunho_mib;    // o rascunho inteiro
	long rascunho_inodes; // arquivos e pastas no rascunho
	int descritores;      // abertos por processo
};

// Um programa de console: le, escreve e termina em milissegundos.
constexpr limites_isolados limites_de_programa = {10, 3000, 512, 4, 4, 8, 256, 64};

// O g++ sobre o fonte de um aluno: o driver e cc1plus, as ou ld, um de cada vez. Sem
// cgroup, cada processo tem 256 MiB de memoria virtual.
constexpr limites_isolados limites_de_compilacao = {60, 30000, 1024, 4, 256, 256, 4096, 256};

// Execucoes de uma mesma pasta ao mesmo tempo (os sorteios do modelo): cada uma com o seu
// orcamento de memoria.
constexpr size_t execucoes_juntas = 2;

// O que rodar isolado.
struct pedido_isolado {
	std::vector<std::string> argumentos; // o primeiro e o executavel, visto de dentro
	std::string pasta_do_aluno;          // se dada, vista so para leitura em /aluno
	std::string pasta_de_saida;          // se dada, vista com escrita em /saida
	std::string pasta_de_trabalho;       // vista de dentro; vazio: o rascunho
	std::vector<std::string> ambiente;   // NOME=valor, alem de PATH, LANG, HOME e TMPDIR
	limites_isolados limites = limites_de_programa;
	// Um programa com sanitizador le o /proc e reserva terabytes de memoria virtual: ganha
	// um /proc do seu espaco de processos; sem cgroup, roda so num porteiro, sem RLIMIT_AS,
	// que vigia de fora a memoria residente da execucao inteira.
	bool com_sanitizador = false;
};

// Como acabou uma execucao isolada.
struct fim_isolado {
	int status = -1;          // status de saida, ou -1 se nao saiu por si
	int sinal = 0;            // sinal que o matou, ou 0
	bool sem_memoria = false; // a execucao passou da sua memoria e o nucleo a matou
	long cpu_ms = -1;         // CPU da execucao inteira, quando um cgroup a conta
	std::string violacao;     // o que deu errado ao isolar, se deu
};

// Os cgroups de uma execucao.
struct grupo_de_controle {
	std::string v2;
	std::string memoria;
	std::string pids;
	bool limita_memoria = false;
	bool limita_tarefas = false;
};

// O que encerra uma execucao do bwrap.
struct registro {
	grupo_de_controle g;
	std::string ponto; // onde o rascunho foi montado, fora
	int estado = -1;   // o --json-status-fd do bwrap
	std::string aviso; // o que deu errado antes do bwrap
};

// Uma execucao entregue a um porteiro: quem a representa e um processo nosso, que manda o
// pedido, espera a resposta e a deixa no relato.
struct no_porteiro {
	size_t porteiro; // o lugar dele entre os porteiros de pe
	int relato;
	long mortes_antes; // as mortes por falta de memoria no cgroup, antes desta execucao
};

// As execucoes isoladas em curso de quem as iniciou, pelo pid a esperar: o que encerra cada
// uma. Quem inicia a guarda e a passa a quem encerra.
struct execucoes_isoladas {
	std::map<pid_t, registro> do_bwrap;
	std::map<pid_t, no_porteiro> nos_porteiros;
};

// Vazio se esta maquina isola; senao, em uma linha, o que falta.
std::string falta_para_isolar();

// A memoria de cada execucao e contada num cgroup, para todos os processos dela juntos?
// Sem ele, o RLIMIT_AS de cada processo faz as vezes; um programa com sanitizador, que
// reserva terabytes de memoria virtual, roda so num porteiro, que vigia a memoria
// residente da execucao, com o hard_rss_limit_mb do ASan.
bool memoria_contada_num_cgroup();

// Inicia o pedido isolado, com os descritores dados (-1: fechado). Devolve o pid a esperar
// (o do bwrap, que sai com o status do programa), ou -1. Na primeira vez, quem chama passa
// a um chaveiro de sessao novo e vazio: o de antes nao chega a nenhuma execucao.
pid_t inicia_isolado(execucoes_isoladas *em, const pedido_isolado &p, int fd_entrada, int fd_saida,
		     int fd_erro);

// Inicia o pedido num porteiro: um isolamento que fica de pe para as execucoes seguintes do
// mesmo pedido (a mesma pasta, o mesmo sanitizador, os mesmos limites), uma de cada vez em
// cada porteiro. Devolve o pid a esperar (o de um processo nosso que representa a
// execucao), ou -1. Um programa de um aluno roda sempre assim: o bwrap monta a raiz uma vez
// por programa conferido.
pid_t inicia_no_porteiro(execucoes_isoladas *em, const pedido_isolado &p, int fd_entrada,
			 int fd_saida, int fd_erro);

// O pid de fora do processo que de fato roda o programa de uma execucao: o proprio pid, ou,
// num porteiro, o do programa la dentro.
pid_t processo_do_programa(const execucoes_isoladas &em, pid_t pid);

// Derruba os porteiros deste processo; e chamado tambem na saida normal do processo.
void larga_os_porteiros();

// Depois do wait do pid: mata o que sobrou, mede a execucao e apaga o que ela usou.
// Falso se o pid nao e de uma execucao isolada.
bool encerra_isolado(execucoes_isoladas *em, pid_t pid, int estado, fim_isolado *f);

// Copia a pasta de um aluno para uma pasta nova que o isolamento le, com tamanho e
// numero de arquivos limitados, so arquivos comuns e pastas, sem seguir links
// simbolicos. Devolve o caminho da copia, ou vazio com o motivo em *erro.
std::string prepara_pasta_do_aluno(const std::string &pasta, std::string *erro);

// O executavel ELF traz o runtime de um sanitizador (ASan, UBSan, LSan, TSan)? Serve so para
// recusar um executavel entregue: o /proc, de que o sanitizador precisa, e so das
// construcoes que o proprio confere fez, nunca do que um arquivo traz.
bool traz_sanitizador(const std::string &arquivo);

// Apaga a copia feita por prepara_pasta_do_aluno, ou a pasta de prepara_pasta_de_saida.
void descarta_pasta_do_aluno(const std::string &copia);

// Uma pasta nova e vazia onde o programa isolado escreve (a /saida de uma compilacao): e do
// usuario do isolamento, e quem confere a le. Devolve o caminho, ou vazio com o motivo.
std::string prepara_pasta_de_saida(std::string *erro);

// Uma execucao solta (sem isolamento) tambem nao deixa processos para tras: cada uma num
// cgroup, ou, sem nenhum, quem a inicia adota os orfaos dela (PR_SET_CHILD_SUBREAPER).
struct rastreio {
	std::string v2;            // o cgroup v2 da execucao, se ha
	std::string v1;            // senao, um cgroup v1
	bool adota_orfaos = false; // sem nenhum: os orfaos vem para quem a iniciou
};

// No pai, antes do fork.
rastreio inicia_rastreio();

// O rastreio acha os processos de cada execucao por um cgroup? Sem ele, o fim de uma
// execucao mata todo orfao de quem confere, e duas execucoes soltas nao podem correr juntas.
bool rastreio_por_cgroup();

// No filho, antes do exec; falso se nao deu para entrar no cgroup.
bool entra_no_rastreio(const rastreio &r);

// No pai, depois que o programa saiu: mata todo processo que ele deixou. Devolve a CPU da
// execucao inteira, se o cgroup a mede, ou -1.
long encerra_rastreio(const rastreio &r);

#endif
