// O relatorio no terminal, feito so dos resultados: nada aqui roda um programa.
#include "relatorio.h"

#include <string>
#include <vector>

#include "casos.h"
#include "notas.h"
#include "processo.h"
#include "texto.h"

// Casos que falharam mostrados por programa; os demais so contam.
constexpr int falhas_mostradas = 3;
// Bytes mostrados de cada texto no relatorio; o resto so se conta.
constexpr size_t bytes_mostrados = 600;

static std::string mostra(const trecho &t)
{
	std::string r = visivel(t.bytes.substr(0, bytes_mostrados));
	if (t.tamanho > bytes_mostrados)
		r += "... (" + std::to_string(t.tamanho) + " bytes)";
	return r;
}

static std::string mostra(const std::string &bytes)
{
	return mostra(trecho{bytes.substr(0, bytes_mostrados), bytes.size()});
}

static std::string mostra_execucao(const execucao_vista &v)
{
	std::string r;
	r += "    entrada:        " + mostra(v.entrada) + "\n";
	r += "    saída esperada: " + formas_em_linhas(v.esperada, "                 ") + "\n";
	r += "    saída obtida:   " + mostra(v.saida) + "\n";
	std::string obtido = v.status >= 0 ? std::to_string(v.status) : "nenhum";
	r += "    status esperado " + v.status_esperado + ", obtido " + obtido + "\n";
	if (v.erro.tamanho > 0)
		r += "    saída de erro:  " + mostra(v.erro) + "\n";
	if (!v.anomalia.empty())
		r += "    o programa " + v.anomalia + "\n";
	return r;
}

static std::string conta(int passaram, int total)
{
	return std::to_string(passaram) + " de " + std::to_string(total);
}

// Junta uma escolha ("peso não lido: 1.5") as do seu tipo, sem repetir valores.
static void junta_escolha(const std::string &e, std::vector<std::string> *tipos,
			  std::vector<std::string> *valores)
{
	size_t dois_pontos = e.find(": ");
	std::string tipo = e.substr(0, dois_pontos);
	std::string valor = dois_pontos == std::string::npos ? "" : e.substr(dois_pontos + 2);
	size_t k = 0;
	while (k < tipos->size() && (*tipos)[k] != tipo)
		k++;
	if (k == tipos->size()) {
		tipos->push_back(tipo);
		valores->push_back(valor);
		return;
	}
	std::string &v = (*valores)[k];
	if (!valor.empty() && (", " + v + ", ").find(", " + valor + ", ") == std::string::npos)
		v += ", " + valor;
}

