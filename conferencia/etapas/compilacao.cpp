// Compila os fontes dos alunos no isolamento, com cache e ao mesmo tempo, e deixa cada
// executavel numa pasta que o confere roda.
#include "compilacao.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>

#include <dirent.h>
#include <fcntl.h>
#include <nettle/sha2.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "arquivos.h"
#include "descritores.h"
#include "ferramenta.h"
#include "isolamento.h"
#include "maquina.h"
#include "processo.h"
#include "texto.h"

constexpr long mib = 1024L * 1024L;
// Um executavel compilado, ou as mensagens de uma compilacao, nunca passa disto.
constexpr size_t maior_executavel = 256u << 20;
// Uma linha de mensagem mostrada nunca passa disto.
constexpr size_t maior_linha = 300;
// Os arquivos de uma raiz que entram no hash: os mesmos que a copia leva.
constexpr int entradas_do_hash = 1000;
// A versao do formato do cache: trocar o que se guarda invalida o que havia.
constexpr const char *versao_do_cache = "confere-cache-2";
// As mensagens guardadas de uma compilacao, em linhas, e o maior arquivo de status.
constexpr int linhas_guardadas = 1000;
constexpr size_t maior_status = 4096;

// Os padroes das linguas, que --flags nao troca.
constexpr const char *padrao_cpp = "-std=c++17";
constexpr const char *padrao_c = "-std=c11";

// As construcoes de cada programa, com o sufixo do arquivo e as opcoes a mais. A com
// sanitizador poe tambem as variaveis locais a um padrao: serve as duas conferencias, e
// cada programa compila uma vez a menos.
enum class construcao { padrao, sanitizada, zero, depuracao };
constexpr construcao extras[] = {construcao::sanitizada, construcao::zero, construcao::depuracao};

static const char *sufixo(construcao k)
{
	switch (k) {
	case construcao::sanitizada:
		return ".sanitizado";
	case construcao::zero:
		return ".zero";
	case construcao::depuracao:
		return ".depuracao";
	default:
		return "";
	}
}

// A construcao em palavras, para o relatorio.
static const char *descricao(construcao k)
{
	switch (k) {
	case construcao::sanitizada:
		return "com sanitizador";
	case construcao::zero:
		return "com as variáveis locais postas a zero";
	case construcao::depuracao:
		return "para o valgrind";
	default:
		return "padrão";
	}
}

static std::vector<std::string> opcoes_de(construcao k)
{
	switch (k) {
	case construcao::sanitizada:
		return {"-g", "-fsanitize=address,undefined", "-fno-sanitize-recover=all",
			"-fno-omit-frame-pointer", "-ftrivial-auto-var-init=pattern"};
	case construcao::zero:
		return {"-ftrivial-auto-var-init=zero"};
	case construcao::depuracao:
		return {"-O0", "-g"};
	default:
		return {};
	}
}

// As leituras da libstdc++ num vetor de char nao sao instrumentadas: o AddressSanitizer nao
// veria cin.getline(nome, 11) num char nome[10]. Estes envoltorios, ligados por --wrap,
// conferem antes de cada leitura os bytes que ela pode escrever (e, no >>, os que escreveu)
// e dao o relatorio do proprio sanitizador, com a linha de quem chamou. O relatorio de um
// vazamento de memoria nao e uma falta destes programas.
static const char *const envoltorio_cpp = R"(extern "C" {
void *__asan_region_is_poisoned(void *comeco, unsigned long tamanho);
void __asan_report_error(void *pc, void *bp, void *sp, void *endereco, int escrita,
			 unsigned long tamanho);
unsigned long strlen(const char *s);
void *__real__ZNSi7getlineEPclc(void *fluxo, char *s, long n, char fim);
void *__real__ZNSi3getEPclc(void *fluxo, char *s, long n, char fim);
void *__real__ZNSi4readEPcl(void *fluxo, char *s, long n);
void __real__ZSt17__istream_extractRSiPcl(void *fluxo, char *s, long n);
const char *__asan_default_options() { return "detect_leaks=0"; }
}
#define CONFERE(s, n)                                                                      \
	do {                                                                               \
		char *ruim = static_cast<char *>(                                          \
			__asan_region_is_poisoned(s, static_cast<unsigned long>(n)));       \
		if (ruim != nullptr)                                                       \
			__asan_report_error(__builtin_return_address(0),                    \
					    __builtin_frame_address(0),                     \
					    __builtin_frame_address(0), ruim, 1,            \
					    static_cast<unsigned long>(s + n - ruim));      \
	} while (0)
