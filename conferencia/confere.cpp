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

#include "arquivos.h"
#include "arquivos_de_notas.h"
#include "compilacao.h"
#include "devolutiva.h"
#include "devolutiva_zip.h"
#include "entrada.h"
#include "entrega.h"
#include "guarda.h"
#include "isolamento.h"
#include "julgamento.h"
#include "casos.h"
#include "pagina_da_turma.h"
#include "processo.h"
#include "pesos.h"
#include "planilha.h"
#include "relatorio.h"
#include "resultado.h"
#include "semelhanca.h"
#include "semelhantes.h"
#include "turma.h"
#include "texto.h"

// Status do confere: todos passaram, algum falhou, ou nao deu para conferir.
constexpr int status_passou = 0;
constexpr int status_falhou = 1;
// The numeric order of the statuses matters: confere keeps the highest one it meets, so an error
// outweighs a failed case, and a failed case outweighs a pass.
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
	"  --pesos ARQ         troca os pesos dos comportamentos pelos do arquivo (TOML)\n"
	"  --detalhes          mostra todos os casos que falharam, não só os primeiros\n"
	"  --resumo            mostra só a matriz de notas\n"
	"  --programa NOME     confere só este dos seis programas (repita para mais de um)\n"
	"  --devolutiva PASTA  escreve em PASTA um arquivo NOME.txt por aluno, para ele ler\n"
	"  --csv ARQ           escreve as notas da turma em CSV\n"
	"  --json ARQ          escreve tudo o que o relatório sabe em JSON\n"
	"  --planilha ARQ.csv  preenche a planilha de notas baixada do Moodle (ARQ-notas.csv)\n"
	"  --devolutiva-zip ARQ.zip\n"
	"                      escreve o zip das devolutivas para o Moodle (\"Upload\n"
	"                      multiple feedback files in a zip\", na tarefa)\n"
	"  --html ARQ.html     escreve a página da turma: a grade, os comportamentos, os\n"
	"                      casos que falharam e os fontes semelhantes\n"
	"  --semelhanca        compara os fontes de cada programa, dois a dois (sim_c++)\n"
	"  --limiar N          mostra os pares com N% ou mais em comum (60)\n"
	"  --modelo PASTA      a solução do professor: o que ela tem não conta na semelhança\n"
	"                      (sem ela, a do projeto)\n"
	"  --aceita-nomes      confere também os programas achados só por um nome próximo\n"
	"                      (Maiusculas_Validadas, maiusculas_validadas.exe)\n"
	"  --sem-isolamento    roda os programas soltos, com os seus direitos (perigoso)\n"
	"  --help              mostra esta ajuda\n"
	"As opções vêm antes das pastas; depois da primeira pasta, tudo é pasta.\n";

// le_opcoes fills this before any work starts, and main hands its address to confere through
// roda_guardado. confere then adds the ignored entries, the compilation lines and the screen width
// to relatorio before printing.
struct opcoes {
	bool isolado = true;
	opcoes_de_compilacao compilacao;
	bool aceita_nomes = false;
	opcoes_do_relatorio relatorio;
	std::string devolutiva;
	std::string csv;
	std::string json;
	std::string planilha;
	std::string devolutiva_zip;
	std::string html;
	opcoes_de_semelhanca semelhanca;
	std::vector<std::string> pastas;
	std::vector<std::string> programas; // os que se conferem; vazio: os seis
	pesos_dados pesos;                  // os do professor; vazio: os padroes
};

// O valor de uma opcao que o pede; falso se ele falta.
static bool valor_de(int argc, char **argv, int *i, std::string *valor)
{
	// The index moves only when a value exists. The value is taken as it stands, even if it begins
	// with a dash: "--csv --json" names a file called --json.
	if (*i + 1 >= argc)
		return false;
	*valor = argv[++*i];
	return true;
}