// O trecho de um programa que rodou.
static std::string trecho_do_programa(const resultado_programa &p, bool todas)
{
	std::string detalhes;
	int casos = 0;
	int casos_ok = 0;
	int mostradas = 0;
	std::vector<std::string> tipos;   // o que cada lugar livre e
	std::vector<std::string> valores; // os valores que mostrou, sem repetir
	for (const resultado_caso &c : p.casos) {
		casos++;
		casos_ok += c.passou ? 1 : 0;
		if (c.passou) {
			for (const std::string &e : c.escolhas)
				junta_escolha(e, &tipos, &valores);
			continue;
		}
		if (!c.rodou || (mostradas++ >= falhas_mostradas && !todas))
			continue;
		// Quem so errou espacos nos textos fixos falhou nos pedidos e rotulos.
		detalhes += "  caso \"" + c.nome + "\" (" +
			    (c.passou_com_folga ? std::string(grupo_dos_rotulos) : c.grupo) + ")\n";
		if (!c.falha.empty())
			detalhes += "    " + c.falha + "\n";
		else
			detalhes += mostra_execucao(c.vista);
	}
	if (mostradas > falhas_mostradas && !todas)
		detalhes += "  (e mais " + std::to_string(mostradas - falhas_mostradas) +
			    " casos que falharam; --detalhes mostra todos)\n";
	if (p.estado == situacao::travou)
		detalhes += "  o programa trava ou escreve sem parar: os casos restantes, as "
			    "conversas e o modelo não rodaram\n";

	int conversas = 0;
	int conversas_ok = 0;
	for (const resultado_conversa &c : p.conversas) {
		conversas++;
		conversas_ok += c.passou ? 1 : 0;
		if (!c.rodou || c.passou)
			continue;
		detalhes += "  conversa \"" + c.nome + "\" " +
			    (c.terminal ? "no terminal" : "por tubos") + "\n";
		for (const std::string &f : c.falhas)
			detalhes += "    " + f + "\n";
	}
	if (!p.conversas_puladas.empty())
		detalhes += "  conversas puladas: " + p.conversas_puladas + "\n";
	if (p.modelo.falhou) {
		detalhes += "  modelo, sorteio " + std::to_string(p.modelo.sorteios) +
			    (p.modelo.sorteada != p.modelo.vista.entrada
				     ? ", encolhido de " + mostra(p.modelo.sorteada)
				     : "") +
			    "\n";
		detalhes += mostra_execucao(p.modelo.vista);
	}
	for (size_t k = 0; k < tipos.size(); k++)
		detalhes += "  escolha do programa: " + tipos[k] +
			    (valores[k].empty() ? "" : ": " + valores[k]) + "\n";

	std::vector<std::string> falharam;
	for (const resultado_grupo &g : p.grupos)
		if (!g.passou)
			falharam.push_back(g.nome);
	std::string modelo = !p.modelo.rodou ? "não rodou"
			     : p.modelo.falhou
				     ? "falhou no sorteio " + std::to_string(p.modelo.sorteios) +
					       " de " + std::to_string(p.modelo.total)
				     : std::to_string(p.modelo.total) + " sorteios";
	for (const falta_do_fonte &f : p.faltas_do_fonte) {
		detalhes += "  falta que só o fonte mostra: " + f.tipo +
			    (f.linha.empty() ? "" : ", em " + f.linha) + " (caso \"" + f.caso +
			    "\")\n";
		for (const std::string &l : linhas_de(f.relato))
			detalhes += "    " + l + "\n";
	}
	if (!p.fonte_sem_conferir.empty())
		detalhes += "  do fonte: " + p.fonte_sem_conferir + "\n";
	if (!p.avisos_do_compilador.empty())
		detalhes += "  o compilador deu avisos (estão na devolutiva e no JSON)\n";
	std::string r = p.programa + ": " + (p.estado == situacao::passou ? "passou" : "FALHOU") +
			" (comportamentos " + conta(grupos_que_passaram(p), grupos_do_programa(p)) +
			"; casos " + conta(casos_ok, casos) + ", conversas " +
			conta(conversas_ok, conversas) + ", modelo " + modelo + ")\n";
	if (!falharam.empty())
		r += "  falharam: " + junta(falharam) + "\n";
	if (!p.fonte.empty())
		r += "  compilado de " + visivel(p.fonte) + "\n";
	if (!p.aviso.empty())
		r += "  " + p.aviso + "\n";
	return r + detalhes;
}

bool achou_algum(const resultado_aluno &a)
{
	for (const resultado_programa &p : a.programas)
		if (p.estado != situacao::ausente)
			return true;
	return false;
}

bool passaram_todos(const resultado_aluno &a)
{
	for (const resultado_programa &p : a.programas)
		if (p.estado != situacao::ausente && p.estado != situacao::passou)
			return false;
	return true;
}

static std::vector<std::string> ausentes(const resultado_aluno &a)
{
	std::vector<std::string> r;
	for (const resultado_programa &p : a.programas)
		if (p.estado == situacao::ausente)
			r.push_back(p.programa);
	return r;
}

static std::string detalhes_do_aluno(const resultado_aluno &a, const opcoes_do_relatorio &o)
{
	std::string r = "== " + nome_visivel(a.nome) + "\n";
	if (!a.erro.empty())
		return r + "ERRO: a pasta " + a.erro + "\n\n";
	if (!achou_algum(a)) {
		std::vector<std::string> seis;
		for (const resultado_programa &p : a.programas)
			seis.push_back(p.programa);
		r += "nenhum dos seis programas está nesta pasta (" + junta(seis) + ")\n";
	} else {
		r += "nota " + nota_escrita(nota_do_aluno(a, o.nota_maxima), ',') + " de " +
		     escala_escrita(o.nota_maxima) + "\n";
	}
	for (const resultado_programa &p : a.programas) {
		if (p.estado == situacao::nao_executavel)
			r += p.programa + ": FALHOU: o arquivo " + visivel(p.arquivo) + " " +
			     p.problema + "\n";
		else if (p.estado == situacao::nao_compilou)
			r += p.programa + ": NÃO COMPILOU (" + visivel(p.fonte) + ")\n" +
			     recua(p.problema, "  ") +
			     (p.aviso.empty() ? "" : "  " + p.aviso + "\n");
		else if (p.estado != situacao::ausente)
			r += trecho_do_programa(p, o.detalhes);
	}
	std::vector<std::string> faltam = ausentes(a);
	if (!faltam.empty() && achou_algum(a))
		r += "ausentes: " + junta(faltam) + "\n";
	for (const std::string &aviso : a.avisos)
		r += "da entrega: " + aviso + "\n";
	for (const resultado_programa &p : a.programas)
		if (p.estado == situacao::ausente && !p.aviso.empty())
			r += p.programa + ": " + p.aviso + "\n";
	return r + "\n";
}

