// O confere sobre pastas de alunos: os programas do projeto passam; versoes erradas e
// programas hostis falham, em tempo limitado, sem que o efeito proibido aconteca.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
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

// Um executavel entregue com sanitizador e recusado isolado (la dentro nao ha o /proc de
// que ele precisa): com os seis assim construidos, a suite os confere soltos.
static std::string opcoes_do_projeto()
{
	return PROGRAMAS_COM_SANITIZADOR ? "--sem-isolamento" : "";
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
	 "saída obtida:   \"Digite 10 caracteres e, ENTER :Os caracteres resultantes foram: "
	 "ABCDe"},
	{"maiusculas_validadas", "#!/bin/sh\n\"$(dirname \"$0\")/REAL\"\nexit 3\n",
	 "status esperado 10, obtido 3"},
	{"maiusculas_por_letra", "#!/bin/sh\nexec sleep 1000\n", "não terminou em 3 s"},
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

// Quantas entradas a pasta tem, fora . e ..
static int entradas_em(const std::string &pasta)
{
	DIR *d = opendir(pasta.c_str());
	if (d == nullptr)
		return -1;
	int n = 0;
	while (dirent *e = readdir(d))
		if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
			n++;
	closedir(d);
	return n;
}

// Um Ctrl-C ou um SIGTERM no meio da conferencia: o confere morre do mesmo sinal, nenhum
// processo do aluno fica e nenhum rascunho sobra no TMPDIR.
TEST(confere, interrompido_nao_deixa_processo_nem_rascunho)
{
	PULA_SEM_ISOLAMENTO();
	std::string pasta = pasta_nova("interrompido");
	escreve(pasta + "/maiusculas_simples", "#!/bin/sh\nexec sleep 876546\n");
	for (int sinal : {SIGINT, SIGTERM}) {
		SCOPED_TRACE(strsignal(sinal));
		std::string temporaria = pasta_nova("tmp_do_interrompido_" + std::to_string(sinal));
		pid_t pid = fork();
		if (pid == 0) {
			int nada = open("/dev/null", O_WRONLY);
			dup2(nada, STDOUT_FILENO);
			dup2(nada, STDERR_FILENO);
			setenv("TMPDIR", temporaria.c_str(), 1);
			execl(FERRAMENTA_CONFERE, FERRAMENTA_CONFERE, pasta.c_str(),
			      static_cast<char *>(nullptr));
			_exit(127);
		}
		// So com o programa do aluno rodando o sinal pega a conferencia no meio.
		bool rodando = false;
		for (int k = 0; k < 6000 && !rodando; k++) {
			rodando = processos_com("876546") > 0;
			if (!rodando)
				usleep(10000);
		}
		EXPECT_TRUE(rodando) << "o programa do aluno nunca rodou";
		kill(pid, sinal);
		int estado = 0;
		ASSERT_EQ(waitpid(pid, &estado, 0), pid);
		EXPECT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == sinal) << estado;
		EXPECT_EQ(processos_com("876546"), 0) << "processos do programa sobreviveram";
		EXPECT_EQ(entradas_em(temporaria), 0) << "sobrou rascunho no TMPDIR";
	}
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
		EXPECT_NE(r.relatorio.find("ATENÇÃO: --sem-isolamento"), std::string::npos)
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
	{"opcao desconhecida", "--isolamento-fraco ana", 2, "", "opção desconhecida", true},
	{"sem pastas", "", 2, "", "uso: confere", true},
	{"opcao depois da pasta e pasta", "ana --sem-isolamento", 1, "== ana", "", true},
	{"-- encerra as opcoes", "-- --sem-isolamento ana", 1, "== --sem-isolamento", "", true},
	{"o * da turma", "--sem-isolamento ana", 2, "", "é uma opção e também uma pasta", true},
	{"pasta com ./", "./--sem-isolamento", 1, "== ./--sem-isolamento", "", true},
	{"opcao de verdade", "--sem-isolamento TURMA/ana", 0,
	 "SEM ISOLAMENTO: os programas dos alunos rodaram soltos", "ATENÇÃO", false, false},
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
		// A marca de sem isolamento abre o relatorio; a pasta tem o seu trecho nele.
		std::string na_saida = c.na_saida;
		if (na_saida.compare(0, 3, "== ") == 0)
			EXPECT_NE(r.relatorio.find("\n" + na_saida + "\n"), std::string::npos)
				<< r.relatorio;
		else
			EXPECT_EQ(r.relatorio.compare(0, na_saida.size(), na_saida), 0)
				<< r.relatorio;
		EXPECT_NE(erro.find(c.no_erro), std::string::npos) << erro;
		if (c.isolado)
			EXPECT_FALSE(existe(fora)) << "a pasta --sem-isolamento rodou solta";
		if (std::string(c.no_erro).empty() && c.isolado)
			EXPECT_EQ(erro, "");
	}
}

// Versoes de alunos: as certas fazem outras escolhas onde as regras deixam; as erradas
// erram justamente em volta delas. O relatorio diz o que cada uma escolheu ou errou.
struct versao_de_aluno {
	const char *alvo; // o executavel construido de tests/alunos
	const char *programa;
	bool certa;
	const char *no_relatorio;
	const char *fora_do_relatorio = ""; // o que o trecho dela nunca diz
};

