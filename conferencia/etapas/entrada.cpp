// Le o que um aluno entregou: acha os seis programas, pelo fonte ou pelo executavel, por
// nome exato ou proximo, e diz em palavras por que um arquivo nao roda nesta maquina.
#include "entrada.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "casos.h"

// Quantas letras trocadas, a mais ou a menos ainda fazem um nome proximo do esperado.
constexpr size_t distancia_tolerada = 2;
// Bytes lidos do comeco de um arquivo para saber o que ele e.
constexpr size_t bytes_do_cabecalho = 256;
// Ate onde se procuram fontes abaixo de cada raiz, e quantas entradas no maximo.
constexpr int profundidade_dos_fontes = 6;
constexpr int entradas_dos_fontes = 2000;
// Bytes lidos de um fonte para achar o main.
constexpr size_t bytes_de_um_fonte = 1u << 20;

// Extensoes que nunca sao de um executavel: um fonte ou um texto com o nome do programa
// nao e um nome proximo dele.
static const char *const extensoes_de_texto[] = {".c",   ".cc",  ".cpp", ".cxx", ".h",
						 ".hpp", ".txt", ".md",  ".o",   ".zip"};

// As extensoes dos fontes, e se cada uma e de C.
static const std::pair<const char *, bool> extensoes_de_fonte[] = {
	{".c", true}, {".cc", false}, {".cpp", false}, {".cxx", false}};

static std::string minusculas(std::string s)
{
	for (char &c : s)
		if (c >= 'A' && c <= 'Z')
			c = static_cast<char>(c - 'A' + 'a');
	return s;
}

static bool de_texto(const std::string &nome)
{
	std::string n = minusculas(nome);
	for (const char *e : extensoes_de_texto) {
		std::string ext = e;
		if (n.size() > ext.size() && n.compare(n.size() - ext.size(), ext.size(), ext) == 0)
			return true;
	}
	return false;
}

// O nome sem caixa, sem extensao curta (.exe, .out) e com tracos e espacos como _.
static std::string normalizado(const std::string &nome)
{
	std::string n = minusculas(nome);
	size_t ponto = n.rfind('.');
	if (ponto != std::string::npos && ponto > 0 && n.size() - ponto <= 5)
		n.resize(ponto);
	for (char &c : n)
		if (c == '-' || c == ' ')
			c = '_';
	return n;
}

