// A turma conferida: cada programa de cada aluno num processo proprio, tantos ao mesmo tempo
// quantos a maquina aguenta, cada pasta dentro do seu orcamento de tempo.
#include "turma.h"

#include <cstdio>

#include <sys/wait.h>
#include <unistd.h>

#include "isolamento.h"
#include "julgamento.h"
#include "maquina.h"
#include "processo.h"

// Uma conferencia passa parte do tempo esperando o programa (um pedido que aparece com
// atraso no terminal): com mais delas que nucleos, os nucleos nao ficam parados.
constexpr long tarefas_por_nucleo = 3;

// A memoria do proprio confere por pasta, alem da de uma execucao.
constexpr long reserva_por_pasta_mib = 64;

// Quantas pastas ao mesmo tempo: cada uma com a memoria das suas execucoes juntas.
static size_t pastas_ao_mesmo_tempo()
{
	long por_pasta_mib = static_cast<long>(execucoes_juntas) * limites_de_programa.memoria_mib +
			     reserva_por_pasta_mib;
	return quantos_ao_mesmo_tempo(tarefas_por_nucleo, por_pasta_mib * 1024);
}

// O tempo total de um programa e de uma pasta: um correto gasta poucos segundos.
constexpr long orcamento_programa_ms = 60000;
constexpr long orcamento_pasta_ms = 180000;

// A copia da pasta de cada aluno que o isolamento le, feita uma vez para os seus programas,
// e a das construcoes a mais dos que vieram do fonte.
struct pasta_preparada {
	std::string copia;  // vazia: os programas rodam da propria pasta
	std::string extras; // a copia da pasta das construcoes a mais, se ha
	std::string origem; // a pasta copiada: a do aluno, ou a dos compilados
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

// Por que um executavel entregue com sanitizador nao roda isolado.
static const char *const motivo_do_sanitizador =
	"traz o runtime de um sanitizador (-fsanitize): isolado, um executável entregue roda sem "
	"/proc, de que o sanitizador precisa; entregue o fonte (o confere faz a sua própria "
	"construção com sanitizador) ou um executável compilado sem -fsanitize";

// O resultado de um programa antes de rodar: ausente, com nome proximo, que nao roda ou que
// nao compilou; verdadeiro se ele vai ser conferido.
static bool antes_de_rodar(const programa_achado &p, const programa_compilado &k,
			   const opcoes_da_turma &o, resultado_programa *rp)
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
static std::vector<resultado_aluno>
prepara(const opcoes_da_turma &o, const std::vector<aluno> &lidos, const turma_compilada &compilada,
	std::vector<tarefa> *tarefas, std::vector<pasta_preparada> *preparadas)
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
			bool roda = antes_de_rodar(a.programas[p], pc, o, &rp);
			// Isolado, um executavel entregue roda sem /proc, onde um sanitizador nao
			// funciona: e recusado, com o motivo, e nao morre sem dizer por que.
			if (roda && o.isolado && !a.programas[p].tem_fonte &&
			    traz_sanitizador(a.pasta + "/" + rp.arquivo)) {
				rp.estado = situacao::nao_executavel;
				rp.problema = motivo_do_sanitizador;
				roda = false;
			}
			if (roda && a.erro.empty()) {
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
	sessao ses;
	ses.config = c;
	resultado_programa r = julga_programa(&ses, a.programas[t.programa].programa,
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

bool confere_turma(const std::vector<aluno> &lidos, const turma_compilada &compilada,
		   const opcoes_da_turma &o, std::vector<resultado_aluno> *alunos)
{
	std::vector<tarefa> tarefas;
	std::vector<pasta_preparada> preparadas;
	*alunos = prepara(o, lidos, compilada, &tarefas, &preparadas);
	bool rodou = roda_tarefas(&tarefas, alunos, preparadas, o.isolado);
	for (const pasta_preparada &p : preparadas) {
		descarta_pasta_do_aluno(p.copia);
		descarta_pasta_do_aluno(p.extras);
	}
	return rodou;
}
