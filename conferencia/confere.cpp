// Confere os programas de alunos com os mesmos casos da suite, cobrando so as regras.
// Uso: confere [OPCOES] [--] PASTA...
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "arquivos_de_notas.h"
#include "compilacao.h"
#include "devolutiva.h"
#include "entrada.h"
#include "entrega.h"
#include "isolamento.h"
#include "julgamento.h"
#include "processo.h"
#include "planilha.h"
#include "relatorio.h"
#include "resultado.h"
#include "texto.h"

// Status do confere: todos passaram, algum falhou, ou nao deu para conferir.
constexpr int status_passou = 0;
constexpr int status_falhou = 1;
constexpr int status_erro = 2;

static const char *const uso =
	"uso: confere [OPÇÕES] [--] PASTA...\n"
	"Confere os programas dos alunos. Cada PASTA é a de um aluno, com os fontes (.cpp, .c)\n"
	"ou os executáveis dos seis programas, ou uma pasta do Moodle\n"
	"(Nome_1234567_assignsubmission_file); o zip \"Baixar todas as submissões\" do Moodle,\n"
	"ou a pasta dele desempacotada, traz a turma inteira.\n"
	"  --compilador CXX    o compilador de C++ (g++; o de C sai dele: gcc)\n"
	"  --flags \"OPÇÕES\"   troca o -O2 das compilações (o padrão da língua e os avisos\n"
	"                      ficam)\n"
	"  --nota-maxima N     a escala das notas (10; no Moodle o padrão é 100)\n"
	"  --detalhes          mostra todos os casos que falharam, não só os primeiros\n"
	"  --resumo            mostra só a matriz de notas\n"
	"  --devolutiva PASTA  escreve em PASTA um arquivo NOME.txt por aluno, para ele ler\n"
	"  --csv ARQ           escreve as notas da turma em CSV\n"
	"  --json ARQ          escreve tudo o que o relatório sabe em JSON\n"
	"  --planilha ARQ.csv  preenche a planilha de notas baixada do Moodle (ARQ-notas.csv)\n"
	"  --aceita-nomes      confere também os programas achados só por um nome próximo\n"
	"                      (Maiusculas_Validadas, maiusculas_validadas.exe)\n"
	"  --sem-isolamento    roda os programas soltos, com os seus direitos (perigoso)\n"
	"  --help              mostra esta ajuda\n"
	"As opções vêm antes das pastas; depois da primeira pasta, tudo é pasta.\n";

struct opcoes {
	bool isolado = true;
	opcoes_de_compilacao compilacao;
	bool aceita_nomes = false;
	opcoes_do_relatorio relatorio;
	std::string devolutiva;
	std::string csv;
	std::string json;
	std::string planilha;
	std::vector<std::string> pastas;
};

// O valor de uma opcao que o pede; falso se ele falta.
static bool valor_de(int argc, char **argv, int *i, std::string *valor)
{
	if (*i + 1 >= argc)
		return false;
	*valor = argv[++*i];
	return true;
}