// Uma opcao conhecida; falso se nao e, ou se falta o seu valor.
static bool le_opcao(int argc, char **argv, int *i, opcoes *o)
{
	// On entry *i points at the option itself. An option with a value leaves it on that value, so
	// the i++ of the loop in le_opcoes lands on the next argument.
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
	else if (a == "--programa") {
		if (!valor_de(argc, argv, i, &v) ||
		    std::find(todos_os_programas.begin(), todos_os_programas.end(), v) ==
			    todos_os_programas.end())
			return false;
		// Naming the same program twice is accepted and keeps a single entry.
		if (std::find(o->programas.begin(), o->programas.end(), v) == o->programas.end())
			o->programas.push_back(v);
	} else if (a == "--devolutiva")
		return valor_de(argc, argv, i, &o->devolutiva);
	else if (a == "--csv")
		return valor_de(argc, argv, i, &o->csv);
	else if (a == "--json")
		return valor_de(argc, argv, i, &o->json);
	else if (a == "--planilha")
		return valor_de(argc, argv, i, &o->planilha);
	else if (a == "--devolutiva-zip")
		return valor_de(argc, argv, i, &o->devolutiva_zip);
	else if (a == "--html")
		return valor_de(argc, argv, i, &o->html);
	else if (a == "--semelhanca")
		o->semelhanca.pedida = true;
	else if (a == "--modelo")
		return valor_de(argc, argv, i, &o->semelhanca.modelo);
	else if (a == "--limiar") {
		char *fim = nullptr;
		if (!valor_de(argc, argv, i, &v))
			return false;
		// The whole value has to be a number from 1 to 100: "70" passes, while "70%" stops at the
		// percent sign and is refused. The limit is stored before this check, which does no harm
		// because a false return ends the run.
		long n = std::strtol(v.c_str(), &fim, 10);
		o->semelhanca.limiar = static_cast<int>(n);
		return fim != nullptr && *fim == '\0' && !v.empty() && n >= 1 && n <= 100;
	} else if (a == "--compilador")
		return valor_de(argc, argv, i, &o->compilacao.compilador) &&
		       !o->compilacao.compilador.empty();
	else if (a == "--flags") {
		if (!valor_de(argc, argv, i, &v))
			return false;
		// The list is emptied first, so the option replaces the defaults and any earlier --flags
		// instead of adding to them. The value is split on whitespace alone: "-O0 -g" gives two
		// flags, quotes have no special meaning, and an empty value leaves no flags.
		o->compilacao.flags.clear();
		std::istringstream partes(v);
		for (std::string f; partes >> f;)
			o->compilacao.flags.push_back(f);
	} else if (a == "--nota-maxima") {
		char *fim = nullptr;
		if (!valor_de(argc, argv, i, &v))
			return false;
		// An empty value converts to 0 and fails the test for a positive number, so it needs no
		// check of its own. Text left after the number, as in "10x", is refused too.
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
	// The loop stops at the first argument that does not begin with a dash. A lone "-" also stops
	// it and counts as a folder.
	for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; i++) {
		std::string a = argv[i];
		if (a == "--") {
			i++;
			break;
		}
		// Um "*" na pasta da turma traria para ca uma pasta com nome de opcao: nao se sabe
		// o que o professor quis.
		struct stat st;
		// This looks only at arguments in option position; values were already stepped over by
		// valor_de. It comes before the option is acted on, so even --help is refused when
		// something of that name exists in the current directory.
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
		// This option is read apart from the others so that its error can list the accepted names.
		// When it succeeds, control runs on to the general call below.
		if (a == "--programa" && !le_opcao(argc, argv, &i, o)) {
			std::fprintf(stderr, "confere: --programa pede um dos seis: %s\n",
				     junta(todos_os_programas).c_str());
			return status_erro;
		}
		// Handled here and not in le_opcao, which can only answer true or false, because le_pesos
		// returns a message that says what is wrong with the file.
		if (a == "--pesos") {
			std::string caminho;
			if (!valor_de(argc, argv, &i, &caminho)) {
				std::fprintf(stderr, "confere: --pesos pede um arquivo\n");
				return status_erro;
			}
			std::string erro = le_pesos(caminho, &o->pesos);
			if (!erro.empty()) {
				std::fprintf(stderr, "confere: --pesos %s: %s\n",
					     nome_visivel(caminho).c_str(),
					     nome_visivel(erro).c_str());
				return status_erro;
			}
			continue;
		}
		// The test on the name keeps --programa, already read above, from being read a second time
		// with the index now on its value.
		if (a != "--programa" && !le_opcao(argc, argv, &i, o)) {
			std::fprintf(stderr,
				     "confere: opção desconhecida, ou sem o seu valor: %s\n%s",
				     nome_visivel(a).c_str(), uso);
			return status_erro;
		}
	}
	// What remains is taken as folders without looking at the first character, so after "--" or
	// after the first folder a name with a dash is just a folder.
	for (; i < argc; i++)
		o->pastas.push_back(argv[i]);
	if (o->pastas.empty()) {
		std::fputs(uso, stderr);
		return status_erro;
	}
	if ((!o->semelhanca.modelo.empty() ||
	     o->semelhanca.limiar != limiar_de_semelhanca_padrao) &&
	    !o->semelhanca.pedida) {
		std::fprintf(stderr, "confere: --modelo e --limiar são da --semelhanca\n");
		return status_erro;
	}
	// O modelo errado se diz antes de conferir a turma inteira.
	struct stat modelo;
	// stat follows symbolic links, so a link to a folder is accepted as the model.
	if (!o->semelhanca.modelo.empty() &&
	    (stat(o->semelhanca.modelo.c_str(), &modelo) != 0 || !S_ISDIR(modelo.st_mode))) {
		std::fprintf(stderr, "confere: o modelo %s não é uma pasta\n",
			     nome_visivel(o->semelhanca.modelo).c_str());
		return status_erro;
	}
	// The choice is copied to the three consumers only after all options are read, so the position
	// of --sem-isolamento among them makes no difference. A new part that runs programs or tools
	// needs its own copy here.
	o->relatorio.sem_isolamento = !o->isolado;
	o->compilacao.isolado = o->isolado;
	o->semelhanca.isolado = o->isolado;
	return -1;
}

