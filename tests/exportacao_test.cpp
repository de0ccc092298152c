// Os casos exportados para os corretores: batem com as tabelas e se reproduzem contra os
// programas, os pares de arquivos por tubos e os casos do VPL como o VPL os roda.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <regex.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "casos.h"
#include "confere_comum.h"
#include "exportacao.h"
#include "processo.h"
#include "sessao_da_suite.h"

static std::set<std::string> arquivos_em(const std::string &pasta)
{
	std::set<std::string> r;
	DIR *d = opendir(pasta.c_str());
	if (d == nullptr)
		return r;
	while (dirent *e = readdir(d))
		if (e->d_name[0] != '.')
			r.insert(e->d_name);
	closedir(d);
	return r;
}

// O que a tabela espera agora: na libc++, onde ela difere, a saida da libc++.
static std::string saida_nesta_biblioteca(const caso &c)
{
	if (configuracao_da_suite().libcxx && !c.saida_libcxx.empty())
		return c.saida_libcxx;
	return c.saida;
}

TEST(exportacao, pares_batem_com_as_tabelas_e_se_reproduzem)
{
	sessao suite = sessao_da_suite();
	for (const std::string &p : todos_os_programas) {
		std::string pasta = std::string(CASOS_EXPORTADOS) + "/pares/" + p;
		std::set<std::string> esperados;
		int numero = 0;
		for (const caso &c : casos_de(p)) {
			SCOPED_TRACE(p + ": " + c.nome);
			std::string base = nome_do_par(++numero, c);
			esperados.insert(base + ".in");
			esperados.insert(base + ".out");
			std::string entrada = le(pasta + "/" + base + ".in");
			std::string saida = le(pasta + "/" + base + ".out");
			EXPECT_EQ(entrada, c.entrada);
			EXPECT_EQ(saida, c.saida);

			execucao e = executa(&suite, p, entrada);
			EXPECT_EQ(e.saida, suite.config.libcxx ? saida_nesta_biblioteca(c) : saida);
			EXPECT_EQ(e.erro, "");
		}
		EXPECT_EQ(arquivos_em(pasta), esperados) << p;
	}
}

// Um caso como o VPL o le do arquivo.
struct caso_vpl {
	std::string nome;
	std::string entrada;
	std::string saida;
	bool saida_exata = false;
	bool saida_regex = false; // entre barras: uma expressao regular estendida do POSIX
	int codigo = 0;
	bool exige_os_dois = false; // codigo negativo: status e saida
	bool confere_status = false;
};

// O nome do comando antes do =, em minusculas e sem espacos; vazio se nao for comando.
static std::string comando(const std::string &linha, std::string *valor)
{
	static const std::set<std::string> conhecidos = {
		"case",        "input",        "output",           "gradereduction",
		"failmessage", "programtorun", "programarguments", "expectedexitcode",
		"variation",   "multilineend"};
	size_t igual = linha.find('=');
	if (igual == std::string::npos)
		return "";
	std::string nome;
	for (char c : linha.substr(0, igual))
		if (c != ' ' && c != '\t')
			nome += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
	if (conhecidos.count(nome) == 0)
		return "";
	*valor = linha.substr(igual + 1);
	return nome;
}

