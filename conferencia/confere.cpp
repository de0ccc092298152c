// Confere os programas de alunos com os mesmos casos da suite: tabelas, conversas e modelo.
// Uso: confere [--sem-isolamento] [--] PASTA...
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "casos.h"
#include "conversa.h"
#include "isolamento.h"
#include "modelo.h"
#include "processo.h"

// Status do confere: todos passaram, algum falhou, ou nao deu para conferir.
constexpr int status_passou = 0;
constexpr int status_falhou = 1;
constexpr int status_erro = 2;

// Os programas corretos respondem em milissegundos; quem passa disto travou.
constexpr int limite_confere_ms = 3000;
// O que se guarda da saida de uma execucao; quem escreve mais e morto.
constexpr size_t maximo_saida_confere = 1u << 20;
// Casos que falharam mostrados por programa; os demais so contam.
constexpr int falhas_mostradas = 3;
// Depois de tantas travadas ou saidas sem fim nas tabelas, o resto do programa nao roda.
constexpr int graves_toleradas = 2;
// O tempo total de um programa e de uma pasta: um correto gasta poucos segundos.
constexpr long orcamento_programa_ms = 60000;
constexpr long orcamento_pasta_ms = 180000;

static std::string segundos(long ms)
{
	return std::to_string(ms / 1000) + " s";
}

// O que aconteceu de anormal numa execucao, ou vazio.
static std::string anomalia(const execucao &e)
{
	if (!e.violacao.empty())
		return e.violacao;
	if (e.orcamento_esgotado)
		return "nao rodou: ja gastou " + segundos(orcamento_programa_ms) +
		       " neste programa, ou " + segundos(orcamento_pasta_ms) + " na pasta";
	if (e.sem_memoria)
		return "passou de " + std::to_string(limites_de_programa.memoria_mib) +
		       " MiB de memoria e foi morto";
	if (e.transbordou)
		return "escreveu mais de 1 MiB sem parar e foi morto";
	if (e.estourou)
		return "nao terminou em " + segundos(limite_confere_ms) + " e foi morto";
	if (e.sinal == SIGXFSZ)
		return "passou do limite de tamanho de arquivo e foi morto";
	if (e.sinal == SIGXCPU)
		return "passou do limite de tempo de CPU e foi morto";
	if (e.sinal != 0)
		return std::string("morreu pelo sinal ") + std::to_string(e.sinal) + " (" +
		       strsignal(e.sinal) + ")";
	return "";
}

// Bytes mostrados de cada texto no relatorio; o resto so se conta.
constexpr size_t bytes_mostrados = 600;

static std::string mostra(const std::string &bytes)
{
	if (bytes.size() <= bytes_mostrados)
		return visivel(bytes);
	return visivel(bytes.substr(0, bytes_mostrados)) + "... (" + std::to_string(bytes.size()) +
	       " bytes)";
}

static void mostra_execucao(FILE *r, const std::string &entrada, const std::string &esperada,
			    int status_esperado, const execucao &e)
{
	std::fprintf(r, "    entrada:        %s\n", mostra(entrada).c_str());
	std::fprintf(r, "    saida esperada: %s\n", mostra(esperada).c_str());
	std::fprintf(r, "    saida obtida:   %s\n", mostra(e.saida).c_str());
	std::string obtido = e.status >= 0 ? std::to_string(e.status) : "nenhum";
	std::fprintf(r, "    status esperado %d, obtido %s\n", status_esperado, obtido.c_str());
	if (!e.erro.empty())
		std::fprintf(r, "    saida de erro:  %s\n", mostra(e.erro).c_str());
	std::string a = anomalia(e);
	if (!a.empty())
		std::fprintf(r, "    o programa %s\n", a.c_str());
}

struct contagem {
	int passaram = 0;
	int total = 0;
};

static std::string conta(const contagem &c)
{
	return std::to_string(c.passaram) + " de " + std::to_string(c.total);
}

