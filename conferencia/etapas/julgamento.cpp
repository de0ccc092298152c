// Julga um programa de aluno pelas regras dos casos: tabelas, conversas e modelo.
#include "julgamento.h"

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "casos.h"
#include "conversa.h"
#include "ferramenta.h"
#include "modelo.h"

// A segunda execucao de um caso com escolhas roda com o ambiente deste tamanho a mais: a
// pilha do programa comeca noutro lugar, e um valor nunca definido costuma mudar.
constexpr int enchimento_da_segunda = 4099;

static std::string segundos(int ms)
{
	return std::to_string(ms / 1000) + " s";
}

std::string anomalia(const configuracao &c, const execucao &e)
{
	if (!e.violacao.empty())
		return e.violacao;
	if (e.orcamento_esgotado)
		return "não rodou: o programa já gastou " +
		       segundos(static_cast<int>(c.orcamento_programa_ms)) + " nesta conferência";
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

// Por que uma construcao nao rodou, sem repetir o "nao rodou" que a frase ja diz.
static std::string por_que_nao_rodou(const configuracao &c, const execucao &e)
{
	std::string a = anomalia(c, e);
	const std::string ja_dito = "não rodou: ";
	return a.compare(0, ja_dito.size(), ja_dito) == 0 ? a.substr(ja_dito.size()) : a;
}

// Execucoes gastas, no maximo, para encolher um sorteio que falhou.
constexpr int tentativas_de_encolher = 150;
// Quantos bytes de cada saida mostra a falta de um valor nunca definido.
constexpr size_t bytes_das_duas_saidas = 200;

static execucao_vista vista(const configuracao &c, const std::string &entrada, const molde &m,
			    int status_esperado, const execucao &e)
{
	execucao_vista v;
	v.entrada = entrada;
	v.esperada = descreve(m);
	v.status_esperado = m.status_livre ? "qualquer" : std::to_string(status_esperado);
	v.diferenca = ate_onde_cabe(m, e.saida);
	v.esperada_adiante = descreve_adiante(m, e.saida);
	v.saida_certa = encaixa(m, e.saida).cabe;
	v.saida = guarda(e.saida);
	v.erro = guarda(e.erro);
	v.status = e.status;
	v.anomalia = anomalia(c, e);
	return v;
}

// Bytes mostrados de cada saida na explicacao de uma falha.
constexpr size_t bytes_na_explicacao = 200;

static std::string mostra_curto(const std::string &bytes)
{
	if (bytes.size() <= bytes_na_explicacao)
		return visivel(bytes);
	return visivel(bytes.substr(0, bytes_na_explicacao)) + "...";
}

// Roda de novo, noutras condicoes, um caso cuja saida mostra escolhas do programa: um valor
// definido sai igual nas duas.
static std::string muda_de_uma_para_outra(sessao *ses, const std::string &programa, const caso &c,
					  const execucao &primeira)
{
	ses->enchimento = enchimento_da_segunda;
	execucao segunda = executa(ses, programa, c.entrada);
	ses->enchimento = 0;
	if (segunda.saida == primeira.saida && segunda.status == primeira.status)
		return "";
	return "a saída mudou de uma execução para outra (" + mostra_curto(primeira.saida) + " e " +
	       mostra_curto(segunda.saida) +
	       "): o programa lê um valor que nunca definiu, como uma variável sem valor inicial";
}

// A folga com que se julga a substancia dos casos de um grupo.
static folga folga_do_grupo(const std::string &programa, const std::string &nome)
{
	for (const grupo &g : grupos_de(programa))
		if (g.nome == nome && g.espacos_contam)
			return folga::espacos_do_eco;
	return folga::brancos;
}

static void julga_casos(sessao *ses, const std::string &programa, resultado_programa *r,
			int *graves, std::vector<escolha_vista> *vistas)
{
	for (const caso &c : casos_de(programa)) {
		resultado_caso rc;
		rc.nome = c.nome;
		rc.grupo = c.grupo;
		if (*graves >= graves_toleradas) {
			rc.rodou = false;
			r->casos.push_back(rc);
			continue;
		}
		long comeco = agora_ms();
		execucao e = executa(ses, programa, c.entrada);
		rc.duracao_ms = agora_ms() - comeco;
		molde m = regra_do_caso(c);
		rc.passou = cumpre_a_regra(c, e, &rc.escolhas);
		folga f = folga_do_grupo(programa, c.grupo);
		rc.passou_com_folga = rc.passou || cumpre_a_regra(c, e, nullptr, f);
		if (rc.passou_com_folga && tem_escolha(m)) {
			rc.falha = muda_de_uma_para_outra(ses, programa, c, e);
			rc.passou = rc.passou && rc.falha.empty();
			rc.passou_com_folga = rc.falha.empty();
		}
		// Cada escolha, aceita sozinha, tem de ser a mesma em todos os casos.
		std::vector<std::string> escolhas = rc.escolhas;
		if (!rc.passou && rc.passou_com_folga)
			cumpre_a_regra(c, e, &escolhas, f);
		std::string contraria =
			rc.passou_com_folga
				? escolha_contraria(escolhas,
						    std::string("o caso «") + c.nome + "»", vistas)
				: "";
		if (!contraria.empty()) {
			rc.falha = contraria;
			rc.passou = false;
			rc.passou_com_folga = false;
		}
		// A falha que so um texto fixo explica: a dica dele so vem assim confirmada.
		rc.texto_fixo_errado = !rc.passou_com_folga && rc.falha.empty() &&
				       terminou_limpo(e) &&
				       (m.status_livre || e.status == c.status) &&
				       so_o_texto_fixo_difere(m, e.saida);
		rc.espacos_do_eco = !rc.passou_com_folga && rc.falha.empty() &&
				    f == folga::espacos_do_eco &&
				    cumpre_a_regra(c, e, nullptr, folga::brancos);
		rc.travou = e.estourou || e.transbordou;
		if (rc.travou)
			(*graves)++;
		if (!rc.passou)
			rc.vista = vista(ses->config, c.entrada, m, c.status, e);
		r->casos.push_back(rc);
	}
}

static void julga_conversas(sessao *ses, const std::string &programa, resultado_programa *r,
			    bool cortado)
{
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
				rc.falhas = conversa(ses, d, terminal);
				rc.passou = rc.falhas.empty();
			}
			r->conversas.push_back(rc);
		}
}

