// O que os testes do confere e do isolamento tem em comum.
#include "confere_comum.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "processo.h"

// Os testes procuram frases inteiras: o relatorio sai numa tela larga, em que nada se quebra,
// salvo quando o ambiente do teste da outra largura.
constexpr const char *tela_larga = "COLUMNS=100000";

// Runs the tool through the shell and collects its output. ambiente comes after the wide COLUMNS,
// so a COLUMNS given there wins. argumentos is left unquoted, so the shell splits it into words.
// With erro null, the error output is merged into relatorio; otherwise it passes through a file
// under raiz().
resultado_confere roda_confere(const std::string &argumentos, const std::string &ambiente,
			       const std::string &pasta, std::string *erro)
{
	resultado_confere r;
	std::string arquivo_de_erro = raiz() + "/erro-do-confere";
	std::string comando = (pasta.empty() ? "" : "cd '" + pasta + "' && ") + tela_larga + " " +
			      ambiente + " " + FERRAMENTA_CONFERE + " " + argumentos +
			      (erro == nullptr ? " 2>&1" : " 2>'" + arquivo_de_erro + "'");
	FILE *f = popen(comando.c_str(), "r");
	if (f == nullptr)
		return r;
	char buf[4096];
	size_t n;
	// Reads until end of file before pclose, so that the tool is not cut off while still writing.
	while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
		r.relatorio.append(buf, n);
	int estado = pclose(f);
	r.status = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
	if (erro != nullptr)
		*erro = le(arquivo_de_erro);
	return r;
}

std::string raiz()
{
	// One directory serves the whole process, created on the first call. mkdtemp gives it mode
	// 0700, which the chmod below widens so that other users can enter.
	static std::string r;
	if (r.empty()) {
		std::string modelo = "/tmp/confere-testes-XXXXXX";
		if (mkdtemp(modelo.data()) != nullptr)
			r = modelo;
		chmod(r.c_str(), 0755);
	}
	return r;
}

class apaga_a_raiz : public testing::Environment
{
      public:
	void TearDown() override
	{
		std::string comando = "rm -rf '" + raiz() + "'";
		EXPECT_EQ(std::system(comando.c_str()), 0);
	}
};

// This initializer registers the cleanup before main runs; googletest then owns the object and
// deletes it.
static const testing::Environment *const apaga =
	testing::AddGlobalTestEnvironment(new apaga_a_raiz);

std::string pasta_nova(const std::string &nome)
{
	std::string p = raiz() + "/" + nome;
	std::string comando = "rm -rf '" + p + "' && mkdir -p '" + p + "'";
	EXPECT_EQ(std::system(comando.c_str()), 0);
	chmod(p.c_str(), 0755);
	return p;
}

void escreve(const std::string &caminho, const std::string &texto, mode_t modo)
{
	std::ofstream f(caminho);
	f << texto;
	f.close();
	// Setting the mode after creation makes it exact, whatever the umask.
	chmod(caminho.c_str(), modo);
}

void copia(const std::string &de, const std::string &para)
{
	std::string comando = "cp '" + de + "' '" + para + "'";
	// A failed ASSERT returns only from copia; the calling test goes on.
	ASSERT_EQ(std::system(comando.c_str()), 0);
}

std::string le(const std::string &caminho)
{
	std::ifstream f(caminho, std::ios::binary);
	std::ostringstream s;
	s << f.rdbuf();
	return s.str();
}

bool existe(const std::string &caminho)
{
	struct stat st;
	return stat(caminho.c_str(), &st) == 0;
}

std::string preenche(std::string script,
		     const std::vector<std::pair<std::string, std::string>> &trocas)
{
	// Each search restarts at the beginning, so para must not contain its own de, or the loop
	// would not end. Order matters too: later pairs also replace text inserted by earlier ones.
	for (const auto &[de, para] : trocas)
		for (size_t k; (k = script.find(de)) != std::string::npos;)
			script.replace(k, de.size(), para);
	return script;
}

std::string programa_do_projeto(const std::string &p)
{
	return configuracao_da_suite().pasta + "/" + p;
}

int processos_com(const std::string &marcador)
{
	int n = 0;
	DIR *d = opendir("/proc");
	if (d == nullptr)
		return -1;
	while (dirent *e = readdir(d)) {
		std::ifstream f(std::string("/proc/") + e->d_name + "/cmdline");
		std::string linha;
		std::getline(f, linha, '\0');
		std::string resto;
		std::getline(f, resto, '\0');
		// cmdline separates arguments with NUL, so resto is the first argument after the program
		// name: "sleep 1234" counts for the marker 1234.
		if (resto == marcador)
			n++;
	}
	closedir(d);
	return n;
}

std::vector<std::string> linhas(const std::string &texto)
{
	std::vector<std::string> r;
	std::istringstream s(texto);
	std::string l;
	// A final newline adds no empty entry, but blank lines in the middle are kept: "a\n\nb\n"
	// gives three.
	while (std::getline(s, l))
		r.push_back(l);
	return r;
}
