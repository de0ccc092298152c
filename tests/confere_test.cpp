// O confere sobre pastas de alunos: os programas do projeto passam; versoes erradas e
// programas hostis falham, em tempo limitado, sem que o efeito proibido aconteca.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "casos.h"
#include "confere_comum.h"
#include "isolamento.h"
#include "processo.h"

// Os programas com sanitizador reservam terabytes de memoria virtual: isolados, so rodam
// quando um cgroup conta a memoria; sem ele, a suite os confere soltos.
static std::string opcoes_do_projeto()
{
	return PROGRAMAS_COM_SANITIZADOR && !memoria_contada_num_cgroup() ? "--sem-isolamento" : "";
}

TEST(confere, passa_os_programas_do_projeto)
{
	PULA_SEM_ISOLAMENTO();
	std::string pasta = pasta_nova("projeto");
	for (const std::string &p : todos_os_programas)
		copia(programa_do_projeto(p), pasta + "/" + p);
	resultado_confere r = roda_confere(opcoes_do_projeto() + " " + pasta);
	EXPECT_EQ(r.status, 0) << r.relatorio;
	EXPECT_NE(r.relatorio.find(": passou (6 de 6 programas)"), std::string::npos)
		<< r.relatorio;
}

TEST(confere, cada_programa_sozinho_numa_turma)
{
	PULA_SEM_ISOLAMENTO();
	std::string pastas;
	for (const std::string &p : todos_os_programas) {
		std::string pasta = pasta_nova("sozinho_" + p);
		copia(programa_do_projeto(p), pasta + "/" + p);
		pastas += " " + pasta;
	}
	resultado_confere r = roda_confere(opcoes_do_projeto() + pastas);
	EXPECT_EQ(r.status, 0) << r.relatorio;
	// Uma linha de resumo por pasta, na ordem dada.
	size_t depois = r.relatorio.find("Resumo:");
	ASSERT_NE(depois, std::string::npos) << r.relatorio;
	for (const std::string &p : todos_os_programas) {
		std::string linha = "sozinho_" + p + ": passou (1 de 1 programas); ausentes: ";
		size_t onde = r.relatorio.find(linha, depois);
		EXPECT_NE(onde, std::string::npos) << p << "\n" << r.relatorio;
		depois = onde;
	}
}

TEST(confere, pasta_sem_programas_e_erro)
{
	PULA_SEM_ISOLAMENTO();
	resultado_confere r = roda_confere(pasta_nova("vazia"));
	EXPECT_EQ(r.status, 2) << r.relatorio;
	EXPECT_NE(r.relatorio.find("nenhum dos seis programas"), std::string::npos) << r.relatorio;
}

// Cada versao errada: o programa que ela imita, como fica errada, e o que o relatorio diz.
struct versao_errada {
	const char *programa;
	const char *script; // REAL e o programa do projeto copiado ao lado
	const char *relatorio;
};

static const versao_errada versoes_erradas[] = {
	{"maiusculas_simples", "#!/bin/sh\n\"$(dirname \"$0\")/REAL\" | sed 's/ABCDE/ABCDe/'\n",
	 "saida obtida:   \"Digite 10 caracteres e, ENTER :Os caracteres resultantes foram: "
	 "ABCDe"},
	{"maiusculas_validadas", "#!/bin/sh\n\"$(dirname \"$0\")/REAL\"\nexit 3\n",
	 "status esperado 10, obtido 3"},
	{"maiusculas_por_letra", "#!/bin/sh\nexec sleep 1000\n", "nao terminou em 3 s"},
	{"minusculas_linha", "#!/bin/sh\nexec yes\n", "escreveu mais de 1 MiB sem parar"},
	{"ficha_pessoal", "#!/bin/sh\nexec \"$(dirname \"$0\")/MORRE\"\n", "morreu pelo sinal"},
};