// Uma opcao conhecida; falso se nao e, ou se falta o seu valor.
static bool le_opcao(int argc, char **argv, int *i, opcoes *o)
{
	std::string a = argv[*i];
	std::string v;
	if (a == "--sem-isolamento")
		o->isolado = false;
	else if (a == "--aceita-nomes")
		o->aceita_nomes = true;
	else if (a == "--detalhes")
		o->relatorio.detalhes = true;
	else if (a == "--resumo")
		o->relatorio.resumo = true;
	else if (a == "--devolutiva")
		return valor_de(argc, argv, i, &o->devolutiva);
	else if (a == "--csv")
		return valor_de(argc, argv, i, &o->csv);
	else if (a == "--json")
		return valor_de(argc, argv, i, &o->json);
	else if (a == "--planilha")
		return valor_de(argc, argv, i, &o->planilha);
	else if (a == "--compilador")
		return valor_de(argc, argv, i, &o->compilacao.compilador) &&
		       !o->compilacao.compilador.empty();
	else if (a == "--flags") {
		if (!valor_de(argc, argv, i, &v))
			return false;
		o->compilacao.flags.clear();
		std::istringstream partes(v);
		for (std::string f; partes >> f;)
			o->compilacao.flags.push_back(f);
	} else if (a == "--nota-maxima") {
		char *fim = nullptr;
		if (!valor_de(argc, argv, i, &v))
			return false;
		o->relatorio.nota_maxima = std::strtod(v.c_str(), &fim);
		return fim != nullptr && *fim == '\0' && o->relatorio.nota_maxima > 0;
	} else
		return false;
	return true;
}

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
		// Um "*" na pasta da turma traria para ca uma pasta com nome de opcao: nao se sabe
		// o que o professor quis.
		struct stat st;
		if (stat(a.c_str(), &st) == 0) {
			std::fprintf(
				stderr,
				"confere: %s é uma opção e também uma pasta aqui; para conferir a "
				"pasta, use ./%s ou -- antes dela\n",
				nome_visivel(a).c_str(), nome_visivel(a).c_str());
			return status_erro;
		}
		if (a == "--help" || a == "-h") {
			std::fputs(uso, stdout);
			return status_passou;
		}
		if (!le_opcao(argc, argv, &i, o)) {
			std::fprintf(stderr,
				     "confere: opção desconhecida, ou sem o seu valor: %s\n%s",
				     nome_visivel(a).c_str(), uso);
			return status_erro;
		}
	}
	for (; i < argc; i++)
		o->pastas.push_back(argv[i]);
	if (o->pastas.empty()) {
		std::fputs(uso, stderr);
		return status_erro;
	}
	o->relatorio.sem_isolamento = !o->isolado;
	o->compilacao.isolado = o->isolado;
	return -1;
}

// O tempo total de um programa e de uma pasta: um correto gasta poucos segundos.
constexpr long orcamento_programa_ms = 60000;
constexpr long orcamento_pasta_ms = 180000;

// A copia da pasta de cada aluno que o isolamento le, feita uma vez para os seus programas,
// e a das construcoes a mais dos que vieram do fonte.
struct pasta_preparada {
	std::string copia;            // vazia: os programas rodam da propria pasta
	bool com_sanitizador = false; // algum programa dela traz um sanitizador
	std::string extras;           // a copia da pasta das construcoes a mais, se ha
	std::string origem;           // a pasta copiada: a do aluno, ou a dos compilados
};