static const versao_de_aluno versoes_de_alunos[] = {
	{"simples_zero", "maiusculas_simples", true, "posição não lida: \"\\0\""},
	{"simples_stdio", "maiusculas_simples", true, "posição não lida: \"*\""},
	{"simples_muda", "maiusculas_simples", false, "a saída mudou de uma execução para outra"},
	{"por_letra_parcial", "maiusculas_por_letra", true,
	 "\"Os caracteres resultantes foram: ABC\\n\""},
	{"por_letra_sai", "maiusculas_por_letra", true, "depois do fim da entrada: nada"},
	{"por_letra_zero", "maiusculas_por_letra", true, "depois do fim da entrada: \"\\n\""},
	{"por_letra_sem_fim", "maiusculas_por_letra", false,
	 "caso \"entrada vazia para no primeiro"},
	{"por_letra_sem_pedido", "maiusculas_por_letra", false,
	 "caso \"fim da entrada no quarto pedido\""},
	{"ficha_s", "ficha_pessoal", true, "a resposta não lida vale s"},
	{"ficha_s", "ficha_pessoal_resp", true, ", -1\n"},
	{"ficha_resp_s", "ficha_pessoal_resp", true, "peso não lido: 0.25"},
	{"ficha_rotulo_errado", "ficha_pessoal", false, "caso \"idade que nao e numero\""},
	// O peso num double: escreve o que um float nao escreve, e le o que passa do float.
	{"ficha_double", "ficha_pessoal", false, "caso \"arredonda como float para baixo\""},
	{"ficha_lf", "ficha_pessoal", false, "caso \"arredonda como float para cima\""},
	// O float lido por scanf("%f"): 1e39 vira inf e a leitura conta como feita, e a
	// resposta que devia ficar sem ler decide a ficha.
	{"ficha_scanf_inf", "ficha_pessoal", false,
	 "caso \"grande demais para float falha antes da resposta n\""},
	// O mesmo, com o inf contado como falha, esta certo.
	{"ficha_scanf_isinf", "ficha_pessoal", true, "a resposta não lida vale s"},
	// A recusa na saida de erro: a dica diz onde ela foi, e nao fala em esvaziar a saida.
	{"validadas_cerr", "maiusculas_validadas", false,
	 "Provável causa: A mensagem foi para a saída de erro: no caso \"", "esvazie"},
	// Cada escolha passa sozinha; juntas, se contradizem.
	{"ficha_limpa_falha", "ficha_pessoal", false,
	 "escolhas contrárias: no caso «texto depois da idade», a resposta não lida não "
	 "vale s; no caso «logo acima do maior float falha», a resposta não lida vale s"},
};

TEST(confere, cobra_as_regras_e_deixa_as_escolhas)
{
	PULA_SEM_ISOLAMENTO();
	std::string pastas;
	for (const versao_de_aluno &v : versoes_de_alunos) {
		std::string pasta = pasta_nova(std::string("aluno_") + v.alvo + "_" + v.programa);
		copia(std::string(PASTA_DOS_ALUNOS) + "/aluno_" + v.alvo, pasta + "/" + v.programa);
		pastas += " " + pasta;
	}
	resultado_confere r = roda_confere(pastas);
	EXPECT_EQ(r.status, 1) << r.relatorio;
	size_t resumo = r.relatorio.find("Resumo:");
	ASSERT_NE(resumo, std::string::npos) << r.relatorio;
	for (const versao_de_aluno &v : versoes_de_alunos) {
		SCOPED_TRACE(std::string(v.alvo) + " como " + v.programa);
		std::string pasta = std::string("/aluno_") + v.alvo + "_" + v.programa;
		std::string linha = pasta + (v.certa ? ": passou (1 de 1 programas)"
						     : ": FALHOU (1 de 1 programas: ");
		EXPECT_NE(r.relatorio.find(linha, resumo), std::string::npos) << r.relatorio;
		// O que o relatorio diz vem no trecho da propria pasta.
		size_t trecho = r.relatorio.find("== " + raiz() + pasta + "\n");
		ASSERT_NE(trecho, std::string::npos) << r.relatorio;
		size_t fim = r.relatorio.find("\n== ", trecho + 1);
		std::string dela = r.relatorio.substr(trecho, fim - trecho);
		EXPECT_NE(dela.find(v.no_relatorio), std::string::npos) << dela;
		if (*v.fora_do_relatorio != '\0')
			EXPECT_EQ(dela.find(v.fora_do_relatorio), std::string::npos) << dela;
	}
}