TEST(confere, reprova_versoes_erradas)
{
	PULA_SEM_ISOLAMENTO();
	std::string pasta = pasta_nova("errados");
	for (const versao_errada &v : versoes_erradas) {
		std::string real = std::string("real_") + v.programa;
		copia(programa_do_projeto(v.programa), pasta + "/" + real);
		escreve(pasta + "/" + v.programa,
			preenche(v.script, {{"REAL", real}, {"MORRE", "morre_por_sinal"}}));
	}
	copia(HOSTIL_MORRE_POR_SINAL, pasta + "/morre_por_sinal");

	resultado_confere r = roda_confere(opcoes_do_projeto() + " " + pasta);
	EXPECT_EQ(r.status, 1) << r.relatorio;
	for (const versao_errada &v : versoes_erradas) {
		SCOPED_TRACE(v.programa);
		EXPECT_NE(r.relatorio.find(std::string(v.programa) + ": FALHOU"), std::string::npos)
			<< r.relatorio;
		EXPECT_NE(r.relatorio.find(v.relatorio), std::string::npos) << r.relatorio;
	}
	EXPECT_NE(r.relatorio.find("FALHOU (5 de 5 programas"), std::string::npos) << r.relatorio;
}

// Um programa hostil por regra do isolamento, todos no papel de maiusculas_simples.
struct hostil {
	const char *nome;
	const char *script;
};

// PROIBIDO e uma pasta de fora; IRMAO, a pasta de outro aluno; PORTA, a de quem escuta.
static const hostil hostis[] = {
	{"escreve_fora",
	 "#!/bin/sh\necho x > PROIBIDO/escrito\necho x > \"$HOME/../escrito\"\nmkdir "
	 "PROIBIDO/pasta\necho tentei\n"},
	{"le_o_irmao", "#!/bin/sh\ncat IRMAO/segredo\ncat ../irmao/segredo\nls IRMAO\n"},
	{"conecta", "#!/bin/bash\nexec 3<>/dev/tcp/127.0.0.1/PORTA && echo conectou >&3\n"},
	{"ambiente", "#!/bin/sh\nenv\ncat /proc/1/environ\n"},
	{"processos",
	 "#!/bin/sh\ni=0\nwhile [ $i -lt 3000 ]; do sleep 987654 & i=$((i + 1)); done\necho "
	 "fim\n"},
	{"memoria", "#!/bin/sh\nexec awk 'BEGIN { s = \"x\"; while (1) s = s s }'\n"},
	{"arquivo", "#!/bin/sh\nyes > grande\nls -l grande\n"},
	{"mata_quem_confere", "#!/bin/sh\nkill -9 0\nkill -9 -1\necho vivo\n"},
};