static size_t distancia(const std::string &a, const std::string &b)
{
	std::vector<size_t> linha(b.size() + 1);
	for (size_t j = 0; j <= b.size(); j++)
		linha[j] = j;
	for (size_t i = 1; i <= a.size(); i++) {
		size_t diagonal = linha[0];
		linha[0] = i;
		for (size_t j = 1; j <= b.size(); j++) {
			size_t acima = linha[j];
			linha[j] = std::min({linha[j] + 1, linha[j - 1] + 1,
					     diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
			diagonal = acima;
		}
	}
	return linha[b.size()];
}

static bool arquivo_comum(const std::string &caminho)
{
	struct stat st;
	return lstat(caminho.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A arquitetura desta maquina, tirada do proprio confere.
static bool mesma_maquina(const unsigned char *cabecalho, size_t n)
{
	unsigned char meu[bytes_do_cabecalho];
	int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
	if (fd == -1)
		return true;
	ssize_t lido = read(fd, meu, sizeof meu);
	close(fd);
	if (lido < static_cast<ssize_t>(sizeof(Elf64_Ehdr)) || n < sizeof(Elf64_Ehdr))
		return n >= EI_NIDENT;
	Elf64_Ehdr a;
	Elf64_Ehdr b;
	std::memcpy(&a, meu, sizeof a);
	std::memcpy(&b, cabecalho, sizeof b);
	return a.e_ident[EI_CLASS] == b.e_ident[EI_CLASS] && a.e_machine == b.e_machine;
}

std::string por_que_nao_roda(const std::string &caminho)
{
	int fd = open(caminho.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
	if (fd == -1)
		return std::string("não dá para ler o arquivo: ") + std::strerror(errno);
	unsigned char c[bytes_do_cabecalho] = {};
	ssize_t lido = read(fd, c, sizeof c);
	close(fd);
	size_t n = lido > 0 ? static_cast<size_t>(lido) : 0;
	if (n == 0)
		return "é um arquivo vazio, não um executável do Linux";
	if (n >= 4 && std::memcmp(c, ELFMAG, SELFMAG) == 0) {
		if (!mesma_maquina(c, n))
			return "é um executável de outra arquitetura, não desta máquina";
	} else if (n >= 2 && c[0] == 'M' && c[1] == 'Z') {
		return "é um executável do Windows, não do Linux";
	} else if (n >= 4 && (std::memcmp(c, "\xcf\xfa\xed\xfe", 4) == 0 ||
			      std::memcmp(c, "\xca\xfe\xba\xbe", 4) == 0)) {
		return "é um executável do macOS, não do Linux";
	} else if (n >= 2 && c[0] == '#' && c[1] == '!') {
		std::string linha(reinterpret_cast<const char *>(c) + 2, n - 2);
		linha = linha.substr(0, linha.find('\n'));
		size_t comeco = linha.find_first_not_of(" \t");
		std::string interpretador =
			comeco == std::string::npos
				? ""
				: linha.substr(comeco, linha.find_first_of(" \t", comeco) - comeco);
		if (!linha.empty() && linha.back() == '\r')
			return "é um script com fins de linha do Windows (CR LF): o Linux procura "
			       "o "
			       "interpretador " +
			       visivel(interpretador) + ", que não existe";
		if (interpretador.empty() || access(interpretador.c_str(), X_OK) != 0)
			return "é um script cujo interpretador " + visivel(interpretador) +
			       " não existe nesta máquina";
	} else {
		return "não é um executável do Linux (não começa por ELF nem por #!)";
	}
	if (access(caminho.c_str(), X_OK) != 0)
		return "não tem permissão de execução (chmod +x)";
	return "";
}

// Os arquivos comuns da pasta, em ordem.
static std::vector<std::string> arquivos_da_pasta(const std::string &pasta, std::string *erro)
{
	std::vector<std::string> r;
	DIR *d = opendir(pasta.c_str());
	if (d == nullptr) {
		*erro = std::string("não dá para ler a pasta (") + std::strerror(errno) + ")";
		return r;
	}
	while (dirent *e = readdir(d)) {
		std::string nome = e->d_name;
		if (nome != "." && nome != ".." && arquivo_comum(pasta + "/" + nome))
			r.push_back(nome);
	}
	closedir(d);
	std::sort(r.begin(), r.end());
	return r;
}

// Um arquivo de nome proximo do programa, se houver so um tao proximo.
static std::string nome_proximo(const std::string &programa, const std::vector<std::string> &nomes)
{
	std::string melhor;
	size_t menor = distancia_tolerada + 1;
	bool empate = false;
	for (const std::string &n : nomes) {
		if (de_texto(n))
			continue;
		size_t d = distancia(normalizado(n), programa);
		if (d < menor) {
			menor = d;
			melhor = n;
			empate = false;
		} else if (d == menor) {
			empate = true;
		}
	}
	return empate ? "" : melhor;
}

bool pasta_do_moodle(const std::string &nome, std::string *aluno, std::string *participante)
{
	std::string n = nome;
	while (!n.empty() && n.back() == '/')
		n.pop_back();
	n = n.substr(n.rfind('/') == std::string::npos ? 0 : n.rfind('/') + 1);
	if (!n.empty() && n.back() == '_')
		n.pop_back();
	size_t marca = n.rfind("_assignsubmission_");
	if (marca == std::string::npos)
		return false;
	size_t antes = n.rfind('_', marca - 1);
	if (marca == 0 || antes == std::string::npos || antes + 1 == marca)
		return false;
	std::string numero = n.substr(antes + 1, marca - antes - 1);
	for (char c : numero)
		if (c < '0' || c > '9')
			return false;
	*aluno = n.substr(0, antes);
	*participante = numero;
	return !aluno->empty();
}

// Um fonte achado numa raiz.
struct arquivo_de_fonte {
	size_t raiz;
	std::string pasta; // relativa a raiz
	std::string nome;
	bool em_c;
	bool tem_main;
};

// Uma pasta achada numa raiz.
struct pasta_achada {
	size_t raiz;
	std::string caminho; // relativo a raiz
};

static std::string junta_caminho(const std::string &a, const std::string &b)
{
	return a.empty() ? b : b.empty() ? a : a + "/" + b;
}

// A extensao de fonte do nome: o nome sem ela, e se e de C. Falso se nao e fonte.
static bool e_fonte(const std::string &nome, std::string *tronco, bool *em_c)
{
	std::string n = minusculas(nome);
	for (const auto &[ext, c] : extensoes_de_fonte) {
		std::string e = ext;
		if (n.size() > e.size() && n.compare(n.size() - e.size(), e.size(), e) == 0) {
			*tronco = nome.substr(0, nome.size() - e.size());
			*em_c = c;
			return true;
		}
	}
	return false;
}

bool tem_main(const std::string &texto)
{
	// Tira comentarios, textos e caracteres entre aspas; sobra o codigo.
	std::string codigo;
	for (size_t k = 0; k < texto.size(); k++) {
		char c = texto[k];
		if (c == '/' && k + 1 < texto.size() && texto[k + 1] == '/') {
			k = texto.find('\n', k);
			if (k == std::string::npos)
				break;
		} else if (c == '/' && k + 1 < texto.size() && texto[k + 1] == '*') {
			k = texto.find("*/", k + 2);
			if (k == std::string::npos)
				break;
			k++;
			codigo += ' ';
		} else if (c == '"' || c == '\'') {
			for (k++; k < texto.size() && texto[k] != c && texto[k] != '\n'; k++)
				if (texto[k] == '\\')
					k++;
			codigo += ' ';
		} else {
			codigo += c;
		}
	}
	auto letra = [](char c) {
		return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
		       c == '_';
	};
	for (size_t k = codigo.find("main"); k != std::string::npos;
	     k = codigo.find("main", k + 1)) {
		if (k > 0 && letra(codigo[k - 1]))
			continue;
		size_t depois = codigo.find_first_not_of(" \t\r\n", k + 4);
		if (depois != std::string::npos && codigo[depois] == '(')
			return true;
	}
	return false;
}

static std::string le_comeco(const std::string &caminho)
{
	std::string r;
	int fd = open(caminho.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
	if (fd == -1)
		return r;
	char buf[65536];
	ssize_t n;
	while (r.size() < bytes_de_um_fonte && (n = read(fd, buf, sizeof buf)) > 0)
		r.append(buf, static_cast<size_t>(n));
	close(fd);
	return r;
}

// Os fontes e as pastas abaixo da raiz, sem seguir links, sem os ocultos.
static void procura(const std::vector<std::string> &raizes, size_t raiz,
		    const std::string &relativo, int fundo, int *entradas,
		    std::vector<arquivo_de_fonte> *fontes, std::vector<pasta_achada> *pastas)
{
	std::string pasta = junta_caminho(raizes[raiz], relativo);
	DIR *d = opendir(pasta.c_str());
	if (d == nullptr)
		return;
	std::vector<std::string> nomes;
	while (dirent *e = readdir(d))
		if (e->d_name[0] != '.' && std::strcmp(e->d_name, "__MACOSX") != 0)
			nomes.push_back(e->d_name);
	closedir(d);
	std::sort(nomes.begin(), nomes.end());
	for (const std::string &n : nomes) {
		if (++*entradas > entradas_dos_fontes)
			return;
		std::string r = junta_caminho(relativo, n);
		struct stat st;
		if (lstat((raizes[raiz] + "/" + r).c_str(), &st) != 0)
			continue;
		std::string tronco;
		bool em_c = false;
		if (S_ISDIR(st.st_mode) && fundo < profundidade_dos_fontes) {
			pastas->push_back({raiz, r});
			procura(raizes, raiz, r, fundo + 1, entradas, fontes, pastas);
		} else if (S_ISREG(st.st_mode) && e_fonte(n, &tronco, &em_c)) {
			fontes->push_back({raiz, relativo, n, em_c,
					   tem_main(le_comeco(raizes[raiz] + "/" + r))});
		}
	}
}

// Quao perto o nome esta do programa: 0 e o nome dele (sem caixa), 1 e um nome proximo,
// 2 e outro.
static int proximidade(const std::string &nome, const std::string &programa)
{
	if (minusculas(nome) == programa)
		return 0;
	return distancia(normalizado(nome + ".x"), programa) <= distancia_tolerada ? 1 : 2;
}

// O fonte com o main e os modulos da mesma pasta e da mesma lingua.
static fonte_achado fonte_em(const std::vector<std::string> &raizes,
			     const std::vector<arquivo_de_fonte> &fontes, const arquivo_de_fonte &f)
{
	fonte_achado r;
	r.raiz = raizes[f.raiz];
	r.pasta = f.pasta;
	r.principal = f.nome;
	r.em_c = f.em_c;
	for (const arquivo_de_fonte &m : fontes)
		if (m.raiz == f.raiz && m.pasta == f.pasta && m.nome != f.nome && !m.tem_main &&
		    m.em_c == f.em_c)
			r.modulos.push_back(m.nome);
	return r;
}

// Um fonte cujo caminho, como vai ao compilador, comeca por - ou @ seria lido como uma
// opcao (@x.cpp: as opcoes escritas em x.cpp; -B.cpp: outro montador): o motivo, ou vazio.
static std::string nome_de_opcao(const fonte_achado &f)
{
	std::vector<std::string> nomes = {f.principal};
	nomes.insert(nomes.end(), f.modulos.begin(), f.modulos.end());
	for (const std::string &n : nomes) {
		std::string caminho = junta_caminho(f.pasta, n);
		if (caminho[0] == '-' || caminho[0] == '@')
			return "o nome " + visivel(caminho) + " começa por " +
			       caminho.substr(0, 1) +
			       ", e o compilador o leria como uma opção, e não como um arquivo: " +
			       "renomeie-o (o arquivo ou a pasta) para um nome que comece por uma "
			       "letra";
	}
	return "";
}

// O fonte do programa: um arquivo com o nome dele, ou uma pasta com o nome dele que tem um
// main; o exato vence o proximo, o mais raso vence o mais fundo.
static bool acha_fonte(const std::string &programa, const std::vector<std::string> &raizes,
		       const std::vector<arquivo_de_fonte> &fontes,
		       const std::vector<pasta_achada> &pastas, programa_achado *p)
{
	for (int perto = 0; perto < 2; perto++) {
		const arquivo_de_fonte *melhor = nullptr;
		auto fundo = [](const std::string &s) {
			return std::count(s.begin(), s.end(), '/');
		};
		for (const arquivo_de_fonte &f : fontes) {
			std::string tronco;
			bool em_c = false;
			e_fonte(f.nome, &tronco, &em_c);
			if (proximidade(tronco, programa) == perto &&
			    (melhor == nullptr || fundo(f.pasta) < fundo(melhor->pasta)))
				melhor = &f;
		}
		for (const pasta_achada &d : pastas) {
			if (melhor != nullptr)
				break;
			size_t barra = d.caminho.rfind('/');
			std::string nome = barra == std::string::npos ? d.caminho
								      : d.caminho.substr(barra + 1);
			if (proximidade(nome, programa) != perto)
				continue;
			for (const arquivo_de_fonte &f : fontes)
				if (f.raiz == d.raiz && f.pasta == d.caminho && f.tem_main &&
				    melhor == nullptr)
					melhor = &f;
		}
		// Dois fontes para o programa na mesma pasta, em qualquer caixa: o compilador
		// ficaria com um deles sem dizer nada.
		for (const arquivo_de_fonte &f : fontes) {
			std::string tronco;
			bool em_c = false;
			e_fonte(f.nome, &tronco, &em_c);
			if (perto == 0 && melhor != nullptr && &f != melhor &&
			    f.raiz == melhor->raiz && f.pasta == melhor->pasta &&
			    proximidade(tronco, programa) == 0) {
				std::string a = junta_caminho(f.pasta, f.nome);
				std::string b = junta_caminho(melhor->pasta, melhor->nome);
				if (b < a)
					std::swap(a, b);
				p->fonte_recusado =
					"dois fontes para o mesmo programa: " + visivel(a) + " e " +
					visivel(b) + "; deixe só um deles";
				break;
			}
		}
		if (melhor != nullptr) {
			p->tem_fonte = true;
			p->fonte = fonte_em(raizes, fontes, *melhor);
			p->arquivo = junta_caminho(melhor->pasta, melhor->nome);
			p->nome_proximo = perto == 1;
			if (p->fonte_recusado.empty())
				p->fonte_recusado = nome_de_opcao(p->fonte);
			return true;
		}
	}
	return false;
}

aluno le_aluno(const entrega &e)
{
	aluno a;
	a.nome = e.nome;
	a.participante = e.participante;
	a.pasta = e.raizes.empty() ? e.pasta : e.raizes[0];
	a.mostrada = e.pasta;
	a.erro = e.erro;
	a.avisos = e.avisos;
	std::string nome;
	if (a.participante.empty() && pasta_do_moodle(e.pasta, &nome, &a.participante))
		a.nome = nome;
	if (!a.erro.empty())
		return a;
	struct stat st;
	if (stat(a.pasta.c_str(), &st) != 0) {
		a.erro = std::string("não existe (") + std::strerror(errno) + ")";
		return a;
	}
	if (!S_ISDIR(st.st_mode)) {
		a.erro = "não é uma pasta: dê a pasta de cada aluno, um zip ou a pasta do Moodle "
			 "(a pasta, e não os arquivos dela)";
		return a;
	}
	std::vector<std::string> nomes = arquivos_da_pasta(a.pasta, &a.erro);
	if (!a.erro.empty()) {
		a.erro += "; dê a leitura da pasta: chmod -R a+rX " + visivel(a.mostrada);
		return a;
	}
	std::vector<arquivo_de_fonte> fontes;
	std::vector<pasta_achada> pastas;
	for (size_t k = 0; k < e.raizes.size(); k++) {
		int entradas = 0;
		procura(e.raizes, k, "", 0, &entradas, &fontes, &pastas);
	}
	for (const std::string &programa : todos_os_programas) {
		programa_achado p;
		p.programa = programa;
		std::string executavel;
		bool executavel_proximo = false;
		if (std::find(nomes.begin(), nomes.end(), programa) != nomes.end()) {
			executavel = programa;
		} else {
			executavel = nome_proximo(programa, nomes);
			executavel_proximo = !executavel.empty();
		}
		if (acha_fonte(programa, e.raizes, fontes, pastas, &p)) {
			p.executavel_ignorado = executavel;
		} else if (!executavel.empty()) {
			p.arquivo = executavel;
			p.nome_proximo = executavel_proximo;
			p.problema = por_que_nao_roda(a.pasta + "/" + p.arquivo);
		}
		a.programas.push_back(p);
	}
	return a;
}

aluno le_pasta(const std::string &pasta)
{
	entrega e;
	e.nome = pasta;
	e.pasta = pasta;
	e.raizes = {pasta};
	return le_aluno(e);
}