static std::string resumo_do_aluno(const resultado_aluno &a)
{
	std::string r = nome_visivel(a.nome) + ": ";
	if (!a.erro.empty())
		return r + "ERRO: a pasta " + a.erro;
	if (!achou_algum(a))
		return r + "ERRO: nenhum dos seis programas";
	std::vector<std::string> achados;
	std::vector<std::string> falharam;
	for (const resultado_programa &p : a.programas) {
		if (p.estado == situacao::ausente)
			continue;
		achados.push_back(p.programa);
		if (p.estado != situacao::passou)
			falharam.push_back(p.programa);
	}
	if (falharam.empty())
		r += "passou (" +
		     conta(static_cast<int>(achados.size()), static_cast<int>(achados.size())) +
		     " programas)";
	else
		r += "FALHOU (" +
		     conta(static_cast<int>(falharam.size()), static_cast<int>(achados.size())) +
		     " programas: " + junta(falharam) + ")";
	std::vector<std::string> faltam = ausentes(a);
	if (!faltam.empty())
		r += "; ausentes: " + junta(faltam);
	return r;
}

// O nome curto de cada programa, para a coluna da matriz.
static std::string coluna(const std::string &programa)
{
	static const std::pair<const char *, const char *> curtos[] = {
		{"maiusculas_simples", "simples"},
		{"maiusculas_por_letra", "por_letra"},
		{"maiusculas_validadas", "validadas"},
		{"minusculas_linha", "minusculas"},
		{"ficha_pessoal", "ficha"},
		{"ficha_pessoal_resp", "ficha_resp"},
	};
	for (const auto &[longo, curto] : curtos)
		if (programa == longo)
			return curto;
	return programa;
}

// Nomes de aluno mais longos que isto se cortam na matriz.
constexpr size_t maior_nome_na_matriz = 40;

// A matriz: uma linha por aluno, uma coluna curta por programa, e a nota.
static std::string matriz(const std::vector<resultado_aluno> &alunos, const opcoes_do_relatorio &o)
{
	std::vector<std::vector<std::string>> linhas;
	std::vector<std::string> cabeca = {"aluno"};
	for (const std::string &p : todos_os_programas)
		cabeca.push_back(coluna(p));
	cabeca.push_back("nota");
	linhas.push_back(cabeca);
	for (const resultado_aluno &a : alunos) {
		std::vector<std::string> l = {corta(nome_visivel(a.nome), maior_nome_na_matriz)};
		for (const resultado_programa &p : a.programas) {
			std::string v = veredito_curto(p);
			if (p.estado == situacao::falhou || p.estado == situacao::travou)
				v += " " + std::to_string(grupos_que_passaram(p)) + "/" +
				     std::to_string(grupos_do_programa(p));
			l.push_back(v);
		}
		while (l.size() < cabeca.size() - 1)
			l.push_back(a.erro.empty() ? "" : "ERRO");
		l.push_back(a.erro.empty() ? nota_escrita(nota_do_aluno(a, o.nota_maxima), ',')
					   : "-");
		linhas.push_back(l);
	}
	std::vector<size_t> larguras(cabeca.size(), 0);
	for (const auto &l : linhas)
		for (size_t k = 0; k < l.size(); k++)
			larguras[k] = std::max(larguras[k], caracteres(l[k]));
	std::string r = "Notas de 0 a " + escala_escrita(o.nota_maxima) +
			": a média dos seis programas; em cada um, o peso dos comportamentos que "
			"passaram (n/m: comportamentos que passaram).\n";
	for (const auto &l : linhas) {
		std::string linha;
		for (size_t k = 0; k < l.size(); k++)
			linha += k + 1 < l.size() ? completa(l[k], larguras[k] + 2) : l[k];
		r += linha + "\n";
	}
	return r;
}

std::string relatorio(const std::vector<resultado_aluno> &alunos, const opcoes_do_relatorio &o)
{
	std::string r;
	if (o.sem_isolamento)
		r += "SEM ISOLAMENTO: os programas dos alunos rodaram soltos, com os direitos de "
		     "quem confere\n";
	if (!o.compilacao.empty())
		r += "Fontes compilados com:\n" + recua(o.compilacao, "  ") +
		     "  e, para as faltas que só o fonte mostra, mais três construções: com "
		     "-fsanitize=address,undefined -g, e com -ftrivial-auto-var-init=zero e "
		     "=pattern\n";
	r += matriz(alunos, o);
	if (o.resumo)
		return r;
	r += "\n";
	for (const resultado_aluno &a : alunos)
		r += corta_linhas(detalhes_do_aluno(a, o), o.largura);
	r += "Resumo:\n";
	for (const resultado_aluno &a : alunos)
		r += resumo_do_aluno(a) + (o.sem_isolamento ? " [SEM ISOLAMENTO]" : "") + "\n";
	return r;
}
