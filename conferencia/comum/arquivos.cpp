// Gravar e ler arquivos e criar pastas, num lugar so.
#include "arquivos.h"

#include <cerrno>
#include <cstdlib>

#include <dirent.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "descritores.h"

// Writes and reads whole files, creates nested folders, and makes or deletes temporary trees
// through POSIX calls. The functions share no state, and deletion reports nothing to its caller.
bool grava_arquivo(const std::string &caminho, const std::string &bytes, const como_gravar &como)
{
	int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (como.so_novo ? O_EXCL | O_NOFOLLOW : O_TRUNC);
	int fd = open(caminho.c_str(), flags, como.modo);
	if (fd == -1)
		return false;
	// The mode given to open is cut by the umask and ignored for an existing file, so an exact
	// mode needs fchmod.
	bool ok = escreve_tudo(fd, bytes) && (!como.modo_exato || fchmod(fd, como.modo) == 0);
	// close runs even after a failed write, and its own error also counts as failure.
	return close(fd) == 0 && ok;
}

bool le_arquivo(const std::string &caminho, std::string *bytes, size_t maximo, bool segue_link)
{
	// Sem bloquear: um fifo posto no lugar do arquivo nao prende quem le.
	int fd = open(caminho.c_str(),
		      O_RDONLY | O_NONBLOCK | O_CLOEXEC | (segue_link ? 0 : O_NOFOLLOW));
	struct stat st;
	if (fd == -1 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
	    static_cast<size_t>(st.st_size) > maximo) {
		if (fd != -1)
			close(fd);
		return false;
	}
	bytes->clear();
	le_ate_o_fim(fd, bytes, maximo);
	return true;
}

bool cria_pastas(const std::string &caminho, mode_t modo)
{
	// Creates each prefix ending at a slash or at the end: "a/b" makes "a", then "a/b".
	for (size_t k = 1; k <= caminho.size(); k++) {
		if (k < caminho.size() && caminho[k] != '/')
			continue;
		if (mkdir(caminho.substr(0, k).c_str(), modo) != 0 && errno != EEXIST)
			return false;
	}
	struct stat st;
	// EEXIST also covers a plain file, so the final path must prove to be a folder; an empty path
	// fails here.
	return stat(caminho.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Apaga o que ha na pasta e depois ela; nunca segue um link.
static void apaga_arvore(int pai, const char *nome)
{
	int fd = openat(pai, nome, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
	DIR *d = fd == -1 ? nullptr : fdopendir(fd);
	if (d != nullptr) {
		while (dirent *e = readdir(d)) {
			std::string n = e->d_name;
			if (n == "." || n == "..")
				continue;
			if (unlinkat(fd, n.c_str(), 0) != 0 && errno == EISDIR)
				apaga_arvore(fd, n.c_str());
		}
		// Also closes fd, which fdopendir took over.
		closedir(d);
	}
	unlinkat(pai, nome, AT_REMOVEDIR);
}

void apaga_pasta(const std::string &caminho)
{
	if (!caminho.empty())
		apaga_arvore(AT_FDCWD, caminho.c_str());
}

std::string pasta_temporaria()
{
	const char *t = std::getenv("TMPDIR");
	return t != nullptr && t[0] != '\0' ? t : "/tmp";
}

std::string pasta_temporaria_nova(const std::string &nome)
{
	std::string modelo = pasta_temporaria() + "/" + nome + "-XXXXXX";
	// mkdtemp replaces the six X in place, so modelo then holds the real path.
	return mkdtemp(modelo.data()) != nullptr ? modelo : "";
}