// Os fontes do projeto construidos com a libc++ do LLVM, como no macOS: as diferencas de
// leitura do peso entre as bibliotecas sao escolhas da plataforma, e passam.
TEST(confere, aceita_os_programas_feitos_com_a_libcxx)
{
	PULA_SEM_ISOLAMENTO();
	std::string pasta = pasta_nova("libcxx");
	std::string teste = "clang++ -stdlib=libc++ -x c++ - -o " + pasta +
			    "/teste 2>/dev/null <<'FIM'\n"
			    "#include <iostream>\nint main() { std::cout << 1; }\nFIM\n";
	if (std::system(teste.c_str()) != 0)
		GTEST_SKIP() << "sem clang++ com a libc++ nesta maquina";
	const std::string f = FONTES_DO_PROJETO;
	// Os seis compilam ao mesmo tempo.
	std::vector<std::string> comandos;
	for (const std::string &p : todos_os_programas) {
		std::string modulo = p.compare(0, 5, "ficha") == 0 ? "ficha" : "letras";
		comandos.push_back("clang++ -std=c++17 -O2 -stdlib=libc++ -I" + f + "/" + modulo +
				   " -I" + f + "/saida " + f + "/" + p + "/main.cpp " + f + "/" +
				   modulo + "/" + modulo + ".cpp " + f + "/saida/saida.cpp -o " +
				   pasta + "/" + p);
	}
	std::vector<int> status(comandos.size(), -1);
	std::vector<std::thread> compiladores;
	for (size_t k = 0; k < comandos.size(); k++)
		compiladores.emplace_back(
			[&, k]() { status[k] = std::system(comandos[k].c_str()); });
	for (std::thread &t : compiladores)
		t.join();
	for (size_t k = 0; k < comandos.size(); k++)
		ASSERT_EQ(status[k], 0) << comandos[k];
	resultado_confere r = roda_confere(pasta);
	EXPECT_EQ(r.status, 0) << r.relatorio;
	EXPECT_NE(r.relatorio.find(": passou (6 de 6 programas)"), std::string::npos)
		<< r.relatorio;
}

// Problemas de quem confere nunca viram culpa de um aluno: nada se confere, e a saida de erro
// tem uma linha so, com o jeito de resolver, e o status 2.
struct chamada_errada {
	const char *nome;
	std::string argumentos; // PASTA e uma pasta com os programas do projeto
	int status;
	const char *diz;
};

TEST(confere, problemas_de_quem_confere_dao_erro_claro)
{
	std::string pasta = pasta_nova("chamadas");
	copia(programa_do_projeto("maiusculas_simples"), pasta + "/maiusculas_simples");
	escreve(raiz() + "/um_arquivo", "nao sou uma pasta\n", 0644);
	const std::string falta = raiz() + "/nao_existe";
	const std::string fix_falta =
		": confira o caminho (a pasta do aluno, um zip ou a pasta do Moodle)\n";
	const std::string fix_arquivo = " não é uma pasta: dê a pasta do aluno (a pasta, e não "
					"os arquivos dela), um zip ou a pasta do Moodle\n";
	const chamada_errada chamadas[] = {
		{"pasta que nao existe", falta, 2, ""},
		{"pasta que nao existe ao lado de outra", pasta + " " + falta, 2, ""},
		{"arquivo no lugar da pasta", raiz() + "/um_arquivo", 2, ""},
		{"programa no lugar da pasta", pasta + "/maiusculas_simples", 2, ""},
		{"--programa que nao e dos seis", "--programa maiusculas " + pasta, 2, ""},
		{"ajuda", "--help", 0, "uso: confere"},
		{"opcao desconhecida", "--isolamento-fraco " + pasta, 2, "opção desconhecida"},
		{"sem pasta", "", 2, "uso: confere"},
	};
	const std::string erros[] = {
		"confere: " + falta + " não existe" + fix_falta,
		"confere: " + falta + " não existe" + fix_falta,
		"confere: " + raiz() + "/um_arquivo" + fix_arquivo,
		"confere: " + pasta + "/maiusculas_simples" + fix_arquivo,
		"confere: --programa pede um dos seis: maiusculas_simples, maiusculas_por_letra, "
		"maiusculas_validadas, minusculas_linha, ficha_pessoal, ficha_pessoal_resp\n",
	};
	for (size_t k = 0; k < std::size(chamadas); k++) {
		const chamada_errada &c = chamadas[k];
		SCOPED_TRACE(c.nome);
		std::string erro;
		resultado_confere r = roda_confere(c.argumentos, "", "", &erro);
		EXPECT_EQ(r.status, c.status) << r.relatorio << erro;
		if (k < std::size(erros)) {
			EXPECT_EQ(r.relatorio, "");
			EXPECT_EQ(erro, erros[k]);
		} else {
			EXPECT_NE((r.relatorio + erro).find(c.diz), std::string::npos)
				<< r.relatorio << erro;
		}
		EXPECT_EQ(r.relatorio.find("FALHOU"), std::string::npos) << r.relatorio;
	}
}

// As colunas que a linha ocupa na tela, pela conta do wcwidth, e nao os bytes.
static size_t colunas_na_tela(const std::string &linha)
{
	locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
	locale_t antes = uselocale(utf8);
	size_t r = 0;
	std::mbstate_t estado{};
	for (size_t k = 0; k < linha.size();) {
		wchar_t w = 0;
		size_t n = std::mbrtowc(&w, linha.data() + k, linha.size() - k, &estado);
		if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2) || n == 0) {
			estado = {};
			r++;
			k++;
			continue;
		}
		int c = wcwidth(w);
		r += c < 0 ? 1 : static_cast<size_t>(c);
		k += n;
	}
	uselocale(antes);
	freelocale(utf8);
	return r;
}