// Le o arquivo de casos pelas regras do avaliador padrao do VPL, que o GIOTES tambem
// aceita: a entrada de varias linhas vai ate um Output, Case ou Grade reduction; a saida,
// ate um Input, Output, Case ou Grade reduction; o valor comeca logo depois do =.
static std::vector<caso_vpl> le_casos_vpl(const std::string &texto)
{
	std::vector<caso_vpl> r;
	std::vector<std::string> linhas;
	std::stringstream s(texto);
	for (std::string l; std::getline(s, l);)
		linhas.push_back(l);

	std::string *aberto = nullptr;
	bool aberta_e_entrada = false;
	for (const std::string &l : linhas) {
		std::string valor;
		std::string nome = comando(l, &valor);
		bool fecha = nome == "case" || nome == "output" || nome == "gradereduction" ||
			     (nome == "input" && !aberta_e_entrada);
		if (aberto != nullptr && !fecha) {
			*aberto += "\n" + l;
			continue;
		}
		aberto = nullptr;
		if (nome.empty()) {
			EXPECT_TRUE(l.empty() || l[0] == '#') << "linha solta: " << l;
			continue;
		}
		if (nome == "case") {
			r.push_back(caso_vpl());
			r.back().nome = valor.substr(valor.find_first_not_of(' '));
		} else if (r.empty()) {
			ADD_FAILURE() << "comando antes do primeiro caso: " << l;
		} else if (nome == "input") {
			r.back().entrada = valor;
			aberto = &r.back().entrada;
			aberta_e_entrada = true;
		} else if (nome == "output") {
			r.back().saida = valor;
			aberto = &r.back().saida;
			aberta_e_entrada = false;
		} else if (nome == "expectedexitcode") {
			int n = std::stoi(valor);
			r.back().confere_status = true;
			if (n != 0)
				r.back().exige_os_dois = n < 0;
			r.back().codigo = n < 0 ? -n : n;
		} else {
			ADD_FAILURE() << "comando que a exportacao nao usa: " << l;
		}
	}
	for (caso_vpl &c : r) {
		// O valor vai ate o fim da sua ultima linha; a entrada recebe o fim de linha.
		c.entrada += "\n";
		size_t a = c.saida.find_first_not_of(" \t\n");
		size_t b = c.saida.find_last_not_of(" \t\n");
		if (a != std::string::npos && b > a && c.saida[a] == '"' && c.saida[b] == '"') {
			c.saida_exata = true;
			c.saida = c.saida.substr(a + 1, b - a - 1);
		} else if (a != std::string::npos && b > a && c.saida[a] == '/' &&
			   c.saida[b] == '/') {
			c.saida_regex = true;
			c.saida = c.saida.substr(a + 1, b - a - 1);
		}
	}
	return r;
}

TEST(exportacao, vpl_bate_com_as_tabelas)
{
	for (const std::string &p : todos_os_programas) {
		SCOPED_TRACE(p);
		std::string texto = le(std::string(CASOS_EXPORTADOS) + "/vpl/" + p + ".cases");
		std::vector<caso_vpl> lidos = le_casos_vpl(texto);
		std::vector<caso> tabela = casos_de(p);
		size_t k = 0;
		int fora = 0;
		for (const caso &c : tabela) {
			if (!fora_do_vpl(p, c).empty()) {
				fora++;
				continue;
			}
			ASSERT_LT(k, lidos.size());
			const caso_vpl &v = lidos[k++];
			SCOPED_TRACE(c.nome);
			EXPECT_EQ(v.nome, c.nome);
			EXPECT_EQ(v.entrada, c.entrada);
			if (tem_escolha(regra_do_caso(c))) {
				EXPECT_TRUE(v.saida_regex);
				EXPECT_EQ(v.saida, em_regex_posix(regra_do_caso(c)));
			} else {
				EXPECT_TRUE(v.saida_exata);
				EXPECT_EQ(v.saida, c.saida);
			}
			// O status 0 vai sem codigo: o avaliador padrao daria o caso por certo so
			// pelo status.
			EXPECT_EQ(v.confere_status, c.status != 0);
			EXPECT_EQ(v.exige_os_dois, c.status != 0);
			EXPECT_EQ(v.codigo, c.status);
		}
		EXPECT_EQ(k, lidos.size());
		EXPECT_NE(texto.find("# Ficaram de fora " + std::to_string(fora) + " casos"),
			  std::string::npos);
		EXPECT_FALSE(lidos.empty());
	}
}