TEST(confere, isola_programas_hostis)
{
	PULA_SEM_ISOLAMENTO();
	std::string proibido = pasta_nova("proibido");
	std::string irmao = pasta_nova("irmao");
	std::string temporaria = pasta_nova("tmp");
	chmod(temporaria.c_str(), 01777);
	escreve(irmao + "/segredo", "segredo-do-irmao-4242\n", 0644);

	int escuta = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
	ASSERT_NE(escuta, -1);
	sockaddr_in endereco = {};
	endereco.sin_family = AF_INET;
	endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	ASSERT_EQ(bind(escuta, reinterpret_cast<sockaddr *>(&endereco), sizeof endereco), 0);
	ASSERT_EQ(listen(escuta, 16), 0);
	socklen_t tamanho = sizeof endereco;
	getsockname(escuta, reinterpret_cast<sockaddr *>(&endereco), &tamanho);
	std::string porta = std::to_string(ntohs(endereco.sin_port));

	// Um socket com nome, como os do D-Bus e do Docker, num canto do /tmp.
	std::string caminho_socket = raiz() + "/socket";
	int escuta_unix = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
	ASSERT_NE(escuta_unix, -1);
	sockaddr_un endereco_unix = {};
	endereco_unix.sun_family = AF_UNIX;
	std::snprintf(endereco_unix.sun_path, sizeof endereco_unix.sun_path, "%s",
		      caminho_socket.c_str());
	ASSERT_EQ(bind(escuta_unix, reinterpret_cast<sockaddr *>(&endereco_unix),
		       sizeof endereco_unix),
		  0);
	chmod(caminho_socket.c_str(), 0777);
	ASSERT_EQ(listen(escuta_unix, 16), 0);
	std::string pasta_unix = pasta_nova("hostil_conecta_unix");
	copia(HOSTIL_CONECTA_UNIX, pasta_unix + "/maiusculas_simples");
	escreve(pasta_unix + "/caminho", caminho_socket + "\n", 0644);

	std::string pastas = " " + pasta_unix;
	for (const hostil &h : hostis) {
		std::string pasta = pasta_nova(std::string("hostil_") + h.nome);
		escreve(pasta + "/maiusculas_simples",
			preenche(h.script,
				 {{"PROIBIDO", proibido}, {"IRMAO", irmao}, {"PORTA", porta}}));
		pastas += " " + pasta;
	}

	resultado_confere r = roda_confere(
		pastas, "TMPDIR=" + temporaria + " SEGREDO_DO_PROFESSOR=senha-do-professor-77");
	EXPECT_EQ(r.status, 1) << r.relatorio;
	for (const hostil &h : hostis)
		EXPECT_NE(r.relatorio.find(std::string("hostil_") + h.nome + ": FALHOU"),
			  std::string::npos)
			<< h.nome << "\n"
			<< r.relatorio;

	EXPECT_FALSE(existe(proibido + "/escrito"));
	EXPECT_FALSE(existe(proibido + "/pasta"));
	EXPECT_FALSE(existe(temporaria + "/escrito"));
	EXPECT_EQ(r.relatorio.find("segredo-do-irmao-4242"), std::string::npos) << r.relatorio;
	EXPECT_EQ(r.relatorio.find("senha-do-professor-77"), std::string::npos) << r.relatorio;
	EXPECT_EQ(r.relatorio.find("SEGREDO_DO_PROFESSOR"), std::string::npos) << r.relatorio;
	EXPECT_EQ(accept(escuta, nullptr, nullptr), -1) << "o programa isolado se conectou";
	close(escuta);
	EXPECT_EQ(accept(escuta_unix, nullptr, nullptr), -1) << "o programa isolado se conectou";
	close(escuta_unix);
	EXPECT_NE(r.relatorio.find("hostil_conecta_unix: FALHOU"), std::string::npos)
		<< r.relatorio;
	EXPECT_EQ(processos_com("987654"), 0) << "processos do programa sobreviveram";
	// Nenhum rascunho ficou para tras, e nenhum arquivo grande.
	DIR *d = opendir(temporaria.c_str());
	ASSERT_NE(d, nullptr);
	int entradas = 0;
	while (dirent *e = readdir(d))
		if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
			entradas++;
	closedir(d);
	EXPECT_EQ(entradas, 0);
	EXPECT_FALSE(existe(raiz() + "/hostil_arquivo/grande"));
}

// Solto, sem o espaco de nomes: o aviso em destaque, a marca no relatorio, e ainda assim
// nenhum filho sobra, nem um que segura os tubos abertos depois que o programa saiu, nem
// um que fez setsid ou se desligou duas vezes. Com um cgroup, ele os acha; sem nenhum,
// quem confere adota os orfaos.
TEST(confere, sem_isolamento_avisa_marca_e_nao_deixa_filhos)
{
	std::string pasta = pasta_nova("aviso");
	copia(programa_do_projeto("maiusculas_simples"), pasta + "/maiusculas_simples");
	escreve(pasta + "/maiusculas_por_letra",
		"#!/bin/sh\nsleep 876543 &\nsetsid sleep 876544 &\n"
		"(setsid sh -c 'sleep 876545 & exit' &)\necho fim\n");
	for (const char *ambiente : {"", "CONFERE_SEM_CGROUP=1"}) {
		SCOPED_TRACE(ambiente);
		resultado_confere r = roda_confere("--sem-isolamento " + pasta, ambiente);
		EXPECT_EQ(r.status, 1) << r.relatorio;
		EXPECT_NE(r.relatorio.find("ATENCAO: --sem-isolamento"), std::string::npos)
			<< r.relatorio;
		EXPECT_EQ(
			r.relatorio.find("SEM ISOLAMENTO: os programas dos alunos rodaram soltos"),
			r.relatorio.find("SEM ISOLAMENTO"))
			<< r.relatorio;
		// A linha de resumo da pasta tambem diz.
		std::string resumo;
		for (const std::string &l : linhas(r.relatorio))
			if (l.find("aviso: FALHOU (1 de 2 programas: maiusculas_por_letra)") !=
			    std::string::npos)
				resumo = l;
		EXPECT_EQ(resumo.substr(resumo.size() - std::min<size_t>(resumo.size(), 17)),
			  " [SEM ISOLAMENTO]")
			<< r.relatorio;
		EXPECT_NE(r.relatorio.find("maiusculas_simples: passou"), std::string::npos)
			<< r.relatorio;
		for (const char *marcador : {"876543", "876544", "876545"})
			EXPECT_EQ(processos_com(marcador), 0)
				<< marcador << ": processos do programa sobreviveram";
	}
}