// A turma dos testes, com nomes hostis: cada versao de aluno numa pasta, o projeto inteiro, e
// um LEIAME.txt ao lado, que fica de fora com um aviso.
static std::string turma_de_nomes_hostis()
{
	static const char *const nomes[] = {
		"José da Silva",
		"王小明",
		"Jose\xcc\x81 com acento que se combina",
		"escape \x1b[31m vermelho\tcom tabulação",
		"Maria Aparecida dos Santos Oliveira de Souza e Silva Pereira da Costa",
		"sem_espacos_e_muito_longo_nome_de_pasta_que_nao_cabe_em_coluna_alguma_da_matriz"
		"_nem_na_linha_do_cabecalho",
	};
	static const std::pair<const char *, const char *> versoes[] = {
		{"simples_zero", "maiusculas_simples"},
		{"simples_stdio", "maiusculas_simples"},
		{"simples_muda", "maiusculas_simples"},
		{"simples_sem_valor", "maiusculas_simples"},
		{"por_letra_parcial", "maiusculas_por_letra"},
		{"por_letra_sai", "maiusculas_por_letra"},
		{"por_letra_zero", "maiusculas_por_letra"},
		{"por_letra_sem_fim", "maiusculas_por_letra"},
		{"por_letra_sem_pedido", "maiusculas_por_letra"},
		{"validadas_estoura", "maiusculas_validadas"},
		{"ficha_s", "ficha_pessoal"},
		{"ficha_resp_s", "ficha_pessoal_resp"},
		{"ficha_nome_palavra", "ficha_pessoal"},
		{"ficha_rotulo_errado", "ficha_pessoal"},
		{"ficha_rotulo_espaco", "ficha_pessoal_resp"},
	};
	std::string turma = pasta_nova("turma_de_nomes_hostis");
	std::string projeto = turma + "/" + nomes[0];
	mkdir(projeto.c_str(), 0755);
	for (const std::string &p : todos_os_programas)
		copia(programa_do_projeto(p), projeto + "/" + p);
	for (size_t k = 0; k < std::size(versoes); k++) {
		std::string pasta = turma + "/" + nomes[1 + k % (std::size(nomes) - 1)] + " " +
				    versoes[k].first;
		mkdir(pasta.c_str(), 0755);
		copia(std::string(PASTA_DOS_ALUNOS) + "/aluno_" + versoes[k].first,
		      pasta + "/" + versoes[k].second);
	}
	escreve(turma + "/LEIAME.txt", "notas da turma\n", 0644);
	return turma;
}

// Na largura padrao, a de um terminal comum, toda linha do relatorio cabe em 80 colunas, com
// ou sem --detalhes; o arquivo solto ao lado das pastas e so um aviso.
TEST(confere, relatorio_cabe_em_80_colunas)
{
	PULA_SEM_ISOLAMENTO();
	std::string turma = turma_de_nomes_hostis();
	const char *const modos[] = {"", "--detalhes"};
	// Os dois relatorios saem ao mesmo tempo.
	resultado_confere rs[std::size(modos)];
	std::string erros[std::size(modos)];
	std::vector<std::thread> conferencias;
	for (size_t k = 0; k < std::size(modos); k++)
		conferencias.emplace_back([&, k]() {
			rs[k] = roda_confere(opcoes_do_projeto() + " " + modos[k] + " *",
					     "COLUMNS=", turma, &erros[k]);
		});
	for (std::thread &t : conferencias)
		t.join();
	for (size_t k = 0; k < std::size(modos); k++) {
		SCOPED_TRACE(modos[k]);
		const resultado_confere &r = rs[k];
		const std::string &erro = erros[k];
		EXPECT_EQ(r.status, 1) << r.relatorio << erro;
		// Solto, o aviso do --sem-isolamento vai para a saida de erro.
		if (opcoes_do_projeto().empty())
			EXPECT_EQ(erro, "");
		EXPECT_NE(r.relatorio.find("Ignorado: LEIAME.txt: não é uma pasta de aluno nem um "
					   "zip\n"),
			  std::string::npos)
			<< r.relatorio;
		EXPECT_NE(r.relatorio.find("\nO que a turma fez"), std::string::npos)
			<< r.relatorio;
		EXPECT_NE(r.relatorio.find("\n    saída esperada: "), std::string::npos)
			<< r.relatorio;
		for (const std::string &l : linhas(r.relatorio))
			EXPECT_LE(colunas_na_tela(l), 80u) << l;
	}
}

