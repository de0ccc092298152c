// Le o que o professor da: pastas de alunos, a pasta ou o zip do Moodle, e os zips que os
// alunos puseram no que entregaram, desempacotados pela libarchive com limites.
#include "entrega.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include "arquivos.h"
#include "isolamento.h"
#include "processo.h"

constexpr long long mib = 1024 * 1024;
// Bytes lidos de cada vez de um arquivo compactado.
constexpr size_t bloco_de_leitura = 65536;
// Quantas pastas abaixo de uma raiz se procuram zips de aluno, e quantas entradas no maximo.
constexpr int profundidade_de_busca = 8;
constexpr int entradas_de_busca = 4000;

// O que marca um nome do Moodle de uma submissao de arquivos.
constexpr const char *marca_do_moodle = "_assignsubmission_file";

// Extensoes dos arquivos compactados que se abrem; um mtree, que a libarchive tambem le,
// traria arquivos desta maquina para dentro da pasta, e fica de fora.
static const char *const extensoes_compactadas[] = {
	".zip", ".7z", ".rar", ".tar", ".tar.gz", ".tgz", ".tar.bz2", ".tbz2", ".tar.xz", ".txz"};

static std::string minusculas(std::string s)
{
	for (char &c : s)
		if (c >= 'A' && c <= 'Z')
			c = static_cast<char>(c - 'A' + 'a');
	return s;
}

static bool termina_com(const std::string &nome, const std::string &fim)
{
	std::string n = minusculas(nome);
	return n.size() > fim.size() && n.compare(n.size() - fim.size(), fim.size(), fim) == 0;
}

static bool e_compactado(const std::string &nome)
{
	for (const char *e : extensoes_compactadas)
		if (termina_com(nome, e))
			return true;
	return false;
}

// Extensoes de fontes: um arquivo destes no alto de uma turma e de um aluno, nao um
// documento esquecido ali.
static const char *const extensoes_de_programa[] = {".c",   ".cc", ".cpp", ".cxx",
						    ".hpp", ".h",  ".exe", ".out"};

static std::string base(std::string caminho)
{
	while (caminho.size() > 1 && caminho.back() == '/')
		caminho.pop_back();
	size_t barra = caminho.rfind('/');
	return barra == std::string::npos ? caminho : caminho.substr(barra + 1);
}