// Confere um programa e escreve o seu trecho do relatorio; verdadeiro se passou.
static bool confere_programa(const std::string &programa, FILE *r)
{
	std::string detalhes;
	std::vector<caso> casos = casos_de(programa);
	contagem tabela;
	int mostradas = 0;
	int graves = 0;
	char *texto = nullptr;
	size_t tamanho = 0;
	FILE *d = open_memstream(&texto, &tamanho);

	for (const caso &c : casos) {
		tabela.total++;
		if (graves >= graves_toleradas)
			continue;
		execucao e = executa(programa, c.entrada);
		if (passou(c, e)) {
			tabela.passaram++;
			continue;
		}
		if (e.estourou || e.transbordou)
			graves++;
		if (mostradas++ < falhas_mostradas) {
			std::fprintf(d, "  caso \"%s\"\n", c.nome);
			mostra_execucao(d, c.entrada, saida_esperada(c), c.status, e);
		}
	}
	if (mostradas > falhas_mostradas)
		std::fprintf(d, "  (e mais %d casos que falharam)\n", mostradas - falhas_mostradas);
	if (graves >= graves_toleradas)
		std::fprintf(d, "  o programa trava ou escreve sem parar: os casos restantes, as "
				"conversas e o modelo nao rodaram\n");

	contagem conversas;
	std::string sem_conversa;
	if (!pode_ver_chamadas())
		sem_conversa = "sem /proc/PID/syscall nesta maquina";
	for (const dialogo &dl : dialogos_de(programa))
		for (bool terminal : {true, false}) {
			if (terminal && !tem_pseudo_terminal())
				continue;
			conversas.total++;
			if (graves >= graves_toleradas || !sem_conversa.empty())
				continue;
			std::vector<std::string> falhas = conversa(dl, terminal);
			if (falhas.empty()) {
				conversas.passaram++;
				continue;
			}
			std::fprintf(d, "  conversa \"%s\" %s\n", dl.nome,
				     terminal ? "no terminal" : "por tubos");
			for (const std::string &f : falhas)
				std::fprintf(d, "    %s\n", f.c_str());
		}
	if (!sem_conversa.empty())
		std::fprintf(d, "  conversas puladas: %s\n", sem_conversa.c_str());

	falha_do_modelo m;
	bool modelo_rodou = graves < graves_toleradas;
	if (modelo_rodou)
		m = confere_modelo(programa, sorteios_por_programa, semente_do_modelo());
	if (m.falhou) {
		std::fprintf(d, "  modelo, sorteio %d\n", m.sorteios);
		mostra_execucao(d, m.entrada, m.esperada, m.status_esperado, m.obtida);
	}
	std::fclose(d);
	detalhes.assign(texto, tamanho);
	std::free(texto);

	bool ok = tabela.passaram == tabela.total && conversas.passaram == conversas.total &&
		  modelo_rodou && !m.falhou && sem_conversa.empty();
	std::string modelo = !modelo_rodou ? "nao rodou"
			     : m.falhou    ? "falhou no sorteio " + std::to_string(m.sorteios) +
						  " de " + std::to_string(sorteios_por_programa)
					: std::to_string(sorteios_por_programa) + " sorteios";
	std::fprintf(r, "%s: %s (casos %s, conversas %s, modelo %s)\n", programa.c_str(),
		     ok ? "passou" : "FALHOU", conta(tabela).c_str(), conta(conversas).c_str(),
		     modelo.c_str());
	std::fputs(detalhes.c_str(), r);
	return ok;
}

static std::string junta(const std::vector<std::string> &nomes)
{
	std::string r;
	for (const std::string &n : nomes)
		r += (r.empty() ? "" : ", ") + n;
	return r;
}