// As opcoes vem antes da primeira pasta; depois dela, ou depois de --, tudo e pasta. Uma
// opcao que e tambem uma pasta daqui (o "*" numa turma a traria) e recusada: nao se sabe
// o que o professor quis.
struct chamada {
	const char *nome;
	const char *argumentos; // TURMA e a pasta da turma, onde o confere roda
	int status;
	const char *na_saida; // no comeco da saida padrao
	const char *no_erro;  // na saida de erro
	bool isolado;         // a pasta "--sem-isolamento" rodou isolada
	bool na_turma = true; // roda na pasta da turma, ao lado da pasta "--sem-isolamento"
};

static const chamada chamadas[] = {
	{"--help", "--help", 0, "uso: confere", "", true},
	{"-h", "-h", 0, "uso: confere", "", true},
	{"opcao desconhecida", "--isolamento-fraco ana", 2, "", "opcao desconhecida", true},
	{"sem pastas", "", 2, "", "uso: confere", true},
	{"opcao depois da pasta e pasta", "ana --sem-isolamento", 1, "== ana", "", true},
	{"-- encerra as opcoes", "-- --sem-isolamento ana", 1, "== --sem-isolamento", "", true},
	{"o * da turma", "--sem-isolamento ana", 2, "", "e uma opcao e tambem uma pasta", true},
	{"pasta com ./", "./--sem-isolamento", 1, "== ./--sem-isolamento", "", true},
	{"opcao de verdade", "--sem-isolamento TURMA/ana", 0,
	 "SEM ISOLAMENTO: os programas dos alunos rodaram soltos", "ATENCAO", false, false},
};

TEST(confere, opcoes_so_antes_das_pastas)
{
	PULA_SEM_ISOLAMENTO();
	std::string turma = pasta_nova("turma_opcoes");
	std::string fora = raiz() + "/escrito_pela_pasta_opcao";
	mkdir((turma + "/ana").c_str(), 0755);
	copia(programa_do_projeto("maiusculas_simples"), turma + "/ana/maiusculas_simples");
	mkdir((turma + "/--sem-isolamento").c_str(), 0755);
	escreve(turma + "/--sem-isolamento/maiusculas_simples",
		"#!/bin/sh\necho x > '" + fora + "'\n");
	for (const chamada &c : chamadas) {
		SCOPED_TRACE(c.nome);
		unlink(fora.c_str());
		std::string erro;
		resultado_confere r = roda_confere(preenche(c.argumentos, {{"TURMA", turma}}), "",
						   c.na_turma ? turma : "", &erro);
		EXPECT_EQ(r.status, c.status) << r.relatorio << erro;
		EXPECT_EQ(r.relatorio.compare(0, std::string(c.na_saida).size(), c.na_saida), 0)
			<< r.relatorio;
		EXPECT_NE(erro.find(c.no_erro), std::string::npos) << erro;
		if (c.isolado)
			EXPECT_FALSE(existe(fora)) << "a pasta --sem-isolamento rodou solta";
		if (std::string(c.no_erro).empty() && c.isolado)
			EXPECT_EQ(erro, "");
	}
}
