// Falhas do ambiente e entradas hostis: cada programa termina por si, sem sinal e sem
// nada na saida de erro, e escreve o que escreveria para uma entrada vazia.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "processo.h"
#include "casos.h"
#include "sessao_da_suite.h"

// Um programa mal comportado nao pode segurar a suite; uma linha enorme numa maquina tomada
// por outros leva bem mais que numa parada, e isto so pega quem travou.
constexpr int limite_falha_ms = limite_padrao_ms;

static void sem_sinal_nem_erro(const execucao &e)
{
	EXPECT_FALSE(e.estourou);
	EXPECT_EQ(e.sinal, 0);
	EXPECT_EQ(e.erro, "");
}

TEST(falhas, entrada_fechada_ou_pasta)
{
	sessao suite = sessao_da_suite();
	for (const std::string &p : todos_os_programas) {
		SCOPED_TRACE(p);
		execucao vazia = executa(&suite, p, "");
		int pasta = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
		ASSERT_NE(pasta, -1);
		execucao de_pasta = executa_de(&suite, p, pasta, limite_falha_ms);
		close(pasta);
		execucao fechada = executa_de(&suite, p, -1, limite_falha_ms);

		for (const execucao *e : {&de_pasta, &fechada}) {
			sem_sinal_nem_erro(*e);
			EXPECT_EQ(e->saida, vazia.saida);
			EXPECT_EQ(e->status, vazia.status);
		}
	}
}

TEST(falhas, leitor_fecha_o_tubo_apos_um_byte)
{
	sessao suite = sessao_da_suite();
	for (const std::string &p : todos_os_programas) {
		SCOPED_TRACE(p);
		execucao vazia = executa(&suite, p, "");
		int nada = open("/dev/null", O_RDONLY | O_CLOEXEC);
		int saida[2];
		int erro[2];
		ASSERT_NE(nada, -1);
		ASSERT_EQ(pipe2(saida, O_CLOEXEC), 0);
		ASSERT_EQ(pipe2(erro, O_CLOEXEC), 0);
		pid_t pid = inicia(&suite, p, nada, saida[1], erro[1]);
		close(nada);
		close(saida[1]);
		close(erro[1]);
		char byte;
		EXPECT_EQ(read(saida[0], &byte, 1), 1);
		close(saida[0]);

		execucao e;
		espera_fim(&suite, pid, limite_falha_ms, &e);
		colhe_tubo(erro[0], &e.erro);

		EXPECT_FALSE(e.estourou);
		EXPECT_EQ(e.erro, "");
		// Se o programa ja tinha escrito tudo quando o tubo fechou, sai como de costume.
		if (e.sinal != SIGPIPE) {
			EXPECT_EQ(e.sinal, 0);
			EXPECT_EQ(e.status, vazia.status);
		}
	}
}

constexpr size_t tamanho_enorme = 300u << 20;
constexpr size_t bytes_do_comeco = 100;
// O pico de memoria nao pode crescer com a linha; folga para o ruido do sistema.
constexpr long folga_memoria_kb = 8192;

// Uma so linha de bytes repetidos, num arquivo apagado logo depois de aberto; devolve o
// descritor posto no comeco, ou -1.
static int cria_linha(char byte)
{
	const char *pasta = std::getenv("TMPDIR");
	std::string caminho =
		std::string(pasta != nullptr ? pasta : "/tmp") + "/linha_enormeXXXXXX";
	int fd = mkostemp(caminho.data(), O_CLOEXEC);
	if (fd == -1)
		return -1;
	unlink(caminho.c_str());
	std::string bloco(1u << 20, byte);
	bool escrito = true;
	for (size_t feito = 0; escrito && feito < tamanho_enorme; feito += bloco.size())
		escrito =
			write(fd, bloco.data(), bloco.size()) == static_cast<ssize_t>(bloco.size());
	if (!escrito || write(fd, "\n", 1) != 1 || lseek(fd, 0, SEEK_SET) != 0) {
		close(fd);
		return -1;
	}
	return fd;
}

static void confere_linha_enorme(const std::string &p, char byte)
{
	SCOPED_TRACE(p + " com a linha de '" + std::string(1, byte) + "'");
	sessao suite = sessao_da_suite();
	int fd = cria_linha(byte);
	ASSERT_NE(fd, -1);

	execucao grande = executa_de(&suite, p, fd, limite_falha_ms);
	close(fd);
	execucao comeco = executa(&suite, p, std::string(bytes_do_comeco, byte));

	sem_sinal_nem_erro(grande);
	EXPECT_EQ(grande.saida, comeco.saida);
	EXPECT_EQ(grande.status, comeco.status);
	// A libc++ junta todos os digitos de um numero antes de converte-lo: a memoria cresce
	// com a linha de digitos. A saida e o status continuam os mesmos.
	if (suite.config.libcxx && byte >= '0' && byte <= '9')
		EXPECT_GT(grande.memoria_kb, comeco.memoria_kb + folga_memoria_kb);
	else
		EXPECT_LE(grande.memoria_kb, comeco.memoria_kb + folga_memoria_kb);
}

TEST(falhas, linha_de_300_mib)
{
	confere_linha_enorme("maiusculas_validadas", 'a');
	confere_linha_enorme("minusculas_linha", 'A');
	confere_linha_enorme("ficha_pessoal", '7');
}

TEST(falhas, dois_milhoes_de_recusas)
{
	constexpr int recusas = 2000000;
	std::string esperada = "Digite 10 letras minusculas \n";
	for (int k = 0; k <= recusas; k++)
		esperada += "1.a letra: ";
	for (int n = 2; n <= 10; n++)
		esperada += std::to_string(n) + ".a letra: ";
	esperada += "Os caracteres resultantes foram: ABCDEFGHIJ\n";

	sessao suite = sessao_da_suite();
	execucao e = executa(&suite, "maiusculas_por_letra",
			     std::string(recusas, '1') + "abcdefghij\n", limite_falha_ms);
	sem_sinal_nem_erro(e);
	EXPECT_EQ(e.status, 0);
	EXPECT_TRUE(e.saida == esperada)
		<< "a saida difere; tamanhos " << e.saida.size() << " e " << esperada.size();
}
