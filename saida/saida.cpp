// Conferencia da saida padrao: esvazia o que falta e diz se algo se perdeu.
#include "saida.h"

#include <cerrno>
#include <cstring>
#include <iostream>

int termina(const char *programa, int status)
{
	std::cout.flush();
	// O estado de falha fica marcado desde a primeira escrita perdida; o errno guarda o
	// motivo dela, ou o desta ultima.
	if (!std::cout.fail())
		return status;

	std::cerr << programa << ": erro de escrita: ";
	if (errno != 0)
		std::cerr << std::strerror(errno) << std::endl;
	else
		std::cerr << "a saida padrao nao aceitou os dados" << std::endl;
	return status_erro_de_escrita;
}