// A largura da tela, em que o relatorio cabe: a do COLUMNS, ou a do terminal. Num arquivo,
// sem nenhuma das duas, a padrao.
static size_t largura_da_tela()
{
	struct winsize w = {};
	const char *colunas = std::getenv("COLUMNS");
	// COLUMNS wins over the terminal. If it is unset, not a number, zero or negative, n is not
	// positive and the terminal is asked instead.
	long n = colunas != nullptr ? std::strtol(colunas, nullptr, 10) : 0;
	if (n > 0)
		return static_cast<size_t>(n);
	if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &w) == 0 && w.ws_col > 0)
		return w.ws_col;
	return 0;
}

// Um nome de arquivo para cada aluno, sem barras nem bytes de controle, sem repetir.
static std::string arquivo_do_aluno(const std::string &nome, std::vector<std::string> *usados)
{
	// The replacement works byte by byte, and the unsigned cast keeps the bytes of accented UTF-8
	// letters from looking like negative control values. "Ana/B" becomes "Ana_B", while "José"
	// stays whole.
	std::string n;
	for (char c : nome)
		n += (c == '/' || static_cast<unsigned char>(c) < 32 || c == 127) ? '_' : c;
	if (n.empty() || n == "." || n == "..")
		n = "aluno";
	std::string r = n;
	// Two different names can become equal after the replacement, so uniqueness is tested on the
	// result. A second "Ana" becomes "Ana (2)" and a third "Ana (3)"; usados holds them without
	// the .txt ending.
	for (int k = 2; std::find(usados->begin(), usados->end(), r) != usados->end(); k++)
		r = n + " (" + std::to_string(k) + ")";
	usados->push_back(r);
	return r + ".txt";
}

