// A semelhanca entre os fontes da turma, pelo sim_c++ (similarity-tester), em tres rodadas
// por programa: a primeira reescreve cada fonte com um simbolo por linha, como o proprio sim
// os le; a segunda acha o que cada um tem em comum com o modelo, e essas linhas saem; a
// terceira compara os alunos dois a dois no que sobrou. Um simbolo por linha faz o corte
// exato, qualquer que seja o jeito de o aluno arrumar as linhas.
//
// O sim so le os fontes, mas le bytes de quem entregou com um analisador em C: roda no
// isolamento, como o compilador, que tambem so le.
#include "semelhanca.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "arquivos.h"
#include "casos.h"
#include "ferramenta.h"
#include "isolamento.h"
#include "processo.h"
#include "texto.h"

// O comparador, do pacote similarity-tester. O sim_c++ e o sim_c com as palavras do C++; o
// C dos alunos e um pedaco do que ele le.
constexpr const char *comparador = "sim_c++";

// Um fonte do aluno, ja junto num texto so, e de onde veio.
struct fonte_lido {
	size_t aluno = 0;
	std::string texto;
	std::vector<std::string> arquivos;
};

// O principal e os modulos, um depois do outro: o programa e a soma deles.
static bool junta_fonte(const programa_achado &p, std::string *texto,
			std::vector<std::string> *arquivos)
{
	const fonte_achado &f = p.fonte;
	std::string pasta = f.raiz + (f.pasta.empty() ? "" : "/" + f.pasta);
	std::vector<std::string> nomes = {f.principal};
	nomes.insert(nomes.end(), f.modulos.begin(), f.modulos.end());
	for (const std::string &n : nomes) {
		std::string lido;
		if (!le_arquivo(pasta + "/" + n, &lido, bytes_de_fonte_comparados))
			return false;
		*texto += lido;
		*texto += "\n";
		arquivos->push_back(f.pasta.empty() ? n : f.pasta + "/" + n);
	}
	return texto->size() <= bytes_de_fonte_comparados;
}

static void apaga(const std::string &pasta, const std::vector<std::string> &nomes)
{
	for (const std::string &n : nomes)
		unlink((pasta + "/" + n).c_str());
	rmdir(pasta.c_str());
}

// Roda o sim sobre os arquivos gravados na pasta; a saida dele, ou vazio e o erro.
static std::string roda_sim(const std::string &sim, const std::string &pasta,
			    const std::vector<std::string> &opcoes,
			    const std::vector<std::string> &arquivos, bool isolado,
			    std::string *erro)
{
	std::string copia = pasta;
	if (isolado) {
		copia = prepara_pasta_do_aluno(pasta, erro);
		if (copia.empty())
			return "";
	}
	pedido_de_ferramenta p;
	p.argumentos = {sim};
	p.argumentos.insert(p.argumentos.end(), opcoes.begin(), opcoes.end());
	for (const std::string &a : arquivos)
		p.argumentos.push_back(a == "/" ? a
						: std::string(pasta_do_aluno_isolada) + "/" + a);
	p.pasta_do_aluno = copia;
	p.limites = limites_de_compilacao;
	execucao e = roda_ferramenta(p, isolado);
	if (isolado)
		descarta_pasta_do_aluno(copia);
	if (e.status != 0) {
		*erro = "o " + std::string(comparador) + " não terminou bem" +
			(e.estourou ? " (passou do tempo)" : "") +
			(e.violacao.empty() ? "" : ": " + e.violacao) +
			(e.erro.empty() ? "" : ": " + texto_visivel(e.erro.substr(0, 200)));
		return "";
	}
	return e.saida;
}

// O numero do arquivo gravado como N.cpp, visto pelo sim como /aluno/N.cpp.
static bool numero_do_arquivo(const std::string &caminho, size_t *n)
{
	size_t barra = caminho.rfind('/');
	std::string nome = caminho.substr(barra == std::string::npos ? 0 : barra + 1);
	if (nome.size() < 5 || nome.compare(nome.size() - 4, 4, ".cpp") != 0 ||
	    nome.find_first_not_of("0123456789") != nome.size() - 4)
		return false;
	*n = static_cast<size_t>(std::strtoul(nome.c_str(), nullptr, 10));
	return true;
}