static void julga_modelo(sessao *ses, const std::string &programa, resultado_programa *r,
			 bool cortado, std::vector<escolha_vista> *vistas)
{
	r->modelo.total = sorteios_por_programa;
	r->modelo.rodou = !cortado;
	if (cortado)
		return;
	std::vector<escolha_vista> dos_casos = *vistas;
	falha_do_modelo f =
		confere_modelo(ses, programa, sorteios_por_programa, semente_do_modelo(), vistas);
	r->modelo.sorteios = f.sorteios;
	r->modelo.falhou = f.falhou;
	if (!f.falhou)
		return;
	r->modelo.sorteada = f.entrada;
	// Quem le a devolutiva entende melhor a menor entrada que falha do mesmo jeito.
	falha_do_modelo menor = encolhe(ses, programa, f, tentativas_de_encolher, &dos_casos);
	r->modelo.vista =
		vista(ses->config, menor.entrada, menor.regra, menor.status_esperado, menor.obtida);
	if (!menor.contraria.empty())
		r->modelo.vista.anomalia = "fez " + menor.contraria;
}

// O veredito de cada comportamento: os grupos das tabelas, as conversas e o modelo.
static void julga_grupos(const std::string &programa, resultado_programa *r)
{
	bool exata = true;
	for (const grupo &g : grupos_de(programa)) {
		bool passou = true;
		for (const resultado_caso &c : r->casos) {
			if (c.grupo != g.nome)
				continue;
			passou = passou && c.passou_com_folga;
			exata = exata && c.passou;
		}
		r->grupos.push_back({g.nome, g.peso, passou});
	}
	bool conversas = r->conversas_puladas.empty();
	for (const resultado_conversa &c : r->conversas)
		conversas = conversas && c.passou;
	r->grupos.push_back({grupo_das_conversas, peso_das_conversas, conversas});
	r->grupos.push_back(
		{grupo_do_modelo, peso_do_modelo, r->modelo.rodou && !r->modelo.falhou});
	r->grupos.push_back({grupo_da_apresentacao, peso_da_apresentacao, exata});
}

// Os bytes exatos so passam onde passa a substancia: a apresentacao exata cai com qualquer
// outro comportamento, e uma falta de substancia custa sempre mais que um branco.
static void fecha_a_apresentacao(resultado_programa *r)
{
	resultado_grupo *apresentacao = nullptr;
	bool substancia = true;
	for (resultado_grupo &g : r->grupos)
		if (g.nome == grupo_da_apresentacao)
			apresentacao = &g;
		else
			substancia = substancia && g.passou;
	if (apresentacao != nullptr)
		apresentacao->passou = apresentacao->passou && substancia;
}

// ---- o que so o fonte mostra ----

