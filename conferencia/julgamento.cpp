// Julga um programa de aluno pelas regras dos casos: tabelas, conversas e modelo.
#include "julgamento.h"

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "casos.h"
#include "conversa.h"
#include "modelo.h"

// A segunda execucao de um caso com escolhas roda com o ambiente deste tamanho a mais: a
// pilha do programa comeca noutro lugar, e um valor nunca definido costuma mudar.
constexpr int enchimento_da_segunda = 4099;

// Whole seconds, with the rest of the division dropped: 1999 ms reads as "1 s" and 999 ms as "0
// s".
static std::string segundos(int ms)
{
	return std::to_string(ms / 1000) + " s";
}

// Gives the first cause that applies, or an empty text when none does; the exit status is not
// looked at. The order matters: a program killed for writing too much or for running out of time
// also ends by a signal, so the causes with a name of their own are tested before the bare signal
// number. Each text continues a sentence that begins with "o programa", which mostra_execucao
// writes.
std::string anomalia(const execucao &e)
{
	if (!e.violacao.empty())
		return e.violacao;
	if (e.orcamento_esgotado)
		return "não rodou: o programa já gastou " +
		       segundos(static_cast<int>(configuracao_atual().orcamento_programa_ms)) +
		       " nesta conferência";
	if (e.sem_memoria)
		return "passou de " + std::to_string(limites_de_programa.memoria_mib) +
		       " MiB de memória e foi morto";
	if (e.transbordou)
		return "escreveu mais de 1 MiB sem parar e foi morto";
	if (e.estourou)
		return "não terminou em " + segundos(limite_confere_ms) + " e foi morto";
	if (e.sinal == SIGXFSZ)
		return "passou do limite de tamanho de arquivo e foi morto";
	if (e.sinal == SIGXCPU)
		return "passou do limite de tempo de CPU e foi morto";
	if (e.sinal != 0)
		return std::string("morreu pelo sinal ") + std::to_string(e.sinal) + " (" +
		       strsignal(e.sinal) + ")";
	return "";
}

// Execucoes gastas, no maximo, para encolher um sorteio que falhou.
constexpr int tentativas_de_encolher = 150;

// The rule and the expected status come separately because the model has no caso to take them
// from. saida_certa judges the output alone, so it can be true in a run that failed by its status.
static execucao_vista vista(const std::string &entrada, const molde &m, int status_esperado,
			    const execucao &e)
{
	execucao_vista v;
	v.entrada = entrada;
	v.esperada = descreve(m);
	v.status_esperado = m.status_livre ? "qualquer" : std::to_string(status_esperado);
	v.diferenca = ate_onde_cabe(m, e.saida);
	v.saida_certa = encaixa(m, e.saida).cabe;
	v.saida = guarda(e.saida);
	v.erro = guarda(e.erro);
	v.status = e.status;
	v.anomalia = anomalia(e);
	return v;
}

// Bytes mostrados de cada saida na explicacao de uma falha.
constexpr size_t bytes_na_explicacao = 200;

// The cut counts raw bytes, before escaping, so the text can come out longer: 200 zero bytes
// become 400 characters between the quotes.
static std::string mostra_curto(const std::string &bytes)
{
	if (bytes.size() <= bytes_na_explicacao)
		return visivel(bytes);
	return visivel(bytes.substr(0, bytes_na_explicacao)) + "...";
}

// Roda de novo, noutras condicoes, um caso cuja saida mostra escolhas do programa: um valor
// definido sai igual nas duas.
static std::string muda_de_uma_para_outra(const std::string &programa, const caso &c,
					  const execucao &primeira)
{
	// The padding belongs to the configuration that every start reads, so it goes back to zero
	// right after this run; otherwise the next cases would run under other conditions.
	usa_enchimento(enchimento_da_segunda);
	execucao segunda = executa(programa, c.entrada);
	usa_enchimento(0);
	if (segunda.saida == primeira.saida && segunda.status == primeira.status)
		return "";
	return "a saída mudou de uma execução para outra (" + mostra_curto(primeira.saida) + " e " +
	       mostra_curto(segunda.saida) +
	       "): o programa lê um valor que nunca definiu, como uma variável sem valor inicial";
}