// Quem confere a propria pasta escolhe os programas: so eles rodam e aparecem, sem os
// ausentes dos outros; as causas provaveis vem no relatorio, e nao so na devolutiva.
TEST(confere, so_os_programas_pedidos)
{
	PULA_SEM_ISOLAMENTO();
	std::string pasta = pasta_nova("so_os_pedidos");
	copia(programa_do_projeto("maiusculas_simples"), pasta + "/maiusculas_simples");
	copia(programa_do_projeto("ficha_pessoal"), pasta + "/ficha_pessoal");
	escreve(pasta + "/maiusculas_validadas", "#!/bin/sh\n\"$(dirname \"$0\")/real\"\nexit 3\n");
	copia(programa_do_projeto("maiusculas_validadas"), pasta + "/real");
	resultado_confere r = roda_confere(opcoes_do_projeto() + " --csv " + pasta +
					   ".csv --programa maiusculas_simples --programa "
					   "ficha_pessoal --programa maiusculas_simples " +
					   pasta);
	EXPECT_EQ(r.status, 0) << r.relatorio;
	// As colunas do CSV sao as dos programas pedidos, e a nota e a media deles.
	EXPECT_EQ(le(pasta + ".csv"),
		  "aluno,participante,nota,nota maiusculas_simples,nota ficha_pessoal,veredito "
		  "maiusculas_simples,veredito ficha_pessoal\r\n" +
			  pasta + ",,10.0,10.0,10.0,ok,ok\r\n");
	// Conferidos soltos (os programas com sanitizador), a linha acaba na marca disso.
	EXPECT_NE(r.relatorio.find(
			  ": passou (2 de 2 programas)" +
			  std::string(opcoes_do_projeto().empty() ? "" : " [SEM ISOLAMENTO]") +
			  "\n"),
		  std::string::npos)
		<< r.relatorio;
	EXPECT_NE(r.relatorio.find("Programas: ms maiusculas_simples, fp ficha_pessoal.\n"),
		  std::string::npos)
		<< r.relatorio;
	for (const char *outro : {"maiusculas_por_letra", "maiusculas_validadas", "ausente"})
		EXPECT_EQ(r.relatorio.find(outro), std::string::npos) << outro << "\n"
								      << r.relatorio;

	r = roda_confere(opcoes_do_projeto() + " --programa maiusculas_validadas " + pasta);
	EXPECT_EQ(r.status, 1) << r.relatorio;
	EXPECT_NE(r.relatorio.find("\n  Provável causa: O status de saída está errado"),
		  std::string::npos)
		<< r.relatorio;
}

// Arquivos com o nome certo que esta maquina nao roda: o relatorio diz por que, em
// palavras, e nao como uma falha do isolamento.
struct arquivo_que_nao_roda {
	const char *programa;
	std::string conteudo;
	mode_t modo;
	const char *diz;
};

TEST(confere, diz_por_que_um_arquivo_nao_roda)
{
	PULA_SEM_ISOLAMENTO();
	std::string pasta = pasta_nova("nao_rodam");
	const arquivo_que_nao_roda arquivos[] = {
		{"maiusculas_simples", "", 0755, "é um arquivo vazio, não um executável do Linux"},
		{"maiusculas_por_letra", "ola, professor\n", 0755, "não é um executável do Linux"},
		{"maiusculas_validadas", "#!/bin/sh\r\necho oi\r\n", 0755,
		 "é um script com fins de linha do Windows (CR LF)"},
		{"minusculas_linha", "MZ\x90\x00\x03", 0755, "é um executável do Windows"},
		{"ficha_pessoal", "#!/usr/bin/nao-existe\n", 0755, "não existe nesta máquina"},
	};
	for (const arquivo_que_nao_roda &a : arquivos)
		escreve(pasta + "/" + a.programa, a.conteudo, a.modo);
	copia(programa_do_projeto("ficha_pessoal_resp"), pasta + "/ficha_pessoal_resp");
	chmod((pasta + "/ficha_pessoal_resp").c_str(), 0644);
	resultado_confere r = roda_confere(pasta);
	EXPECT_EQ(r.status, 1) << r.relatorio;
	for (const arquivo_que_nao_roda &a : arquivos) {
		SCOPED_TRACE(a.programa);
		EXPECT_NE(r.relatorio.find(std::string(a.programa) + ": FALHOU: o arquivo"),
			  std::string::npos)
			<< r.relatorio;
		EXPECT_NE(r.relatorio.find(a.diz), std::string::npos) << r.relatorio;
	}
	EXPECT_NE(r.relatorio.find("não tem permissão de execução (chmod +x)"), std::string::npos)
		<< r.relatorio;
	EXPECT_EQ(r.relatorio.find("isolamento falhou"), std::string::npos) << r.relatorio;
}

// Nomes proximos dos seis: apontados com o nome esperado, e conferidos com --aceita-nomes.
TEST(confere, nomes_proximos_so_com_aceita_nomes)
{
	PULA_SEM_ISOLAMENTO();
	std::string pasta = pasta_nova("nomes_proximos");
	const std::pair<const char *, const char *> nomes[] = {
		{"maiusculas_validadas", "Maiusculas_Validadas"},
		{"minusculas_linha", "minusculas_linha.exe"},
		{"ficha_pessoal", "ficha-pessoal.out"},
	};
	for (const auto &[programa, arquivo] : nomes)
		copia(programa_do_projeto(programa), pasta + "/" + arquivo);
	resultado_confere r = roda_confere(opcoes_do_projeto() + " " + pasta);
	EXPECT_EQ(r.status, 2) << r.relatorio;
	for (const auto &[programa, arquivo] : nomes)
		EXPECT_NE(r.relatorio.find(std::string(programa) +
					   ": achado só com um nome próximo, \"" + arquivo +
					   "\": renomeie o arquivo para " + programa),
			  std::string::npos)
			<< r.relatorio;
	r = roda_confere(opcoes_do_projeto() + " --aceita-nomes " + pasta);
	EXPECT_EQ(r.status, 0) << r.relatorio;
	EXPECT_NE(r.relatorio.find(": passou (3 de 3 programas)"), std::string::npos)
		<< r.relatorio;
	EXPECT_NE(r.relatorio.find("conferido com o nome próximo \"Maiusculas_Validadas\""),
		  std::string::npos)
		<< r.relatorio;
}

