// Le a pasta de um aluno: acha os seis programas, por nome exato ou proximo, e diz em
// palavras por que um arquivo nao roda nesta maquina.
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

// Extensoes que nunca sao de um executavel: um fonte ou um texto com o nome do programa
// nao e um nome proximo dele.
static const char *const extensoes_de_texto[] = {".c",   ".cc",  ".cpp", ".cxx", ".h",
						 ".hpp", ".txt", ".md",  ".o",   ".zip"};

// Only ASCII letters change; the bytes of an accented UTF-8 letter pass through, so "Ç" and "ç"
// stay different.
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
		// The strict > leaves out a file named just ".c", which has no stem before the extension.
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
	// The 5 counts the dot: "soma.exe" (8 - 4 = 4) becomes "soma", while "soma.backup" (11 - 4 =
	// 7) stays whole. A leading dot is not taken for an extension.
	if (ponto != std::string::npos && ponto > 0 && n.size() - ponto <= 5)
		n.resize(ponto);
	for (char &c : n)
		if (c == '-' || c == ' ')
			c = '_';
	return n;
}

// Edit distance kept in a single row: before step i, linha[j] is the cost of turning the first i -
// 1 bytes of a into the first j of b. It counts bytes, not letters, so "ç" against "c" costs 2 in
// UTF-8.
static size_t distancia(const std::string &a, const std::string &b)
{
	std::vector<size_t> linha(b.size() + 1);
	for (size_t j = 0; j <= b.size(); j++)
		linha[j] = j;
	for (size_t i = 1; i <= a.size(); i++) {
		size_t diagonal = linha[0];
		linha[0] = i;
		for (size_t j = 1; j <= b.size(); j++) {
			// Saved before it is overwritten, since it is the diagonal neighbour of the next
			// column.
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
	// With lstat a symbolic link is seen as a link, not as its target, so it does not count as a
	// regular file.
	return lstat(caminho.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A arquitetura desta maquina, tirada do proprio confere.
static bool mesma_maquina(const unsigned char *cabecalho, size_t n)
{
	unsigned char meu[bytes_do_cabecalho];
	int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
	// With nothing to compare against, no difference of architecture is claimed.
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
	// Both fields sit at the same offsets in 32-bit and 64-bit ELF headers, so a 32-bit file can
	// be read through Elf64_Ehdr here.
	return a.e_ident[EI_CLASS] == b.e_ident[EI_CLASS] && a.e_machine == b.e_machine;
}

std::string por_que_nao_roda(const std::string &caminho)
{
	// O_NOFOLLOW makes a symbolic link fail here, and it is reported as unreadable.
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
		// The first word only: "#! /usr/bin/env python3" gives "/usr/bin/env", so python3 itself
		// is not looked for. Without a blank after the word, substr stops at the end of the line.
		std::string interpretador =
			comeco == std::string::npos
				? ""
				: linha.substr(comeco, linha.find_first_of(" \t", comeco) - comeco);
		// Tested before access(), which would also fail on "/bin/sh\r" but give the less useful
		// reason of a missing interpreter.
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
	// Comes last, so that chmod +x is suggested only for a file whose format has already been
	// accepted.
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
	// Starting one above the tolerance rejects distances of 3 or more. A distance of exactly 3 may
	// set empate, but melhor is still empty then, and a closer name clears it.
	size_t menor = distancia_tolerada + 1;
	bool empate = false;
	for (const std::string &n : nomes) {
		if (de_texto(n))
			continue;
		// Only the file name is normalised; a capital or a hyphen in programa would count as a
		// difference.
		size_t d = distancia(normalizado(n), programa);
		if (d < menor) {
			menor = d;
			melhor = n;
			empate = false;
		} else if (d == menor) {
			empate = true;
		}
	}
	// Distances 2, 2, 1 give the third file; 1, 1 give none, rather than a guess between the two.
	return empate ? "" : melhor;
}

// For example, "turma/Ana_Lima_1234567_assignsubmission_file_/" gives "Ana_Lima" and "1234567":
// the path and the final _ go first, then the number is sought backwards from the marker, so
// underscores in the name survive.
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
	// If marca is 0, marca - 1 wraps to the largest size_t and rfind searches the whole string;
	// the test below discards that result.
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

// On an error in the folder itself, erro is set and programas stays empty; a problem in one
// program goes to its own problema and does not stop the others.
aluno le_pasta(const std::string &pasta)
{
	aluno a;
	a.nome = pasta;
	a.pasta = pasta;
	std::string nome;
	if (pasta_do_moodle(pasta, &nome, &a.participante))
		a.nome = nome;
	struct stat st;
	// Here stat follows links, so the folder itself may be given through one, unlike the files
	// inside it.
	if (stat(pasta.c_str(), &st) != 0) {
		a.erro = std::string("não existe (") + std::strerror(errno) + ")";
		return a;
	}
	if (!S_ISDIR(st.st_mode)) {
		a.erro = "não é uma pasta";
		return a;
	}
	std::vector<std::string> nomes = arquivos_da_pasta(pasta, &a.erro);
	// An empty list alone would not tell an unreadable folder from an empty one, so erro decides.
	if (!a.erro.empty()) {
		a.erro += "; dê a leitura da pasta: chmod -R a+rX " + visivel(pasta);
		return a;
	}
	for (const std::string &programa : todos_os_programas) {
		programa_achado p;
		p.programa = programa;
		// An exact name wins without looking at near ones. "Soma" for "soma" is not exact: it
		// comes back from nome_proximo at distance 0 and is marked as near.
		if (std::find(nomes.begin(), nomes.end(), programa) != nomes.end()) {
			p.arquivo = programa;
		} else {
			p.arquivo = nome_proximo(programa, nomes);
			p.nome_proximo = !p.arquivo.empty();
		}
		if (!p.arquivo.empty())
			p.problema = por_que_nao_roda(pasta + "/" + p.arquivo);
		a.programas.push_back(p);
	}
	return a;
}
