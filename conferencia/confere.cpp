// Confere os programas de alunos com os mesmos casos da suite, cobrando so as regras.
// Uso: confere [OPCOES] [--] PASTA...
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "entrada.h"
#include "isolamento.h"
#include "julgamento.h"
#include "processo.h"
#include "relatorio.h"
#include "resultado.h"

// Status do confere: todos passaram, algum falhou, ou nao deu para conferir.
constexpr int status_passou = 0;
constexpr int status_falhou = 1;
constexpr int status_erro = 2;

static const char *const uso =
	"uso: confere [OPÇÕES] [--] PASTA...\n"
	"Confere os programas dos alunos: cada PASTA tem os executáveis de um aluno, com os\n"
	"nomes dos seis programas.\n"
	"  --aceita-nomes     confere também os programas achados só por um nome próximo\n"
	"                     (Maiusculas_Validadas, maiusculas_validadas.exe)\n"
	"  --sem-isolamento   roda os programas soltos, com os seus direitos (perigoso)\n"
	"  --help             mostra esta ajuda\n"
	"As opções vêm antes das pastas; depois da primeira pasta, tudo é pasta.\n";

struct opcoes {
	bool isolado = true;
	bool aceita_nomes = false;
	std::vector<std::string> pastas;
};

// Opcoes so antes da primeira pasta: uma pasta chamada --sem-isolamento nao desliga nada.
// Devolve -1 para seguir, ou o status com que sair.
static int le_opcoes(int argc, char **argv, opcoes *o)
{
	int i = 1;
	for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; i++) {
		std::string a = argv[i];
		if (a == "--") {
			i++;
			break;
		}
		if (a == "--sem-isolamento") {
			o->isolado = false;
		} else if (a == "--aceita-nomes") {
			o->aceita_nomes = true;
		} else if (a == "--help" || a == "-h") {
			std::fputs(uso, stdout);
			return status_passou;
		} else {
			std::fprintf(stderr, "confere: opção desconhecida: %s\n%s",
				     nome_seguro(a).c_str(), uso);
			return status_erro;
		}
	}
	for (; i < argc; i++)
		o->pastas.push_back(argv[i]);
	if (o->pastas.empty()) {
		std::fputs(uso, stderr);
		return status_erro;
	}
	return -1;
}

// Um programa de um aluno a conferir num processo proprio.
struct tarefa {
	size_t aluno;
	size_t programa;
	std::string arquivo;
	pid_t pid = -1;
	FILE *resultado = nullptr;
};

static std::string le_tudo(FILE *f)
{
	std::string texto;
	char buf[4096];
	size_t n;

	std::rewind(f);
	while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
		texto.append(buf, n);
	std::fclose(f);
	return texto;
}

// O que cada aluno entregou: resultados ja prontos para o que nao roda, e as tarefas.
static std::vector<resultado_aluno> prepara(const opcoes &o, std::vector<tarefa> *tarefas)
{
	std::vector<resultado_aluno> alunos;
	for (const std::string &pasta : o.pastas) {
		aluno a = le_pasta(pasta);
		resultado_aluno r;
		r.nome = a.nome;
		r.pasta = a.pasta;
		r.erro = a.erro;
		for (const programa_achado &p : a.programas) {
			resultado_programa rp;
			rp.programa = p.programa;
			rp.arquivo = p.arquivo;
			if (p.arquivo.empty()) {
				rp.estado = situacao::ausente;
			} else if (p.nome_proximo && !o.aceita_nomes) {
				rp.estado = situacao::ausente;
				rp.aviso = "achado só com um nome próximo, " + visivel(p.arquivo) +
					   ": renomeie o arquivo para " + p.programa +
					   ", ou confira com --aceita-nomes";
			} else if (!p.problema.empty()) {
				rp.estado = situacao::nao_executavel;
				rp.problema = p.problema;
			} else {
				if (p.nome_proximo)
					rp.aviso = "conferido com o nome próximo " +
						   visivel(p.arquivo);
				tarefas->push_back({alunos.size(), r.programas.size(), p.arquivo});
			}
			r.programas.push_back(rp);
		}
		alunos.push_back(r);
	}
	return alunos;
}