// O arquivo pode ser um programa de aluno: um fonte, um executavel do Linux ou um script, ou
// o nome de um dos seis. Se nao, e um documento (um LEIAME.txt, um PDF do enunciado).
static bool parece_programa(const std::string &caminho)
{
	for (const char *e : extensoes_de_programa)
		if (termina_com(caminho, e))
			return true;
	std::string n = minusculas(base(caminho));
	for (const char *p : {"maiusculas", "minusculas", "ficha"})
		if (n.find(p) != std::string::npos)
			return true;
	int fd = open(caminho.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
	if (fd == -1)
		return false;
	char c[4] = {};
	bool programa = read(fd, c, sizeof c) == sizeof c && (std::memcmp(c,
									  "\x7f"
									  "ELF",
									  4) == 0 ||
							      (c[0] == '#' && c[1] == '!'));
	close(fd);
	return programa;
}

// Um arquivo solto no alto da turma, que fica de fora: o nome e por que.
static std::string ignorado(const std::string &nome)
{
	return nome_visivel(nome) + ": não é uma pasta de aluno nem um zip";
}

// ---- desempacotar ----

// As partes de um nome de dentro do arquivo; vazio, com o motivo, se ele sai da pasta.
static std::vector<std::string> partes_seguras(const std::string &nome, std::string *erro)
{
	std::vector<std::string> partes;
	if (!nome.empty() && nome[0] == '/') {
		*erro = "o nome " + visivel(nome) + " é um caminho absoluto";
		return partes;
	}
	size_t k = 0;
	while (k <= nome.size()) {
		size_t fim = nome.find('/', k);
		if (fim == std::string::npos)
			fim = nome.size();
		std::string p = nome.substr(k, fim - k);
		if (p == "..") {
			*erro = "o nome " + visivel(nome) + " sai da pasta";
			partes.clear();
			return partes;
		}
		if (!p.empty() && p != ".")
			partes.push_back(p);
		k = fim + 1;
	}
	return partes;
}

// Cria, se preciso, e abre as n primeiras partes como pastas, uma por uma e sem seguir
// links. Devolve o descritor da ultima, ou -1.
static int abre_pastas(int raiz, const std::vector<std::string> &partes, size_t n)
{
	int fd = fcntl(raiz, F_DUPFD_CLOEXEC, 0);
	for (size_t k = 0; k < n && fd != -1; k++) {
		if (mkdirat(fd, partes[k].c_str(), 0700) != 0 && errno != EEXIST) {
			close(fd);
			return -1;
		}
		int dentro = openat(fd, partes[k].c_str(),
				    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
		close(fd);
		fd = dentro;
	}
	return fd;
}

struct desempacotando {
	struct archive *a;
	int raiz;
	long long *bytes;
	long *arquivos;
	std::string erro;
};

static std::string excede_bytes()
{
	return "passa de " + std::to_string(bytes_desempacotados_maximo / mib) +
	       " MiB desempacotado";
}

// Escreve os dados da entrada atual no descritor, descontando do orcamento o tamanho que o
// arquivo passa a ter.
static bool escreve_dados(desempacotando *d, int fd)
{
	const void *bloco = nullptr;
	size_t tamanho = 0;
	la_int64_t onde = 0;
	long long tem = 0;
	for (;;) {
		int r = archive_read_data_block(d->a, &bloco, &tamanho, &onde);
		if (r == ARCHIVE_EOF)
			return true;
		if (r < ARCHIVE_WARN) {
			d->erro = std::string("não deu para ler: ") + archive_error_string(d->a);
			return false;
		}
		long long ate = static_cast<long long>(onde) + static_cast<long long>(tamanho);
		if (ate > tem) {
			*d->bytes -= ate - tem;
			tem = ate;
		}
		if (*d->bytes < 0) {
			d->erro = excede_bytes();
			return false;
		}
		if (tamanho > 0 && pwrite(fd, bloco, tamanho, static_cast<off_t>(onde)) !=
					   static_cast<ssize_t>(tamanho)) {
			d->erro = std::string("não deu para escrever: ") + std::strerror(errno);
			return false;
		}
	}
}

// Um executavel do Linux ou um script vindo de um zip perde o bit de execucao no Moodle. O
// descritor se le: por isso o arquivo se abre para ler e escrever.
static void executavel_se_parece(int fd, mode_t modo)
{
	char c[4] = {};
	bool programa = pread(fd, c, sizeof c, 0) == sizeof c && (std::memcmp(c,
									      "\x7f"
									      "ELF",
									      4) == 0 ||
								  (c[0] == '#' && c[1] == '!'));
	fchmod(fd, programa || (modo & 0111) != 0 ? 0755 : 0644);
}

// Uma entrada do arquivo: so pastas e arquivos comuns passam.
static bool uma_entrada(desempacotando *d, struct archive_entry *e)
{
	const char *utf8 = archive_entry_pathname_utf8(e);
	const char *cru = archive_entry_pathname(e);
	if (utf8 == nullptr && cru == nullptr) {
		d->erro = "tem um nome que não se lê como texto";
		return false;
	}
	std::string nome = utf8 != nullptr ? utf8 : cru;
	if (--*d->arquivos < 0) {
		d->erro = "tem mais de " + std::to_string(arquivos_desempacotados_maximo) +
			  " arquivos";
		return false;
	}
	mode_t tipo = archive_entry_filetype(e);
	if (archive_entry_hardlink(e) != nullptr || tipo == AE_IFLNK) {
		d->erro = visivel(nome) + " é um link";
		return false;
	}
	if (tipo != AE_IFREG && tipo != AE_IFDIR) {
		d->erro = visivel(nome) + " é um dispositivo, um fifo ou um socket";
		return false;
	}
	std::vector<std::string> partes = partes_seguras(nome, &d->erro);
	if (!d->erro.empty())
		return false;
	if (partes.empty())
		return true;
	if (archive_entry_size_is_set(e) && archive_entry_size(e) > *d->bytes) {
		d->erro = excede_bytes();
		return false;
	}
	bool pasta = tipo == AE_IFDIR;
	int fd = abre_pastas(d->raiz, partes, pasta ? partes.size() : partes.size() - 1);
	if (fd == -1) {
		d->erro = "não deu para criar a pasta de " + visivel(nome) + ": " +
			  std::strerror(errno);
		return false;
	}
	if (pasta) {
		close(fd);
		return true;
	}
	int arquivo = openat(fd, partes.back().c_str(),
			     O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
	close(fd);
	if (arquivo == -1) {
		d->erro = errno == EEXIST ? "tem dois arquivos chamados " + visivel(nome)
					  : "não deu para criar " + visivel(nome) + ": " +
						    std::strerror(errno);
		return false;
	}
	bool ok = escreve_dados(d, arquivo);
	executavel_se_parece(arquivo, archive_entry_perm(e));
	close(arquivo);
	return ok;
}

std::string desempacota(const std::string &arquivo, const std::string &pasta, long long *bytes,
			long *arquivos)
{
	if (mkdir(pasta.c_str(), 0700) != 0)
		return std::string("não deu para criar a pasta: ") + std::strerror(errno);
	// A libarchive converte os nomes para a lingua do processo, que e a "C": um nome
	// acentuado nao se converteria. Durante a leitura, esta thread fala UTF-8.
	locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
	locale_t antes = utf8 != nullptr ? uselocale(utf8) : nullptr;
	desempacotando d;
	d.bytes = bytes;
	d.arquivos = arquivos;
	d.raiz = open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
	d.a = archive_read_new();
	archive_read_support_format_zip(d.a);
	archive_read_support_format_7zip(d.a);
	archive_read_support_format_rar(d.a);
	archive_read_support_format_rar5(d.a);
	archive_read_support_format_tar(d.a);
	archive_read_support_filter_gzip(d.a);
	archive_read_support_filter_bzip2(d.a);
	archive_read_support_filter_xz(d.a);
	if (d.raiz == -1)
		d.erro = std::string("não deu para abrir a pasta: ") + std::strerror(errno);
	else if (archive_read_open_filename(d.a, arquivo.c_str(), bloco_de_leitura) != ARCHIVE_OK)
		d.erro = std::string("não é um arquivo compactado que se leia: ") +
			 archive_error_string(d.a);
	while (d.erro.empty()) {
		struct archive_entry *e = nullptr;
		int r = archive_read_next_header(d.a, &e);
		if (r == ARCHIVE_EOF)
			break;
		if (r < ARCHIVE_WARN)
			d.erro = std::string("não deu para ler: ") + archive_error_string(d.a);
		else
			uma_entrada(&d, e);
	}
	archive_read_free(d.a);
	if (utf8 != nullptr) {
		uselocale(antes);
		freelocale(utf8);
	}
	if (d.raiz != -1)
		close(d.raiz);
	if (!d.erro.empty())
		descarta_pasta_do_aluno(pasta);
	return d.erro;
}

// ---- o Moodle ----

bool nome_do_moodle(const std::string &nome, std::string *aluno, std::string *participante,
		    std::string *arquivo)
{
	std::string n = base(nome);
	size_t marca = n.find(marca_do_moodle);
	if (marca == std::string::npos || marca == 0)
		return false;
	std::string depois = n.substr(marca + std::strlen(marca_do_moodle));
	if (!depois.empty() && depois[0] != '_')
		return false;
	size_t antes = n.rfind('_', marca - 1);
	if (antes == std::string::npos || antes == 0 || antes + 1 == marca)
		return false;
	std::string numero = n.substr(antes + 1, marca - antes - 1);
	if (numero.find_first_not_of("0123456789") != std::string::npos)
		return false;
	*aluno = n.substr(0, antes);
	*participante = numero;
	*arquivo = depois.empty() ? "" : depois.substr(1);
	return true;
}

// ---- a turma ----

// Tudo o que se le de uma chamada: a turma, o orcamento e as pastas novas ja feitas.
struct leitura {
	turma_entregue t;
	long long bytes = bytes_desempacotados_maximo;
	long arquivos = arquivos_desempacotados_maximo;
	int pastas_novas = 0;
};

// Uma pasta nova no rascunho, que e criado na primeira vez.
static std::string pasta_nova(leitura *l, const std::string &tipo)
{
	if (l->t.rascunho.empty()) {
		l->t.rascunho = pasta_temporaria_nova("confere-entrega");
		if (l->t.rascunho.empty())
			return "";
	}
	return l->t.rascunho + "/" + tipo + "-" + std::to_string(++l->pastas_novas);
}

// Os nomes de uma pasta, em ordem, sem os de sistema que um zip do macOS traz.
static std::vector<std::string> nomes_em(const std::string &pasta)
{
	std::vector<std::string> r;
	DIR *d = opendir(pasta.c_str());
	if (d == nullptr)
		return r;
	while (dirent *e = readdir(d)) {
		std::string n = e->d_name;
		if (n != "." && n != ".." && n != "__MACOSX" && n != ".DS_Store")
			r.push_back(n);
	}
	closedir(d);
	std::sort(r.begin(), r.end());
	return r;
}

static bool e_pasta(const std::string &caminho)
{
	struct stat st;
	return lstat(caminho.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static bool e_arquivo(const std::string &caminho)
{
	struct stat st;
	return lstat(caminho.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Copia um arquivo solto da pasta do Moodle para a pasta do aluno, sem seguir links.
static std::string copia_solto(const std::string &de, const std::string &para, leitura *l)
{
	int a = open(de.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
	if (a == -1)
		return std::strerror(errno);
	int b = open(para.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
	std::string erro = b == -1 ? std::strerror(errno) : "";
	char buf[bloco_de_leitura];
	ssize_t n = 0;
	while (erro.empty() && (n = read(a, buf, sizeof buf)) > 0) {
		l->bytes -= n;
		if (l->bytes < 0)
			erro = excede_bytes();
		else if (write(b, buf, static_cast<size_t>(n)) != n)
			erro = std::strerror(errno);
	}
	if (n < 0 && erro.empty())
		erro = std::strerror(errno);
	if (b != -1) {
		executavel_se_parece(b, 0);
		close(b);
	}
	close(a);
	return erro;
}

// Os alunos dos nomes dados de uma pasta do Moodle: uma pasta ou arquivos soltos por aluno.
// Falso se nenhum nome e do Moodle.
static bool le_moodle_em(const std::string &pasta, const std::vector<std::string> &nomes,
			 const std::string &mostrada, leitura *l)
{
	std::vector<std::string> chaves;
	std::vector<size_t> indices;
	std::vector<std::string> soltos;    // a pasta nova de cada aluno com arquivos soltos
	std::vector<std::string> ignorados; // o que nao e do Moodle, se a pasta e do Moodle
	for (const std::string &n : nomes) {
		std::string aluno;
		std::string participante;
		std::string arquivo;
		if (!nome_do_moodle(n, &aluno, &participante, &arquivo)) {
			if (e_arquivo(pasta + "/" + n))
				ignorados.push_back(ignorado(mostrada + "/" + n));
			else if (e_pasta(pasta + "/" + n))
				ignorados.push_back(nome_visivel(mostrada + "/" + n) +
						    ": não tem o nome de uma entrega do Moodle");
			continue;
		}
		std::string chave = aluno + "_" + participante;
		auto k = static_cast<size_t>(std::find(chaves.begin(), chaves.end(), chave) -
					     chaves.begin());
		if (k == chaves.size()) {
			chaves.push_back(chave);
			soltos.emplace_back();
			indices.push_back(l->t.alunos.size());
			entrega e;
			e.nome = aluno;
			e.participante = participante;
			e.pasta = mostrada + "/" + chave + marca_do_moodle;
			l->t.alunos.push_back(e);
		}
		entrega &e = l->t.alunos[indices[k]];
		std::string caminho = pasta + "/" + n;
		if (arquivo.empty() && e_pasta(caminho)) {
			e.pasta = mostrada + "/" + n;
			e.raizes.push_back(caminho);
		} else if (!arquivo.empty() && e_arquivo(caminho)) {
			if (soltos[k].empty()) {
				soltos[k] = pasta_nova(l, "moodle");
				if (soltos[k].empty() || mkdir(soltos[k].c_str(), 0700) != 0) {
					e.erro = std::string("não deu para criar uma pasta "
							     "temporária: ") +
						 std::strerror(errno);
					continue;
				}
				e.raizes.push_back(soltos[k]);
			}
			std::string erro = copia_solto(caminho, soltos[k] + "/" + arquivo, l);
			if (!erro.empty())
				e.avisos.push_back("o arquivo " + visivel(n) +
						   " ficou de fora: " + erro);
		}
	}
	if (!chaves.empty())
		l->t.ignorados.insert(l->t.ignorados.end(), ignorados.begin(), ignorados.end());
	return !chaves.empty();
}

static bool le_moodle(const std::string &pasta, const std::string &mostrada, leitura *l)
{
	return le_moodle_em(pasta, nomes_em(pasta), mostrada, l);
}

// A pasta de um caminho dado, sem a barra do fim.
static std::string pasta_de(std::string caminho)
{
	while (caminho.size() > 1 && caminho.back() == '/')
		caminho.pop_back();
	size_t barra = caminho.rfind('/');
	return barra == std::string::npos ? "." : barra == 0 ? "/" : caminho.substr(0, barra);
}

// Um arquivo solto do Moodle (Nome_123_assignsubmission_file_arquivo.cpp) dado sozinho?
static bool solto_do_moodle(const std::string &caminho)
{
	std::string aluno;
	std::string participante;
	std::string arquivo;
	return e_arquivo(caminho) && !termina_com(caminho, ".zip") &&
	       nome_do_moodle(caminho, &aluno, &participante, &arquivo) && !arquivo.empty();
}

// O que veio num zip do professor: a turma do Moodle; uma pasta so, que se abre; os
// arquivos de um aluno so; ou uma pasta por aluno.
static void le_zip(const std::string &pasta, const std::string &mostrada, leitura *l)
{
	if (le_moodle(pasta, mostrada, l))
		return;
	std::vector<std::string> nomes = nomes_em(pasta);
	std::vector<std::string> pastas;
	std::vector<std::string> documentos; // arquivos soltos que nao sao de programa
	for (const std::string &n : nomes)
		if (e_pasta(pasta + "/" + n))
			pastas.push_back(n);
		else if (e_arquivo(pasta + "/" + n) && !e_compactado(n) &&
			 !parece_programa(pasta + "/" + n))
			documentos.push_back(n);
	// Uma pasta por aluno e, ao lado, so documentos: os documentos ficam de fora.
	if (pastas.size() >= 2 && pastas.size() + documentos.size() == nomes.size()) {
		for (const std::string &n : documentos)
			l->t.ignorados.push_back(ignorado(mostrada + "/" + n));
		nomes = pastas;
	}
	if (pastas.size() == 1 && nomes.size() == 1) {
		le_zip(pasta + "/" + pastas[0], mostrada + "/" + pastas[0], l);
		return;
	}
	if (pastas.size() < nomes.size() || pastas.empty()) {
		entrega e;
		e.nome = mostrada;
		e.pasta = mostrada;
		e.raizes = {pasta};
		l->t.alunos.push_back(e);
		return;
	}
	for (const std::string &n : pastas) {
		entrega e;
		e.nome = mostrada + "/" + n;
		e.pasta = e.nome;
		e.raizes = {pasta + "/" + n};
		l->t.alunos.push_back(e);
	}
}

// Os arquivos compactados abaixo de uma raiz, com o caminho relativo a ela.
static void compactados_em(const std::string &raiz, const std::string &relativo, int fundo,
			   int *entradas, std::vector<std::string> *achados)
{
	if (fundo > profundidade_de_busca)
		return;
	std::string pasta = relativo.empty() ? raiz : raiz + "/" + relativo;
	for (const std::string &n : nomes_em(pasta)) {
		if (++*entradas > entradas_de_busca)
			return;
		std::string r = relativo.empty() ? n : relativo + "/" + n;
		if (e_pasta(raiz + "/" + r))
			compactados_em(raiz, r, fundo + 1, entradas, achados);
		else if (e_compactado(n) && e_arquivo(raiz + "/" + r))
			achados->push_back(r);
	}
}

// A primeira pasta ou arquivo abaixo da raiz com o nome de uma entrega do Moodle de outro
// participante (que nao o dado), com o caminho relativo; vazio se nao ha.
static std::string entrega_de_outro(const std::string &raiz, const std::string &relativo,
				    const std::string &participante, int fundo, int *entradas,
				    std::string *dono)
{
	if (fundo > profundidade_de_busca)
		return "";
	std::string pasta = relativo.empty() ? raiz : raiz + "/" + relativo;
	for (const std::string &n : nomes_em(pasta)) {
		if (++*entradas > entradas_de_busca)
			return "";
		std::string r = relativo.empty() ? n : relativo + "/" + n;
		std::string aluno;
		std::string numero;
		std::string arquivo;
		if (nome_do_moodle(n, &aluno, &numero, &arquivo) && numero != participante) {
			*dono = aluno;
			return r;
		}
		if (e_pasta(raiz + "/" + r)) {
			std::string achado =
				entrega_de_outro(raiz, r, participante, fundo + 1, entradas, dono);
			if (!achado.empty())
				return achado;
		}
	}
	return "";
}

// Desempacota os zips que o aluno entregou, e os que vieram neles, cada um numa raiz nova.
// Um zip perigoso fica de fora, com o motivo.
static void abre_os_zips_do_aluno(entrega *e, leitura *l)
{
	std::vector<int> fundo(e->raizes.size(), 0);
	for (size_t k = 0; k < e->raizes.size(); k++) {
		std::vector<std::string> achados;
		int entradas = 0;
		compactados_em(e->raizes[k], "", 0, &entradas, &achados);
		if (fundo[k] >= zips_aninhados_maximo) {
			for (const std::string &z : achados)
				e->avisos.push_back("o arquivo " + visivel(z) +
						    " ficou fechado: está "
						    "dentro de " +
						    std::to_string(zips_aninhados_maximo) +
						    " arquivos compactados, um dentro do outro");
			continue;
		}
		for (const std::string &z : achados) {
			std::string destino = pasta_nova(l, "aluno");
			std::string erro = destino.empty()
						   ? "não deu para criar uma pasta temporária"
						   : desempacota(e->raizes[k] + "/" + z, destino,
								 &l->bytes, &l->arquivos);
			// A entrega de outro aluno dentro do zip deste: os fontes dela seriam
			// conferidos como se fossem dele.
			std::string dono;
			int vistas = 0;
			std::string alheia =
				erro.empty() ? entrega_de_outro(destino, "", e->participante, 0,
								&vistas, &dono)
					     : "";
			if (!alheia.empty())
				erro = "traz " + visivel(alheia) +
				       ", que tem o nome de uma entrega do Moodle de outro aluno "
				       "(" +
				       visivel(dono) + ")";
			if (!erro.empty()) {
				e->avisos.push_back("o arquivo " + visivel(z) +
						    " foi recusado: " + erro);
				continue;
			}
			e->raizes.push_back(destino);
			fundo.push_back(fundo[k] + 1);
		}
	}
}

turma_entregue le_entregas(const std::vector<std::string> &argumentos)
{
	leitura l;
	std::vector<std::string> pastas_dos_soltos;
	for (size_t i = 0; i < argumentos.size(); i++) {
		const std::string &a = argumentos[i];
		// Os arquivos soltos de um ./confere pasta/*: os da mesma pasta se juntam por
		// aluno, como na pasta inteira.
		if (solto_do_moodle(a)) {
			std::string mae = pasta_de(a);
			if (std::find(pastas_dos_soltos.begin(), pastas_dos_soltos.end(), mae) !=
			    pastas_dos_soltos.end())
				continue;
			pastas_dos_soltos.push_back(mae);
			std::vector<std::string> nomes;
			for (size_t j = i; j < argumentos.size(); j++)
				if (solto_do_moodle(argumentos[j]) &&
				    pasta_de(argumentos[j]) == mae)
					nomes.push_back(base(argumentos[j]));
			le_moodle_em(mae, nomes, mae, &l);
			continue;
		}
		struct stat st;
		std::string aluno;
		std::string participante;
		std::string arquivo;
		if (stat(a.c_str(), &st) == 0 && S_ISREG(st.st_mode) && termina_com(a, ".zip")) {
			std::string destino = pasta_nova(&l, "zip");
			std::string erro =
				destino.empty()
					? std::string("não deu para criar uma pasta temporária: ") +
						  std::strerror(errno)
					: desempacota(a, destino, &l.bytes, &l.arquivos);
			if (!erro.empty()) {
				l.t.erro = "zip recusado, nada foi conferido: " + nome_visivel(a) +
					   ": " + erro;
				return l.t;
			}
			le_zip(destino, a, &l);
			continue;
		}
		if (stat(a.c_str(), &st) != 0) {
			l.t.erro = nome_visivel(a) +
				   (errno == ENOENT
					    ? std::string(" não existe")
					    : " não se abre (" + std::string(std::strerror(errno)) +
						      ")") +
				   ": confira o caminho (a pasta do aluno, um zip ou a pasta do "
				   "Moodle)";
			return l.t;
		}
		// Um documento ao lado das pastas dos alunos (o * da turma o traz) fica de fora.
		if (argumentos.size() > 1 && S_ISREG(st.st_mode) && !e_compactado(a) &&
		    !parece_programa(a)) {
			l.t.ignorados.push_back(ignorado(a));
			continue;
		}
		if (!S_ISDIR(st.st_mode)) {
			l.t.erro = nome_visivel(a) +
				   " não é uma pasta: dê a pasta do aluno (a pasta, " +
				   "e não os arquivos dela), um zip ou a pasta do Moodle";
			return l.t;
		}
		if (!nome_do_moodle(a, &aluno, &participante, &arquivo) && le_moodle(a, a, &l))
			continue;
		// Uma pasta de um aluno so; o que ha de errado com ela a entrada diz.
		entrega e;
		e.nome = a;
		while (e.nome.size() > 1 && e.nome.back() == '/')
			e.nome.pop_back();
		e.pasta = a;
		e.raizes = {a};
		l.t.alunos.push_back(e);
	}
	for (entrega &e : l.t.alunos)
		if (e.erro.empty())
			abre_os_zips_do_aluno(&e, &l);
	return l.t;
}

void descarta_entregas(turma_entregue *t)
{
	descarta_pasta_do_aluno(t->rascunho);
	t->rascunho.clear();
}
