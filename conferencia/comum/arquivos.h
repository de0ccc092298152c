// Gravar e ler arquivos e criar pastas, num lugar so: as escolhas que contam diante de um
// aluno hostil (nao seguir um link, nao trocar um arquivo que ja existe, os modos) ficam aqui.
#ifndef ARQUIVOS_H
#define ARQUIVOS_H

#include <cstddef>
#include <string>

#include <sys/types.h>

// Como gravar um arquivo.
struct como_gravar {
	mode_t modo = 0666;      // passado pela umask, a menos que exato
	bool modo_exato = false; // sem a umask: o arquivo sai igual em toda maquina
	bool so_novo = false;    // nem troca um arquivo que ja existe, nem segue um link
};

// Grava os bytes no caminho; falso se nao deu.
bool grava_arquivo(const std::string &caminho, const std::string &bytes,
		   const como_gravar &como = como_gravar());

// Sem maximo para o que se le.
constexpr size_t leitura_sem_maximo = static_cast<size_t>(-1);

// Le um arquivo comum inteiro, se tiver ate "maximo" bytes; falso se nao e arquivo comum,
// passa do maximo ou nao se le. Sem "segue_link", um link simbolico no fim do caminho falha.
bool le_arquivo(const std::string &caminho, std::string *bytes, size_t maximo = leitura_sem_maximo,
		bool segue_link = true);

// Cria a pasta e as que faltam no caminho ate ela, com o modo dado (passado pela umask);
// verdadeiro se no fim ela existe.
bool cria_pastas(const std::string &caminho, mode_t modo = 0755);

// Apaga a pasta com tudo o que ha nela, sem seguir nenhum link; vazio nao faz nada.
void apaga_pasta(const std::string &caminho);

// A pasta dos temporarios: o TMPDIR, ou /tmp.
std::string pasta_temporaria();

// Uma pasta nova na dos temporarios, NOME-XXXXXX, so de quem a cria (0700); vazio se nao deu.
std::string pasta_temporaria_nova(const std::string &nome);

#endif
