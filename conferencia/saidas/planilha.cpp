// Le e preenche a planilha de notas do Moodle, mudando so as celulas da nota e do comentario.
#include "planilha.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "devolutiva.h"
#include "devolutiva_zip.h"
#include "notas.h"
#include "relatorio.h"
#include "texto.h"

// Os nomes das colunas, como o Moodle os escreve em ingles e em portugues do Brasil.
static const char *const nomes_do_identificador[] = {"Identifier", "Identificador"};
static const char *const nomes_da_nota[] = {"Grade", "Nota"};
static const char *const nomes_da_modificacao[] = {"Last modified (grade)",
						   "Última modificação (nota)"};
static const char *const nomes_da_nota_maxima[] = {"Maximum Grade", "Maximum grade", "Nota máxima"};
static const char *const nomes_do_comentario[] = {"Feedback comments", "Comentários de feedback"};

// Uma celula como veio (aspas inclusive) e o seu valor.
struct celula {
	std::string crua;
	std::string valor;
};

struct linha_da_planilha {
	std::vector<celula> celulas;
	std::string fim; // o fim de linha como veio: \r\n, \n, ou nada na ultima
};

// O separador da planilha: o que mais aparece fora de aspas na primeira linha.
static char separador_de(const std::string &texto)
{
	const char candidatos[] = {',', ';', '\t'};
	size_t contagem[3] = {0, 0, 0};
	bool aspas = false;
	for (char c : texto) {
		if (c == '"')
			aspas = !aspas;
		if (!aspas && (c == '\n' || c == '\r'))
			break;
		for (size_t k = 0; k < 3; k++)
			contagem[k] += !aspas && c == candidatos[k] ? 1 : 0;
	}
	size_t melhor = 0;
	for (size_t k = 1; k < 3; k++)
		if (contagem[k] > contagem[melhor])
			melhor = k;
	return candidatos[melhor];
}

// As linhas da planilha pelo RFC 4180: aspas guardam separadores e fins de linha.
static std::vector<linha_da_planilha> linhas_de(const std::string &texto, size_t comeco, char sep)
{
	std::vector<linha_da_planilha> r;
	linha_da_planilha l;
	celula c;
	bool aspas = false;
	for (size_t k = comeco; k < texto.size(); k++) {
		char ch = texto[k];
		if (aspas) {
			c.crua += ch;
			if (ch == '"' && k + 1 < texto.size() && texto[k + 1] == '"') {
				c.crua += texto[++k];
				c.valor += '"';
			} else if (ch == '"') {
				aspas = false;
			} else {
				c.valor += ch;
			}
			continue;
		}
		if (ch == '"') {
			aspas = true;
			c.crua += ch;
		} else if (ch == sep) {
			l.celulas.push_back(c);
			c = celula();
		} else if (ch == '\n' || ch == '\r') {
			l.fim = ch == '\r' && k + 1 < texto.size() && texto[k + 1] == '\n'
					? "\r\n"
					: std::string(1, ch);
			k += l.fim.size() - 1;
			l.celulas.push_back(c);
			r.push_back(l);
			l = linha_da_planilha();
			c = celula();
		} else {
			c.crua += ch;
			c.valor += ch;
		}
	}
	if (!c.crua.empty() || !l.celulas.empty()) {
		l.celulas.push_back(c);
		r.push_back(l);
	}
	return r;
}