// Preenche a planilha do Moodle e diz, na saida de erro, o que fez e o que o Moodle fara.
static bool preenche(const std::string &caminho, const std::vector<resultado_aluno> &alunos,
		     double maxima, bool com_devolutiva_zip)
{
	std::string original;
	if (!le_arquivo(caminho, &original)) {
		std::fprintf(stderr, "confere: não deu para ler a planilha %s: %s\n",
			     nome_visivel(caminho).c_str(), std::strerror(errno));
		return false;
	}
	planilha_preenchida p = preenche_planilha(original, alunos, maxima, com_devolutiva_zip);
	if (!p.erro.empty()) {
		std::fprintf(stderr, "confere: %s: %s\n", nome_visivel(caminho).c_str(),
			     p.erro.c_str());
		return false;
	}
	std::string destino = caminho_preenchido(caminho);
	if (!grava_arquivo(destino, p.texto)) {
		std::fprintf(stderr, "confere: não deu para escrever %s: %s\n",
			     nome_visivel(destino).c_str(), std::strerror(errno));
		return false;
	}
	std::fprintf(stderr, "confere: planilha %s: %d alunos com nota",
		     nome_visivel(destino).c_str(), p.preenchidas);
	// Students without a line are only reported: the function still returns true, so they do not
	// change the exit status.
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

// O zip das devolutivas, e na saida de erro para quem e onde envia-lo.
static bool grava_zip(const std::string &caminho, const std::vector<resultado_aluno> &alunos,
		      double maxima)
{
	// Only a non-empty erro counts as failure. Students without a participant number are named in
	// the message and the result stays true.
	zip_de_devolutivas z = grava_zip_de_devolutivas(caminho, alunos, maxima);
	if (!z.erro.empty()) {
		std::fprintf(stderr, "confere: não deu para escrever %s: %s\n",
			     nome_visivel(caminho).c_str(), z.erro.c_str());
		return false;
	}
	std::fprintf(stderr, "confere: devolutivas para o Moodle em %s: %d alunos",
		     nome_visivel(caminho).c_str(), z.gravadas);
	if (!z.sem_participante.empty())
		std::fprintf(stderr, "; fora do zip, sem número de participante: %s",
			     nome_visivel(junta(z.sem_participante)).c_str());
	std::fprintf(stderr, ". Envie-o na tarefa, em \"Upload multiple feedback files in a "
			     "zip\" (com os \"Arquivos de feedback\" ligados na tarefa).\n");
	return true;
}

// Os arquivos pedidos: devolutivas, CSV, JSON, a pagina e a planilha e o zip do Moodle.
// Falso se algum falhou.
static bool escreve_arquivos(const opcoes &o, const std::vector<resultado_aluno> &alunos,
			     const semelhanca_da_turma &semelhanca)
{
	// One failed output does not stop the others: each failure is reported and recorded here, and
	// the remaining files are still attempted.
	bool ok = true;
	double maxima = o.relatorio.nota_maxima;
	if (!o.devolutiva.empty()) {
		// The result is not checked because a folder that already exists is a normal case. If the
		// folder could not be created, the writes below fail and report it. Only the last level of
		// the path is created.
		mkdir(o.devolutiva.c_str(), 0755);
		std::vector<std::string> usados;
		for (const resultado_aluno &a : alunos) {
			// A student with an error is skipped before arquivo_do_aluno is called, so no name is
			// reserved in usados for a file that will not exist.
			if (!a.erro.empty())
				continue;
			std::string caminho =
				o.devolutiva + "/" + arquivo_do_aluno(nome_do_aluno(a), &usados);
			if (!grava_arquivo(caminho, devolutiva(a, maxima))) {
				std::fprintf(stderr, "confere: não deu para escrever %s: %s\n",
					     nome_visivel(caminho).c_str(), std::strerror(errno));
				ok = false;
			}
		}
	}
	// Each text is built only if its path was given, which spares the work for outputs nobody
	// asked for. All three are built before the first is written. The paths are references into o,
	// which outlives the table.
	const std::pair<const std::string &, std::string> arquivos[] = {
		{o.csv, o.csv.empty() ? "" : csv_das_notas(alunos, maxima)},
		{o.json, o.json.empty() ? "" : json_dos_resultados(alunos, maxima, &semelhanca)},
		{o.html, o.html.empty() ? "" : pagina_da_turma(alunos, semelhanca, maxima)},
	};
	for (const auto &[caminho, texto] : arquivos)
		if (!caminho.empty() && !grava_arquivo(caminho, texto)) {
			std::fprintf(stderr, "confere: não deu para escrever %s: %s\n",
				     nome_visivel(caminho).c_str(), std::strerror(errno));
			ok = false;
		}
	// The call comes before "&& ok" on purpose: the other way round, an earlier failure would skip
	// the spreadsheet. The zip below follows the same order.
	if (!o.planilha.empty())
		ok = preenche(o.planilha, alunos, maxima, !o.devolutiva_zip.empty()) && ok;
	if (!o.devolutiva_zip.empty())
		ok = grava_zip(o.devolutiva_zip, alunos, maxima) && ok;
	return ok;
}

// A conferencia inteira, depois das opcoes: num processo filho que o pai guarda.
static int confere(void *dados)
{
	opcoes &o = *static_cast<opcoes *>(dados);
	// Isolation is checked before any submission is read or compiled. When it is lacking the run
	// ends; it does not drop to running the programs unprotected, which takes an explicit option.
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
	// With SIGPIPE ignored, writing to a pipe whose reader has gone returns an error instead of
	// killing this process, which would skip the cleanup further down.
	signal(SIGPIPE, SIG_IGN);

	// O que o professor deu vira alunos; os fontes deles, executaveis.
	turma_entregue entregue = le_entregas(o.pastas);
	if (!entregue.erro.empty()) {
		std::fprintf(stderr, "confere: %s\n", entregue.erro.c_str());
		// The deliveries are discarded even when reading them failed. Every later return also
		// passes through descarta_entregas, and a new early exit has to do the same.
		descarta_entregas(&entregue);
		return status_erro;
	}
	o.relatorio.ignorados = entregue.ignorados;
	std::vector<aluno> lidos;
	for (const entrega &e : entregue.alunos) {
		aluno a = le_aluno(e);
		// Filtering happens before compila_turma, so the programs left out are neither compiled
		// nor run. The lambda marks for removal what is not in the requested list; an empty list
		// skips the filter and keeps them all.
		if (!o.programas.empty())
			a.programas.erase(std::remove_if(a.programas.begin(), a.programas.end(),
							 [&](const programa_achado &p) {
								 return std::find(
										o.programas.begin(),
										o.programas.end(),
										p.programa) ==
									o.programas.end();
							 }),
					  a.programas.end());
		lidos.push_back(a);
	}
	turma_compilada compilada = compila_turma(lidos, o.compilacao);
	if (!compilada.erro.empty()) {
		std::fprintf(stderr, "confere: %s\n", compilada.erro.c_str());
		descarta_compilados(&compilada);
		descarta_entregas(&entregue);
		return status_erro;
	}
	o.relatorio.compilacao = compilada.linhas;

	opcoes_da_turma ot;
	ot.isolado = o.isolado;
	ot.aceita_nomes = o.aceita_nomes;
	std::vector<resultado_aluno> alunos;
	bool rodou = confere_turma(lidos, compilada, ot, &alunos);
	// The weights are applied in place, before anything is printed or written, so the report, the
	// spreadsheet and the other outputs all start from the same weighted results.
	for (resultado_aluno &a : alunos)
		for (resultado_programa &p : a.programas)
			aplica_pesos(o.pesos, &p);
	// Os fontes se comparam antes de se apagar o que se desempacotou.
	semelhanca_da_turma semelhanca =
		rodou ? compara_turma(lidos, o.semelhanca) : semelhanca_da_turma();
	// Cleanup comes before the test of rodou so that a failed run also discards both sets. What
	// follows uses alunos and semelhanca, no longer the compiled programs or the unpacked sources.
	descarta_compilados(&compilada);
	descarta_entregas(&entregue);
	if (!rodou)
		return status_erro;

	o.relatorio.largura = largura_da_tela();
	// The report is printed before the files are written, so an output path that fails does not
	// cost the teacher the results on screen.
	std::fputs(relatorio(alunos, o.relatorio).c_str(), stdout);
	if (semelhanca.pedida)
		std::fputs(secao_de_semelhanca(semelhanca, alunos, o.relatorio.largura).c_str(),
			   stdout);
	int pior = status_passou;
	for (const resultado_aluno &a : alunos) {
		// A student with an error, or with no program found, counts as an error and not as a
		// failure. Three students with statuses 0, 1 and 2 make the whole run end with 2.
		int status = !a.erro.empty() || !achou_algum(a) ? status_erro
			     : passaram_todos(a)                ? status_passou
								: status_falhou;
		pior = status > pior ? status : pior;
	}
	// A failed comparison raises the final status but does not end the run, and the requested
	// files are still written below.
	if (semelhanca.pedida && !semelhanca.erro.empty()) {
		std::fprintf(stderr, "confere: os fontes não se compararam: %s\n",
			     semelhanca.erro.c_str());
		pior = status_erro;
	}
	if (!escreve_arquivos(o, alunos, semelhanca))
		pior = status_erro;
	return pior;
}

int main(int argc, char **argv)
{
	opcoes o;
	int s = le_opcoes(argc, argv, &o);
	// Zero counts here too: --help returns status_passou and must end the program without starting
	// the guarded run. Only -1 goes on.
	if (s >= 0)
		return s;
	s = roda_guardado(confere, &o);
	// -1 lies outside the statuses confere returns, so it can stand for a run that never started.
	// errno still holds the reason, so no other call should come between roda_guardado and this
	// message.
	if (s == -1) {
		std::fprintf(stderr, "confere: não deu para criar a pasta de rascunho: %s\n",
			     std::strerror(errno));
		return status_erro;
	}
	return s;
}
