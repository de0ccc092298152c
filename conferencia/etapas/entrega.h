// O que o professor da ao confere, virado numa lista de alunos: pastas de alunos, a pasta
// desempacotada do "Baixar todas as submissoes" do Moodle, ou o proprio zip. Cada aluno vem
// com as pastas onde esta o que ele entregou, inclusive o que um zip dele trouxe.
#ifndef ENTREGA_H
#define ENTREGA_H

#include <string>
#include <vector>

// Um zip desempacotado nunca passa disto, somados os zips de dentro: bytes escritos de
// fato, arquivos e pastas, e zips dentro de zips.
constexpr long long bytes_desempacotados_maximo = 1LL << 30;
constexpr long arquivos_desempacotados_maximo = 10000;
constexpr int zips_aninhados_maximo = 3;

// O que um aluno entregou.
struct entrega {
	std::string nome;         // a pasta como o professor a deu, ou o nome no Moodle
	std::string participante; // o numero do participante no Moodle, se conhecido
	std::string pasta;        // como o professor a ve: a pasta, ou o zip e o caminho nele
	std::vector<std::string> raizes; // onde ler: a pasta dele e o que os zips dele trouxeram
	std::string erro;                // o que impede de conferir: um problema de quem confere
	std::vector<std::string> avisos; // o que se recusou do que ele entregou, e por que
};

// A turma inteira, e a pasta de onde se desempacotou (apagada por descarta_entregas).
struct turma_entregue {
	std::vector<entrega> alunos;
	// O que impede de conferir a turma, numa frase com o jeito de resolver: um caminho que
	// nao existe, um arquivo dado no lugar de uma pasta, um zip recusado. Nada se confere.
	std::string erro;
	// Os arquivos soltos no alto da turma, que nao sao pasta de aluno, zip nem programa (um
	// LEIAME.txt ao lado das pastas): o nome e o motivo. Ficam de fora, e a turma segue.
	std::vector<std::string> ignorados;
	std::string rascunho;
};

// Os alunos dos argumentos, na ordem dada: um zip ou uma pasta do Moodle traz a turma toda,
// na ordem dos nomes; qualquer outra pasta e de um aluno so. Um arquivo que nao e zip nem
// programa, dado ao lado de outros, e ignorado; dado sozinho, e um erro, como um caminho que
// nao existe.
turma_entregue le_entregas(const std::vector<std::string> &argumentos);

// Apaga o que se desempacotou.
void descarta_entregas(turma_entregue *t);

// O nome, o numero do participante e o arquivo de um nome do Moodle: a pasta "Nome do
// Aluno_1234567_assignsubmission_file" (com ou sem o _ final; arquivo vazio), ou o arquivo
// solto "Nome do Aluno_1234567_assignsubmission_file_arquivo.cpp". Falso se nao e desses.
bool nome_do_moodle(const std::string &nome, std::string *aluno, std::string *participante,
		    std::string *arquivo);

// A pasta nova (que nao pode existir) recebe o conteudo do arquivo (zip, 7z, rar, tar),
// criando so arquivos comuns e pastas, nome por nome, sem seguir links. Recusa o arquivo
// inteiro se um nome sai da pasta (../, caminho absoluto), se ha um link ou um dispositivo,
// ou se passa dos limites, que se descontam de *bytes e *arquivos. Vazio se deu certo;
// senao o motivo, e a pasta nao fica.
std::string desempacota(const std::string &arquivo, const std::string &pasta, long long *bytes,
			long *arquivos);

#endif