// Um programa de um aluno a conferir num processo proprio.
struct tarefa {
	size_t aluno;
	size_t programa;
	std::string arquivo;
	construcoes_extras extras; // vazias: o programa veio executavel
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

// O resultado de um programa antes de rodar: ausente, com nome proximo, que nao roda ou que
// nao compilou; verdadeiro se ele vai ser conferido.
static bool antes_de_rodar(const programa_achado &p, const programa_compilado &k, const opcoes &o,
			   resultado_programa *rp)
{
	rp->programa = p.programa;
	rp->arquivo = p.arquivo;
	if (p.tem_fonte)
		rp->fonte = p.arquivo;
	if (p.arquivo.empty()) {
		rp->estado = situacao::ausente;
		return false;
	}
	if (p.nome_proximo && !o.aceita_nomes) {
		rp->estado = situacao::ausente;
		rp->aviso = "achado só com um nome próximo, " + visivel(p.arquivo) +
			    ": renomeie o arquivo para " + p.programa +
			    (p.tem_fonte ? p.arquivo.substr(p.arquivo.rfind('.')) : "") +
			    ", ou confira com --aceita-nomes";
		return false;
	}
	if (p.nome_proximo)
		rp->aviso = "conferido com o nome próximo " + visivel(p.arquivo);
	if (!p.executavel_ignorado.empty())
		rp->aviso += std::string(rp->aviso.empty() ? "" : "; ") + "o fonte venceu: o " +
			     "executável " + visivel(p.executavel_ignorado) +
			     ", que veio junto, não foi usado";
	if (p.tem_fonte && !k.compilou) {
		rp->estado = situacao::nao_compilou;
		rp->problema = k.erros;
		return false;
	}
	rp->avisos_do_compilador = k.avisos;
	if (!p.problema.empty()) {
		rp->estado = situacao::nao_executavel;
		rp->problema = p.problema;
		return false;
	}
	return true;
}

// O que cada aluno entregou: os fontes compilados, resultados ja prontos para o que nao
// roda, as tarefas e, isolado, a copia da pasta de cada um.
static std::vector<resultado_aluno> prepara(const opcoes &o, const std::vector<aluno> &lidos,
					    const turma_compilada &compilada,
					    std::vector<tarefa> *tarefas,
					    std::vector<pasta_preparada> *preparadas)
{
	std::vector<resultado_aluno> alunos;
	for (size_t k = 0; k < lidos.size(); k++) {
		aluno a = lidos[k];
		const aluno_compilado &ac = compilada.alunos[k];
		pasta_preparada preparada;
		preparada.origem = ac.pasta;
		std::string extras;
		for (const programa_compilado &p : ac.programas)
			if (p.compilou)
				extras = p.extras.pasta;
		if (a.erro.empty() && o.isolado) {
			preparada.copia = prepara_pasta_do_aluno(ac.pasta, &a.erro);
			preparada.com_sanitizador =
				!preparada.copia.empty() && tem_sanitizador(preparada.copia);
			if (a.erro.empty() && !extras.empty())
				preparada.extras = prepara_pasta_do_aluno(extras, &a.erro);
		}
		preparadas->push_back(preparada);
		resultado_aluno r;
		r.nome = a.nome;
		r.participante = a.participante;
		r.pasta = a.mostrada;
		r.erro = a.erro;
		r.avisos = a.avisos;
		for (size_t p = 0; p < a.programas.size(); p++) {
			resultado_programa rp;
			const programa_compilado &pc = ac.programas[p];
			if (antes_de_rodar(a.programas[p], pc, o, &rp) && a.erro.empty()) {
				tarefa t{alunos.size(),
					 r.programas.size(),
					 pc.compilou ? a.programas[p].programa : rp.arquivo,
					 {}};
				if (pc.compilou) {
					t.extras = pc.extras;
					if (o.isolado)
						t.extras.pasta = preparada.extras;
				}
				tarefas->push_back(t);
			}
			r.programas.push_back(rp);
		}
		alunos.push_back(r);
	}
	return alunos;
}

// No processo filho: confere um programa e deixa o resultado no arquivo.
[[noreturn]] static void confere_tarefa(const tarefa &t, const resultado_aluno &a,
					const pasta_preparada &p, bool isolado)
{
	// A biblioteca padrao esperada e a desta construcao, mas as regras aceitam as duas.
	configuracao c = configuracao_da_suite();
	c.pasta = p.copia.empty() ? p.origem : p.copia;
	c.com_sanitizador = p.com_sanitizador;
	c.sem_sobreviventes = true;
	c.orcamento_programa_ms = orcamento_programa_ms;
	c.orcamento_pasta_ms = orcamento_programa_ms;
	c.lancador = "";
	c.sufixo = "";
	c.windows = false;
	c.isolado = isolado;
	c.so_regras = true;
	c.limite_ms = limite_confere_ms;
	c.maximo_saida = maximo_saida_confere;
	c.nome_do_arquivo = t.arquivo;
	usa_configuracao(c);
	resultado_programa r = julga_programa(a.programas[t.programa].programa,
					      t.extras.pasta.empty() ? nullptr : &t.extras);
	r.arquivo = a.programas[t.programa].arquivo;
	r.aviso = a.programas[t.programa].aviso;
	r.fonte = a.programas[t.programa].fonte;
	r.avisos_do_compilador = a.programas[t.programa].avisos_do_compilador;
	larga_os_porteiros();
	std::string texto = em_texto(r);
	std::fwrite(texto.data(), 1, texto.size(), t.resultado);
	std::fflush(t.resultado);
	_exit(0);
}

// Cada programa de cada aluno num processo proprio, tantos ao mesmo tempo quantos nucleos e
// quantos a memoria livre comporta. Uma pasta que ja gastou o seu tempo nao comeca outro.
static bool roda_tarefas(std::vector<tarefa> *tarefas, std::vector<resultado_aluno> *alunos,
			 const std::vector<pasta_preparada> &preparadas, bool isolado)
{
	size_t ao_mesmo_tempo = pastas_ao_mesmo_tempo();
	size_t proxima = 0;
	size_t rodando = 0;
	std::vector<long> gasto(alunos->size(), 0);

	std::fflush(stdout);
	while (proxima < tarefas->size() || rodando > 0) {
		while (proxima < tarefas->size() && rodando < ao_mesmo_tempo) {
			tarefa &t = (*tarefas)[proxima++];
			if (gasto[t.aluno] >= orcamento_pasta_ms) {
				resultado_programa &r = (*alunos)[t.aluno].programas[t.programa];
				r.estado = situacao::travou;
				r.problema = "não rodou: a pasta já gastou " +
					     std::to_string(orcamento_pasta_ms / 1000) + " s";
				continue;
			}
			t.resultado = std::tmpfile();
			if (t.resultado == nullptr)
				return false;
			t.pid = fork();
			if (t.pid == 0)
				confere_tarefa(t, (*alunos)[t.aluno], preparadas[t.aluno], isolado);
			rodando++;
		}
		if (rodando == 0)
			continue;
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
				gasto[t.aluno] += r.duracao_ms;
			}
	}
	return true;
}