// No processo filho: confere um programa e deixa o resultado no arquivo.
[[noreturn]] static void confere_tarefa(const tarefa &t, const resultado_aluno &a, bool isolado)
{
	// A biblioteca padrao esperada e a desta construcao, mas as regras aceitam as duas.
	configuracao c = configuracao_da_suite();
	c.pasta = a.pasta;
	c.lancador = "";
	c.sufixo = "";
	c.windows = false;
	c.isolado = isolado;
	c.so_regras = true;
	c.limite_ms = limite_confere_ms;
	c.maximo_saida = maximo_saida_confere;
	c.nome_do_arquivo = t.arquivo;
	usa_configuracao(c);
	resultado_programa r = julga_programa(a.programas[t.programa].programa);
	r.arquivo = t.arquivo;
	r.aviso = a.programas[t.programa].aviso;
	std::string texto = em_texto(r);
	std::fwrite(texto.data(), 1, texto.size(), t.resultado);
	std::fflush(t.resultado);
	_exit(0);
}

// Cada programa de cada aluno num processo proprio, tantos ao mesmo tempo quantos nucleos.
static bool roda_tarefas(std::vector<tarefa> *tarefas, std::vector<resultado_aluno> *alunos,
			 bool isolado)
{
	long nucleos = sysconf(_SC_NPROCESSORS_ONLN);
	size_t ao_mesmo_tempo = nucleos > 0 ? static_cast<size_t>(nucleos) : 1;
	size_t proxima = 0;
	size_t rodando = 0;

	std::fflush(stdout);
	while (proxima < tarefas->size() || rodando > 0) {
		while (proxima < tarefas->size() && rodando < ao_mesmo_tempo) {
			tarefa &t = (*tarefas)[proxima++];
			t.resultado = std::tmpfile();
			if (t.resultado == nullptr)
				return false;
			t.pid = fork();
			if (t.pid == 0)
				confere_tarefa(t, (*alunos)[t.aluno], isolado);
			rodando++;
		}
		int estado = 0;
		pid_t pid = wait(&estado);
		for (tarefa &t : *tarefas)
			if (t.pid == pid && pid > 0) {
				rodando--;
				t.pid = -1;
				resultado_programa &r = (*alunos)[t.aluno].programas[t.programa];
				if (!de_texto(le_tudo(t.resultado), &r)) {
					r.estado = situacao::falhou;
					r.problema = "a conferência deste programa parou no meio";
				}
			}
	}
	return true;
}

int main(int argc, char **argv)
{
	opcoes o;
	int s = le_opcoes(argc, argv, &o);
	if (s >= 0)
		return s;
	if (o.isolado) {
		std::string falta = falta_para_isolar();
		if (!falta.empty()) {
			std::fprintf(
				stderr,
				"confere: esta máquina não isola os programas dos alunos (%s); "
				"para rodá-los assim mesmo, sem isolamento: --sem-isolamento\n",
				falta.c_str());
			return status_erro;
		}
	} else {
		std::fprintf(
			stderr,
			"!!!!!!!! ATENÇÃO: --sem-isolamento: os programas dos alunos rodam com "
			"os SEUS direitos,\n!!!!!!!! podem ler, apagar e enviar os seus arquivos "
			"e deixar processos para trás.\n!!!!!!!! Use só com programas em que "
			"você confia.\n");
		std::printf("ATENÇÃO: os programas rodaram SEM ISOLAMENTO (--sem-isolamento)\n");
	}
	signal(SIGPIPE, SIG_IGN);

	std::vector<tarefa> tarefas;
	std::vector<resultado_aluno> alunos = prepara(o, &tarefas);
	if (!roda_tarefas(&tarefas, &alunos, o.isolado))
		return status_erro;

	int pior = status_passou;
	for (const resultado_aluno &a : alunos) {
		std::fputs(relatorio_do_aluno(a).c_str(), stdout);
		int status = !a.erro.empty() || !achou_algum(a) ? status_erro
			     : passaram_todos(a)                ? status_passou
								: status_falhou;
		pior = status > pior ? status : pior;
	}
	std::printf("Resumo:\n");
	for (const resultado_aluno &a : alunos)
		std::printf("%s%s\n", resumo_do_aluno(a).c_str(),
			    o.isolado ? "" : " [sem isolamento]");
	return pior;
}