// O valgrind sobre um programa de console: lento, mas em segundos.
constexpr limites_isolados limites_do_valgrind = {20, 20000, 1024, 4, 8, 64, 256, 1024};

static bool comeca_com(const std::string &s, size_t k, const std::string &p)
{
	return s.compare(k, p.size(), p) == 0;
}

std::string linha_no_fonte(const std::string &relato, const std::vector<std::string> &fontes)
{
	size_t melhor = std::string::npos;
	std::string r;
	for (const std::string &f : fontes) {
		size_t barra = f.rfind('/');
		std::string nome = barra == std::string::npos ? f : f.substr(barra + 1);
		for (size_t k = relato.find(nome + ":"); k != std::string::npos && k < melhor;
		     k = relato.find(nome + ":", k + 1)) {
			size_t n = k + nome.size() + 1;
			size_t fim = relato.find_first_not_of("0123456789", n);
			char antes = k == 0 ? ' ' : relato[k - 1];
			if (fim == n ||
			    (antes != '/' && antes != '(' && antes != ' ' && antes != '\n'))
				continue;
			melhor = k;
			r = f + ":" + relato.substr(n, fim - n);
		}
	}
	return r;
}

// O relatorio do sanitizador em poucas linhas: o que houve, e onde, sem enderecos.
static std::string resumo_do_sanitizador(const std::string &erro, std::string *tipo)
{
	std::string r;
	size_t k = erro.find("ERROR: AddressSanitizer: ");
	if (k != std::string::npos) {
		size_t de = k + std::strlen("ERROR: AddressSanitizer: ");
		std::string o_que = erro.substr(de, erro.find_first_of(" \n", de) - de);
		*tipo = "escreve ou lê fora da memória que é sua (" + o_que + ")";
		for (const char *marca : {"READ of size", "WRITE of size", "<== Memory access"}) {
			size_t m = erro.find(marca);
			if (m == std::string::npos)
				continue;
			size_t inicio = erro.rfind('\n', m);
			inicio = inicio == std::string::npos ? 0 : inicio + 1;
			std::string linha = erro.substr(inicio, erro.find('\n', m) - inicio);
			size_t em = linha.find(" at 0x");
			if (comeca_com(marca, 0, "READ") || comeca_com(marca, 0, "WRITE"))
				linha = linha.substr(0, em);
			size_t comeco = linha.find_first_not_of(' ');
			r += (comeco == std::string::npos ? linha : linha.substr(comeco)) + "\n";
		}
		return r;
	}
	k = erro.find("runtime error: ");
	size_t inicio = k == std::string::npos ? 0 : erro.rfind('\n', k);
	inicio = inicio == std::string::npos ? 0 : inicio + 1;
	std::string linha = erro.substr(inicio, erro.find('\n', inicio) - inicio);
	std::string o_que =
		k == std::string::npos ? "" : erro.substr(k + 15, erro.find('\n', k) - k - 15);
	*tipo = "faz algo que a linguagem não define" + (o_que.empty() ? "" : " (" + o_que + ")");
	return linha + "\n";
}

static bool relatou(const execucao &e)
{
	// A memoria que acabou nao e um erro de memoria: o veredito dela e o das outras
	// construcoes.
	if (e.sem_memoria)
		return false;
	return e.status == status_do_asan || e.status == status_do_ubsan ||
	       e.erro.find("ERROR: AddressSanitizer") != std::string::npos ||
	       e.erro.find("runtime error: ") != std::string::npos;
}

// Roda as entradas com a construcao dada, da pasta das extras, e volta a configuracao: so a
// pasta, o arquivo e o sanitizador mudam, e o gasto do programa continua a contar.
static std::vector<execucao> com_a_construcao(sessao *ses, const std::string &programa,
					      const construcoes_extras &x,
					      const std::string &arquivo, bool sanitizador,
					      const std::vector<std::string> &entradas)
{
	configuracao antes = ses->config;
	ses->config.pasta = x.pasta;
	ses->config.nome_do_arquivo = arquivo;
	ses->config.com_sanitizador = sanitizador;
	std::vector<execucao> r = executa_juntas(ses, programa, entradas, execucoes_juntas);
	ses->config = antes;
	return r;
}

static void junta_motivo(resultado_programa *r, const std::string &motivo)
{
	r->fonte_sem_conferir += (r->fonte_sem_conferir.empty() ? "" : "; ") + motivo;
}