// A nota de cada aluno no CSV do confere: a terceira coluna da linha que comeca pelo nome.
static double nota_no_csv(const std::string &csv, const std::string &aluno)
{
	size_t k = csv.find("\n" + aluno + ",");
	if (k == std::string::npos)
		return -1;
	size_t a = csv.find(',', csv.find(',', k) + 1);
	return std::strtod(csv.c_str() + a + 1, nullptr);
}

// A nota vem de comportamentos: quem nao le o nome completo perde mais que quem erra um
// espaco em dois rotulos, embora passe em mais casos.
TEST(confere, notas_por_comportamento_e_nao_por_casos)
{
	PULA_SEM_ISOLAMENTO();
	std::string turma = pasta_nova("nota_por_comportamento");
	for (const char *aluno : {"ficha_nome_palavra", "ficha_rotulo_espaco"}) {
		ASSERT_EQ(mkdir((turma + "/" + aluno).c_str(), 0755), 0);
		copia(std::string(PASTA_DOS_ALUNOS) + "/aluno_" + aluno,
		      turma + "/" + aluno + "/ficha_pessoal");
	}
	resultado_confere r = roda_confere("--csv " + turma + "/notas.csv " + turma +
					   "/ficha_nome_palavra " + turma + "/ficha_rotulo_espaco");
	EXPECT_EQ(r.status, 1) << r.relatorio;
	std::string csv = le(turma + "/notas.csv");
	double palavra = nota_no_csv(csv, turma + "/ficha_nome_palavra");
	double rotulo = nota_no_csv(csv, turma + "/ficha_rotulo_espaco");
	EXPECT_GT(palavra, 0) << csv;
	EXPECT_LT(palavra, rotulo) << csv;
	EXPECT_NE(r.relatorio.find(", apresentação exata\n"), std::string::npos) << r.relatorio;
}

// A linha de um aluno no CSV das notas, sem o nome e sem o fim de linha: ",participante,...".
static std::string linha_no_csv(const std::string &csv, const std::string &aluno)
{
	size_t k = csv.find("\n" + aluno + ",");
	if (k == std::string::npos)
		return "";
	k += 1 + aluno.size();
	return csv.substr(k, csv.find_first_of("\r\n", k) - k);
}

// Os alunos que so erram brancos e fins de linha, e o que erra uma letra, no mesmo programa.
struct aluno_de_apresentacao {
	const char *nome;
	const char *veredito;
};
static const aluno_de_apresentacao alunos_de_apresentacao[] = {
	{"validadas_sem_fim_de_linha", "apresentação"},
	{"validadas_linha_a_mais", "apresentação"},
	{"validadas_espaco_dobrado", "apresentação"},
	{"validadas_letra_errada", "FALHOU"},
};

static std::string turma_de_apresentacao()
{
	std::string turma = pasta_nova("apresentacao");
	for (const aluno_de_apresentacao &a : alunos_de_apresentacao) {
		EXPECT_EQ(mkdir((turma + "/" + a.nome).c_str(), 0755), 0);
		copia(std::string(PASTA_DOS_ALUNOS) + "/aluno_" + a.nome,
		      turma + "/" + a.nome + "/maiusculas_validadas");
	}
	return turma;
}

// Como no BOCA e no DOMjudge: quem so erra a apresentacao nao FALHOU, fica entre 7 e 9, e
// quem erra uma letra no mesmo programa fica abaixo de todos eles.
TEST(confere, apresentacao_separada_da_substancia)
{
	PULA_SEM_ISOLAMENTO();
	std::string turma = turma_de_apresentacao();
	std::string erro;
	resultado_confere r = roda_confere(
		opcoes_do_projeto() + " --programa maiusculas_validadas --csv notas.csv" +
			" validadas_sem_fim_de_linha validadas_linha_a_mais" +
			" validadas_espaco_dobrado validadas_letra_errada",
		"", turma, &erro);
	EXPECT_EQ(r.status, 1) << r.relatorio;
	// Solto, o aviso do --sem-isolamento vai para a saida de erro.
	if (opcoes_do_projeto().empty())
		EXPECT_EQ(erro, "");
	std::string csv = le(turma + "/notas.csv");
	double errada = nota_no_csv(csv, "validadas_letra_errada");
	for (const aluno_de_apresentacao &a : alunos_de_apresentacao) {
		SCOPED_TRACE(a.nome);
		std::string linha = linha_no_csv(csv, a.nome);
		EXPECT_EQ(linha.substr(linha.rfind(',') + 1), a.veredito) << csv;
		if (std::string(a.veredito) != "apresentação")
			continue;
		double nota = nota_no_csv(csv, a.nome);
		EXPECT_GE(nota, 7) << csv;
		EXPECT_LE(nota, 9) << csv;
		EXPECT_LT(errada, nota) << csv;
		std::string detalhe =
			r.relatorio.substr(r.relatorio.find("== " + std::string(a.nome)));
		EXPECT_NE(detalhe.find(
				  "\nmaiusculas_validadas: apresentação (comportamentos 7 de 8;"),
			  std::string::npos)
			<< detalhe;
		EXPECT_NE(detalhe.find("  falharam: apresentação exata\n"), std::string::npos)
			<< detalhe;
	}
}