// Das linhas "/aluno/3.cpp: line 2-8 |/aluno/modelo.cpp: line 10-18 [30]" do -n, as linhas
// de cada fonte que estao no modelo.
static std::map<size_t, std::vector<std::pair<long, long>>>
linhas_do_modelo(const std::string &saida)
{
	std::map<size_t, std::vector<std::pair<long, long>>> r;
	std::istringstream linhas(saida);
	for (std::string l; std::getline(linhas, l);) {
		size_t marca = l.find(": line ");
		size_t n = 0;
		if (marca == std::string::npos || !numero_do_arquivo(l.substr(0, marca), &n))
			continue;
		char *fim = nullptr;
		long de = std::strtol(l.c_str() + marca + 7, &fim, 10);
		if (fim == nullptr || *fim != '-')
			continue;
		long ate = std::strtol(fim + 1, nullptr, 10);
		r[n].push_back({de, ate});
	}
	return r;
}

// Da saida do "--" do sim (o fonte como ele o ve: "File 3.cpp: ...", "line # = ..." e um
// " simbolo -> CLASSE" por linha), cada fonte com um simbolo por linha.
static std::map<size_t, std::string> simbolos_por_linha(const std::string &saida)
{
	std::map<size_t, std::string> r;
	std::istringstream linhas(saida);
	const std::string seta = " -> ";
	std::string *atual = nullptr;
	for (std::string l; std::getline(linhas, l);) {
		size_t n = 0;
		size_t fim = l.find(": showing the token stream");
		if (l.compare(0, 5, "File ") == 0 && fim != std::string::npos)
			atual = numero_do_arquivo(l.substr(5, fim - 5), &n) ? &r[n] : nullptr;
		size_t s = l.rfind(seta);
		if (atual != nullptr && !l.empty() && l[0] == ' ' && s != std::string::npos &&
		    s > 1)
			*atual += l.substr(1, s - 1) + "\n";
	}
	return r;
}

// O texto com as linhas dadas em branco: os numeros das outras nao mudam.
static std::string sem_as_linhas(const std::string &texto,
				 const std::vector<std::pair<long, long>> &trechos)
{
	std::string r;
	long linha = 1;
	for (char c : texto) {
		bool fora = false;
		for (const auto &[de, ate] : trechos)
			fora = fora || (linha >= de && linha <= ate);
		if (c == '\n')
			linha++;
		if (!fora || c == '\n')
			r += c;
	}
	return r;
}

// Das linhas "/aluno/3.cpp consists for 87 % of /aluno/5.cpp material" do -p, quanto de cada
// fonte esta em cada outro.
static std::map<std::pair<size_t, size_t>, int> partes_em_comum(const std::string &saida)
{
	std::map<std::pair<size_t, size_t>, int> r;
	std::istringstream linhas(saida);
	const std::string meio = " consists for ";
	const std::string de = " % of ";
	for (std::string l; std::getline(linhas, l);) {
		size_t m = l.find(meio);
		size_t d = l.find(de, m == std::string::npos ? 0 : m);
		size_t fim = l.rfind(" material");
		size_t a = 0;
		size_t b = 0;
		if (m == std::string::npos || d == std::string::npos || fim == std::string::npos ||
		    fim < d || !numero_do_arquivo(l.substr(0, m), &a) ||
		    !numero_do_arquivo(l.substr(d + de.size(), fim - d - de.size()), &b))
			continue;
		int parte = std::atoi(l.c_str() + m + meio.size());
		int &antes = r[{a, b}];
		antes = std::max(antes, parte);
	}
	return r;
}

// Os fontes do modelo para o programa: a pasta do professor, lida como a de um aluno.
static bool modelo_de(const opcoes_de_semelhanca &o, const aluno &professor,
		      const std::string &programa, std::string *texto)
{
	if (o.modelo.empty()) {
		*texto = modelo_do_projeto(programa);
		return !texto->empty();
	}
	for (const programa_achado &p : professor.programas) {
		std::vector<std::string> arquivos;
		if (p.programa == programa && p.tem_fonte && !p.nome_proximo)
			return junta_fonte(p, texto, &arquivos);
	}
	return false;
}