// A construcao com sanitizador roda os casos das tabelas; o primeiro relatorio e uma falta.
// As execucoes ficam em *es, para a conferencia das variaveis postas a um padrao; vazio se
// nao rodaram todas.
static bool julga_sanitizada(sessao *ses, const std::string &programa, const construcoes_extras &x,
			     resultado_programa *r, std::vector<execucao> *es)
{
	es->clear();
	if (x.sanitizada.empty())
		return false;
	std::vector<caso> casos = casos_de(programa);
	std::vector<std::string> entradas;
	for (const caso &c : casos)
		entradas.push_back(c.entrada);
	if (x.isolado)
		r->limites_do_sanitizador = memoria_contada_num_cgroup()
						    ? limites_do_sanitizador_no_cgroup
						    : limites_do_sanitizador_vigiado;
	*es = com_a_construcao(ses, programa, x, x.sanitizada, true, entradas);
	const std::vector<execucao> &e = *es;
	for (size_t k = 0; k < e.size(); k++) {
		if (!e[k].violacao.empty() || e[k].orcamento_esgotado) {
			junta_motivo(r, "a construção com sanitizador não rodou: " +
						por_que_nao_rodou(ses->config, e[k]));
			es->clear();
			return false;
		}
		if (!relatou(e[k]))
			continue;
		falta_do_fonte f;
		f.caso = casos[k].nome;
		f.relato = resumo_do_sanitizador(e[k].erro, &f.tipo);
		f.linha = linha_no_fonte(e[k].erro, x.fontes);
		r->faltas_do_fonte.push_back(f);
		break;
	}
	return true;
}

// A linha que o valgrind da para o primeiro valor nunca definido, e de onde ele vem.
// Verdadeiro se o valgrind viu uma decisao ou uma escrita que depende de um valor nunca
// definido; a linha do uso vai em f->linha, e a de onde o valor vem, em *origem.
static bool linha_do_valgrind(const std::string &programa, const construcoes_extras &x,
			      const std::string &entrada, falta_do_fonte *f, resultado_programa *r,
			      std::string *origem_no_fonte = nullptr)
{
	std::string valgrind = acha_executavel("valgrind", x.isolado);
	if (x.depuracao.empty() || valgrind.empty())
		return false;
	(void)programa;
	if (x.isolado)
		r->limites_do_valgrind = memoria_contada_num_cgroup()
						 ? limites_do_valgrind_no_cgroup
						 : limites_do_valgrind_vigiado;
	pedido_de_ferramenta p;
	p.argumentos = {valgrind, "-q", "--track-origins=yes",
			std::string(pasta_do_aluno_isolada) + "/" + x.depuracao};
	p.pasta_do_aluno = x.pasta;
	p.entrada = entrada;
	p.limites = limites_do_valgrind;
	p.com_proc = true;
	execucao e = roda_ferramenta(p, x.isolado);
	size_t k = e.erro.find("ninitialised");
	if (k == std::string::npos)
		return false;
	size_t origem = e.erro.find("was created by", k);
	f->linha = linha_no_fonte(
		e.erro.substr(k, origem == std::string::npos ? std::string::npos : origem - k),
		x.fontes);
	if (origem != std::string::npos) {
		std::string de = linha_no_fonte(e.erro.substr(origem), x.fontes);
		size_t em = e.erro.find(": ", e.erro.find("at 0x", origem));
		size_t par = e.erro.find(" (", em);
		std::string funcao = em == std::string::npos || par == std::string::npos
					     ? ""
					     : e.erro.substr(em + 2, par - em - 2);
		if (!de.empty())
			f->relato += "o valor vem de uma variável local" +
				     (funcao.empty() ? "" : " de " + funcao) + ", criada em " + de +
				     ", e é usado em " + (f->linha.empty() ? "?" : f->linha) + "\n";
		if (origem_no_fonte != nullptr)
			*origem_no_fonte = de;
	}
	return true;
}

// Quando as duas construcoes escrevem o mesmo, o valgrind ainda ve o valor nunca definido
// que so decide um caminho (um if que as duas tomam igual): roda o caso de entrada mais
// curta dentre os que mostram escolhas, o que chega a mais valores iniciais.
static void detecta_pelo_valgrind(const std::string &programa, const construcoes_extras &x,
				  const std::vector<caso> &casos, resultado_programa *r)
{
	const caso *menor = nullptr;
	for (const caso &c : casos)
		if (menor == nullptr || c.entrada.size() < menor->entrada.size())
			menor = &c;
	if (menor == nullptr)
		return;
	falta_do_fonte f;
	f.tipo = "lê um valor que nunca definiu";
	f.caso = menor->nome;
	f.relato = "o valgrind viu o programa decidir por um valor que nunca definiu\n";
	std::string origem;
	if (!linha_do_valgrind(programa, x, menor->entrada, &f, r, &origem))
		return;
	// A linha que se corrige e a da variavel, nao a do uso.
	if (!origem.empty())
		f.linha = origem;
	r->faltas_do_fonte.push_back(f);
}