// Onde os espacos sao o assunto (o nome), um espaco a mais ou a menos num rotulo ainda e so
// apresentacao; no nome, e substancia, e derruba o comportamento do nome.
struct espacos_da_ficha {
	const char *aluno;
	const char *veredito;
	const char *falharam;
};
static const espacos_da_ficha espacos_das_fichas[] = {
	{"ficha_rotulo_dobrado", "apresentação", "  falharam: apresentação exata\n"},
	{"ficha_rotulo_espaco", "apresentação", "  falharam: apresentação exata\n"},
	{"ficha_nome_sem_espacos_dobrados", "FALHOU",
	 "  falharam: nome com espaços e no limite, apresentação exata\n"},
};

TEST(confere, espacos_do_rotulo_e_espacos_do_nome)
{
	PULA_SEM_ISOLAMENTO();
	std::string turma = pasta_nova("espacos_da_ficha");
	std::string nomes;
	for (const espacos_da_ficha &a : espacos_das_fichas) {
		ASSERT_EQ(mkdir((turma + "/" + a.aluno).c_str(), 0755), 0);
		copia(std::string(PASTA_DOS_ALUNOS) + "/aluno_" + a.aluno,
		      turma + "/" + a.aluno + "/ficha_pessoal");
		nomes += std::string(" ") + a.aluno;
	}
	resultado_confere r = roda_confere(
		opcoes_do_projeto() + " --programa ficha_pessoal --csv notas.csv" + nomes, "",
		turma);
	EXPECT_EQ(r.status, 1) << r.relatorio;
	std::string csv = le(turma + "/notas.csv");
	double do_nome = nota_no_csv(csv, "ficha_nome_sem_espacos_dobrados");
	for (const espacos_da_ficha &a : espacos_das_fichas) {
		SCOPED_TRACE(a.aluno);
		std::string linha = linha_no_csv(csv, a.aluno);
		EXPECT_EQ(linha.substr(linha.rfind(',') + 1), a.veredito) << csv;
		std::string detalhe =
			r.relatorio.substr(r.relatorio.find("== " + std::string(a.aluno)));
		detalhe = detalhe.substr(0, detalhe.find("\n== ", 1));
		EXPECT_NE(detalhe.find(a.falharam), std::string::npos) << detalhe;
		if (std::string(a.veredito) != "apresentação")
			continue;
		double nota = nota_no_csv(csv, a.aluno);
		EXPECT_GE(nota, 7) << csv;
		EXPECT_LE(nota, 9) << csv;
		EXPECT_LT(do_nome, nota) << csv;
	}
}

// Os pesos do professor, num arquivo TOML: um arquivo bom muda a nota; um ruim e recusado
// antes de conferir, numa linha, com status 2.
TEST(confere, pesos_do_professor)
{
	PULA_SEM_ISOLAMENTO();
	std::string turma = turma_de_apresentacao();
	escreve(turma + "/pesos.toml",
		"# a apresentacao pesa mais nesta turma\n\"apresentação exata\" = 4\n\n"
		"[maiusculas_validadas]\n\"letras aceitas\" = 3\n",
		0644);
	std::string erro;
	resultado_confere r = roda_confere(
		opcoes_do_projeto() + " --pesos pesos.toml --programa maiusculas_validadas" +
			" --csv notas.csv validadas_linha_a_mais validadas_letra_errada",
		"", turma, &erro);
	EXPECT_EQ(r.status, 1) << r.relatorio;
	// Solto, o aviso do --sem-isolamento vai para a saida de erro.
	if (opcoes_do_projeto().empty())
		EXPECT_EQ(erro, "");
	std::string csv = le(turma + "/notas.csv");
	// 10 de 14: a apresentacao pesa 4, e as letras aceitas, 3.
	EXPECT_EQ(linha_no_csv(csv, "validadas_linha_a_mais"), ",,7.1,7.1,apresentação") << csv;
	EXPECT_EQ(linha_no_csv(csv, "validadas_letra_errada"), ",,1.4,1.4,FALHOU") << csv;

	struct arquivo_ruim {
		const char *nome;
		const char *texto;
		const char *erro; // a linha inteira na saida de erro; vazio: so o comeco
	};
	const arquivo_ruim ruins[] = {
		{"nome desconhecido", "\"o exempo\" = 2\n",
		 "confere: --pesos ruim.toml: linha 1: \"o exempo\" não é um comportamento\n"},
		{"peso decimal", "\"o exemplo\" = 1.5\n",
		 "confere: --pesos ruim.toml: linha 1: o peso de \"o exemplo\" não é um número "
		 "inteiro\n"},
		{"peso em texto", "\n\"o exemplo\" = \"2\"\n",
		 "confere: --pesos ruim.toml: linha 2: o peso de \"o exemplo\" não é um número "
		 "inteiro\n"},
		{"peso negativo", "\"o exemplo\" = -1\n",
		 "confere: --pesos ruim.toml: linha 1: o peso de \"o exemplo\" não está entre 0 e "
		 "1000\n"},
		{"programa desconhecido", "[maiusculas]\n\"o exemplo\" = 1\n",
		 "confere: --pesos ruim.toml: linha 1: [maiusculas] não é um dos seis programas\n"},
		{"comportamento de outro programa", "[minusculas_linha]\n\"letras aceitas\" = 1\n",
		 "confere: --pesos ruim.toml: linha 2: \"letras aceitas\" não é um comportamento "
		 "de minusculas_linha\n"},
		{"nao e TOML", "o exemplo = 2\n", ""},
		{"chave repetida", "\"o exemplo\" = 2\n\"o exemplo\" = 3\n", ""},
	};
	for (const arquivo_ruim &a : ruins) {
		SCOPED_TRACE(a.nome);
		escreve(turma + "/ruim.toml", a.texto, 0644);
		r = roda_confere("--pesos ruim.toml validadas_linha_a_mais", "", turma, &erro);
		EXPECT_EQ(r.status, 2);
		EXPECT_EQ(r.relatorio, "");
		if (a.erro[0] != '\0')
			EXPECT_EQ(erro, a.erro);
		EXPECT_EQ(erro.rfind("confere: --pesos ruim.toml: linha ", 0), 0u) << erro;
		EXPECT_EQ(erro.find('\n'), erro.size() - 1) << erro;
	}
	r = roda_confere("--pesos nao_ha.toml validadas_linha_a_mais", "", turma, &erro);
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.relatorio, "");
	EXPECT_EQ(erro.find('\n'), erro.size() - 1) << erro;
}

