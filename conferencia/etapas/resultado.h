// O que o confere soube de cada aluno: preenchido uma vez pelo julgamento e lido por todas
// as saidas (relatorio, devolutiva, planilha, CSV e JSON), que por isso nunca discordam.
#ifndef RESULTADO_H
#define RESULTADO_H

#include <string>
#include <vector>

// Um texto guardado do que o programa fez: o comeco dos bytes e o tamanho que tinham.
struct trecho {
	std::string bytes;
	size_t tamanho = 0;
};

// Bytes guardados de cada saida de um programa; o resto so se conta.
constexpr size_t bytes_guardados = 4096;

trecho guarda(const std::string &bytes);

// Uma execucao de um caso ou de um sorteio, como o relatorio a mostra.
struct execucao_vista {
	std::string entrada;
	std::string esperada;         // a regra por extenso, ou os bytes esperados entre aspas
	std::string esperada_adiante; // o que a regra pedia da diferenca em diante, aspas abertas
	std::string status_esperado;  // "10", ou "qualquer"
	trecho saida;
	trecho erro;
	int status = -1;      // -1: nao saiu por si
	std::string anomalia; // travou, escreveu demais, morreu de um sinal, regra do isolamento
	size_t diferenca = 0; // o primeiro byte da saida que a regra nao aceita ali
	bool saida_certa = false; // a saida cabe na regra: errou o status ou houve anomalia
};

struct resultado_caso {
	std::string nome;
	std::string grupo;
	bool passou = false;
	bool passou_com_folga = false; // passou com espacos a mais ou a menos nos textos fixos
	bool rodou = true;             // falso se o programa ja tinha travado demais
	bool travou = false;           // nao terminou ou escreveu sem parar
	// Falhou na substancia so por um texto fixo: o que veio da entrada saiu certo.
	bool texto_fixo_errado = false;
	// Falhou onde os espacos contam, e so pelos espacos do que veio da entrada (o nome).
	bool espacos_do_eco = false;
	std::vector<std::string> escolhas; // o que os lugares livres mostraram
	std::string falha;                 // explicacao de uma falha que a saida nao mostra
	execucao_vista vista;              // so guardada quando falhou
	long duracao_ms = 0;
};

struct resultado_conversa {
	std::string nome;
	bool terminal = false; // num pseudo-terminal, ou por dois tubos
	bool rodou = true;
	bool passou = false;
	std::vector<std::string> falhas;
};

struct resultado_modelo {
	bool rodou = false;
	bool falhou = false;
	int sorteios = 0;
	int total = 0;
	execucao_vista vista; // o sorteio que falhou, encolhido
	std::string sorteada; // a entrada sorteada que falhou, antes de encolher
};

// Uma falta que so o fonte mostra, achada por uma construcao a mais: com sanitizador, ou as
// duas com as variaveis locais postas a valores diferentes.
struct falta_do_fonte {
	std::string tipo;   // o que o programa faz de errado, em palavras
	std::string caso;   // o caso em que apareceu
	std::string linha;  // arquivo.cpp:12, quando a ferramenta a da
	std::string relato; // as primeiras linhas do que a ferramenta disse
};

// Um comportamento avaliado: passa quando passam todos os seus casos.
struct resultado_grupo {
	std::string nome;
	int peso = 1;
	bool passou = false;
};

// O que aconteceu com um dos seis programas de um aluno.
enum class situacao {
	passou,
	falhou,
	travou,         // as tabelas travaram ou escreveram sem parar: o resto nao rodou
	nao_executavel, // o arquivo esta la, mas esta maquina nao o roda
	nao_compilou,   // o fonte esta la, mas nao compila
	ausente,
	apresentacao, // so os brancos e os fins de linha erraram: a substancia passou
};

// Os limites de memoria da construcao com sanitizador, como o relatorio os diz.
constexpr const char *limites_do_sanitizador_no_cgroup = "um cgroup";
constexpr const char *limites_do_sanitizador_vigiado =
	"o hard_rss_limit_mb do ASan e a vigia do confere sobre a memória residente (sem cgroup)";
// E os do valgrind, que tambem reserva memoria virtual demais para o RLIMIT_AS.
constexpr const char *limites_do_valgrind_no_cgroup = "um cgroup";
constexpr const char *limites_do_valgrind_vigiado =
	"a vigia do confere sobre a memória residente (sem cgroup)";

struct resultado_programa {
	std::string programa;
	situacao estado = situacao::ausente;
	std::string arquivo;  // o nome com que foi achado
	std::string aviso;    // nome proximo do esperado, por exemplo
	std::string problema; // por que nao roda, em palavras
	std::vector<resultado_caso> casos;
	std::vector<resultado_conversa> conversas;
	std::string conversas_puladas; // por que as conversas nao rodaram nesta maquina
	resultado_modelo modelo;
	std::vector<resultado_grupo> grupos; // os das tabelas, as conversas e o modelo
	long duracao_ms = 0;
	std::string fonte;                // o fonte compilado; vazio: veio executavel
	std::string avisos_do_compilador; // de -Wall -Wextra, que nao reprovam
	std::vector<falta_do_fonte> faltas_do_fonte;
	std::string fonte_sem_conferir; // o que das construcoes a mais nao rodou, e por que
	// Como a memoria da construcao com sanitizador foi limitada, se ela rodou isolada.
	std::string limites_do_sanitizador;
	std::string limites_do_valgrind; // vazio se o valgrind nao rodou isolado
};

struct resultado_aluno {
	std::string nome;         // como o professor deu a pasta
	std::string participante; // o numero do participante no Moodle, se conhecido
	std::string pasta;
	std::string erro;                          // o que impediu de conferir a pasta
	std::vector<std::string> avisos;           // o que se recusou do que ele entregou
	std::vector<resultado_programa> programas; // os seis, na ordem de apresentacao
};

// Os programas conferidos na turma, na ordem de apresentacao: os seis, ou os que se pediram.
std::vector<std::string> programas_da_turma(const std::vector<resultado_aluno> &alunos);

// Um comportamento de um programa na turma: de quantos alunos o programa rodou, e quantos
// deles falharam nele. E o que o professor ensina de novo.
struct comportamento_na_turma {
	std::string programa;
	std::string comportamento;
	int conferidos = 0;
	int falharam = 0;
};

// Cada comportamento de cada programa que rodou de algum aluno, na ordem dos programas e dos
// comportamentos.
std::vector<comportamento_na_turma> o_que_a_turma_fez(const std::vector<resultado_aluno> &alunos);

// Um resultado de programa em texto, para passar de um processo ao outro, e de volta.
std::string em_texto(const resultado_programa &r);
bool de_texto(const std::string &texto, resultado_programa *r);

// O resultado no JSON publico: os textos em UTF-8, os bytes dos programas (entradas e saidas)
// um caracter por byte, como no Latin-1.
std::string em_json(const resultado_programa &r, bool transporte = false);

#endif