// Adds to *graves each case that hung or flooded its output; the caller reads the total to decide
// whether the conversations and the model still run.
static void julga_casos(const std::string &programa, resultado_programa *r, int *graves)
{
	for (const caso &c : casos_de(programa)) {
		resultado_caso rc;
		rc.nome = c.nome;
		rc.grupo = c.grupo;
		// Past the tolerance, the remaining cases are still recorded, marked as not run, so that
		// the report's total counts them.
		if (*graves >= graves_toleradas) {
			rc.rodou = false;
			r->casos.push_back(rc);
			continue;
		}
		long comeco = agora_ms();
		execucao e = executa(programa, c.entrada);
		rc.duracao_ms = agora_ms() - comeco;
		molde m = regra_do_caso(c);
		rc.passou = cumpre_a_regra(c, e, &rc.escolhas);
		// The looser check runs only when the strict one failed, and its nullptr leaves the
		// choices already noted untouched.
		rc.passou_com_folga = rc.passou || cumpre_a_regra(c, e, nullptr, true);
		// Only an output that was accepted and has free places is worth a second run. If that run
		// differs, the case loses both verdicts, the strict and the loose.
		if (rc.passou_com_folga && tem_escolha(m)) {
			rc.falha = muda_de_uma_para_outra(programa, c, e);
			rc.passou = rc.passou && rc.falha.empty();
			rc.passou_com_folga = rc.falha.empty();
		}
		// A crash by signal fails the case but does not count as grave: it costs no waiting.
		rc.travou = e.estourou || e.transbordou;
		if (rc.travou)
			(*graves)++;
		if (!rc.passou)
			rc.vista = vista(c.entrada, m, c.status, e);
		r->casos.push_back(rc);
	}
}

// Each dialogue is held twice, on a terminal and through pipes. Without pseudo-terminals the first
// form is left out of the results, so it neither passes nor fails.
static void julga_conversas(const std::string &programa, resultado_programa *r, bool cortado)
{
	// This text also works as a flag: while it is not empty no conversation runs, and julga_grupos
	// denies the conversations group.
	if (!pode_ver_chamadas())
		r->conversas_puladas = "sem /proc/PID/syscall nesta máquina";
	for (const dialogo &d : dialogos_de(programa))
		for (bool terminal : {true, false}) {
			if (terminal && !tem_pseudo_terminal())
				continue;
			resultado_conversa rc;
			rc.nome = d.nome;
			rc.terminal = terminal;
			rc.rodou = !cortado && r->conversas_puladas.empty();
			if (rc.rodou) {
				rc.falhas = conversa(d, terminal);
				rc.passou = rc.falhas.empty();
			}
			r->conversas.push_back(rc);
		}
}

static void julga_modelo(const std::string &programa, resultado_programa *r, bool cortado)
{
	r->modelo.total = sorteios_por_programa;
	r->modelo.rodou = !cortado;
	if (cortado)
		return;
	falha_do_modelo f = confere_modelo(programa, sorteios_por_programa, semente_do_modelo());
	r->modelo.sorteios = f.sorteios;
	r->modelo.falhou = f.falhou;
	if (!f.falhou)
		return;
	// Both entries are kept: the one drawn, here, and the shrunken one, in the view that the
	// report prints.
	r->modelo.sorteada = f.entrada;
	// Quem le a devolutiva entende melhor a menor entrada que falha do mesmo jeito.
	falha_do_modelo menor = encolhe(programa, f, tentativas_de_encolher);
	r->modelo.vista = vista(menor.entrada, menor.regra, menor.status_esperado, menor.obtida);
}

// O veredito de cada comportamento: os grupos das tabelas, as conversas e o modelo.
static void julga_grupos(const std::string &programa, resultado_programa *r)
{
	// Falls when a case passes only with slack. A case that fails both ways leaves it alone, so
	// one wrong answer is not charged here as well.
	bool rotulos = true;
	for (const grupo &g : grupos_de(programa)) {
		// A group with no cases stays passed.
		bool passou = true;
		for (const resultado_caso &c : r->casos) {
			if (c.grupo != g.nome)
				continue;
			passou = passou && (g.espacos_contam ? c.passou : c.passou_com_folga);
			rotulos = rotulos && (c.passou || !c.passou_com_folga);
		}
		r->grupos.push_back({g.nome, g.peso, passou});
	}
	r->grupos.push_back({grupo_dos_rotulos, peso_dos_rotulos, rotulos});
	bool conversas = r->conversas_puladas.empty();
	for (const resultado_conversa &c : r->conversas)
		conversas = conversas && c.passou;
	r->grupos.push_back({grupo_das_conversas, peso_das_conversas, conversas});
	r->grupos.push_back(
		{grupo_do_modelo, peso_do_modelo, r->modelo.rodou && !r->modelo.falhou});
}

// The cases come first because their grave count decides whether the rest runs; the groups come
// last because they only read what the other three steps recorded.
resultado_programa julga_programa(const std::string &programa)
{
	resultado_programa r;
	int graves = 0;
	long comeco = agora_ms();

	r.programa = programa;
	julga_casos(programa, &r, &graves);
	bool cortado = graves >= graves_toleradas;
	julga_conversas(programa, &r, cortado);
	julga_modelo(programa, &r, cortado);
	julga_grupos(programa, &r);

	bool ok = !cortado;
	for (const resultado_grupo &g : r.grupos)
		ok = ok && g.passou;
	// Being cut short wins over an ordinary failure, so travou tells the report that part of the
	// work never ran.
	r.estado = ok ? situacao::passou : cortado ? situacao::travou : situacao::falhou;
	r.duracao_ms = agora_ms() - comeco;
	return r;
}
