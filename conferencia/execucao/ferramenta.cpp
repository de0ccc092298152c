// Roda uma ferramenta do sistema sobre os arquivos de um aluno: isolada, pelo isolamento;
// solta, num processo com limites, prazo e grupo proprio.
#include "ferramenta.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "descritores.h"

constexpr long mib = 1024L * 1024L;
// De quanto em quanto tempo se olha se a ferramenta solta ja terminou.
constexpr useconds_t espera_us = 5000;

// Onde o isolamento poe a pasta do aluno e a de saida; solta, a ferramenta as ve onde estao.
static std::string fora(const std::string &arg, const pedido_de_ferramenta &p)
{
	for (const auto &[dentro, pasta] :
	     {std::pair<std::string, std::string>{pasta_do_aluno_isolada, p.pasta_do_aluno},
	      {pasta_de_saida_isolada, p.pasta_de_saida}})
		if (arg == dentro || arg.compare(0, dentro.size() + 1, dentro + "/") == 0)
			return pasta + arg.substr(dentro.size());
	return arg;
}

static void limita(int recurso, rlim_t valor)
{
	struct rlimit r = {valor, valor};
	setrlimit(recurso, &r);
}

static void le_do_comeco(FILE *f, std::string *texto)
{
	std::rewind(f);
	le_ate_o_fim(dup(fileno(f)), texto, maximo_da_ferramenta);
	std::fclose(f);
}

static execucao roda_solta(const pedido_de_ferramenta &p)
{
	execucao e;
	std::vector<std::string> args;
	for (const std::string &a : p.argumentos)
		args.push_back(fora(a, p));
	std::vector<char *> argv;
	for (std::string &a : args)
		argv.push_back(a.data());
	argv.push_back(nullptr);
	std::string trabalho = p.pasta_de_trabalho.empty()
				       ? p.pasta_do_aluno
				       : p.pasta_do_aluno + "/" + p.pasta_de_trabalho;
	FILE *entrada = std::tmpfile();
	FILE *saida = std::tmpfile();
	FILE *erro = std::tmpfile();
	if (entrada == nullptr || saida == nullptr || erro == nullptr ||
	    !escreve_tudo(fileno(entrada), p.entrada) || lseek(fileno(entrada), 0, SEEK_SET) != 0) {
		e.violacao = "não deu para criar os arquivos da ferramenta";
		for (FILE *f : {entrada, saida, erro})
			if (f != nullptr)
				std::fclose(f);
		return e;
	}
	long comeco = agora_ms();
	pid_t pid = fork();
	if (pid == 0) {
		setpgid(0, 0);
		signal(SIGPIPE, SIG_DFL);
		limita(RLIMIT_CPU, static_cast<rlim_t>(p.limites.cpu_s));
		limita(RLIMIT_AS, static_cast<rlim_t>(p.limites.memoria_mib * mib));
		limita(RLIMIT_FSIZE, static_cast<rlim_t>(p.limites.arquivo_mib * mib));
		limita(RLIMIT_CORE, 0);
		liga(fileno(entrada), 0);
		liga(fileno(saida), 1);
		liga(fileno(erro), 2);
		fecha_a_partir_de(3);
		// Sem pasta do aluno (o --version do compilador), fica onde esta.
		if (trabalho.empty() || chdir(trabalho.c_str()) == 0)
			execv(argv[0], argv.data());
		_exit(127);
	}
	std::fclose(entrada);
	int estado = 0;
	bool terminou = false;
	while (pid > 0 && !terminou) {
		terminou = waitpid(pid, &estado, WNOHANG) == pid;
		if (!terminou && agora_ms() - comeco > p.limites.relogio_ms) {
			e.estourou = true;
			kill(-pid, SIGKILL);
			terminou = waitpid(pid, &estado, 0) == pid;
		} else if (!terminou) {
			usleep(espera_us);
		}
	}
	if (pid > 0)
		kill(-pid, SIGKILL);
	else
		e.violacao = "não deu para iniciar a ferramenta";
	if (terminou && WIFEXITED(estado))
		e.status = WEXITSTATUS(estado);
	if (terminou && WIFSIGNALED(estado))
		e.sinal = WTERMSIG(estado);
	e.relogio_ms = agora_ms() - comeco;
	le_do_comeco(saida, &e.saida);
	le_do_comeco(erro, &e.erro);
	return e;
}

execucao roda_ferramenta(const pedido_de_ferramenta &p, bool isolado)
{
	if (!isolado)
		return roda_solta(p);
	pedido_isolado i;
	i.argumentos = p.argumentos;
	i.pasta_do_aluno = p.pasta_do_aluno;
	i.pasta_de_saida = p.pasta_de_saida;
	if (!p.pasta_do_aluno.empty())
		i.pasta_de_trabalho =
			std::string(pasta_do_aluno_isolada) +
			(p.pasta_de_trabalho.empty() ? "" : "/" + p.pasta_de_trabalho);
	i.limites = p.limites;
	i.com_sanitizador = p.com_proc;
	return executa_isolado(i, p.entrada, maximo_da_ferramenta);
}

// Isolado, o programa so ve estas pastas do sistema.
static bool visto_de_dentro(const std::string &caminho)
{
	for (const char *pasta : {"/usr/", "/bin/", "/sbin/", "/lib/", "/lib64/"})
		if (caminho.compare(0, std::string(pasta).size(), pasta) == 0)
			return true;
	return false;
}

std::string acha_executavel(const std::string &nome, bool isolado)
{
	std::vector<std::string> candidatos;
	if (nome.find('/') != std::string::npos) {
		candidatos.push_back(nome);
	} else {
		const char *path = std::getenv("PATH");
		std::istringstream pastas(path != nullptr ? path : "/usr/bin:/bin");
		std::string pasta;
		while (std::getline(pastas, pasta, ':'))
			if (!pasta.empty())
				candidatos.push_back(pasta + "/" + nome);
	}
	for (const std::string &c : candidatos) {
		char *real = realpath(c.c_str(), nullptr);
		std::string r = real != nullptr ? real : "";
		std::free(real);
		// O caminho dado vale, nao o do link: /usr/bin/g++ e o que se ve la dentro.
		if (!r.empty() && access(r.c_str(), X_OK) == 0 &&
		    (!isolado || (visto_de_dentro(c) && visto_de_dentro(r))))
			return c[0] == '/' ? c : r;
	}
	return "";
}
