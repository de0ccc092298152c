// O confere guardado: um Ctrl-C nao deixa processo nem rascunho para tras.
#include "guarda.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "arquivos.h"
#include "maquina.h"

// Os sinais que interrompem uma conferencia pelo teclado, pelo kill ou ao fechar o terminal.
static const int sinais_de_fim[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Ate quando esperar os descendentes mortos: o bwrap morre logo depois de quem o subiu.
constexpr int esperas_da_colheita = 500;
constexpr useconds_t espera_da_colheita_us = 10000;

// Mata e colhe os descendentes que vieram parar aqui, ate nao sobrar nenhum ou o tempo
// acabar. Sem isolamento, um que fez setsid fora do grupo e escapou da limpeza da conferencia
// (numa maquina ocupada, o fork dele cruza com ela) tambem acaba aqui, e morre.
static void colhe_todos()
{
	for (int k = 0; k < esperas_da_colheita; k++) {
		for (pid_t f : filhos_deste_processo())
			kill(f, SIGKILL);
		pid_t p = waitpid(-1, nullptr, WNOHANG);
		if (p == -1 && errno == ECHILD)
			return;
		if (p <= 0)
			usleep(espera_da_colheita_us);
	}
}

int roda_guardado(int (*conferencia)(void *dados), void *dados)
{
	std::string pasta = pasta_temporaria_nova("confere");
	if (pasta.empty())
		return -1;
	// O usuario do isolamento atravessa a pasta, mas nao a lista.
	chmod(pasta.c_str(), 0711);

	sigset_t esperados;
	sigemptyset(&esperados);
	for (int s : sinais_de_fim)
		sigaddset(&esperados, s);
	sigaddset(&esperados, SIGCHLD);
	sigset_t antes;
	sigprocmask(SIG_BLOCK, &esperados, &antes);
	// Os netos orfaos (o bwrap de uma execucao) vem para ca, e nenhum escapa da colheita.
	prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);

	std::fflush(nullptr);
	pid_t filho = fork();
	if (filho == -1) {
		sigprocmask(SIG_SETMASK, &antes, nullptr);
		apaga_pasta(pasta);
		return -1;
	}
	if (filho == 0) {
		// No seu grupo, o filho nao recebe o Ctrl-C do terminal: quem decide e o pai.
		setpgid(0, 0);
		setenv("TMPDIR", pasta.c_str(), 1);
		sigprocmask(SIG_SETMASK, &antes, nullptr);
		std::exit(conferencia(dados));
	}
	setpgid(filho, filho);

	int status = -1;
	int sinal = 0;
	while (status == -1 && sinal == 0) {
		siginfo_t info;
		int s = sigwaitinfo(&esperados, &info);
		int estado = 0;
		if (s == SIGCHLD) {
			pid_t p;
			while ((p = waitpid(-1, &estado, WNOHANG)) > 0)
				if (p == filho)
					status = WIFEXITED(estado) ? WEXITSTATUS(estado)
								   : 128 + WTERMSIG(estado);
		} else if (s > 0) {
			sinal = s;
		}
	}
	// O grupo do filho so tem descendentes nossos: nenhum fica.
	kill(-filho, SIGKILL);
	if (sinal != 0)
		kill(filho, SIGKILL);
	colhe_todos();
	apaga_pasta(pasta);
	if (sinal != 0) {
		signal(sinal, SIG_DFL);
		sigprocmask(SIG_SETMASK, &antes, nullptr);
		raise(sinal);
		_exit(128 + sinal);
	}
	sigprocmask(SIG_SETMASK, &antes, nullptr);
	return status;
}