static std::string sem_espacos_nas_pontas(const std::string &s)
{
	size_t a = s.find_first_not_of(" \t");
	size_t b = s.find_last_not_of(" \t");
	return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

template <size_t n>
static int coluna(const linha_da_planilha &cabeca, const char *const (&nomes)[n])
{
	for (size_t k = 0; k < cabeca.celulas.size(); k++)
		for (const char *nome : nomes)
			if (sem_espacos_nas_pontas(cabeca.celulas[k].valor) == nome)
				return static_cast<int>(k);
	return -1;
}

// O numero no fim do identificador: "Participant 1234567" e "Participante1234567".
static std::string participante_de(const std::string &identificador)
{
	std::string s = sem_espacos_nas_pontas(identificador);
	size_t k = s.size();
	while (k > 0 && s[k - 1] >= '0' && s[k - 1] <= '9')
		k--;
	return s.substr(k);
}

// Uma celula nova no mesmo estilo: entre aspas se a original tinha, ou se precisa.
static std::string escreve_celula(const std::string &valor, const celula &antes, char sep)
{
	bool precisa = valor.find_first_of(std::string("\"\r\n") + sep) != std::string::npos;
	if (!precisa && (antes.crua.empty() || antes.crua[0] != '"'))
		return valor;
	std::string r = "\"";
	for (char c : valor)
		r += c == '"' ? std::string("\"\"") : std::string(1, c);
	return r + "\"";
}

// O numero de uma celula, com ponto ou virgula decimal; falso se nao e numero.
static bool numero_de(const std::string &texto, double *valor, char *decimal)
{
	std::string s = sem_espacos_nas_pontas(texto);
	if (s.empty())
		return false;
	if (s.find(',') != std::string::npos) {
		*decimal = ',';
		for (char &c : s)
			if (c == ',')
				c = '.';
	}
	char *fim = nullptr;
	*valor = std::strtod(s.c_str(), &fim);
	return fim != nullptr && *fim == '\0';
}

std::string caminho_preenchido(const std::string &original)
{
	std::string base = original;
	std::string fim = ".csv";
	if (base.size() > fim.size() &&
	    base.compare(base.size() - fim.size(), fim.size(), fim) == 0)
		base.resize(base.size() - fim.size());
	return base + "-notas.csv";
}

planilha_preenchida preenche_planilha(const std::string &original,
				      const std::vector<resultado_aluno> &alunos,
				      double nota_maxima, bool com_devolutiva_zip)
{
	// Na frente, porque o Moodle corta os comentarios longos.
	std::string aponta =
		com_devolutiva_zip
			? std::string("A devolutiva completa está no arquivo de feedback ") +
				  arquivo_da_devolutiva_no_zip + ". "
			: "";
	planilha_preenchida p;
	const std::string bom = "\xef\xbb\xbf";
	size_t comeco = original.compare(0, bom.size(), bom) == 0 ? bom.size() : 0;
	char sep = separador_de(original.substr(comeco));
	std::vector<linha_da_planilha> linhas = linhas_de(original, comeco, sep);
	if (linhas.empty()) {
		p.erro = "a planilha está vazia";
		return p;
	}
	int id = coluna(linhas[0], nomes_do_identificador);
	int nota = coluna(linhas[0], nomes_da_nota);
	int modificacao = coluna(linhas[0], nomes_da_modificacao);
	int maxima = coluna(linhas[0], nomes_da_nota_maxima);
	int comentario = coluna(linhas[0], nomes_do_comentario);
	std::vector<std::string> faltam;
	if (id < 0)
		faltam.push_back("\"Identifier\" (ou \"Identificador\")");
	if (nota < 0)
		faltam.push_back("\"Grade\" (ou \"Nota\")");
	if (modificacao < 0)
		faltam.push_back("\"Last modified (grade)\" (ou \"Última modificação (nota)\")");
	if (!faltam.empty()) {
		p.erro = "a planilha não parece a planilha de notas do Moodle: faltam as colunas " +
			 junta(faltam) +
			 ". Baixe-a na tarefa, em \"Baixar planilha de notas\", e use-a como veio.";
		return p;
	}
	p.sem_comentarios = comentario < 0;

	std::vector<bool> achado(alunos.size(), false);
	for (size_t k = 1; k < linhas.size(); k++) {
		linha_da_planilha &l = linhas[k];
		if (static_cast<int>(l.celulas.size()) <= std::max({id, nota, comentario}))
			continue;
		std::string numero = participante_de(l.celulas[static_cast<size_t>(id)].valor);
		for (size_t a = 0; a < alunos.size() && !numero.empty(); a++) {
			// Sem nenhum programa achado, o problema e da entrega, e nao vira zero.
			if (alunos[a].participante != numero || !alunos[a].erro.empty() ||
			    !achou_algum(alunos[a]))
				continue;
			achado[a] = true;
			double teto = nota_maxima;
			char decimal = '.';
			double lido = 0;
			if (maxima >= 0 && static_cast<size_t>(maxima) < l.celulas.size() &&
			    numero_de(l.celulas[static_cast<size_t>(maxima)].valor, &lido,
				      &decimal) &&
			    lido > 0)
				teto = lido;
			numero_de(l.celulas[static_cast<size_t>(nota)].valor, &lido, &decimal);
			celula &c = l.celulas[static_cast<size_t>(nota)];
			c.crua = escreve_celula(
				nota_escrita(nota_do_aluno(alunos[a], teto), decimal), c, sep);
			if (comentario >= 0) {
				celula &d = l.celulas[static_cast<size_t>(comentario)];
				d.crua = escreve_celula(aponta + devolutiva_curta(alunos[a], teto),
							d, sep);
			}
			p.preenchidas++;
		}
	}
	for (size_t a = 0; a < alunos.size(); a++)
		if (!achado[a])
			p.sem_linha.push_back(alunos[a].nome);

	p.texto = original.substr(0, comeco);
	for (const linha_da_planilha &l : linhas) {
		for (size_t k = 0; k < l.celulas.size(); k++)
			p.texto += (k > 0 ? std::string(1, sep) : "") + l.celulas[k].crua;
		p.texto += l.fim;
	}
	return p;
}
