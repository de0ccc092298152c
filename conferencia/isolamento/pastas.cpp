// A copia da pasta de um aluno que o isolamento le, e as pastas de saida das compilacoes.
#include "isolamento.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <map>
#include <sstream>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/keyctl.h>
#include <poll.h>
#include <sched.h>
#if TEM_SECCOMP
#include <seccomp.h>
#endif
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "arquivos.h"
#include "descritores.h"
#include "porteiro.h"
#include "interno.h"

// ---- a copia da pasta do aluno ----

struct copia_em_curso {
	long bytes = 0;
	int entradas = 0;
	gid_t grupo;
	std::string erro;
};

static bool copia_arquivo(int de, int para, const std::string &nome, copia_em_curso *c)
{
	char buf[65536];
	ssize_t n;
	while ((n = read(de, buf, sizeof buf)) > 0) {
		c->bytes += n;
		if (c->bytes > copia_maxima_mib * mib) {
			c->erro = "a pasta passa de " + std::to_string(copia_maxima_mib) + " MiB";
			return false;
		}
		if (!escreve_tudo(para, std::string(buf, static_cast<size_t>(n)))) {
			c->erro = nome + ": " + std::strerror(errno);
			return false;
		}
	}
	if (n < 0)
		c->erro = nome + ": " + std::strerror(errno);
	return n == 0;
}

static bool copia_pasta(int de, int para, const std::string &nome, copia_em_curso *c);

// Copia uma entrada ja aberta (fd) para o nome n em "para": uma pasta, com o que ela tem,
// ou um arquivo comum, executavel ou nao; o resto fica de fora.
static bool copia_entrada(int fd, const struct stat &st, int para, const std::string &n,
			  const std::string &caminho, copia_em_curso *c)
{
	bool ok = true;
	if (S_ISDIR(st.st_mode)) {
		ok = mkdirat(para, n.c_str(), 0750) == 0;
		int sub = ok ? openat(para, n.c_str(),
				      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
			     : -1;
		ok = ok && sub != -1 && fchown(sub, static_cast<uid_t>(-1), c->grupo) == 0 &&
		     copia_pasta(fd, sub, caminho, c);
		if (sub != -1)
			close(sub);
	} else if (S_ISREG(st.st_mode)) {
		mode_t modo = (st.st_mode & 0111) != 0 ? 0750 : 0640;
		int novo = openat(para, n.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, modo);
		ok = novo != -1 && fchown(novo, static_cast<uid_t>(-1), c->grupo) == 0 &&
		     fchmod(novo, modo) == 0 && copia_arquivo(fd, novo, caminho, c);
		if (novo != -1)
			close(novo);
	}
	if (!ok && c->erro.empty())
		c->erro = caminho + ": " + std::strerror(errno);
	return ok;
}

// Copia o conteudo da pasta "de" para a pasta "para", ambas ja abertas; os nomes so
// servem para as mensagens.
static bool copia_pasta(int de, int para, const std::string &nome, copia_em_curso *c)
{
	int dup_de = dup(de);
	DIR *d = dup_de == -1 ? nullptr : fdopendir(dup_de);
	if (d == nullptr) {
		c->erro = nome + ": " + std::strerror(errno);
		return false;
	}
	bool ok = true;
	while (dirent *e = readdir(d)) {
		std::string n = e->d_name;
		if (n == "." || n == "..")
			continue;
		if (++c->entradas > copia_maxima_entradas) {
			c->erro = "a pasta tem mais de " + std::to_string(copia_maxima_entradas) +
				  " arquivos";
			ok = false;
			break;
		}
		std::string caminho = nome;
		caminho += "/";
		caminho += n;
		// Sem seguir links, e sem travar num fifo: so arquivos comuns e pastas passam.
		int fd = openat(de, n.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
		if (fd == -1 && (errno == ELOOP || errno == ENXIO))
			continue;
		struct stat st;
		ok = fd != -1 && fstat(fd, &st) == 0 && copia_entrada(fd, st, para, n, caminho, c);
		if (!ok && c->erro.empty())
			c->erro = caminho + ": " + std::strerror(errno);
		if (fd != -1)
			close(fd);
		if (!ok)
			break;
	}
	closedir(d);
	return ok;
}

std::string prepara_pasta_do_aluno(const std::string &pasta, std::string *erro)
{
	int de = open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (de == -1) {
		*erro = "não deu para ler a pasta: " + std::string(std::strerror(errno));
		return "";
	}
	std::string copia = pasta_de_trabalho_de_fora() + "/confere-aluno-XXXXXX";
	copia_em_curso c;
	c.grupo = gid_de_fora();
	int para = -1;
	bool ok = mkdtemp(copia.data()) != nullptr &&
		  (para = open(copia.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) != -1 &&
		  fchown(para, static_cast<uid_t>(-1), c.grupo) == 0 && fchmod(para, 0750) == 0 &&
		  copia_pasta(de, para, pasta, &c);
	if (c.erro.empty() && !ok)
		c.erro = std::string("não deu para copiar a pasta: ") + std::strerror(errno);
	close(de);
	if (para != -1)
		close(para);
	if (!ok) {
		*erro = c.erro;
		descarta_pasta_do_aluno(copia);
		return "";
	}
	return copia;
}

// Trechos que so o runtime de um sanitizador traz, ligado estatica ou dinamicamente.
static const char *const marcas_de_sanitizador[] = {
	"AddressSanitizer", "libasan.so",    "UndefinedBehaviorSanitizer",
	"libubsan.so",      "LeakSanitizer", "ThreadSanitizer"};

static bool arquivo_tem_sanitizador(int fd)
{
	std::string resto;
	char buf[65536];
	ssize_t n;
	while ((n = read(fd, buf, sizeof buf)) > 0) {
		// Uma marca pode cair na divisa entre dois pedacos: o fim do anterior vem junto.
		std::string pedaco = resto + std::string(buf, static_cast<size_t>(n));
		for (const char *m : marcas_de_sanitizador)
			if (pedaco.find(m) != std::string::npos)
				return true;
		resto = pedaco.substr(pedaco.size() - std::min<size_t>(pedaco.size(), 32));
	}
	return false;
}

bool traz_sanitizador(const std::string &arquivo)
{
	int fd = open(arquivo.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
	struct stat st;
	// So um ELF traz um runtime; um script que cita o nome, nao.
	char cabeca[4] = {};
	bool tem = fd != -1 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
		   read(fd, cabeca, sizeof cabeca) == static_cast<ssize_t>(sizeof cabeca) &&
		   std::memcmp(cabeca, "\177ELF", sizeof cabeca) == 0 &&
		   arquivo_tem_sanitizador(fd);
	if (fd != -1)
		close(fd);
	return tem;
}

std::string prepara_pasta_de_saida(std::string *erro)
{
	std::string pasta = pasta_de_trabalho_de_fora() + "/confere-saida-XXXXXX";
	// Como root, a pasta passa ao nobody, que escreve nela; o root le qualquer uma.
	if (mkdtemp(pasta.data()) == nullptr ||
	    (como_root() && chown(pasta.c_str(), uid_nobody, gid_nobody) != 0)) {
		*erro = std::string("não deu para criar a pasta de saída: ") + std::strerror(errno);
		rmdir(pasta.c_str());
		return "";
	}
	return pasta;
}

void descarta_pasta_do_aluno(const std::string &copia)
{
	if (!copia.empty())
		apaga_pasta(copia);
}
