// A sessao com que os testes rodam os seis programas desta construcao.
#ifndef SESSAO_DA_SUITE_H
#define SESSAO_DA_SUITE_H

#include "processo.h"

// A configuracao da suite, sem nada gasto.
inline sessao sessao_da_suite()
{
	sessao s;
	s.config = configuracao_da_suite();
	return s;
}

#endif