static bool executavel(const std::string &caminho)
{
	struct stat st;
	return stat(caminho.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
	       access(caminho.c_str(), X_OK) == 0;
}

// A marca, no relatorio, de que os programas rodaram soltos.
constexpr const char *marca_sem_isolamento = "SEM ISOLAMENTO";

// Confere uma pasta: relatorio completo em r, uma linha de resumo em resumo.
static int confere_pasta(const std::string &pasta, bool isolado, FILE *r, std::string *resumo)
{
	// A biblioteca padrao esperada e a desta construcao: a libstdc++, salvo no preset libcxx.
	configuracao c = configuracao_da_suite();
	c.pasta = pasta;
	c.lancador = "";
	c.sufixo = "";
	c.windows = false;
	c.isolado = isolado;
	c.sem_sobreviventes = true;
	c.limite_ms = limite_confere_ms;
	c.maximo_saida = maximo_saida_confere;
	c.orcamento_programa_ms = orcamento_programa_ms;
	c.orcamento_pasta_ms = orcamento_pasta_ms;
	std::string nome = nome_visivel(pasta);
	std::string erro = usa_pasta_do_aluno(c);

	std::fprintf(r, "== %s\n", nome.c_str());
	if (!erro.empty()) {
		std::fprintf(r, "nao deu para conferir: %s\n\n", nome_visivel(erro).c_str());
		*resumo = nome + ": ERRO: " + nome_visivel(erro);
		return status_erro;
	}
	std::vector<std::string> presentes;
	std::vector<std::string> ausentes;
	for (const std::string &p : todos_os_programas)
		(executavel(caminho_do_programa(p)) ? presentes : ausentes).push_back(p);

	if (presentes.empty()) {
		std::fprintf(r, "nenhum dos seis programas esta nesta pasta (%s)\n\n",
			     junta(todos_os_programas).c_str());
		*resumo = nome + ": ERRO: nenhum dos seis programas";
		return status_erro;
	}
	std::vector<std::string> falharam;
	for (const std::string &p : presentes)
		if (!confere_programa(p, r))
			falharam.push_back(p);

	if (!ausentes.empty())
		std::fprintf(r, "ausentes: %s\n", junta(ausentes).c_str());
	std::fprintf(r, "\n");

	*resumo = nome + ": ";
	if (falharam.empty())
		*resumo += "passou (" + std::to_string(presentes.size()) + " de " +
			   std::to_string(presentes.size()) + " programas)";
	else
		*resumo += "FALHOU (" + std::to_string(falharam.size()) + " de " +
			   std::to_string(presentes.size()) + " programas: " + junta(falharam) +
			   ")";
	if (!ausentes.empty())
		*resumo += "; ausentes: " + junta(ausentes);
	if (!isolado)
		*resumo += " [" + std::string(marca_sem_isolamento) + "]";
	return falharam.empty() ? status_passou : status_falhou;
}

struct turma_em_curso {
	std::string pasta;
	pid_t pid = -1;
	FILE *relatorio = nullptr; // o relatorio completo da pasta
	FILE *resumo = nullptr;    // a sua linha de resumo
	int status = status_erro;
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

// Cada pasta num processo proprio, tantos ao mesmo tempo quantos nucleos.
static int confere_turma(const std::vector<std::string> &pastas, bool isolado)
{
	std::vector<turma_em_curso> t(pastas.size());
	size_t ao_mesmo_tempo = pastas_ao_mesmo_tempo();
	size_t proxima = 0;
	size_t rodando = 0;

	if (!isolado)
		std::printf("%s: os programas dos alunos rodaram soltos, com os direitos de quem "
			    "confere\n",
			    marca_sem_isolamento);
	std::fflush(stdout);
	while (proxima < t.size() || rodando > 0) {
		while (proxima < t.size() && rodando < ao_mesmo_tempo) {
			turma_em_curso &a = t[proxima];
			a.pasta = pastas[proxima++];
			a.relatorio = std::tmpfile();
			a.resumo = std::tmpfile();
			if (a.relatorio == nullptr || a.resumo == nullptr)
				return status_erro;
			a.pid = fork();
			if (a.pid == 0) {
				std::string resumo;
				int s = confere_pasta(a.pasta, isolado, a.relatorio, &resumo);
				larga_pasta_do_aluno();
				std::fprintf(a.resumo, "%s\n", resumo.c_str());
				std::fflush(a.relatorio);
				std::fflush(a.resumo);
				_exit(s);
			}
			rodando++;
		}
		int estado = 0;
		pid_t pid = wait(&estado);
		for (turma_em_curso &a : t)
			if (a.pid == pid && pid > 0) {
				a.status = WIFEXITED(estado) ? WEXITSTATUS(estado) : status_erro;
				rodando--;
			}
	}

	int pior = status_passou;
	std::vector<std::string> resumos;
	for (turma_em_curso &a : t) {
		std::fputs(le_tudo(a.relatorio).c_str(), stdout);
		std::string resumo = le_tudo(a.resumo);
		if (resumo.empty())
			resumo = nome_visivel(a.pasta) + ": ERRO: a conferencia parou no meio\n";
		resumos.push_back(resumo);
		if (a.status > pior)
			pior = a.status;
	}
	std::printf("Resumo:\n");
	for (const std::string &r : resumos)
		std::fputs(r.c_str(), stdout);
	return pior;
}

static void uso(FILE *f)
{
	std::fprintf(f,
		     "uso: confere [--sem-isolamento] [--] PASTA...\n"
		     "cada PASTA tem os executaveis de um aluno, com os nomes dos seis programas;\n"
		     "as opcoes vem antes da primeira pasta, e -- encerra as opcoes\n"
		     "  --sem-isolamento  roda os programas soltos, com os seus direitos\n"
		     "  --help, -h        mostra este uso\n");
}

int main(int argc, char **argv)
{
	bool isolado = true;
	std::vector<std::string> pastas;

	// As opcoes vem antes da primeira pasta; depois dela, tudo e pasta.
	bool opcoes = true;
	for (int i = 1; i < argc; i++) {
		std::string a = argv[i];
		if (opcoes && a == "--") {
			opcoes = false;
		} else if (opcoes && a.size() > 1 && a[0] == '-') {
			// Um "*" na pasta da turma traria uma pasta com nome de opcao para ca.
			struct stat st;
			if (stat(a.c_str(), &st) == 0) {
				std::fprintf(
					stderr,
					"confere: %s e uma opcao e tambem uma pasta aqui; para "
					"conferir a pasta, use ./%s ou -- antes dela\n",
					nome_visivel(a).c_str(), nome_visivel(a).c_str());
				return status_erro;
			}
			if (a == "--sem-isolamento") {
				isolado = false;
			} else if (a == "--help" || a == "-h") {
				uso(stdout);
				return status_passou;
			} else {
				std::fprintf(stderr, "confere: opcao desconhecida: %s\n",
					     nome_visivel(a).c_str());
				uso(stderr);
				return status_erro;
			}
		} else {
			opcoes = false;
			pastas.push_back(a);
		}
	}
	if (pastas.empty()) {
		uso(stderr);
		return status_erro;
	}
	if (isolado) {
		std::string falta = falta_para_isolar();
		if (!falta.empty()) {
			std::fprintf(
				stderr,
				"confere: esta maquina nao isola os programas dos alunos (%s); "
				"para roda-los assim mesmo, sem isolamento: --sem-isolamento\n",
				falta.c_str());
			return status_erro;
		}
	} else {
		std::fprintf(
			stderr,
			"!!!!!!!! ATENCAO: --sem-isolamento: os programas dos alunos rodam com "
			"os SEUS direitos,\n!!!!!!!! podem ler, apagar e enviar os seus arquivos."
			"\n!!!!!!!! Use so com programas em que voce confia.\n");
	}
	signal(SIGPIPE, SIG_IGN);
	return confere_turma(pastas, isolado);
}