// A largura da tela, para cortar as linhas dos detalhes: a do terminal, ou a do COLUMNS. Num
// arquivo, sem nenhuma das duas, nada se corta.
static size_t largura_da_tela()
{
	struct winsize w = {};
	const char *colunas = std::getenv("COLUMNS");
	long n = colunas != nullptr ? std::strtol(colunas, nullptr, 10) : 0;
	if (n > 0)
		return static_cast<size_t>(n);
	if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &w) == 0 && w.ws_col > 0)
		return w.ws_col;
	return 0;
}

static bool grava(const std::string &caminho, const std::string &texto)
{
	FILE *f = std::fopen(caminho.c_str(), "wb");
	if (f == nullptr)
		return false;
	bool ok = std::fwrite(texto.data(), 1, texto.size(), f) == texto.size();
	return std::fclose(f) == 0 && ok;
}

static bool le_arquivo(const std::string &caminho, std::string *texto)
{
	FILE *f = std::fopen(caminho.c_str(), "rb");
	if (f == nullptr)
		return false;
	char buf[65536];
	size_t n;
	while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
		texto->append(buf, n);
	bool ok = !std::ferror(f);
	std::fclose(f);
	return ok;
}

// Um nome de arquivo para cada aluno, sem barras nem bytes de controle, sem repetir.
static std::string arquivo_do_aluno(const std::string &nome, std::vector<std::string> *usados)
{
	std::string n;
	for (char c : nome)
		n += (c == '/' || static_cast<unsigned char>(c) < 32 || c == 127) ? '_' : c;
	if (n.empty() || n == "." || n == "..")
		n = "aluno";
	std::string r = n;
	for (int k = 2; std::find(usados->begin(), usados->end(), r) != usados->end(); k++)
		r = n + " (" + std::to_string(k) + ")";
	usados->push_back(r);
	return r + ".txt";
}

// Preenche a planilha do Moodle e diz, na saida de erro, o que fez e o que o Moodle fara.
static bool preenche(const std::string &caminho, const std::vector<resultado_aluno> &alunos,
		     double maxima)
{
	std::string original;
	if (!le_arquivo(caminho, &original)) {
		std::fprintf(stderr, "confere: não deu para ler a planilha %s: %s\n",
			     nome_visivel(caminho).c_str(), std::strerror(errno));
		return false;
	}
	planilha_preenchida p = preenche_planilha(original, alunos, maxima);
	if (!p.erro.empty()) {
		std::fprintf(stderr, "confere: %s: %s\n", nome_visivel(caminho).c_str(),
			     p.erro.c_str());
		return false;
	}
	std::string destino = caminho_preenchido(caminho);
	if (!grava(destino, p.texto)) {
		std::fprintf(stderr, "confere: não deu para escrever %s: %s\n",
			     nome_visivel(destino).c_str(), std::strerror(errno));
		return false;
	}
	std::fprintf(stderr, "confere: planilha %s: %d alunos com nota",
		     nome_visivel(destino).c_str(), p.preenchidas);
	if (!p.sem_linha.empty())
		std::fprintf(stderr, "; sem linha na planilha (ou sem número de participante): %s",
			     nome_visivel(junta(p.sem_linha)).c_str());
	std::fprintf(stderr, ".\n");
	if (p.sem_comentarios)
		std::fprintf(stderr,
			     "confere: a planilha não tem a coluna de comentários: só as "
			     "notas foram preenchidas (ligue os \"Comentários de feedback\" "
			     "na tarefa e baixe a planilha de novo).\n");
	std::fprintf(stderr,
		     "confere: envie-a em \"Enviar planilha de notas\". O Moodle pula a linha de "
		     "quem já tem no Moodle uma nota mais nova que a \"Última modificação (nota)\" "
		     "da planilha, a não ser que se marque a opção de atualizar assim mesmo os "
		     "registros modificados depois.\n");
	return true;
}