// Roda como o VPL: terminal sem eco, a entrada linha a linha, nunca o fim da entrada;
// devolve a saida sem os CR.
static execucao como_o_vpl(sessao *ses, const std::string &programa, const std::string &entrada)
{
	execucao e;
	int mestre;
	int escravo;
	struct termios modo;

	if (openpty(&mestre, &escravo, nullptr, nullptr, nullptr) != 0)
		return e;
	tcgetattr(escravo, &modo);
	modo.c_lflag |= ICANON;
	modo.c_iflag |= ICRNL;
	modo.c_lflag &= ~static_cast<tcflag_t>(ECHO);
	tcsetattr(escravo, TCSANOW, &modo);
	fcntl(mestre, F_SETFD, FD_CLOEXEC);
	fcntl(escravo, F_SETFD, FD_CLOEXEC);
	pid_t pid = inicia(ses, programa, escravo, escravo, escravo);
	close(escravo);

	std::string bruto;
	size_t enviado = 0;
	long fim = agora_ms() + 20000;
	while (agora_ms() < fim) {
		if (enviado < entrada.size()) {
			size_t linha = entrada.find('\n', enviado);
			size_t ate = linha == std::string::npos ? entrada.size() : linha + 1;
			ssize_t n = write(mestre, entrada.data() + enviado, ate - enviado);
			if (n > 0)
				enviado += static_cast<size_t>(n);
		}
		struct pollfd p = {mestre, POLLIN, 0};
		if (poll(&p, 1, 20) <= 0)
			continue;
		char buf[4096];
		ssize_t n = read(mestre, buf, sizeof buf);
		if (n <= 0)
			break; // o programa saiu e o terminal fechou
		bruto.append(buf, static_cast<size_t>(n));
	}
	close(mestre);
	espera_fim(ses, pid, 1000, &e);
	for (char c : bruto)
		if (c != '\r')
			e.saida += c;
	return e;
}

// A saida casa com o caso como o avaliador do VPL compara: texto exato, tolerado um fim de
// linha a mais, ou a expressao regular pelo regcomp e regexec do POSIX.
static bool casa_no_vpl(const caso_vpl &v, const std::string &esperada, const std::string &saida)
{
	if (!v.saida_regex)
		return saida == esperada || saida == esperada + "\n";
	regex_t r;
	if (regcomp(&r, v.saida.c_str(), REG_EXTENDED) != 0)
		return false;
	bool casa = regexec(&r, saida.c_str(), 0, nullptr, 0) == 0;
	regfree(&r);
	return casa;
}

TEST(exportacao, vpl_da_nota_cheia_aos_programas)
{
	sessao suite = sessao_da_suite();
	for (const std::string &p : todos_os_programas) {
		std::string texto = le(std::string(CASOS_EXPORTADOS) + "/vpl/" + p + ".cases");
		std::vector<caso> tabela = casos_de(p);
		for (const caso_vpl &v : le_casos_vpl(texto)) {
			SCOPED_TRACE(p + ": " + v.nome);
			// Os casos sao os da libstdc++; onde a libc++ difere, vale a tabela dela.
			std::string esperada = v.saida;
			for (const caso &c : tabela)
				if (v.nome == c.nome)
					esperada = saida_nesta_biblioteca(c);
			execucao e = como_o_vpl(&suite, p, v.entrada);
			EXPECT_FALSE(e.estourou) << "o programa esperou o fim da entrada";
			EXPECT_TRUE(casa_no_vpl(v, esperada, e.saida)) << visivel(e.saida) << "\n"
								       << v.saida;
			EXPECT_EQ(e.status, v.codigo);
		}
	}
}

// Programas de alunos que fazem outras escolhas onde as regras deixam tambem tiram a nota
// cheia no VPL; um que erra o rotulo so quando a resposta nao e lida perde os casos dela.
struct aluno_no_vpl {
	const char *alvo;
	const char *programa;
	bool nota_cheia;
};

static const aluno_no_vpl alunos_no_vpl[] = {
	{"ficha_s", "ficha_pessoal", true},
	{"ficha_resp_s", "ficha_pessoal_resp", true},
	{"ficha_rotulo_errado", "ficha_pessoal", false},
};