// Um programa da turma: os pares acima do limiar.
static std::vector<par_semelhante>
compara_programa(const std::string &sim, const std::vector<fonte_lido> &fontes,
		 const std::string &modelo, const opcoes_de_semelhanca &o, std::string *erro)
{
	// Os textos que o sim le, numa pasta so de quem confere.
	std::string pasta = pasta_temporaria_nova("confere-semelhanca");
	if (pasta.empty()) {
		*erro = "não deu para criar uma pasta temporária";
		return {};
	}
	std::vector<std::string> nomes;
	for (size_t k = 0; k < fontes.size(); k++)
		nomes.push_back(std::to_string(k) + ".cpp");
	bool ok = true;
	for (size_t k = 0; k < fontes.size(); k++)
		ok = grava_arquivo(pasta + "/" + nomes[k], fontes[k].texto) && ok;
	std::vector<std::string> gravados = nomes;
	std::string vistos = ok ? roda_sim(sim, pasta, {"--"}, nomes, o.isolado, erro) : "";
	std::map<size_t, std::string> simbolos = simbolos_por_linha(vistos);
	ok = ok && erro->empty();
	for (size_t k = 0; ok && k < fontes.size(); k++)
		ok = grava_arquivo(pasta + "/" + nomes[k], simbolos[k]);
	if (ok && !modelo.empty()) {
		gravados.push_back("modelo.cpp");
		ok = grava_arquivo(pasta + "/modelo.cpp", modelo);
		std::vector<std::string> lista = nomes;
		lista.push_back("/");
		lista.push_back("modelo.cpp");
		std::string saida = ok ? roda_sim(sim, pasta,
						  {"-n", "-T", "-S", "-r",
						   std::to_string(simbolos_em_comum_com_o_modelo)},
						  lista, o.isolado, erro)
				       : "";
		ok = ok && erro->empty();
		auto trechos = linhas_do_modelo(saida);
		for (size_t k = 0; ok && k < fontes.size(); k++)
			ok = grava_arquivo(pasta + "/" + nomes[k],
					   sem_as_linhas(simbolos[k], trechos[k]));
	}
	std::string saida = ok ? roda_sim(sim, pasta,
					  {"-p", "-e", "-a", "-T", "-t", "1", "-r",
					   std::to_string(simbolos_em_comum_entre_alunos)},
					  nomes, o.isolado, erro)
			       : "";
	if (!ok && erro->empty())
		*erro = "não deu para gravar os fontes na pasta temporária";
	apaga(pasta, gravados);
	if (!erro->empty())
		return {};
	auto partes = partes_em_comum(saida);
	std::vector<par_semelhante> pares;
	for (size_t x = 0; x < fontes.size(); x++)
		for (size_t y = x + 1; y < fontes.size(); y++) {
			int px = partes.count({x, y}) ? partes[{x, y}] : 0;
			int py = partes.count({y, x}) ? partes[{y, x}] : 0;
			if (std::max(px, py) < o.limiar)
				continue;
			par_semelhante p;
			p.a = fontes[x].aluno;
			p.b = fontes[y].aluno;
			p.parte_a = px;
			p.parte_b = py;
			p.arquivos_a = fontes[x].arquivos;
			p.arquivos_b = fontes[y].arquivos;
			pares.push_back(p);
		}
	std::stable_sort(
		pares.begin(), pares.end(), [](const par_semelhante &p, const par_semelhante &q) {
			return std::max(p.parte_a, p.parte_b) > std::max(q.parte_a, q.parte_b);
		});
	return pares;
}

semelhanca_da_turma compara_turma(const std::vector<aluno> &alunos, const opcoes_de_semelhanca &o)
{
	semelhanca_da_turma s;
	s.pedida = o.pedida;
	s.limiar = o.limiar;
	if (!o.pedida)
		return s;
	std::string sim = acha_executavel(comparador, o.isolado);
	if (sim.empty()) {
		s.erro = std::string("falta o ") + comparador +
			 ": instale o pacote similarity-tester";
		return s;
	}
	aluno professor;
	if (!o.modelo.empty()) {
		professor = le_pasta(o.modelo);
		if (!professor.erro.empty()) {
			s.erro = "o modelo " + nome_visivel(o.modelo) + ": " + professor.erro;
			return s;
		}
		s.modelo = "a solução em " + nome_visivel(o.modelo);
	} else {
		s.modelo = "os fontes deste projeto";
	}
	for (const std::string &programa : todos_os_programas) {
		std::vector<fonte_lido> fontes;
		for (size_t k = 0; k < alunos.size(); k++)
			for (const programa_achado &p : alunos[k].programas) {
				if (p.programa != programa || !p.tem_fonte ||
				    !alunos[k].erro.empty())
					continue;
				fonte_lido f;
				f.aluno = k;
				if (junta_fonte(p, &f.texto, &f.arquivos))
					fontes.push_back(f);
				else
					s.avisos.push_back(
						programa + " de " + alunos[k].nome +
						": o fonte não se leu, ou passa de " +
						std::to_string(bytes_de_fonte_comparados / 1024) +
						" KiB, e ficou de fora");
			}
		if (fontes.size() < 2)
			continue;
		std::string modelo;
		if (!modelo_de(o, professor, programa, &modelo))
			s.avisos.push_back(programa + ": o modelo não tem este programa; comparado "
						      "sem tirar o que o enunciado fixa");
		std::string erro;
		std::vector<par_semelhante> pares = compara_programa(sim, fontes, modelo, o, &erro);
		if (!erro.empty())
			s.avisos.push_back(programa + ": " + erro);
		for (par_semelhante &p : pares) {
			p.programa = programa;
			s.pares.push_back(p);
		}
	}
	return s;
}
