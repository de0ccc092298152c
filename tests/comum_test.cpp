// O andar de baixo do confere: gravar e ler arquivos diante de links e fifos postos no
// caminho, e quantos trabalhos ao mesmo tempo nos nucleos que o processo pode usar.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "arquivos.h"
#include "maquina.h"

// Exercises the file helpers and the job count against the real file system and scheduler. Each
// file test works in its own new directory under /tmp, stops at once if that could not be made,
// and removes it at the end. The core count is tested in a forked child, so that pinning it leaves
// the test runner's own affinity alone.
static std::string pasta_de_teste()
{
	std::string modelo = "/tmp/confere-comum-XXXXXX";
	// mkdtemp replaces the X's inside modelo's own buffer, so modelo already holds the final path
	// when it is returned.
	return mkdtemp(modelo.data()) != nullptr ? modelo : "";
}

static mode_t modo_de(const std::string &caminho)
{
	struct stat st;
	// lstat reports on a link itself, not its target; a path it cannot examine gives 0, which
	// matches none of the modes expected below.
	return lstat(caminho.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(arquivos, grava_so_novo_nao_troca_nem_segue_link)
{
	std::string p = pasta_de_teste();
	ASSERT_FALSE(p.empty());
	como_gravar novo;
	novo.so_novo = true;
	novo.modo = 0600;
	ASSERT_TRUE(grava_arquivo(p + "/a", "um", novo));
	EXPECT_FALSE(grava_arquivo(p + "/a", "dois", novo)) << "trocou um arquivo que existia";
	ASSERT_EQ(symlink("alvo", (p + "/link").c_str()), 0);
	EXPECT_FALSE(grava_arquivo(p + "/link", "tres", novo)) << "seguiu o link";
	std::string lido;
	// The link dangled, so a write that followed it would have created alvo and this read would
	// succeed.
	EXPECT_FALSE(le_arquivo(p + "/alvo", &lido));
	ASSERT_TRUE(le_arquivo(p + "/a", &lido));
	EXPECT_EQ(lido, "um");
	// Sem so_novo, troca o conteudo inteiro.
	ASSERT_TRUE(grava_arquivo(p + "/a", "x"));
	ASSERT_TRUE(le_arquivo(p + "/a", &lido));
	EXPECT_EQ(lido, "x");
	apaga_pasta(p);
	EXPECT_NE(access(p.c_str(), F_OK), 0);
}

TEST(arquivos, modo_exato_nao_depende_da_umask)
{
	std::string p = pasta_de_teste();
	ASSERT_FALSE(p.empty());
	// The mask belongs to the whole process, so it is restored before the modes are checked. Under
	// 077 an ordinary creation with 0755 would end as 0700.
	mode_t antes = umask(077);
	como_gravar exato;
	exato.modo = 0755;
	exato.modo_exato = true;
	EXPECT_TRUE(grava_arquivo(p + "/exato", "#!/bin/sh\n", exato));
	EXPECT_TRUE(grava_arquivo(p + "/comum", "texto"));
	umask(antes);
	EXPECT_EQ(modo_de(p + "/exato"), 0755U);
	EXPECT_EQ(modo_de(p + "/comum"), 0600U);
	apaga_pasta(p);
}

TEST(arquivos, le_so_arquivo_comum_ate_o_maximo)
{
	std::string p = pasta_de_teste();
	ASSERT_FALSE(p.empty());
	ASSERT_TRUE(grava_arquivo(p + "/dez", "0123456789"));
	// Nobody opens the other end, so a plain blocking open for reading would hang here instead of
	// failing.
	ASSERT_EQ(mkfifo((p + "/fifo").c_str(), 0600), 0);
	ASSERT_EQ(symlink("dez", (p + "/link").c_str()), 0);
	std::string lido;
	EXPECT_TRUE(le_arquivo(p + "/dez", &lido, 10));
	EXPECT_FALSE(le_arquivo(p + "/dez", &lido, 9)) << "passou do maximo";
	EXPECT_FALSE(le_arquivo(p + "/fifo", &lido)) << "um fifo nao e arquivo";
	EXPECT_TRUE(le_arquivo(p + "/link", &lido));
	EXPECT_FALSE(le_arquivo(p + "/link", &lido, leitura_sem_maximo, false)) << "seguiu o link";
	EXPECT_FALSE(le_arquivo(p, &lido)) << "uma pasta nao e arquivo";
	apaga_pasta(p);
}

TEST(arquivos, cria_pastas_no_caminho_e_falha_num_arquivo)
{
	std::string p = pasta_de_teste();
	ASSERT_FALSE(p.empty());
	EXPECT_TRUE(cria_pastas(p + "/a/b/c", 0700));
	EXPECT_EQ(modo_de(p + "/a/b/c"), 0700U);
	EXPECT_TRUE(cria_pastas(p + "/a/b/c")) << "a pasta que ja existe conta";
	ASSERT_TRUE(grava_arquivo(p + "/arquivo", ""));
	EXPECT_FALSE(cria_pastas(p + "/arquivo/d"));
	EXPECT_FALSE(cria_pastas(p + "/arquivo"));
	apaga_pasta(p);
}

// Preso num nucleo so (como um taskset), o processo conta um nucleo, nao os da maquina.
TEST(maquina, conta_os_nucleos_que_o_processo_pode_usar)
{
	pid_t filho = fork();
	ASSERT_NE(filho, -1);
	if (filho == 0) {
		cpu_set_t um;
		CPU_ZERO(&um);
		// The current core is one the process may use; a fixed number might not be.
		CPU_SET(sched_getcpu(), &um);
		bool ok = sched_setaffinity(0, sizeof um, &um) == 0 && nucleos_disponiveis() == 1 &&
			  quantos_ao_mesmo_tempo(3, 1) == 3 && quantos_ao_mesmo_tempo(1, 1) == 1;
		// The exit status carries the verdict to the parent, and _exit skips the exit handlers and
		// stdio buffers inherited from it.
		_exit(ok ? 0 : 1);
	}
	int estado = 0;
	ASSERT_EQ(waitpid(filho, &estado, 0), filho);
	EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
	// Sem memoria que caiba nem um, ainda e um.
	EXPECT_EQ(quantos_ao_mesmo_tempo(3, 1L << 40), 1U);
}