extern "C" void *__wrap__ZNSi7getlineEPclc(void *fluxo, char *s, long n, char fim)
{
	if (n > 0)
		CONFERE(s, n);
	return __real__ZNSi7getlineEPclc(fluxo, s, n, fim);
}
extern "C" void *__wrap__ZNSi3getEPclc(void *fluxo, char *s, long n, char fim)
{
	if (n > 0)
		CONFERE(s, n);
	return __real__ZNSi3getEPclc(fluxo, s, n, fim);
}
extern "C" void *__wrap__ZNSi4readEPcl(void *fluxo, char *s, long n)
{
	if (n > 0)
		CONFERE(s, n);
	return __real__ZNSi4readEPcl(fluxo, s, n);
}
extern "C" void __wrap__ZSt17__istream_extractRSiPcl(void *fluxo, char *s, long n)
{
	__real__ZSt17__istream_extractRSiPcl(fluxo, s, n);
	long escritos = static_cast<long>(strlen(s)) + 1;
	CONFERE(s, escritos);
}
)";
static const char *const envoltorios[] = {"_ZNSi7getlineEPclc", "_ZNSi3getEPclc", "_ZNSi4readEPcl",
					  "_ZSt17__istream_extractRSiPcl"};
static const char *const envoltorio_c =
	"const char *__asan_default_options(void) { return \"detect_leaks=0\"; }\n";

// ---- hash ----

// Junta um texto ao hash, com um byte zero depois: "ab" + "c" nao e "a" + "bc".
static void junta_ao_hash(struct sha256_ctx *h, const std::string &s)
{
	sha256_update(h, s.size(), reinterpret_cast<const uint8_t *>(s.data()));
	sha256_update(h, 1, reinterpret_cast<const uint8_t *>(""));
}

// O hash em hexadecimal; o contexto recomeca.
static std::string hexa(struct sha256_ctx *h)
{
	uint8_t d[SHA256_DIGEST_SIZE];
	sha256_digest(h, sizeof d, d);
	static const char digitos[] = "0123456789abcdef";
	std::string r;
	for (uint8_t b : d) {
		r += digitos[b >> 4];
		r += digitos[b & 15];
	}
	return r;
}