// Numa execucao so: o relatorio, o CSV, o JSON, as devolutivas e a planilha do Moodle, de
// uma pasta do Moodle e de uma pasta comum. As devolutivas nao tem nada da maquina de quem
// confere nem bytes de controle, e o sorteio que falhou aparece encolhido.
TEST(confere, arquivos_para_a_turma_numa_execucao)
{
	PULA_SEM_ISOLAMENTO();
	std::string turma = pasta_nova("arquivos");
	std::string ana = turma + "/Ana Souza_1234567_assignsubmission_file_";
	std::string bia = turma + "/bia";
	ASSERT_EQ(mkdir(ana.c_str(), 0755), 0);
	ASSERT_EQ(mkdir(bia.c_str(), 0755), 0);
	copia(std::string(PASTA_DOS_ALUNOS) + "/aluno_ficha_s", ana + "/ficha_pessoal");
	copia(std::string(PASTA_DOS_ALUNOS) + "/aluno_ficha_nome_palavra", bia + "/ficha_pessoal");
	const std::string cabeca = "Identifier,\"Full name\",Grade,\"Maximum Grade\","
				   "\"Last modified (grade)\",\"Feedback comments\"\r\n";
	const std::string outro = "\"Participant 999\",\"Outro\",,10.00,-,\r\n";
	escreve(turma + "/planilha.csv",
		cabeca + outro + "\"Participant 1234567\",\"Ana Souza\",,10.00,-,\r\n", 0644);

	resultado_confere r = roda_confere(
		"--csv " + turma + "/n.csv --json " + turma + "/n.json --devolutiva " + turma +
		"/devolutivas --planilha " + turma + "/planilha.csv '" + ana + "' " + bia);
	EXPECT_EQ(r.status, 1) << r.relatorio;
	EXPECT_NE(r.relatorio.find("\nAna Souza "), std::string::npos) << r.relatorio;

	std::string csv = le(turma + "/n.csv");
	EXPECT_NE(csv.find("\r\nAna Souza,1234567,1.7,0.0,0.0,0.0,0.0,10.0,0.0,"),
		  std::string::npos)
		<< csv;
	std::string json = le(turma + "/n.json");
	EXPECT_NE(json.find("\"formato\": \"confere-resultados\""), std::string::npos) << json;
	EXPECT_NE(json.find("\"participante\": \"1234567\""), std::string::npos) << json;

	std::string planilha = le(turma + "/planilha-notas.csv");
	EXPECT_EQ(planilha.compare(0, cabeca.size() + outro.size(), cabeca + outro), 0) << planilha;
	EXPECT_NE(planilha.find(
			  "\"Participant 1234567\",\"Ana Souza\",1.7,10.00,-,\"Nota 1,7 de 10."),
		  std::string::npos)
		<< planilha;

	for (const char *nome : {"Ana Souza.txt", "bia.txt"}) {
		SCOPED_TRACE(nome);
		std::string d = le(turma + "/devolutivas/" + nome);
		EXPECT_NE(d.find("Nota: "), std::string::npos) << d;
		EXPECT_EQ(d.find(raiz()), std::string::npos) << d;
		EXPECT_EQ(d.find("/tmp"), std::string::npos) << d;
		EXPECT_EQ(d.find("isolamento"), std::string::npos) << d;
		for (char c : d)
			EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 32) << visivel(d);
	}
	// O sorteio que falhou, encolhido: a entrada mostrada e mais curta que a sorteada.
	size_t modelo = r.relatorio.find("modelo, sorteio ");
	ASSERT_NE(modelo, std::string::npos) << r.relatorio;
	EXPECT_EQ(r.relatorio.find(", encolhido de:\n", modelo),
		  r.relatorio.find("\n", modelo) - std::strlen(", encolhido de:"))
		<< r.relatorio;
	size_t de = r.relatorio.find("\n    sorteada:       \"", modelo);
	size_t fim_de = r.relatorio.find("\n", de + 1);
	size_t entrada = r.relatorio.find("\n    entrada:        \"", fim_de);
	ASSERT_NE(de, std::string::npos) << r.relatorio;
	ASSERT_EQ(entrada, fim_de) << r.relatorio;
	EXPECT_LT(r.relatorio.find("\n", entrada + 1) - entrada, fim_de - de) << r.relatorio;
}
