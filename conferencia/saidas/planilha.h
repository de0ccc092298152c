// A planilha de notas do Moodle ("Baixar planilha de notas"): a mesma, com a nota e o
// comentario de cada aluno conferido, pronta para "Enviar planilha de notas".
#ifndef PLANILHA_H
#define PLANILHA_H

#include <string>
#include <vector>

#include "resultado.h"

struct planilha_preenchida {
	std::string erro;  // por que a planilha nao pode ser preenchida; vazio se pode
	std::string texto; // a planilha, com as linhas dos alunos conferidos mudadas
	int preenchidas = 0;
	bool sem_comentarios = false;       // a planilha nao tem a coluna de comentarios
	std::vector<std::string> sem_linha; // alunos conferidos que a planilha nao tem
};

// Preenche a planilha baixada do Moodle, em ingles ou em portugues. Cada linha cujo
// participante e o de uma pasta conferida recebe a nota, na escala da nota maxima da
// propria linha, e a devolutiva curta; todo o resto fica byte a byte como veio. Com o zip das
// devolutivas, o comentario comeca dizendo onde esta a devolutiva inteira.
planilha_preenchida preenche_planilha(const std::string &original,
				      const std::vector<resultado_aluno> &alunos,
				      double nota_maxima, bool com_devolutiva_zip = false);

// Onde a planilha preenchida se grava: PLANILHA-notas.csv, ao lado da original.
std::string caminho_preenchido(const std::string &original);

#endif