// Junta ao hash cada arquivo da raiz (nome, tamanho e bytes), como a copia os levaria.
static void junta_pasta(struct sha256_ctx *h, const std::string &raiz, const std::string &relativo,
			int *entradas)
{
	std::string pasta = relativo.empty() ? raiz : raiz + "/" + relativo;
	DIR *d = opendir(pasta.c_str());
	if (d == nullptr)
		return;
	std::vector<std::string> nomes;
	while (dirent *e = readdir(d))
		if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
			nomes.push_back(e->d_name);
	closedir(d);
	std::sort(nomes.begin(), nomes.end());
	for (const std::string &n : nomes) {
		if (++*entradas > entradas_do_hash)
			return;
		std::string r = relativo.empty() ? n : relativo + "/" + n;
		int fd = open((raiz + "/" + r).c_str(),
			      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
		struct stat st;
		if (fd == -1 || fstat(fd, &st) != 0) {
			if (fd != -1)
				close(fd);
			continue;
		}
		if (S_ISDIR(st.st_mode)) {
			close(fd);
			junta_ao_hash(h, "d " + r);
			junta_pasta(h, raiz, r, entradas);
			continue;
		}
		if (!S_ISREG(st.st_mode)) {
			close(fd);
			continue;
		}
		junta_ao_hash(h, "f " + r + " " + std::to_string(st.st_size));
		char buf[65536];
		ssize_t lido;
		while ((lido = read(fd, buf, sizeof buf)) > 0)
			sha256_update(h, static_cast<size_t>(lido),
				      reinterpret_cast<const uint8_t *>(buf));
		close(fd);
	}
}

// ---- mensagens ----

static void troca_tudo(std::string *s, const std::string &de, const std::string &para)
{
	if (de.empty())
		return;
	for (size_t k = s->find(de); k != std::string::npos; k = s->find(de, k + para.size()))
		s->replace(k, de.size(), para);
}

// Um nome de temporario do compilador (/tmp/ccAbC123.o) vira so "temporario".
static void tira_temporarios(std::string *s)
{
	for (size_t k = s->find("/tmp/cc"); k != std::string::npos; k = s->find("/tmp/cc", k + 1)) {
		size_t fim = s->find_first_of(" :'\"`", k);
		s->replace(k, (fim == std::string::npos ? s->size() : fim) - k, "(temporário)");
	}
}

static bool linha_de_erro(const std::string &l)
{
	for (const char *marca :
	     {"error:", "undefined reference", "ld returned", "multiple definition"})
		if (l.find(marca) != std::string::npos)
			return true;
	return false;
}

std::string limpa_mensagens(const std::string &texto, const std::vector<std::string> &pastas,
			    int linhas, bool do_primeiro_erro)
{
	std::string t = texto;
	for (const std::string &p : pastas)
		troca_tudo(&t, p + "/", "");
	tira_temporarios(&t);
	std::vector<std::string> todas = linhas_de(t);
	size_t comeco = 0;
	if (do_primeiro_erro) {
		while (comeco < todas.size() && !linha_de_erro(todas[comeco]))
			comeco++;
		if (comeco == todas.size())
			comeco = 0;
		else if (comeco > 0 && todas[comeco - 1].find(": In ") != std::string::npos)
			comeco--;
	}
	std::string r;
	for (size_t k = comeco; k < todas.size() && k < comeco + static_cast<size_t>(linhas); k++) {
		std::string l = todas[k];
		if (l.size() > maior_linha)
			l = l.substr(0, maior_linha) + "...";
		r += l + "\n";
	}
	if (todas.size() > comeco + static_cast<size_t>(linhas))
		r += "(e mais " +
		     std::to_string(todas.size() - comeco - static_cast<size_t>(linhas)) +
		     " linhas)\n";
	return r;
}

// ---- o compilador ----

// O de C que acompanha o de C++: g++ -> gcc, clang++ -> clang, c++ -> cc, g++-12 -> gcc-12.
static std::string compilador_de_c(const std::string &cpp)
{
	size_t barra = cpp.rfind('/');
	std::string pasta = barra == std::string::npos ? "" : cpp.substr(0, barra + 1);
	std::string nome = barra == std::string::npos ? cpp : cpp.substr(barra + 1);
	static const std::pair<const char *, const char *> pares[] = {
		{"g++", "gcc"}, {"clang++", "clang"}, {"c++", "cc"}};
	for (const auto &[de, para] : pares) {
		std::string d = de;
		if (nome.compare(0, d.size(), d) == 0)
			return pasta + para + nome.substr(d.size());
	}
	return "gcc";
}

static std::vector<std::string> comando(const opcoes_de_compilacao &o,
					const std::string &compilador, bool em_c)
{
	std::vector<std::string> a = {compilador, em_c ? padrao_c : padrao_cpp};
	a.insert(a.end(), o.flags.begin(), o.flags.end());
	a.emplace_back("-Wall");
	a.emplace_back("-Wextra");
	return a;
}

// ---- uma compilacao ----

// Uma construcao a fazer, e o que saiu dela.
struct trabalho {
	size_t aluno;
	size_t programa;
	construcao k;
	std::vector<std::string> argumentos;
	std::string entrada; // o envoltorio, pela entrada padrao
	std::string raiz;
	std::string pasta; // relativa a raiz
	std::string chave;
	// O que se leu do cache, ou da compilacao
	bool feito = false;
	int status = -1;
	std::string motivo; // por que nao compilou, quando nao foi o compilador que disse
	std::string mensagens;
	std::string executavel; // o arquivo no cache
	std::string copia;      // a copia da raiz que o compilador ve
	const fonte_achado *fonte = nullptr;
	// Com os modulos ja compilados uma vez para o aluno: os argumentos que ligam os objetos,
	// e os objetos, na ordem dos modulos. Vazios, compila tudo com os argumentos.
	std::vector<std::string> com_objetos;
	std::vector<std::string> objetos;
};

// O nome, na pasta de saida, do objeto de um modulo ja compilado.
static std::string nome_do_objeto(size_t i)
{
	return "modulo-" + std::to_string(i) + ".o";
}

// Num arquivo de uma entrada do cache: sempre novo, nunca por um link.
static como_gravar novo_no_cache(mode_t modo)
{
	como_gravar c;
	c.modo = modo;
	c.so_novo = true;
	return c;
}

// O motivo, em palavras, de uma compilacao que os limites pararam.
static std::string motivo_do_fim(const execucao &e)
{
	const limites_isolados &l = limites_de_compilacao;
	if (!e.violacao.empty())
		return "o compilador não rodou: " + e.violacao;
	// Mensagens demais: as primeiras ficaram, e sao elas que o aluno precisa ver.
	if (e.transbordou)
		return "";
	if (e.estourou)
		return "o compilador não terminou em " + std::to_string(l.relogio_ms / 1000) +
		       " s e foi parado (um template que nunca para de se expandir, por exemplo)";
	// O cgroup mata o cc1plus, e o g++ diz que o sinal o matou.
	if (e.sem_memoria || e.erro.find("out of memory") != std::string::npos ||
	    e.erro.find("memory exhausted") != std::string::npos ||
	    e.erro.find("Killed signal terminated") != std::string::npos)
		return "o compilador passou de " + std::to_string(l.memoria_mib) +
		       " MiB de memória e foi parado";
	if (e.sinal == SIGXFSZ || e.erro.find("File too large") != std::string::npos ||
	    e.erro.find("File size limit exceeded") != std::string::npos ||
	    e.erro.find("No space left") != std::string::npos)
		return "o compilador passou do limite de " + std::to_string(l.arquivo_mib) +
		       " MiB de um arquivo e foi parado (um vetor estático enorme, por exemplo)";
	if (e.sinal == SIGXCPU)
		return "o compilador passou de " + std::to_string(l.cpu_s) +
		       " s de CPU e foi parado";
	if (e.sinal != 0)
		return "o compilador morreu pelo sinal " + std::to_string(e.sinal);
	return "";
}

// No processo filho: compila e deixa o resultado numa pasta nova do cache, com status,
// mensagens e o executavel. Os limites parando o compilador nao se guardam de vez: a pasta
// fica com outro nome, que quem espera le e apaga.
[[noreturn]] static void compila(const trabalho &t, const std::string &destino, bool isolado)
{
	std::string erro;
	std::string saida = prepara_pasta_de_saida(&erro);
	if (mkdir(destino.c_str(), 0700) != 0 || saida.empty())
		_exit(1);
	pedido_de_ferramenta p;
	p.argumentos = t.argumentos;
	p.pasta_do_aluno = t.copia;
	p.pasta_de_saida = saida;
	// Os objetos dos modulos vao a pasta de saida; faltando um, compila tudo.
	bool objetos = !t.objetos.empty();
	for (size_t i = 0; objetos && i < t.objetos.size(); i++) {
		std::string bytes;
		objetos =
			le_arquivo(t.objetos[i], &bytes, maior_executavel, false) &&
			grava_arquivo(saida + "/" + nome_do_objeto(i), bytes, novo_no_cache(0644));
	}
	if (objetos)
		p.argumentos = t.com_objetos;

	p.entrada = t.entrada;
	p.limites = limites_de_compilacao;
	execucao e = roda_ferramenta(p, isolado);
	std::string motivo = motivo_do_fim(e);
	std::string texto = e.erro + e.saida;
	// O ligador nomeia o objeto de um modulo como o temporario que ele seria compilado junto.
	for (size_t i = 0; objetos && i < t.objetos.size(); i++)
		for (const std::string &pasta : {std::string(pasta_de_saida_isolada), saida})
			troca_tudo(&texto, pasta + "/" + nome_do_objeto(i), "(temporário)");
	std::string mensagens = limpa_mensagens(
		texto, {pasta_do_aluno_isolada, pasta_de_saida_isolada, t.copia, saida},
		linhas_guardadas, false);
	std::string executavel;
	bool tem = motivo.empty() && e.status == 0 &&
		   le_arquivo(saida + "/programa", &executavel, maior_executavel, false);
	if (motivo.empty() && e.status == 0 && !tem)
		motivo = "o compilador não deixou o executável";
	descarta_pasta_do_aluno(saida);
	bool ok = grava_arquivo(destino + "/mensagens", mensagens, novo_no_cache(0600)) &&
		  grava_arquivo(destino + "/status",
				motivo.empty() ? std::to_string(e.status) : "x " + motivo,
				novo_no_cache(0600)) &&
		  (!tem || grava_arquivo(destino + "/programa", executavel, novo_no_cache(0700)));
	_exit(ok ? (motivo.empty() ? 0 : 2) : 1);
}

// Le uma entrada do cache.
static bool le_do_cache(const std::string &pasta, trabalho *t)
{
	std::string status;
	if (!le_arquivo(pasta + "/status", &status, maior_status, false) ||
	    !le_arquivo(pasta + "/mensagens", &t->mensagens, maior_executavel, false))
		return false;
	if (status.compare(0, 2, "x ") == 0) {
		t->status = -1;
		t->motivo = status.substr(2);
	} else {
		t->status = std::atoi(status.c_str());
		t->motivo.clear();
	}
	t->executavel = t->status == 0 ? pasta + "/programa" : "";
	t->feito = true;
	return true;
}

// Quantas compilacoes ao mesmo tempo: uma por nucleo, se a memoria de todas cabe.
static size_t compilacoes_juntas()
{
	return quantos_ao_mesmo_tempo(1, limites_de_compilacao.memoria_mib * 1024);
}

// Faz os trabalhos que o cache nao tem, ao mesmo tempo, e le o que fizeram.
static void faz(std::vector<trabalho *> &trabalhos, const std::string &cache, bool isolado)
{
	std::vector<trabalho *> faltam;
	for (trabalho *t : trabalhos)
		if (!le_do_cache(cache + "/" + t->chave, t))
			faltam.push_back(t);
	size_t juntas = compilacoes_juntas();
	std::map<pid_t, trabalho *> rodando;
	std::map<trabalho *, std::string> destinos;
	size_t proximo = 0;
	std::fflush(stdout);
	std::fflush(stderr);
	while (proximo < faltam.size() || !rodando.empty()) {
		while (proximo < faltam.size() && rodando.size() < juntas) {
			trabalho *t = faltam[proximo++];
			std::string destino = cache + "/.novo-" + t->chave + "-" +
					      std::to_string(getpid()) + "-" +
					      std::to_string(proximo);
			destinos[t] = destino;
			pid_t pid = fork();
			if (pid == 0)
				compila(*t, destino, isolado);
			if (pid > 0)
				rodando[pid] = t;
			else
				t->motivo = "não deu para iniciar o compilador";
		}
		int estado = 0;
		pid_t pid = wait(&estado);
		auto it = rodando.find(pid);
		if (pid == -1 && errno == ECHILD)
			break;
		if (it == rodando.end())
			continue;
		trabalho *t = it->second;
		rodando.erase(it);
		std::string destino = destinos[t];
		std::string final = cache + "/" + t->chave;
		int codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
		// So o que o compilador decidiu se guarda; o que os limites pararam, nao.
		if (codigo == 0 && rename(destino.c_str(), final.c_str()) == 0) {
			le_do_cache(final, t);
		} else if (codigo == 0 && le_do_cache(final, t)) {
			descarta_pasta_do_aluno(destino); // outro confere guardou antes
		} else if (le_do_cache(destino, t)) {
			// Fica so ate o fim desta chamada: o executavel e lido dali.
			t->executavel.clear();
			descarta_pasta_do_aluno(destino);
		} else {
			t->motivo = "a compilação parou no meio";
			descarta_pasta_do_aluno(destino);
		}
	}
}

std::string pasta_do_cache()
{
	const char *xdg = std::getenv("XDG_CACHE_HOME");
	const char *home = std::getenv("HOME");
	std::string base = xdg != nullptr && xdg[0] == '/'     ? xdg
			   : home != nullptr && home[0] == '/' ? std::string(home) + "/.cache"
							       : "";
	return base.empty() ? "" : base + "/confere";
}

// A identidade do compilador: o caminho e o que ele diz de si.
static std::string identidade(const std::string &compilador, bool isolado, std::string *erro)
{
	pedido_de_ferramenta p;
	p.argumentos = {compilador, "--version"};
	p.limites = limites_de_compilacao;
	execucao e = roda_ferramenta(p, isolado);
	if (e.status != 0 || !e.violacao.empty()) {
		*erro = "o compilador " + compilador + " não rodou" +
			(e.violacao.empty() ? "" : ": " + e.violacao);
		return "";
	}
	return compilador + "\n" + e.saida;
}

// Copia um executavel do cache para a pasta, com o nome dado, executavel por todos.
static bool poe(const std::string &de, const std::string &pasta, const std::string &nome)
{
	std::string bytes;
	if (!le_arquivo(de, &bytes, maior_executavel, false))
		return false;
	std::string para = pasta + "/" + nome;
	unlink(para.c_str());
	como_gravar como = novo_no_cache(0755);
	como.modo_exato = true;
	return grava_arquivo(para, bytes, como);
}

// ---- a turma ----

struct compilando {
	const opcoes_de_compilacao *o;
	std::string cache;
	std::string cpp;
	std::string c;
	std::string id_cpp;
	std::string id_c;
	std::map<std::string, std::string> hashes; // de cada raiz
	std::map<std::string, std::string> copias; // de cada raiz, para o compilador
	std::string objetos;                       // o rascunho dos modulos compilados
	std::string erro;
};

// A chave do trabalho no cache: o compilador, os argumentos, a entrada e os arquivos da raiz.
static std::string chave_de(compilando *z, const trabalho &t)
{
	auto achado = z->hashes.find(t.raiz);
	if (achado == z->hashes.end()) {
		struct sha256_ctx h;
		sha256_init(&h);
		int entradas = 0;
		junta_pasta(&h, t.raiz, "", &entradas);
		achado = z->hashes.emplace(t.raiz, hexa(&h)).first;
	}
	struct sha256_ctx h;
	sha256_init(&h);
	junta_ao_hash(&h, versao_do_cache);
	junta_ao_hash(&h, t.fonte->em_c ? z->id_c : z->id_cpp);
	for (const std::string &a : t.argumentos)
		junta_ao_hash(&h, a);
	junta_ao_hash(&h, t.entrada);
	junta_ao_hash(&h, t.pasta);
	junta_ao_hash(&h, achado->second);
	return hexa(&h);
}

// Um trabalho da construcao dada sobre os fontes achados: o compilador, as opcoes da
// construcao, e o resto dos argumentos por fazer.
static trabalho comeca_trabalho(compilando *z, size_t aluno, size_t programa, const fonte_achado &f,
				construcao k)
{
	trabalho t;
	t.aluno = aluno;
	t.programa = programa;
	t.k = k;
	t.raiz = f.raiz;
	t.pasta = f.pasta;
	t.fonte = &f;
	t.argumentos = comando(*z->o, f.em_c ? z->c : z->cpp, f.em_c);
	std::vector<std::string> mais = opcoes_de(k);
	t.argumentos.insert(t.argumentos.end(), mais.begin(), mais.end());
	return t;
}

static trabalho prepara_trabalho(compilando *z, size_t aluno, size_t programa,
				 const fonte_achado &f, construcao k)
{
	trabalho t = comeca_trabalho(z, aluno, programa, f, k);
	t.argumentos.emplace_back("-o");
	t.argumentos.push_back(std::string(pasta_de_saida_isolada) + "/programa");
	// A lingua vem da extensao sem caixa (um .C e C), e nao da do compilador (C++).
	t.argumentos.insert(t.argumentos.end(), {"-x", f.em_c ? "c" : "c++"});
	// Da pasta do aluno, com os caminhos dali: as mensagens saem relativas a ela.
	auto dali = [&](const std::string &n) { return f.pasta.empty() ? n : f.pasta + "/" + n; };
	t.argumentos.push_back(dali(f.principal));
	t.com_objetos = t.argumentos;
	t.com_objetos.insert(t.com_objetos.end(), {"-x", "none"});
	for (size_t i = 0; i < f.modulos.size(); i++) {
		t.argumentos.push_back(dali(f.modulos[i]));
		t.com_objetos.push_back(std::string(pasta_de_saida_isolada) + "/" +
					nome_do_objeto(i));
	}
	if (k == construcao::sanitizada) {
		std::vector<std::string> envolve;
		if (!f.em_c)
			for (const char *e : envoltorios)
				envolve.push_back(std::string("-Wl,--wrap=") + e);
		envolve.insert(envolve.end(), {"-x", f.em_c ? "c" : "c++", "-"});
		for (std::vector<std::string> *a : {&t.argumentos, &t.com_objetos})
			a->insert(a->end(), envolve.begin(), envolve.end());
		t.entrada = f.em_c ? envoltorio_c : envoltorio_cpp;
	}
	t.chave = chave_de(z, t);
	return t;
}

// O modulo de um programa compilado sozinho, num objeto: os programas do aluno que o usam
// ligam o mesmo objeto, em vez de o compilar cada um.
static trabalho prepara_modulo(compilando *z, const trabalho &programa, size_t modulo)
{
	const fonte_achado &f = *programa.fonte;
	trabalho t = comeca_trabalho(z, programa.aluno, programa.programa, f, programa.k);
	t.copia = programa.copia;
	const std::string &m = f.modulos[modulo];
	t.argumentos.insert(t.argumentos.end(),
			    {"-c", "-o", std::string(pasta_de_saida_isolada) + "/programa", "-x",
			     f.em_c ? "c" : "c++", f.pasta.empty() ? m : f.pasta + "/" + m});
	t.chave = chave_de(z, t);
	return t;
}

// Um modulo serve ao programa se compilou sem dizer nada: com um aviso ou um erro, o
// programa compila tudo junto, e as mensagens saem como o compilador as da.
static bool modulo_limpo(const trabalho &m)
{
	return m.motivo.empty() && m.status == 0 && m.mensagens.empty() && !m.executavel.empty();
}

// Compila uma vez, num rascunho, cada modulo que algum programa sem cache usa, e da a esses
// programas os objetos dos modulos limpos.
static void compila_modulos(compilando *z, std::vector<trabalho *> &programas,
			    std::vector<std::string> *pastas)
{
	std::vector<trabalho> modulos;
	std::map<std::string, size_t> pela_chave;
	std::vector<std::vector<size_t>> de_cada(programas.size());
	for (size_t i = 0; i < programas.size(); i++) {
		// So o que o cache nao tem ganhou uma copia da raiz para o compilador.
		trabalho &t = *programas[i];
		if (t.copia.empty() || t.fonte->modulos.empty())
			continue;
		for (size_t m = 0; m < t.fonte->modulos.size(); m++) {
			trabalho modulo = prepara_modulo(z, t, m);
			auto [it, novo] = pela_chave.emplace(modulo.chave, modulos.size());
			if (novo)
				modulos.push_back(std::move(modulo));
			de_cada[i].push_back(it->second);
		}
	}
	if (modulos.empty())
		return;
	if (z->objetos.empty()) {
		z->objetos = pasta_temporaria_nova("confere-objetos");
		if (z->objetos.empty())
			return;
		pastas->push_back(z->objetos);
	}
	std::vector<trabalho *> todos;
	for (trabalho &m : modulos)
		todos.push_back(&m);
	faz(todos, z->objetos, z->o->isolado);
	for (size_t i = 0; i < programas.size(); i++) {
		bool limpos = !de_cada[i].empty();
		for (size_t m : de_cada[i])
			limpos = limpos && modulo_limpo(modulos[m]);
		if (!limpos)
			continue;
		for (size_t m : de_cada[i])
			programas[i]->objetos.push_back(modulos[m].executavel);
	}
}

// Copia cada raiz que algum trabalho sem cache vai compilar, uma vez so.
static void copia_raizes(compilando *z, std::vector<trabalho> *trabalhos,
			 std::vector<std::string> *pastas)
{
	for (trabalho &t : *trabalhos) {
		struct stat st;
		if (!t.motivo.empty() ||
		    stat((z->cache + "/" + t.chave + "/status").c_str(), &st) == 0)
			continue;
		auto c = z->copias.find(t.raiz);
		if (c == z->copias.end()) {
			std::string erro;
			std::string copia = prepara_pasta_do_aluno(t.raiz, &erro);
			if (!copia.empty())
				pastas->push_back(copia);
			c = z->copias.emplace(t.raiz, copia.empty() ? "!" + erro : copia).first;
		}
		t.copia = c->second;
	}
}

static void compila_todos(compilando *z, std::vector<trabalho> *trabalhos,
			  std::vector<std::string> *pastas)
{
	copia_raizes(z, trabalhos, pastas);
	std::vector<trabalho *> validos;
	for (trabalho &t : *trabalhos) {
		if (!t.copia.empty() && t.copia[0] == '!')
			t.motivo = "não deu para copiar a pasta: " + t.copia.substr(1);
		else if (t.motivo.empty())
			validos.push_back(&t);
	}
	compila_modulos(z, validos, pastas);
	faz(validos, z->cache, z->o->isolado);
}

// O resultado da construcao padrao de um programa.
static void resultado_padrao(const trabalho &t, programa_compilado *p)
{
	p->do_fonte = true;
	p->compilou = t.motivo.empty() && t.status == 0 && !t.executavel.empty();
	if (!t.motivo.empty())
		p->erros = t.motivo + "\n";
	else if (!p->compilou)
		p->erros = limpa_mensagens(t.mensagens, {}, linhas_de_erro, true);
	else
		p->avisos = limpa_mensagens(t.mensagens, {}, linhas_de_aviso, false);
}

static std::string linhas_de_comando(const opcoes_de_compilacao &o, const std::string &cpp,
				     const std::string &c, bool com_cpp, bool com_c)
{
	std::string r;
	if (com_cpp)
		r += "C++: " + junta(comando(o, cpp, false), " ") + "\n";
	if (com_c)
		r += "C:   " + junta(comando(o, c, true), " ") + "\n";
	return r;
}

turma_compilada compila_turma(const std::vector<aluno> &alunos, const opcoes_de_compilacao &o)
{
	turma_compilada r;
	compilando z;
	z.o = &o;
	bool com_cpp = false;
	bool com_c = false;
	r.alunos.resize(alunos.size());
	for (size_t a = 0; a < alunos.size(); a++) {
		r.alunos[a].pasta = alunos[a].pasta;
		r.alunos[a].programas.resize(alunos[a].programas.size());
		for (const programa_achado &p : alunos[a].programas)
			if (p.tem_fonte && alunos[a].erro.empty()) {
				com_cpp = com_cpp || !p.fonte.em_c;
				com_c = com_c || p.fonte.em_c;
			}
	}
	if (!com_cpp && !com_c)
		return r;

	z.cpp = acha_executavel(o.compilador, o.isolado);
	z.c = acha_executavel(compilador_de_c(o.compilador), o.isolado);
	for (const auto &[usado, achado, nome] :
	     {std::make_tuple(com_cpp, &z.cpp, o.compilador),
	      std::make_tuple(com_c, &z.c, compilador_de_c(o.compilador))})
		if (usado && achado->empty()) {
			r.erro = "o compilador " + nome + " não existe nesta máquina" +
				 (o.isolado ? " (ou fica fora de /usr, onde o isolamento não o vê)"
					    : "");
			return r;
		}
	if (com_cpp)
		z.id_cpp = identidade(z.cpp, o.isolado, &r.erro);
	if (com_c && r.erro.empty())
		z.id_c = identidade(z.c, o.isolado, &r.erro);
	if (!r.erro.empty())
		return r;
	r.linhas = linhas_de_comando(o, z.cpp, z.c, com_cpp, com_c);

	z.cache = pasta_do_cache();
	if (z.cache.empty() || !cria_pastas(z.cache, 0700)) {
		// Sem onde guardar, um cache so desta chamada.
		z.cache = pasta_temporaria_nova("confere-cache");
		if (z.cache.empty())
			z.cache = "/tmp";
		else
			r.pastas.push_back(z.cache);
	}

	std::vector<trabalho> padroes;
	for (size_t a = 0; a < alunos.size(); a++)
		for (size_t p = 0; p < alunos[a].programas.size(); p++)
			if (alunos[a].programas[p].tem_fonte && alunos[a].erro.empty()) {
				padroes.push_back(prepara_trabalho(&z, a, p,
								   alunos[a].programas[p].fonte,
								   construcao::padrao));
				// Recusado antes do compilador: nenhuma construcao o ve.
				padroes.back().motivo = alunos[a].programas[p].fonte_recusado;
			}
	compila_todos(&z, &padroes, &r.pastas);

	bool valgrind = !acha_executavel("valgrind", o.isolado).empty();
	std::vector<trabalho> mais;
	for (const trabalho &t : padroes) {
		programa_compilado &p = r.alunos[t.aluno].programas[t.programa];
		resultado_padrao(t, &p);
		if (!p.compilou)
			continue;
		const fonte_achado &f = alunos[t.aluno].programas[t.programa].fonte;
		for (construcao k : extras)
			if (k != construcao::depuracao || valgrind)
				mais.push_back(prepara_trabalho(&z, t.aluno, t.programa, f, k));
	}
	compila_todos(&z, &mais, &r.pastas);

	// Cada aluno com algum compilado roda de uma pasta nova: os executaveis que ele mesmo
	// deu (copiados com a pasta, para um script que chama outro ao lado), e os compilados.
	for (size_t a = 0; a < alunos.size(); a++) {
		aluno_compilado &ac = r.alunos[a];
		bool algum = false;
		bool executaveis = false;
		for (size_t p = 0; p < ac.programas.size(); p++) {
			algum = algum || ac.programas[p].compilou;
			executaveis = executaveis || (!alunos[a].programas[p].tem_fonte &&
						      !alunos[a].programas[p].arquivo.empty());
		}
		if (!algum)
			continue;
		std::string erro;
		std::string pasta = executaveis ? prepara_pasta_do_aluno(alunos[a].pasta, &erro)
						: prepara_pasta_de_saida(&erro);
		std::string pasta_extras = prepara_pasta_de_saida(&erro);
		for (const std::string &x : {pasta, pasta_extras})
			if (!x.empty())
				r.pastas.push_back(x);
		ac.pasta = pasta;
		for (const trabalho &t : padroes)
			if (t.aluno == a && ac.programas[t.programa].compilou &&
			    (pasta.empty() ||
			     !poe(t.executavel, pasta, alunos[a].programas[t.programa].programa))) {
				ac.programas[t.programa].compilou = false;
				ac.programas[t.programa].erros =
					"não deu para guardar o executável: " + erro + "\n";
			}
		for (size_t p = 0; p < ac.programas.size(); p++) {
			construcoes_extras &x = ac.programas[p].extras;
			const fonte_achado &f = alunos[a].programas[p].fonte;
			x.pasta = pasta_extras;
			x.isolado = o.isolado;
			for (const std::string &n : f.modulos)
				x.fontes.push_back(f.pasta.empty() ? n : f.pasta + "/" + n);
			x.fontes.insert(x.fontes.begin(), f.pasta.empty()
								  ? f.principal
								  : f.pasta + "/" + f.principal);
		}
	}
	for (const trabalho &t : mais) {
		programa_compilado &p = r.alunos[t.aluno].programas[t.programa];
		std::string nome = alunos[t.aluno].programas[t.programa].programa + sufixo(t.k);
		bool ok = t.motivo.empty() && t.status == 0 && !t.executavel.empty() &&
			  !p.extras.pasta.empty() && poe(t.executavel, p.extras.pasta, nome);
		std::string *destino = t.k == construcao::sanitizada ? &p.extras.sanitizada
				       : t.k == construcao::zero     ? &p.extras.zero
								     : &p.extras.depuracao;
		if (ok)
			*destino = nome;
		else
			p.extras.sem_extras +=
				std::string(p.extras.sem_extras.empty() ? "" : "; ") +
				"a construção " + descricao(t.k) + " não compilou";
	}
	if (!valgrind)
		for (aluno_compilado &ac : r.alunos)
			for (programa_compilado &p : ac.programas)
				if (p.compilou)
					p.extras.sem_extras +=
						std::string(p.extras.sem_extras.empty() ? ""
											: "; ") +
						"sem o valgrind nesta máquina, a linha de um valor "
						"nunca definido não se acha";
	return r;
}

void descarta_compilados(turma_compilada *t)
{
	for (const std::string &p : t->pastas)
		descarta_pasta_do_aluno(p);
	t->pastas.clear();
}
