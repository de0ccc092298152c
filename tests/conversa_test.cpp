// Conversas passo a passo num pseudo-terminal e por dois tubos, para os seis programas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "casos.h"
#include "conversa.h"
#include "sessao_da_suite.h"
#include "texto.h"

// Runs each program's dialogues through one shared session; both tests use this loop, and the flag
// picks terminal or pipes.
static void conversa_com_todos(bool terminal)
{
	sessao suite = sessao_da_suite();
	for (const std::string &p : todos_os_programas)
		for (const dialogo &d : dialogos_de(p)) {
			SCOPED_TRACE(p + ": " + d.nome + (terminal ? " (terminal)" : " (tubos)"));
			std::vector<std::string> falhas = conversa(&suite, d, terminal);
			// EXPECT, not ASSERT: a failed dialogue reports all its messages and the remaining
			// ones still run.
			EXPECT_TRUE(falhas.empty()) << junta(falhas, "\n");
		}
}

TEST(conversa, no_terminal)
{
	// GTEST_SKIP returns from the enclosing function, so these checks sit in the test body, ahead
	// of the loop.
	if (!tem_pseudo_terminal())
		GTEST_SKIP() << "sem pseudo-terminal nesta maquina";
	if (!pode_ver_chamadas())
		GTEST_SKIP() << "sem /proc/PID/syscall para ver a espera";
	conversa_com_todos(true);
}

TEST(conversa, por_dois_tubos)
{
	// Pipes need no pseudo-terminal, so only the /proc check applies.
	if (!pode_ver_chamadas())
		GTEST_SKIP() << "sem /proc/PID/syscall para ver a espera";
	conversa_com_todos(false);
}
