// O que os testes do confere e do isolamento tem em comum: rodar o confere, pastas de
// alunos no /tmp e processos marcados.
#ifndef CONFERE_COMUM_H
#define CONFERE_COMUM_H

#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

// Sem bwrap ou sem espacos de nomes, o confere recusa: o que dependeria do isolamento
// e pulado, como a conversa sem pseudo-terminal.
#define PULA_SEM_ISOLAMENTO()                                                                      \
	do {                                                                                       \
		std::string falta = falta_para_isolar();                                           \
		if (!falta.empty())                                                                \
			GTEST_SKIP() << "esta maquina nao isola: " << falta;                       \
	} while (false)

struct resultado_confere {
	std::string relatorio; // saida padrao e, se pedida, a de erro
	int status = -1;
};

// Roda o confere com o ambiente e os argumentos dados, pelo shell, na pasta dada (vazia: a
// de agora); junta a saida de erro ao relatorio, salvo se "erro" receber a sua. O relatorio
// sai numa tela larga, em que nenhuma linha se quebra; COLUMNS= no ambiente da a padrao.
resultado_confere roda_confere(const std::string &argumentos, const std::string &ambiente = "",
			       const std::string &pasta = "", std::string *erro = nullptr);

// A pasta dos testes no /tmp, apagada no fim: quem confere como root roda os programas
// como nobody, e a pasta da construcao pode estar fechada a ele.
std::string raiz();

// Uma pasta de rascunho nova, dentro da raiz.
std::string pasta_nova(const std::string &nome);

void escreve(const std::string &caminho, const std::string &texto, mode_t modo = 0755);
void copia(const std::string &de, const std::string &para);
std::string le(const std::string &caminho);
bool existe(const std::string &caminho);

// O script com cada marcador trocado pelo seu valor.
std::string preenche(std::string script,
		     const std::vector<std::pair<std::string, std::string>> &trocas);

// Um dos seis programas desta construcao.
std::string programa_do_projeto(const std::string &p);

// Quantos processos vivos tem o marcador como primeiro argumento.
int processos_com(const std::string &marcador);

// As linhas do texto.
std::vector<std::string> linhas(const std::string &texto);

#endif