// Os arquivos pedidos: devolutivas, CSV, JSON e a planilha do Moodle. Falso se algum falhou.
static bool escreve_arquivos(const opcoes &o, const std::vector<resultado_aluno> &alunos)
{
	bool ok = true;
	double maxima = o.relatorio.nota_maxima;
	if (!o.devolutiva.empty()) {
		mkdir(o.devolutiva.c_str(), 0755);
		std::vector<std::string> usados;
		for (const resultado_aluno &a : alunos) {
			if (!a.erro.empty())
				continue;
			std::string caminho =
				o.devolutiva + "/" + arquivo_do_aluno(nome_do_aluno(a), &usados);
			if (!grava(caminho, devolutiva(a, maxima))) {
				std::fprintf(stderr, "confere: não deu para escrever %s: %s\n",
					     nome_visivel(caminho).c_str(), std::strerror(errno));
				ok = false;
			}
		}
	}
	const std::pair<const std::string &, std::string> arquivos[] = {
		{o.csv, o.csv.empty() ? "" : csv_das_notas(alunos, maxima)},
		{o.json, o.json.empty() ? "" : json_dos_resultados(alunos, maxima)},
	};
	for (const auto &[caminho, texto] : arquivos)
		if (!caminho.empty() && !grava(caminho, texto)) {
			std::fprintf(stderr, "confere: não deu para escrever %s: %s\n",
				     nome_visivel(caminho).c_str(), std::strerror(errno));
			ok = false;
		}
	if (!o.planilha.empty())
		ok = preenche(o.planilha, alunos, maxima) && ok;
	return ok;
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
	}
	signal(SIGPIPE, SIG_IGN);

	// O que o professor deu vira alunos; os fontes deles, executaveis.
	turma_entregue entregue = le_entregas(o.pastas);
	if (!entregue.erro.empty()) {
		std::fprintf(stderr, "confere: zip recusado, nada foi conferido: %s\n",
			     entregue.erro.c_str());
		descarta_entregas(&entregue);
		return status_erro;
	}
	std::vector<aluno> lidos;
	for (const entrega &e : entregue.alunos)
		lidos.push_back(le_aluno(e));
	turma_compilada compilada = compila_turma(lidos, o.compilacao);
	if (!compilada.erro.empty()) {
		std::fprintf(stderr, "confere: %s\n", compilada.erro.c_str());
		descarta_compilados(&compilada);
		descarta_entregas(&entregue);
		return status_erro;
	}
	o.relatorio.compilacao = compilada.linhas;

	std::vector<tarefa> tarefas;
	std::vector<pasta_preparada> preparadas;
	std::vector<resultado_aluno> alunos = prepara(o, lidos, compilada, &tarefas, &preparadas);
	bool rodou = roda_tarefas(&tarefas, &alunos, preparadas, o.isolado);
	for (const pasta_preparada &p : preparadas) {
		descarta_pasta_do_aluno(p.copia);
		descarta_pasta_do_aluno(p.extras);
	}
	descarta_compilados(&compilada);
	descarta_entregas(&entregue);
	if (!rodou)
		return status_erro;

	o.relatorio.largura = largura_da_tela();
	std::fputs(relatorio(alunos, o.relatorio).c_str(), stdout);
	int pior = status_passou;
	for (const resultado_aluno &a : alunos) {
		int status = !a.erro.empty() || !achou_algum(a) ? status_erro
			     : passaram_todos(a)                ? status_passou
								: status_falhou;
		pior = status > pior ? status : pior;
	}
	if (!escreve_arquivos(o, alunos))
		pior = status_erro;
	return pior;
}