TEST(exportacao, vpl_aceita_as_escolhas_de_outros_programas)
{
	for (const aluno_no_vpl &a : alunos_no_vpl) {
		SCOPED_TRACE(a.alvo);
		sessao aluno = sessao_da_suite();
		aluno.config.pasta = PASTA_DOS_ALUNOS;
		aluno.config.sufixo = "";
		aluno.config.lancador = "";
		aluno.config.nome_do_arquivo = std::string("aluno_") + a.alvo;
		std::string texto =
			le(std::string(CASOS_EXPORTADOS) + "/vpl/" + a.programa + ".cases");
		int falhas = 0;
		for (const caso_vpl &v : le_casos_vpl(texto)) {
			execucao e = como_o_vpl(&aluno, a.programa, v.entrada);
			bool ok = casa_no_vpl(v, v.saida, e.saida) && e.status == v.codigo;
			if (a.nota_cheia)
				EXPECT_TRUE(ok) << v.nome << ": " << visivel(e.saida);
			falhas += ok ? 0 : 1;
		}
		if (!a.nota_cheia)
			EXPECT_GT(falhas, 0);
	}
}

// Os numeros dos pares como docs/exportacao.md os lista: "08 a 11", "10, 11".
static std::string faixas(const std::vector<int> &numeros)
{
	auto dois = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
	std::string r;
	for (size_t k = 0; k < numeros.size();) {
		size_t fim = k;
		while (fim + 1 < numeros.size() && numeros[fim + 1] == numeros[fim] + 1)
			fim++;
		r += (r.empty() ? "" : ", ") + dois(numeros[k]);
		if (fim >= k + 2)
			r += " a " + dois(numeros[fim]);
		else if (fim == k + 1)
			r += ", " + dois(numeros[fim]);
		k = fim + 1;
	}
	return r;
}

// Um juiz que compara arquivos so aceita os bytes destes programas: docs/exportacao.md diz em que
// pares o aluno pode escolher outro jeito e estar certo.
TEST(exportacao, documentacao_lista_os_pares_com_escolhas)
{
	std::string pagina = le(std::string(PASTA_DO_PROJETO) + "/docs/exportacao.md");
	for (const std::string &p : todos_os_programas) {
		std::vector<int> com_escolha;
		int numero = 0;
		for (const caso &c : casos_de(p)) {
			numero++;
			if (tem_escolha(regra_do_caso(c)))
				com_escolha.push_back(numero);
		}
		if (com_escolha.empty())
			continue;
		SCOPED_TRACE(p);
		std::string lista = faixas(com_escolha);
		// O paragrafo quebra linhas: cada sequencia de brancos conta como um espaco.
		std::string texto;
		for (char c : pagina)
			if (c != ' ' && c != '\n')
				texto += c;
			else if (texto.empty() || texto.back() != ' ')
				texto += ' ';
		EXPECT_NE(texto.find("`" + p + "` " + lista), std::string::npos) << lista;
	}
}

// Os zips do BOCA e do Kattis nao levam nada da maquina de quem constroi: os mesmos
// arquivos dao o mesmo zip, com as datas do disco que tiverem.
TEST(exportacao, zips_iguais_em_toda_construcao)
{
	std::string pasta = pasta_nova("zips_iguais");
	ASSERT_TRUE(exporta_casos(pasta, PASTA_DO_PROJETO));
	for (const std::string &p : todos_os_programas) {
		SCOPED_TRACE(p);
		std::string montagem = pasta + "/montagem/boca/" + p;
		std::vector<std::string> arquivos;
		std::istringstream lista(le(pasta + "/montagem/boca/" + p + ".lista"));
		for (std::string a; std::getline(lista, a);)
			arquivos.push_back(a);
		ASSERT_FALSE(arquivos.empty());
		// Outra data de acesso e de modificacao em cada arquivo, como noutra construcao.
		const struct timespec datas[2] = {{1000000000, 0}, {1000000000, 0}};
		for (const std::string &a : arquivos)
			ASSERT_EQ(utimensat(AT_FDCWD, (montagem + "/" + a).c_str(), datas, 0), 0)
				<< a;
		std::string de_novo = pasta + "/" + p + ".zip";
		ASSERT_TRUE(grava_zip(de_novo, montagem, arquivos));
		std::string antes = le(pasta + "/boca/" + p + ".zip");
		EXPECT_FALSE(antes.empty());
		EXPECT_TRUE(antes == le(de_novo)) << "o zip mudou com as datas do disco";
	}
}
