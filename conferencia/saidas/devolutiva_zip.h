// O zip das devolutivas para o Moodle ("Enviar vários arquivos de feedback em um zip"): um
// arquivo por aluno, na pasta com o nome que o "Baixar todas as submissoes" deu a ele, que
// e por onde o Moodle acha o participante.
#ifndef DEVOLUTIVA_ZIP_H
#define DEVOLUTIVA_ZIP_H

#include <string>
#include <vector>

#include "resultado.h"

// O nome do arquivo de cada aluno no zip, dentro da pasta dele.
constexpr const char *arquivo_da_devolutiva_no_zip = "devolutiva.txt";

// O caminho no zip: "Nome do Aluno_1234567_assignsubmission_file/devolutiva.txt". O Moodle
// parte o nome da pasta nos "_" e le o participante no segundo pedaco: por isso os "_" do
// nome viram espacos, como ele mesmo faz ao baixar. Vazio sem numero de participante.
std::string caminho_no_zip_do_moodle(const resultado_aluno &a);

struct zip_de_devolutivas {
	std::string erro; // por que o zip nao se gravou; vazio se gravou
	int gravadas = 0;
	std::vector<std::string> sem_participante; // alunos conferidos que o Moodle nao acharia
};

// Grava o zip com a devolutiva de cada aluno conferido (os que a planilha tambem recebe).
zip_de_devolutivas grava_zip_de_devolutivas(const std::string &caminho,
					    const std::vector<resultado_aluno> &alunos,
					    double nota_maxima);

#endif