// A construcao com as variaveis locais postas a zero roda os casos que mostram bytes nunca
// definidos, e a com sanitizador ja os rodou com elas postas a um padrao: se a saida muda, o
// programa le o que nunca definiu. O caso em que o sanitizador relatou ja e uma falta, e a
// saida dele, cortada no meio, nao se compara.
static bool julga_valores(sessao *ses, const std::string &programa, const construcoes_extras &x,
			  const std::vector<execucao> &sanitizadas, resultado_programa *r)
{
	std::vector<caso> todos = casos_de(programa);
	if (x.zero.empty() || sanitizadas.size() != todos.size())
		return false;
	std::vector<caso> casos;
	std::vector<std::string> entradas;
	std::vector<const execucao *> marcada;
	for (size_t k = 0; k < todos.size(); k++)
		if (tem_escolha(regra_do_caso(todos[k]))) {
			casos.push_back(todos[k]);
			entradas.push_back(todos[k].entrada);
			marcada.push_back(&sanitizadas[k]);
		}
	bool sanitizador = ses->config.com_sanitizador;
	std::vector<execucao> zero =
		com_a_construcao(ses, programa, x, x.zero, sanitizador, entradas);
	for (size_t k = 0; k < casos.size(); k++) {
		const execucao &a = zero[k];
		const execucao &b = *marcada[k];
		if (relatou(b))
			continue;
		if (a.orcamento_esgotado || b.orcamento_esgotado) {
			junta_motivo(r,
				     "as construções com as variáveis postas a zero e a um padrão "
				     "não rodaram: " +
					     por_que_nao_rodou(ses->config,
							       a.orcamento_esgotado ? a : b));
			return false;
		}
		if (a.estourou || b.estourou || !a.violacao.empty() || !b.violacao.empty() ||
		    (a.saida == b.saida && a.status == b.status))
			continue;
		falta_do_fonte f;
		f.tipo = "lê um valor que nunca definiu";
		f.caso = casos[k].nome;
		f.relato = "com as variáveis locais postas a zero, a saída é " +
			   visivel(a.saida.substr(0, bytes_das_duas_saidas)) +
			   "; postas a outro valor, " +
			   visivel(b.saida.substr(0, bytes_das_duas_saidas)) + "\n";
		linha_do_valgrind(programa, x, casos[k].entrada, &f, r);
		r->faltas_do_fonte.push_back(f);
		return true;
	}
	detecta_pelo_valgrind(programa, x, casos, r);
	return true;
}

resultado_programa julga_programa(sessao *ses, const std::string &programa,
				  const construcoes_extras *extras)
{
	resultado_programa r;
	int graves = 0;
	long comeco = agora_ms();

	r.programa = programa;
	std::vector<escolha_vista> vistas;
	julga_casos(ses, programa, &r, &graves, &vistas);
	bool cortado = graves >= graves_toleradas;
	julga_conversas(ses, programa, &r, cortado);
	julga_modelo(ses, programa, &r, cortado, &vistas);
	julga_grupos(programa, &r);
	if (extras != nullptr && !extras->pasta.empty() && !cortado &&
	    orcamento_esgotado(*ses, programa)) {
		r.fonte_sem_conferir = extras->sem_extras;
		junta_motivo(&r,
			     "as construções a mais não rodaram: o programa já gastou " +
				     segundos(static_cast<int>(ses->config.orcamento_programa_ms)) +
				     " nesta conferência");
	} else if (extras != nullptr && !extras->pasta.empty() && !cortado) {
		r.fonte_sem_conferir = extras->sem_extras;
		std::vector<execucao> sanitizadas;
		bool sanitizada = julga_sanitizada(ses, programa, *extras, &r, &sanitizadas);
		bool valores = julga_valores(ses, programa, *extras, sanitizadas, &r);
		if (sanitizada || valores)
			r.grupos.push_back(
				{grupo_do_fonte, peso_do_fonte, r.faltas_do_fonte.empty()});
	}

	fecha_a_apresentacao(&r);
	bool ok = !cortado;
	bool substancia = !cortado;
	for (const resultado_grupo &g : r.grupos) {
		ok = ok && g.passou;
		substancia = substancia && (g.passou || g.nome == grupo_da_apresentacao);
	}
	r.estado = ok           ? situacao::passou
		   : substancia ? situacao::apresentacao
		   : cortado    ? situacao::travou
				: situacao::falhou;
	r.duracao_ms = agora_ms() - comeco;
	return r;
}
