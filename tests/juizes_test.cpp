// Os casos exportados para os juizes e corretores das escolas: cada pacote tem a estrutura
// que o seu formato documenta, e cada caso se reproduz com os programas do projeto rodados
// e comparados como o proprio corretor roda e compara. Um programa com um byte errado falha
// em todos; um aluno que faz outra escolha onde as regras deixam passa em todos.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "casos.h"
#include "confere_comum.h"
#include "exportacao.h"
#include "processo.h"

struct rodada {
	std::string saida;
	int status = -1; // -1 se nao saiu por si
};

// Roda o comando pelo shell e colhe a saida padrao, byte a byte, e o status.
static rodada roda(const std::string &comando)
{
	rodada r;
	FILE *f = popen(comando.c_str(), "r");
	if (f == nullptr)
		return r;
	char buf[4096];
	size_t n;
	while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
		r.saida.append(buf, n);
	int estado = pclose(f);
	r.status = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
	return r;
}

// O texto entre aspas simples do shell.
static std::string aspas(const std::string &texto)
{
	std::string r = "'";
	for (char c : texto)
		r += c == '\'' ? std::string("'\\''") : std::string(1, c);
	return r + "'";
}

static std::string exportado(const std::string &caminho)
{
	return std::string(CASOS_EXPORTADOS) + "/" + caminho;
}

// Os arquivos do zip, na ordem em que estao nele, como o BOCA os percorre.
static std::vector<std::string> arquivos_do_zip(const std::string &zip)
{
	std::vector<std::string> r;
	std::stringstream s(roda(std::string(PROGRAMA_CMAKE) + " -E tar tf " + aspas(zip)).saida);
	for (std::string l; std::getline(s, l);)
		if (!l.empty() && l.back() != '/')
			r.push_back(l);
	return r;
}

// Extrai o zip numa pasta nova, como o juiz o recebe; uma vez so por zip, que nenhum
// corretor muda.
static std::string extrai(const std::string &zip)
{
	static std::map<std::string, std::string> extraidos;
	if (extraidos.count(zip) != 0)
		return extraidos[zip];
	std::string p = pasta_nova("pacote" + std::to_string(extraidos.size()));
	EXPECT_EQ(roda("cd " + aspas(p) + " && " + PROGRAMA_CMAKE + " -E tar xf " + aspas(zip))
			  .status,
		  0)
		<< zip;
	return extraidos[zip] = p;
}

static bool comeca(const std::string &texto, const std::string &prefixo)
{
	return texto.compare(0, prefixo.size(), prefixo) == 0;
}

// O que um corretor disse de um caso.
struct veredito {
	std::string caso;
	bool passou = false;
	std::string motivo;
};

// Os casos em que o corretor reprovou o programa, um por linha, para a mensagem.
static std::string reprovados(const std::vector<veredito> &v)
{
	std::string r;
	for (const veredito &x : v)
		if (!x.passou)
			r += "  " + x.caso + ": " + x.motivo + "\n";
	return r;
}

static int quantos_reprovados(const std::vector<veredito> &v)
{
	int n = 0;
	for (const veredito &x : v)
		n += x.passou ? 0 : 1;
	return n;
}

// ---------------------------------------------------------------------------------------
// BOCA

// Um programa de um juiz construido do fonte que ele publica, dado por uma variavel do
// ambiente; vazio se nao foi dado. O fonte de nenhum juiz vai no projeto.
static std::string juiz_do_ambiente(const char *variavel)
{
	const char *v = std::getenv(variavel);
	if (v == nullptr || *v == '\0' || access(v, X_OK) != 0)
		return "";
	return v;
}

// O safeexec do BOCA, construido do tools/safeexec.c dele, roda o programa como o usuario
// bocajail e prende o run na pasta do caso: so como root, e com esse usuario, que nenhum
// outro processo da maquina usa, porque ele mata os processos do usuario ao terminar.
static std::string safeexec_de_verdade()
{
	std::string s = juiz_do_ambiente("JUIZES_SAFEEXEC");
	if (s.empty() || geteuid() != 0 || roda("id -u bocajail >/dev/null 2>&1").status != 0)
		return "";
	return s;
}

// A maquina do BOCA: o safeexec de verdade, se foi dado, e o file do sistema; senao, um
// safeexec que le as opcoes com o getopt como o de verdade (as do comando tambem, e uma
// desconhecida e o status 5) e roda o comando pelo caminho, sem PATH, com a entrada, a
// saida, o tempo de CPU e o tamanho de arquivo pedidos, mas sem trocar de usuario nem
// prender o programa na pasta; e um file que da todo programa por estatico.
static std::string maquina_do_boca()
{
	static std::string p;
	if (!p.empty())
		return p;
	p = pasta_nova("maquina_do_boca");
	std::string real = safeexec_de_verdade();
	if (!real.empty() && roda("command -v file >/dev/null 2>&1").status == 0) {
		// Um de cada vez: cada um mata, ao sair, os processos do usuario que vieram depois.
		escreve(p + "/safeexec",
			"#!/bin/sh\nexec flock /tmp/juizes-safeexec.trava " + aspas(real) +
				" \"$@\"\n",
			0755);
		return p;
	}
	escreve(p + "/safeexec",
		"#!/bin/sh\n"
		"entrada=/dev/null saida=/dev/null erro=/dev/null tempo=5 arquivo=0 pasta=.\n"
		"opcoes=$(getopt -o 'qKar:c:d:m:f:F:t:T:u:n:i:o:e:C:R:G:U:p:s' -- \"$@\") || exit "
		"5\n"
		"eval set -- \"$opcoes\"\n"
		"while [ \"$1\" != -- ]; do\n"
		"\tcase $1 in\n"
		"\t-i) entrada=$2 ;;\n"
		"\t-o) saida=$2 ;;\n"
		"\t-e) erro=$2 ;;\n"
		"\t-t) tempo=${2%%.*} ;;\n"
		"\t-f) arquivo=$2 ;;\n"
		"\t-C) pasta=$2 ;;\n"
		"\tesac\n"
		"\tcase $1 in -[qKas]) shift ;; *) shift 2 ;; esac\n"
		"done\n"
		"shift\n"
		"[ $# -gt 0 ] || exit 5\n"
		"cd \"$pasta\" || exit 4\n"
		"case $1 in */*) ;; *) echo \"safeexec: unable to exec $1\" >&2; exit 6 ;; esac\n"
		"[ -x \"$1\" ] || { echo \"safeexec: unable to exec $1\" >&2; exit 6; }\n"
		"[ \"$arquivo\" -gt 0 ] && ulimit -f $((arquivo * 2))\n"
		"timeout -s KILL $((tempo + 1)) \"$@\" <\"$entrada\" >\"$saida\" 2>\"$erro\"\n"
		"s=$?\n"
		"[ $s -eq 0 ] && exit 0\n"
		"[ $s -eq 137 ] && { echo 'safeexec: timed-out' >&2; exit 3; }\n"
		"[ $s -gt 128 ] && { echo 'safeexec: RUN-TIME SIGNAL' >&2; exit 2; }\n"
		"echo \"safeexec: PROGRAM EXITED WITH NONZERO CODE $1: $s\" >&2\n"
		"exit $((s + 10))\n",
		0755);
	escreve(p + "/file",
		"#!/bin/sh\necho \"$1: ELF 64-bit LSB executable, x86-64, statically linked\"\n",
		0755);
	return p;
}

// Os quatro limites que o script limits/cpp escreve, um por linha.
static std::vector<std::string> limites_do_boca(const std::string &pacote)
{
	rodada r = roda("cd " + aspas(pacote + "/limits") + " && ./cpp");
	EXPECT_EQ(r.status, 0);
	std::vector<std::string> v;
	std::stringstream s(r.saida);
	for (std::string l; std::getline(s, l);)
		if (!l.empty())
			v.push_back(l);
	return v;
}

// Julga o executavel em cada caso do pacote como o autojudge do BOCA: as entradas na ordem
// do zip, o run numa pasta com o executavel com o nome do problema, e o compare, que
// responde 4 (sim), 5 (erro de apresentacao) ou 6 (resposta errada).
static std::vector<veredito> julga_no_boca(const std::string &programa,
					   const std::string &executavel)
{
	std::vector<veredito> r;
	std::string zip = exportado("boca/" + programa + ".zip");
	std::string pacote = extrai(zip);
	std::vector<std::string> l = limites_do_boca(pacote);
	if (l.size() != 4) {
		ADD_FAILURE() << "limits/cpp nao deu quatro numeros";
		return r;
	}
	std::string limites = l[0] + " " + l[1] + " " + l[2] + " " + l[3];
	std::string trabalho = pasta_nova("trabalho_boca_" + programa);
	std::string maquina = "PATH=" + maquina_do_boca() + ":$PATH ";
	for (const std::string &a : arquivos_do_zip(zip)) {
		if (!comeca(a, "input/"))
			continue;
		std::string nome = a.substr(6);
		std::string tmp = pasta_nova("trabalho_boca_" + programa + "/tmp");
		EXPECT_EQ(
			std::system(("cp " + aspas(executavel) + " " + aspas(tmp + "/" + programa))
					    .c_str()),
			0);
		rodada run =
			roda("cd " + aspas(tmp) + " && " + maquina + aspas(pacote + "/run/cpp") +
			     " " + programa + " " + aspas(pacote + "/input/" + nome) + " " +
			     limites + " 2>/dev/null");
		veredito v;
		v.caso = nome;
		if (run.status != 0) {
			v.motivo = "o run saiu com " + std::to_string(run.status);
			r.push_back(v);
			continue;
		}
		escreve(trabalho + "/" + nome, run.saida);
		rodada c = roda(
			aspas(pacote + "/compare/cpp") + " " + aspas(trabalho + "/" + nome) + " " +
			aspas(pacote + "/output/" + nome) + " " + aspas(pacote + "/input/" + nome));
		v.passou = c.status == 4;
		v.motivo = "compare " + std::to_string(c.status) + ": " + visivel(run.saida);
		r.push_back(v);
	}
	return r;
}

// O problem.info lido como o BOCA o le, em INI: chave=valor, aspas tiradas, ; comenta.
static std::map<std::string, std::string> le_ini(const std::string &texto)
{
	std::map<std::string, std::string> r;
	std::stringstream s(texto);
	for (std::string l; std::getline(s, l);) {
		size_t igual = l.find('=');
		if (l.empty() || l[0] == ';' || igual == std::string::npos)
			continue;
		std::string v = l.substr(igual + 1);
		if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
			v = v.substr(1, v.size() - 2);
		r[l.substr(0, igual)] = v;
	}
	return r;
}

TEST(boca, pacote_tem_a_estrutura_do_formato)
{
	for (const std::string &p : todos_os_programas) {
		SCOPED_TRACE(p);
		std::string zip = exportado("boca/" + p + ".zip");
		std::vector<std::string> arquivos = arquivos_do_zip(zip);
		std::set<std::string> tem(arquivos.begin(), arquivos.end());
		std::string pacote = extrai(zip);

		// O zip leva o conteudo da pasta do pacote, e nao a pasta.
		ASSERT_TRUE(tem.count("description/problem.info")) << zip;
		std::map<std::string, std::string> info =
			le_ini(le(pacote + "/description/problem.info"));
		EXPECT_EQ(info["basename"], p);
		EXPECT_FALSE(info["fullname"].empty());
		EXPECT_TRUE(tem.count("description/" + info["descfile"])) << info["descfile"];

		for (const char *l : {"c", "cpp"}) {
			for (const char *script : {"limits", "compile", "run", "compare"}) {
				std::string a = std::string(script) + "/" + l;
				ASSERT_TRUE(tem.count(a)) << a;
				EXPECT_TRUE(comeca(le(pacote + "/" + a), "#!/bin/")) << a;
				EXPECT_EQ(access((pacote + "/" + a).c_str(), X_OK), 0) << a;
			}
			// O BOCA roda cada limits na sua pasta: quatro numeros, e status 0.
			rodada r = roda("cd " + aspas(pacote + "/limits") + " && ./" + l);
			EXPECT_EQ(r.status, 0);
			EXPECT_TRUE(std::regex_match(r.saida, std::regex("([0-9]+\n){4}")))
				<< r.saida;
		}

		// Entradas e saidas com o mesmo nome, sem extensao, na ordem das tabelas.
		std::vector<std::string> entradas;
		for (const std::string &a : arquivos)
			if (comeca(a, "input/"))
				entradas.push_back(a.substr(6));
		selecao s = seleciona(p, fora_do_boca);
		ASSERT_EQ(entradas.size(), s.dentro.size());
		for (size_t k = 0; k < entradas.size(); k++) {
			const caso_exportado &e = s.dentro[k];
			SCOPED_TRACE(e.nome);
			EXPECT_EQ(entradas[k], e.nome);
			EXPECT_EQ(entradas[k].find('.'), std::string::npos);
			EXPECT_TRUE(tem.count("output/" + e.nome));
			EXPECT_EQ(le(pacote + "/input/" + e.nome), e.c.entrada);
			EXPECT_EQ(le(pacote + "/output/" + e.nome), saida_no_boca(e.c));
		}
		size_t saidas = 0;
		for (const std::string &a : arquivos)
			saidas += comeca(a, "output/") ? 1 : 0;
		EXPECT_EQ(saidas, entradas.size());
		EXPECT_NE(le(pacote + "/description/problem.info")
				  .find("; Ficaram de fora " + std::to_string(total_de_fora(s)) +
					" casos"),
			  std::string::npos);
	}
}

// O compare sobre saidas escritas a mao: os bytes exatos, a regra de um caso com escolhas
// (com o NUL de quem comecou o nome com zeros), o status na ultima linha e os brancos.
struct comparacao_boca {
	const char *programa;
	const char *caso; // o nome do caso na tabela
	std::string saida_do_aluno;
	int resposta;
};

// O nome dos arquivos do par do caso, como a exportacao os numera.
static std::string par_do_caso(const std::string &programa, const std::string &nome)
{
	int numero = 0;
	for (const caso &c : casos_de(programa)) {
		numero++;
		if (c.nome == nome)
			return nome_do_par(numero, c);
	}
	ADD_FAILURE() << "caso sem par: " << nome;
	return "";
}

TEST(boca, compare_responde_como_o_boca_espera)
{
	const std::string ms = "Digite 10 caracteres e, ENTER :" + resultado;
	const std::string mv = "Digite 10 letras minusculas: ";

	const comparacao_boca comparacoes_boca[] = {
		{"maiusculas_simples", "exemplo: espaco pulado, digito intacto, j nao lido",
		 ms + "ABCDE1FGHI\n", 4},
		{"maiusculas_simples", "exemplo: espaco pulado, digito intacto, j nao lido",
		 ms + "ABCDE1FGHI \n", 5},
		{"maiusculas_simples", "exemplo: espaco pulado, digito intacto, j nao lido",
		 ms + "ABCDE1FGHJ\n", 6},
		{"maiusculas_simples", "nove e fim da entrada", ms + "ABCDEFGHI\n", 6},
		{"maiusculas_simples", "nove e fim da entrada",
		 ms + std::string("ABCDEFGHI\0\n", 11), 4},
		{"maiusculas_simples", "nove e fim da entrada", ms + "ABCDEFGHI*\n", 4},
		{"maiusculas_simples", "nove e fim da entrada", ms + "ABCDEFGHIx\n", 6},
		{"maiusculas_simples", "nove e fim da entrada", "x" + ms + "ABCDEFGHI \n", 6},
		{"maiusculas_validadas", "nove letras", mv + "Existe caracter invalido\n", 6},
		{"maiusculas_validadas", "nove letras",
		 mv + "Existe caracter invalido\n\n[saiu com o status 10]\n", 4},
		{"maiusculas_validadas", "nove letras",
		 mv + "Existe caracter invalido\n\n[saiu com o status 1]\n", 6},
		{"maiusculas_por_letra", "fim da entrada no quarto pedido",
		 "Digite 10 letras minusculas \n" + pedidos_de_letra(1, 4) +
			 "\n[saiu com o status 255]\n",
		 4},
		{"maiusculas_por_letra", "fim da entrada no quarto pedido",
		 "Digite 10 letras minusculas \n" + pedidos_de_letra(1, 4) + resultado + "ABC\n",
		 4},
		{"maiusculas_por_letra", "fim da entrada no quarto pedido",
		 "Digite 10 letras minusculas \n" + pedidos_de_letra(1, 3) + "\n", 6},
	};

	std::map<std::string, std::string> pacotes;
	std::string pasta = pasta_nova("compare_boca");
	int n = 0;
	for (const comparacao_boca &c : comparacoes_boca) {
		SCOPED_TRACE(std::string(c.caso) + ": " + visivel(c.saida_do_aluno));
		if (pacotes.count(c.programa) == 0)
			pacotes[c.programa] =
				extrai(exportado(std::string("boca/") + c.programa + ".zip"));
		std::string pacote = pacotes[c.programa];
		std::string aluno = pasta + "/saida" + std::to_string(++n);
		escreve(aluno, c.saida_do_aluno);
		std::string par = par_do_caso(c.programa, c.caso);
		rodada r = roda(aspas(pacote + "/compare/cpp") + " " + aspas(aluno) + " " +
				aspas(pacote + "/output/" + par) + " " +
				aspas(pacote + "/input/" + par));
		EXPECT_EQ(r.status, c.resposta) << r.saida;
		// A ultima linha e a resposta que o BOCA mostra a quem julga.
		EXPECT_FALSE(r.saida.empty());
		EXPECT_EQ(r.saida.back(), '\n');
	}
	rodada sem = roda(aspas(pacotes["maiusculas_simples"] + "/compare/cpp") + " /nao/existe " +
			  aspas(pacotes["maiusculas_simples"] + "/output/01-exemplo") + " x");
	EXPECT_EQ(sem.status, 43);
}

// O fonte de um aluno compilado pelo compile do pacote, em C e em C++, e julgado; um fonte
// que nao compila sai com 1 e o diz na ultima linha.
TEST(boca, compila_e_julga_o_fonte_de_um_aluno)
{
	struct fonte {
		const char *arquivo;
		const char *linguagem;
		bool compila;
	};
	const fonte fontes[] = {{"alunos/simples_zero.cpp", "cpp", true},
				{"alunos/simples_stdio.c", "c", true},
				{"", "cpp", false}};
	std::string pacote = extrai(exportado("boca/maiusculas_simples.zip"));
	for (const fonte &f : fontes) {
		SCOPED_TRACE(std::string(f.arquivo) + " " + f.linguagem);
		std::string pasta = pasta_nova(std::string("compila_boca_") + f.linguagem +
					       (f.compila ? "" : "_erro"));
		std::string nome = std::string("aluno.") + f.linguagem;
		if (f.compila)
			EXPECT_EQ(std::system(
					  ("cp " +
					   aspas(std::string(PASTA_DOS_TESTES) + "/" + f.arquivo) +
					   " " + aspas(pasta + "/" + nome))
						  .c_str()),
				  0);
		else
			escreve(pasta + "/" + nome, "int main( { return 0; }\n");
		rodada r = roda("cd " + aspas(pasta) + " && PATH=" + maquina_do_boca() + ":$PATH " +
				aspas(pacote + "/compile/" + f.linguagem) + " " + nome +
				" maiusculas_simples 1 512 2>&1");
		if (!f.compila) {
			EXPECT_EQ(r.status, 1) << r.saida;
			EXPECT_NE(r.saida.find("Erro de compilação"), std::string::npos) << r.saida;
			EXPECT_FALSE(existe(pasta + "/maiusculas_simples"));
			continue;
		}
		ASSERT_EQ(r.status, 0) << r.saida;
		std::vector<veredito> v =
			julga_no_boca("maiusculas_simples", pasta + "/maiusculas_simples");
		EXPECT_EQ(quantos_reprovados(v), 0) << reprovados(v);
	}
}

// ---------------------------------------------------------------------------------------
// Kattis e DOMjudge

// O problem.yaml no que o exportador escreve: chaves de primeiro nivel e as de limits.
static std::map<std::string, std::string> le_problem_yaml(const std::string &texto)
{
	std::map<std::string, std::string> r;
	std::stringstream s(texto);
	std::string mapa;
	for (std::string l; std::getline(s, l);) {
		if (l.empty() || l[0] == '#')
			continue;
		bool dentro = comeca(l, "  ");
		size_t dois = l.find(':');
		EXPECT_NE(dois, std::string::npos) << l;
		std::string chave = l.substr(dentro ? 2 : 0, dois - (dentro ? 2 : 0));
		std::string valor = dois + 1 < l.size() ? l.substr(dois + 2) : "";
		if (valor.size() >= 2 && valor.front() == '"' && valor.back() == '"')
			valor = valor.substr(1, valor.size() - 2);
		if (!dentro)
			mapa = valor.empty() ? chave : "";
		r[dentro ? mapa + "." + chave : chave] = valor;
	}
	return r;
}

// Um texto como o formato o quer: UTF-8 valido sem BOM, so LF, fim de linha no fim; o
// UTF-8 conferido a parte, pelo proprio C++.
static bool texto_do_formato(const std::string &bytes)
{
	if (comeca(bytes, "\xef\xbb\xbf") || bytes.find('\r') != std::string::npos)
		return false;
	if (!bytes.empty() && bytes.back() != '\n')
		return false;
	for (size_t k = 0; k < bytes.size(); k++) {
		auto b = static_cast<unsigned char>(bytes[k]);
		size_t n = 9; // bytes que seguem este; 9 se nenhuma sequencia comeca nele
		if (b < 0x80)
			n = 0;
		else if (b >= 0xc2 && b < 0xe0)
			n = 1;
		else if (b >= 0xe0 && b < 0xf0)
			n = 2;
		else if (b >= 0xf0 && b < 0xf5)
			n = 3;
		if (n == 9 || k + n >= bytes.size())
			return false;
		for (size_t j = 1; j <= n; j++)
			if ((static_cast<unsigned char>(bytes[k + j]) & 0xc0) != 0x80)
				return false;
		k += n;
	}
	return true;
}

TEST(kattis, pacote_tem_a_estrutura_do_formato)
{
	// Os nomes que o verifyproblem aceita; o .timelimit, do DOMjudge, so na raiz.
	const std::regex nome_valido("[a-zA-Z0-9_][a-zA-Z0-9_.-]{0,254}");
	const std::set<std::string> chaves = {"name", "source", "validation", "validator_flags"};
	for (const std::string &p : todos_os_programas) {
		SCOPED_TRACE(p);
		std::string zip = exportado("kattis/" + nome_curto_kattis(p) + ".zip");
		std::vector<std::string> arquivos = arquivos_do_zip(zip);
		std::string pacote = extrai(zip);

		// O formato legado nao tem limite de tempo no problem.yaml: o DOMjudge o le do
		// .timelimit.
		std::map<std::string, std::string> yaml =
			le_problem_yaml(le(pacote + "/problem.yaml"));
		for (const auto &kv : yaml)
			EXPECT_TRUE(chaves.count(kv.first)) << "chave desconhecida: " << kv.first;
		EXPECT_FALSE(yaml["name"].empty());
		EXPECT_EQ(yaml["validation"], "default");
		EXPECT_EQ(yaml["validator_flags"], "case_sensitive space_change_sensitive");
		EXPECT_TRUE(
			std::regex_match(le(pacote + "/.timelimit"), std::regex("[1-9][0-9]*\n")));
		EXPECT_TRUE(existe(pacote + "/input_validators/valida_entrada.cpp"));

		std::map<std::string, int> pares; // base do nome -> .in e .ans vistos
		for (const std::string &a : arquivos) {
			SCOPED_TRACE(a);
			std::stringstream partes(a);
			for (std::string parte; std::getline(partes, parte, '/');)
				EXPECT_TRUE(std::regex_match(parte, nome_valido) ||
					    a == ".timelimit")
					<< parte;
			// Uma entrada que nao e texto do formato o verifyproblem so avisa.
			if (a.size() < 3 || a.substr(a.size() - 3) != ".in")
				EXPECT_TRUE(texto_do_formato(le(pacote + "/" + a)));
			if (!comeca(a, "data/"))
				continue;
			EXPECT_TRUE(comeca(a, "data/sample/") || comeca(a, "data/secret/"));
			size_t ponto = a.rfind('.');
			std::string ext = a.substr(ponto);
			EXPECT_TRUE(ext == ".in" || ext == ".ans");
			pares[a.substr(0, ponto)] += ext == ".in" ? 1 : 2;
		}
		EXPECT_TRUE(existe(pacote + "/problem_statement/problem.pt.tex"));
		EXPECT_NE(le(pacote + "/problem_statement/problem.pt.tex").find("\\problemname{"),
			  std::string::npos);
		selecao s = seleciona(p, fora_do_kattis);
		EXPECT_EQ(pares.size(), s.dentro.size());
		for (const auto &kv : pares)
			EXPECT_EQ(kv.second, 3) << kv.first << " sem o par";
		ASSERT_FALSE(s.dentro.empty());
		EXPECT_TRUE(pares.count("data/sample/" + s.dentro[0].nome));
		for (const caso_exportado &e : s.dentro) {
			std::string base = pacote + "/data/" +
					   (&e == &s.dentro[0] ? "sample/" : "secret/") + e.nome;
			EXPECT_EQ(le(base + ".in"), e.c.entrada) << e.nome;
			EXPECT_EQ(le(base + ".ans"), e.c.saida) << e.nome;
		}
		EXPECT_NE(le(pacote + "/problem.yaml")
				  .find("# Ficaram de fora " + std::to_string(total_de_fora(s)) +
					" casos"),
			  std::string::npos);
	}
}

static bool branco(char c)
{
	return c == ' ' || (c >= '\t' && c <= '\r');
}

// O validador padrao do formato, como a especificacao o descreve: compara os tokens que os
// brancos separam; com space_change_sensitive, cada sequencia de brancos tambem, byte a
// byte; com case_sensitive, a caixa das letras. Sem as opcoes, brancos e caixa nao contam.
static bool validador_padrao(const std::string &resposta, const std::string &saida,
			     const std::string &opcoes)
{
	bool caixa = opcoes.find("case_sensitive") != std::string::npos;
	bool brancos = opcoes.find("space_change_sensitive") != std::string::npos;
	auto sequencia = [](const std::string &t, size_t *k, bool de_brancos) {
		size_t inicio = *k;
		while (*k < t.size() && branco(t[*k]) == de_brancos)
			(*k)++;
		return t.substr(inicio, *k - inicio);
	};
	auto sem_caixa = [](std::string t) {
		for (char &c : t)
			c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
		return t;
	};
	size_t a = 0;
	size_t b = 0;
	for (;;) {
		std::string ba = sequencia(resposta, &a, true);
		std::string bb = sequencia(saida, &b, true);
		if (brancos && ba != bb)
			return false;
		if (a == resposta.size() || b == saida.size())
			return a == resposta.size() && b == saida.size();
		std::string ta = sequencia(resposta, &a, false);
		std::string tb = sequencia(saida, &b, false);
		if (caixa ? ta != tb : sem_caixa(ta) != sem_caixa(tb))
			return false;
	}
}

// O validador sobre saidas escritas a mao: com as opcoes do pacote, so os bytes exatos
// passam; sem elas, brancos e caixa se perdoam.
TEST(kattis, validador_padrao_com_as_opcoes_do_pacote_so_aceita_os_bytes_exatos)
{
	struct comparacao {
		std::string resposta;
		std::string saida;
		const char *opcoes;
		bool aceita;
	};
	const std::string opcoes = "case_sensitive space_change_sensitive";
	const comparacao comparacoes[] = {
		{"Os caracteres: ABC\n", "Os caracteres: ABC\n", opcoes.c_str(), true},
		{"Os caracteres: ABC\n", "Os caracteres: ABC", opcoes.c_str(), false},
		{"Os caracteres: ABC\n", "Os caracteres: ABC\n\n", opcoes.c_str(), false},
		{"Os caracteres: ABC\n", "Os caracteres:  ABC\n", opcoes.c_str(), false},
		{"Os caracteres: ABC\n", " Os caracteres: ABC\n", opcoes.c_str(), false},
		{"Os caracteres: ABC\n", "Os caracteres: abc\n", opcoes.c_str(), false},
		{"Os caracteres: ABC\n", "Os caracteres: ABC\n", "", true},
		{"Os caracteres: ABC\n", "os  caracteres:\tabc", "", true},
		{"Os caracteres: ABC\n", "Os caracteres: ABCD\n", "", false},
	};
	for (const comparacao &c : comparacoes) {
		SCOPED_TRACE(visivel(c.saida) + " [" + c.opcoes + "]");
		EXPECT_EQ(validador_padrao(c.resposta, c.saida, c.opcoes), c.aceita);
	}
}

// Julga o executavel em cada par do pacote como um juiz do formato: a entrada do arquivo, um
// status que nao e 0 e erro de execucao, e a saida pelo validador padrao com as opcoes do
// problem.yaml.
static std::vector<veredito> julga_no_kattis(const std::string &programa,
					     const std::string &executavel)
{
	std::vector<veredito> r;
	std::string zip = exportado("kattis/" + nome_curto_kattis(programa) + ".zip");
	std::string pacote = extrai(zip);
	std::string opcoes = le_problem_yaml(le(pacote + "/problem.yaml"))["validator_flags"];
	std::vector<std::string> arquivos = arquivos_do_zip(zip);
	std::set<std::string> ordem(arquivos.begin(), arquivos.end());
	for (const std::string &a : ordem) {
		if (!comeca(a, "data/") || a.substr(a.rfind('.')) != ".in")
			continue;
		std::string base = pacote + "/" + a.substr(0, a.rfind('.'));
		rodada s = roda("timeout -s KILL 10 " + aspas(executavel) + " <" +
				aspas(base + ".in") + " 2>/dev/null");
		veredito v;
		v.caso = a;
		v.passou = s.status == 0 && validador_padrao(le(base + ".ans"), s.saida, opcoes);
		// O default_validator do problemtools, se foi dado, julga tambem: 42 e aceito.
		std::string real = juiz_do_ambiente("JUIZES_VALIDADOR_PADRAO");
		if (!real.empty()) {
			std::string saida = pasta_nova("validador") + "/saida";
			escreve(saida, s.saida);
			int aceito =
				roda(aspas(real) + " " + aspas(base + ".in") + " " +
				     aspas(base + ".ans") + " " + aspas(pasta_nova("opiniao")) +
				     " " + opcoes + " <" + aspas(saida) + " >/dev/null 2>&1")
					.status;
			EXPECT_EQ(aceito == 42, v.passou) << "o validador padrao discorda: " << a;
			v.passou = v.passou && aceito == 42;
		}
		v.motivo = "status " + std::to_string(s.status) + ", saida " + visivel(s.saida);
		r.push_back(v);
	}
	return r;
}

// O verifyproblem atual do problemtools, se foi dado, aceita cada pacote sem erros nas
// partes que o pacote leva, com a pasta do nome curto, como o Kattis a desempacota.
TEST(kattis, verifyproblem_aceita_cada_pacote_sem_erros)
{
	std::string verifica = juiz_do_ambiente("JUIZES_VERIFYPROBLEM");
	if (verifica.empty())
		GTEST_SKIP() << "sem JUIZES_VERIFYPROBLEM, o verifyproblem nao rodou";
	for (const std::string &p : todos_os_programas) {
		SCOPED_TRACE(p);
		std::string curto = nome_curto_kattis(p);
		std::string pasta = pasta_nova("verifyproblem") + "/" + curto;
		ASSERT_EQ(roda("mkdir " + aspas(pasta) + " && cd " + aspas(pasta) + " && " +
			       PROGRAMA_CMAKE + " -E tar xf " +
			       aspas(exportado("kattis/" + curto + ".zip")))
				  .status,
			  0);
		rodada r = roda(aspas(verifica) + " " + aspas(pasta) +
				" -p config data validators submissions 2>&1");
		EXPECT_NE(r.saida.find(curto + " tested: 0 errors"), std::string::npos) << r.saida;
	}
}

// O validador de entrada de cada pacote, compilado como o juiz o compila: aceita (42) cada
// entrada do pacote e recusa (43) um byte que nenhuma entrada das tabelas usa e uma entrada
// maior que todas.
TEST(kattis, validador_de_entrada_aceita_as_entradas_e_recusa_o_resto)
{
	for (const std::string &p : todos_os_programas) {
		SCOPED_TRACE(p);
		std::string zip = exportado("kattis/" + nome_curto_kattis(p) + ".zip");
		std::string pacote = extrai(zip);
		std::string valida = pasta_nova("valida_" + p) + "/valida";
		ASSERT_EQ(roda("g++ -O2 -o " + aspas(valida) + " " +
			       aspas(pacote + "/input_validators/valida_entrada.cpp") + " 2>&1")
				  .status,
			  0);
		for (const std::string &a : arquivos_do_zip(zip))
			if (comeca(a, "data/") && a.substr(a.rfind('.')) == ".in")
				EXPECT_EQ(roda(aspas(valida) + " <" + aspas(pacote + "/" + a) +
					       " >/dev/null")
						  .status,
					  42)
					<< a;
		size_t maior = 0;
		for (const caso &c : casos_de(p))
			maior = std::max(maior, c.entrada.size());
		std::string fora = pasta_nova("fora_" + p);
		escreve(fora + "/byte", "\x7f\n");
		escreve(fora + "/longa", std::string(maior + 1, 'a'));
		for (const char *f : {"byte", "longa"})
			EXPECT_EQ(roda(aspas(valida) + " <" + aspas(fora + "/" + f) + " >/dev/null")
					  .status,
				  43)
				<< f;
	}
}

// ---------------------------------------------------------------------------------------
// GitHub Classroom

static bool tem_node()
{
	return roda("command -v node >/dev/null 2>&1").status == 0;
}

#define PULA_SEM_NODE()                                                                            \
	do {                                                                                       \
		if (!tem_node())                                                                   \
			GTEST_SKIP()                                                               \
				<< "sem o node nesta maquina, os corretores do Classroom nao "     \
				   "rodam";                                                        \
	} while (false)

// O workflow no formato que o exportador escreve: os campos do with de cada passo.
static std::vector<std::map<std::string, std::string>> passos_do_workflow(const std::string &t)
{
	std::vector<std::map<std::string, std::string>> r;
	std::stringstream s(t);
	bool no_with = false;
	for (std::string l; std::getline(s, l);) {
		if (comeca(l, "    - name: ")) {
			r.emplace_back();
			no_with = false;
		} else if (!r.empty() && comeca(l, "      ") && !comeca(l, "        ")) {
			size_t dois = l.find(':');
			std::string chave = l.substr(6, dois - 6);
			no_with = chave == "with";
			r.back()[chave] = dois + 2 <= l.size() ? l.substr(dois + 2) : "";
		} else if (!r.empty() && no_with && comeca(l, "        ")) {
			size_t dois = l.find(':');
			std::string v = l.substr(dois + 2);
			r.back()[l.substr(8, dois - 8)] =
				v[0] == '"' ? nlohmann::json::parse(v).get<std::string>() : v;
		}
	}
	return r;
}

TEST(classroom, arquivos_tem_o_formato_dos_corretores)
{
	const std::set<std::string> campos = {"name",   "setup",      "run",     "input",
					      "output", "comparison", "timeout", "points"};
	for (const std::string &p : todos_os_programas) {
		SCOPED_TRACE(p);
		nlohmann::json j = nlohmann::json::parse(
			le(exportado("classroom/" + p + "/autograding.json")));
		ASSERT_TRUE(j.contains("tests") && j["tests"].is_array());
		std::vector<std::map<std::string, std::string>> passos =
			passos_do_workflow(le(exportado("classroom/" + p + "/classroom.yml")));
		selecao s = seleciona(p, fora_do_classroom);
		ASSERT_EQ(j["tests"].size(), s.dentro.size());
		// O checkout, um passo por caso e o que relata a nota.
		ASSERT_EQ(passos.size(), s.dentro.size() + 2);
		EXPECT_EQ(passos.front()["uses"], "actions/checkout@v4");
		EXPECT_EQ(passos.back()["uses"],
			  "classroom-resources/autograding-grading-reporter@v1");
		std::string ids;
		for (size_t k = 0; k < s.dentro.size(); k++) {
			const nlohmann::json &t = j["tests"][k];
			std::map<std::string, std::string> &w = passos[k + 1];
			SCOPED_TRACE(s.dentro[k].nome);
			std::set<std::string> chaves;
			for (const auto &kv : t.items())
				chaves.insert(kv.key());
			EXPECT_EQ(chaves, campos);
			for (const char *c :
			     {"name", "setup", "run", "input", "output", "comparison"})
				EXPECT_TRUE(t[c].is_string()) << c;
			EXPECT_TRUE(t["timeout"].is_number() && t["points"].is_number());
			EXPECT_EQ(t["name"], s.dentro[k].nome);
			// So o primeiro caso compila o fonte; os outros rodam o mesmo executavel.
			EXPECT_EQ(t["setup"].get<std::string>().empty(), k > 0);
			EXPECT_TRUE(t["comparison"] == "exact" || t["comparison"] == "regex");

			EXPECT_EQ(w["uses"], "classroom-resources/autograding-io-grader@v1");
			EXPECT_EQ(w["test-name"], t["name"]);
			EXPECT_EQ(w["setup-command"], t["setup"]);
			EXPECT_EQ(w["command"], t["run"]);
			EXPECT_EQ(w["expected-output"], t["output"]);
			EXPECT_EQ(w["comparison-method"], t["comparison"]);
			EXPECT_TRUE(std::regex_match(w["timeout"], std::regex("[0-9]+")));
			EXPECT_TRUE(std::regex_match(w["max-score"], std::regex("[0-9]+")));
			// A saida vai entre colchetes: as pontas aparadas nunca sao da saida.
			if (t["comparison"] == "exact")
				EXPECT_EQ(t["output"], "[" + saida_no_boca(s.dentro[k].c) + "]");
			ids += (ids.empty() ? "" : ",") + w["id"];
		}
		std::string workflow = le(exportado("classroom/" + p + "/classroom.yml"));
		EXPECT_NE(workflow.find("        runners: " + ids + "\n"), std::string::npos);
		EXPECT_NE(workflow.find("# Ficaram de fora " + std::to_string(total_de_fora(s)) +
					" casos"),
			  std::string::npos);
	}
}

// Julga o executavel nos casos do Classroom pelos dois corretores, rodados no node como o
// codigo de cada um os roda, com o programa na pasta com o seu nome.
static std::vector<veredito> julga_no_classroom(const std::string &programa,
						const std::string &executavel)
{
	std::vector<veredito> r;
	std::string pasta = pasta_nova("classroom_" + programa);
	EXPECT_EQ(symlink(executavel.c_str(), (pasta + "/" + programa).c_str()), 0);
	rodada n = roda("node " + aspas(std::string(PASTA_DOS_TESTES) + "/classroom.js") + " " +
			aspas(exportado("classroom/" + programa + "/autograding.json")) + " " +
			aspas(exportado("classroom/" + programa + "/classroom.yml")) + " " +
			aspas(pasta));
	EXPECT_EQ(n.status, 0) << n.saida;
	std::stringstream s(n.saida);
	for (std::string l; std::getline(s, l);) {
		nlohmann::json j = nlohmann::json::parse(l);
		r.push_back({j["corretor"].get<std::string>() + " " + j["nome"].get<std::string>(),
			     j["passou"].get<bool>(), j["motivo"].get<std::string>()});
	}
	return r;
}

// O setup do primeiro caso compila o fonte do aluno com os modulos que ficam ao lado dele,
// como o confere: o programa do projeto, com o main no arquivo do nome do programa, liga e
// passa; um fonte com outro main ao lado nao entra na ligacao.
TEST(classroom, setup_compila_o_programa_com_os_modulos_ao_lado)
{
	PULA_SEM_NODE();
	const std::string p = "maiusculas_simples";
	std::string pasta = pasta_nova("setup_classroom");
	std::string projeto = PASTA_DO_PROJETO;
	ASSERT_EQ(std::system(("cp " + aspas(projeto + "/" + p + "/main.cpp") + " " +
			       aspas(pasta + "/" + p + ".cpp") + " && cp " +
			       aspas(projeto + "/letras/letras.cpp") + " " +
			       aspas(projeto + "/letras/letras.h") + " " +
			       aspas(projeto + "/saida/saida.cpp") + " " +
			       aspas(projeto + "/saida/saida.h") + " " + aspas(pasta))
				      .c_str()),
		  0);
	escreve(pasta + "/rascunho.cpp", "int main() { return 1; }\n");
	nlohmann::json j =
		nlohmann::json::parse(le(exportado("classroom/" + p + "/autograding.json")));
	rodada r = roda("cd " + aspas(pasta) + " && sh -c " +
			aspas(j["tests"][0]["setup"].get<std::string>()) + " 2>&1");
	ASSERT_EQ(r.status, 0) << r.saida;
	std::vector<veredito> v = julga_no_classroom(p, pasta + "/" + p);
	EXPECT_EQ(quantos_reprovados(v), 0) << reprovados(v);
}

// A expressao regular de um caso com escolhas, no node como o corretor a usa: a saida lida
// como UTF-8. Um aluno que comecou o nome com letras acentuadas escreve dois bytes por
// posicao nao lida, que o node le como um caracter so, e ainda assim passa.
TEST(classroom, regex_aceita_bytes_livres_que_o_node_le_juntos)
{
	PULA_SEM_NODE();
	const caso *vazia = nullptr;
	std::vector<caso> casos = casos_de("maiusculas_simples");
	for (const caso &c : casos)
		if (std::string(c.nome) == "entrada vazia")
			vazia = &c;
	ASSERT_NE(vazia, nullptr);
	const std::string p = "[Digite 10 caracteres e, ENTER :" + resultado;
	struct saida_de_aluno {
		std::string bytes;
		bool casa;
	};
	const saida_de_aluno saidas[] = {
		{p + "          \n]", true},
		{p + std::string(10, '\0') + "\n]", true},
		{p + "\xc3\xa1\xc3\xa9\xc3\xad\xc3\xb3\xc3\xba\n]", true},
		{p + "\xff\xfe**********"
		     "\n]",
		 false},
		{p + "abcdefghij\n]", false},
		{p + "          \n]x", false},
	};
	std::string pasta = pasta_nova("regex_classroom");
	std::string arquivos;
	for (size_t k = 0; k < sizeof saidas / sizeof saidas[0]; k++) {
		escreve(pasta + "/" + std::to_string(k), saidas[k].bytes);
		arquivos += " " + aspas(pasta + "/" + std::to_string(k));
	}
	rodada r = roda("node -e " +
			aspas("const re = new RegExp(process.argv[1]);"
			      "for (const f of process.argv.slice(2))"
			      "  console.log(re.test(require('fs').readFileSync(f).toString()));") +
			" " + aspas(saida_no_classroom(*vazia)) + arquivos);
	ASSERT_EQ(r.status, 0) << r.saida;
	std::stringstream linhas(r.saida);
	for (const saida_de_aluno &s : saidas) {
		std::string l;
		std::getline(linhas, l);
		EXPECT_EQ(l, s.casa ? "true" : "false") << visivel(s.bytes);
	}
}

// ---------------------------------------------------------------------------------------
// CodeRunner

// Um caso da questao, com os campos como estao no XML, ja sem as entidades.
struct caso_coderunner {
	std::map<std::string, std::string> campos;
	std::map<std::string, std::string> atributos;
};

static std::string sem_entidades(const std::string &t)
{
	static const std::pair<const char *, const char *> entidades[] = {
		{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
	std::string r;
	for (size_t k = 0; k < t.size();) {
		bool trocou = false;
		for (const auto &e : entidades)
			if (t.compare(k, std::string(e.first).size(), e.first) == 0) {
				r += e.second;
				k += std::string(e.first).size();
				trocou = true;
				break;
			}
		if (!trocou)
			r += t[k++];
	}
	return r;
}

// Os casos do XML que o exportador escreve: cada <testcase> com os seus atributos e o
// <text> de cada campo.
static std::vector<caso_coderunner> casos_do_xml(const std::string &xml)
{
	std::vector<caso_coderunner> r;
	for (size_t k = xml.find("<testcase "); k != std::string::npos;
	     k = xml.find("<testcase ", k + 1)) {
		size_t fim = xml.find("</testcase>", k);
		std::string bloco = xml.substr(k, fim - k);
		caso_coderunner c;
		std::string cabeca = bloco.substr(0, bloco.find('>'));
		static const std::regex atributo("([a-z]+)=\"([^\"]*)\"");
		for (std::sregex_iterator i(cabeca.begin(), cabeca.end(), atributo), e; i != e; ++i)
			c.atributos[(*i)[1]] = (*i)[2];
		for (const char *campo : {"testcode", "stdin", "expected", "extra", "display"}) {
			std::string abre = std::string("<") + campo + "><text>";
			size_t a = bloco.find(abre);
			if (a == std::string::npos)
				continue;
			size_t b = bloco.find("</text></" + std::string(campo) + ">", a);
			c.campos[campo] =
				sem_entidades(bloco.substr(a + abre.size(), b - a - abre.size()));
		}
		r.push_back(c);
	}
	return r;
}

TEST(coderunner, questao_tem_todos_os_campos_de_cada_caso)
{
	for (const std::string &p : todos_os_programas) {
		SCOPED_TRACE(p);
		std::string xml = le(exportado("coderunner/" + p + ".xml"));
		EXPECT_TRUE(comeca(xml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
		EXPECT_NE(xml.find("<question type=\"coderunner\">"), std::string::npos);
		EXPECT_NE(xml.find("<coderunnertype>cpp_program</coderunnertype>"),
			  std::string::npos);
		EXPECT_NE(xml.find("<grader>EqualityGrader</grader>"), std::string::npos);
		std::vector<caso_coderunner> casos = casos_do_xml(xml);
		selecao s = seleciona(p, fora_do_coderunner);
		ASSERT_EQ(casos.size(), s.dentro.size());
		for (size_t k = 0; k < casos.size(); k++) {
			SCOPED_TRACE(s.dentro[k].nome);
			for (const char *campo :
			     {"testcode", "stdin", "expected", "extra", "display"})
				EXPECT_TRUE(casos[k].campos.count(campo)) << campo;
			for (const char *a : {"testtype", "useasexample", "hiderestiffail", "mark"})
				EXPECT_TRUE(casos[k].atributos.count(a)) << a;
			EXPECT_EQ(casos[k].campos["stdin"], s.dentro[k].c.entrada);
			EXPECT_EQ(casos[k].campos["expected"], s.dentro[k].c.saida);
			EXPECT_EQ(casos[k].campos["display"], "SHOW");
			EXPECT_EQ(casos[k].atributos["useasexample"], k == 0 ? "1" : "0");
		}
		EXPECT_NE(xml.find("  Ficaram de fora " + std::to_string(total_de_fora(s)) +
				   " casos"),
			  std::string::npos);
	}
}

TEST(coderunner, xml_bem_formado_para_o_xmllint)
{
	if (roda("command -v xmllint >/dev/null 2>&1").status != 0)
		GTEST_SKIP() << "sem o xmllint (pacote libxml2-utils), o XML nao foi conferido";
	for (const std::string &p : todos_os_programas) {
		rodada r = roda("xmllint --noout " + aspas(exportado("coderunner/" + p + ".xml")) +
				" 2>&1");
		EXPECT_EQ(r.status, 0) << p << ": " << r.saida;
	}
}

// A limpeza da comparacao exata do CodeRunner, como o seu codigo a descreve: os espacos
// antes de cada fim de linha e os do fim somem, e os fins de linha do fim tambem, com um so
// de volta se sobrou algo; o CR, a tabulacao e os outros controles e bytes acima de 126 sao
// escritos por extenso.
static std::string limpa_como_o_coderunner(const std::string &s)
{
	static const char hexa[] = "0123456789abcdef";
	std::string r;
	std::string fins;
	std::string espacos;
	for (char c : s) {
		auto b = static_cast<unsigned char>(c);
		if (c == ' ') {
			espacos += c;
			continue;
		}
		if (c == '\n') {
			espacos.clear();
			fins += c;
			continue;
		}
		std::string t(1, c);
		if (c == '\r')
			t = "\\r";
		else if (c == '\t')
			t = "\\t";
		else if (b < 32 || b > 126)
			t = std::string("\\x") + hexa[b >> 4] + hexa[b & 15];
		r += fins + espacos + t;
		fins.clear();
		espacos.clear();
	}
	return r.empty() ? r : r + "\n";
}

TEST(coderunner, comparacao_exata_apaga_so_os_brancos_do_fim_das_linhas)
{
	struct limpeza {
		std::string saida;
		std::string limpa;
	};
	const limpeza limpezas[] = {
		{"a b \nc\n\n\n", "a b\nc\n"}, {"  \n\n", ""},      {"a\tb\t\n", "a\\tb\\t\n"},
		{"\n\na", "\n\na\n"},          {"a\r\n", "a\\r\n"}, {"\xc3\xa1", "\\xc3\\xa1\n"},
	};
	for (const limpeza &l : limpezas)
		EXPECT_EQ(limpa_como_o_coderunner(l.saida), l.limpa) << visivel(l.saida);
}

// Julga o executavel nos casos da questao como o CodeRunner: a entrada do campo stdin, um
// status que nao e 0 e erro, e a saida limpa comparada com a esperada limpa.
static std::vector<veredito> julga_no_coderunner(const std::string &programa,
						 const std::string &executavel)
{
	std::vector<veredito> r;
	std::string pasta = pasta_nova("coderunner_" + programa);
	int n = 0;
	for (const caso_coderunner &c :
	     casos_do_xml(le(exportado("coderunner/" + programa + ".xml")))) {
		std::string entrada = pasta + "/stdin" + std::to_string(++n);
		escreve(entrada, c.campos.at("stdin"));
		rodada s = roda("timeout -s KILL 10 " + aspas(executavel) + " <" + aspas(entrada) +
				" 2>/dev/null");
		veredito v;
		v.caso = "caso " + std::to_string(n) + " " + visivel(c.campos.at("stdin"));
		v.passou =
			s.status == 0 && limpa_como_o_coderunner(s.saida) ==
						 limpa_como_o_coderunner(c.campos.at("expected"));
		v.motivo = "status " + std::to_string(s.status) + ", saida " + visivel(s.saida);
		r.push_back(v);
	}
	return r;
}

// Cada corretor que compara a saida com a dele: como ele julga um programa, quantas vezes cada
// caso e julgado (o Classroom tem dois corretores) e o que fica de fora dele.
struct corretor_que_reproduz {
	const char *nome;
	std::vector<veredito> (*julga)(const std::string &programa, const std::string &executavel);
	std::string (*fora)(const std::string &programa, const caso &c);
	size_t vereditos_por_caso;
	bool precisa_do_node;
};

// O nome do corretor, e nao os bytes da estrutura, no nome de cada teste.
static void PrintTo(const corretor_que_reproduz &c, std::ostream *o)
{
	*o << c.nome;
}

static const corretor_que_reproduz corretores[] = {
	{"boca", julga_no_boca, fora_do_boca, 1, false},
	{"kattis", julga_no_kattis, fora_do_kattis, 1, false},
	{"classroom", julga_no_classroom, fora_do_classroom, 2, true},
	{"coderunner", julga_no_coderunner, fora_do_coderunner, 1, false},
};

// Os programas do projeto passam em cada caso exportado, como cada corretor o julga; cada
// programa em cada corretor e um teste, e eles rodam ao mesmo tempo.
using corretor_e_programa = std::tuple<corretor_que_reproduz, std::string>;

class corretor : public testing::TestWithParam<corretor_e_programa>
{
};

INSTANTIATE_TEST_SUITE_P(juizes, corretor,
			 testing::Combine(testing::ValuesIn(corretores),
					  testing::ValuesIn(todos_os_programas)),
			 [](const testing::TestParamInfo<corretor_e_programa> &c) {
				 return std::string(std::get<0>(c.param).nome) + "_" +
					std::get<1>(c.param);
			 });

TEST_P(corretor, reproduz_os_casos)
{
	const corretor_que_reproduz &c = std::get<0>(GetParam());
	const std::string &p = std::get<1>(GetParam());
	if (c.precisa_do_node && !tem_node())
		GTEST_SKIP() << "sem o node nesta maquina, os corretores do Classroom nao rodam";
	std::vector<veredito> v = c.julga(p, caminho_do_programa(configuracao_da_suite(), p));
	EXPECT_EQ(v.size(), c.vereditos_por_caso * seleciona(p, c.fora).dentro.size());
	EXPECT_EQ(quantos_reprovados(v), 0) << reprovados(v);
}

// ---------------------------------------------------------------------------------------
// VPL, pelos seus dois avaliadores

// Os avaliadores que o VPL compila ao avaliar, construidos dos fontes que ele publica
// (o vpl_evaluate.cpp, que vale quando o professor nao escolhe outro, e o giotes.cpp), dados
// por variaveis do ambiente; os que nao foram dados ficam de fora.
static std::vector<std::pair<std::string, std::string>> avaliadores_do_vpl()
{
	std::vector<std::pair<std::string, std::string>> r;
	for (const char *v : {"JUIZES_VPL_PADRAO", "JUIZES_VPL_GIOTES"}) {
		std::string a = juiz_do_ambiente(v);
		if (!a.empty())
			r.emplace_back(v, a);
	}
	return r;
}

// A nota que o avaliador da ao executavel, rodado como o script de avaliacao do VPL o
// deixa: o avaliador como .vpl_tester e o programa como vpl_test, com os casos em
// evaluate.cases, na pasta; o tempo da atividade e o que o arquivo de casos pede.
static double nota_no_vpl(const std::string &avaliador, const std::string &programa,
			  const std::string &executavel)
{
	static int vezes = 0;
	std::string pasta = pasta_nova("vpl_" + std::to_string(++vezes));
	std::string casos = le(exportado("vpl/" + programa + ".cases"));
	std::smatch tempo;
	EXPECT_TRUE(std::regex_search(casos, tempo, std::regex("em pelo menos ([0-9]+) s")));
	escreve(pasta + "/evaluate.cases", casos);
	EXPECT_EQ(std::system(("cp " + aspas(avaliador) + " " + aspas(pasta + "/.vpl_tester") +
			       " && cp " + aspas(executavel) + " " + aspas(pasta + "/vpl_test"))
				      .c_str()),
		  0);
	rodada r = roda("cd " + aspas(pasta) + " && VPL_GRADEMIN=0 VPL_GRADEMAX=10 VPL_MAXTIME=" +
			tempo.str(1) + " ./.vpl_tester 2>&1");
	size_t k = r.saida.rfind("Grade :=>>");
	EXPECT_NE(k, std::string::npos) << r.saida;
	return k == std::string::npos ? -1 : std::atof(r.saida.c_str() + k + 10);
}

constexpr double nota_cheia_vpl = 10;

TEST(vpl, os_dois_avaliadores_dao_nota_cheia_aos_programas_do_projeto)
{
	std::vector<std::pair<std::string, std::string>> avaliadores = avaliadores_do_vpl();
	if (avaliadores.empty())
		GTEST_SKIP() << "sem JUIZES_VPL_PADRAO nem JUIZES_VPL_GIOTES, os avaliadores do "
				"VPL nao rodaram";
	for (const auto &a : avaliadores)
		for (const std::string &p : todos_os_programas) {
			SCOPED_TRACE(a.first + " " + p);
			EXPECT_EQ(nota_no_vpl(a.second, p,
					      caminho_do_programa(configuracao_da_suite(), p)),
				  nota_cheia_vpl);
		}
}

// ---------------------------------------------------------------------------------------
// Todos os corretores

// Um programa do projeto com o ultimo byte visivel da saida trocado por _, como um aluno
// que erra um so caracter.
static std::string programa_com_um_byte_errado(const std::string &programa)
{
	std::string caminho = pasta_nova("errado_" + programa) + "/" + programa;
	escreve(caminho,
		"#!/bin/sh\n" + aspas(caminho_do_programa(configuracao_da_suite(), programa)) +
			" | LC_ALL=C sed '$ s/.$/_/'\n",
		0755);
	return caminho;
}

// Cada programa e um teste: rodam ao mesmo tempo.
class um_byte_errado : public testing::TestWithParam<std::string>
{
};

INSTANTIATE_TEST_SUITE_P(juizes, um_byte_errado, testing::ValuesIn(todos_os_programas),
			 [](const testing::TestParamInfo<std::string> &p) { return p.param; });

TEST_P(um_byte_errado, falha_em_cada_exportacao)
{
	const std::string &p = GetParam();
	std::string errado = programa_com_um_byte_errado(p);
	EXPECT_GT(quantos_reprovados(julga_no_boca(p, errado)), 0) << "BOCA";
	EXPECT_GT(quantos_reprovados(julga_no_kattis(p, errado)), 0) << "Kattis";
	EXPECT_GT(quantos_reprovados(julga_no_coderunner(p, errado)), 0) << "CodeRunner";
	if (tem_node())
		EXPECT_GT(quantos_reprovados(julga_no_classroom(p, errado)), 0) << "Classroom";
	for (const auto &a : avaliadores_do_vpl())
		EXPECT_LT(nota_no_vpl(a.second, p, errado), nota_cheia_vpl) << a.first;
	if (!tem_node())
		GTEST_SKIP() << "sem o node nesta maquina, o Classroom nao foi conferido";
}

// Versoes de alunos construidas dos fontes de tests/alunos. As certas fazem outras
// escolhas onde as regras deixam e passam em todos os corretores; as erradas erram so em
// volta de uma escolha, e so os corretores que levam esses casos as pegam.
enum class espera { passa, falha };

struct aluno_nos_juizes {
	const char *alvo;
	const char *programa;
	espera boca;
	espera kattis;
	espera classroom;
	espera coderunner;
};

static const aluno_nos_juizes alunos_nos_juizes[] = {
	{"simples_zero", "maiusculas_simples", espera::passa, espera::passa, espera::passa,
	 espera::passa},
	{"simples_stdio", "maiusculas_simples", espera::passa, espera::passa, espera::passa,
	 espera::passa},
	{"por_letra_parcial", "maiusculas_por_letra", espera::passa, espera::passa, espera::passa,
	 espera::passa},
	{"por_letra_sai", "maiusculas_por_letra", espera::passa, espera::passa, espera::passa,
	 espera::passa},
	{"por_letra_zero", "maiusculas_por_letra", espera::passa, espera::passa, espera::passa,
	 espera::passa},
	{"ficha_s", "ficha_pessoal", espera::passa, espera::passa, espera::passa, espera::passa},
	{"ficha_s", "ficha_pessoal_resp", espera::passa, espera::passa, espera::passa,
	 espera::passa},
	{"ficha_resp_s", "ficha_pessoal_resp", espera::passa, espera::passa, espera::passa,
	 espera::passa},
	// Os casos do fim da entrada vao para quem ve o status: o BOCA e o Classroom.
	{"por_letra_sem_fim", "maiusculas_por_letra", espera::falha, espera::passa, espera::falha,
	 espera::passa},
	{"por_letra_sem_pedido", "maiusculas_por_letra", espera::falha, espera::passa,
	 espera::falha, espera::passa},
	// Os casos da resposta nao lida vao onde ha expressao regular.
	{"ficha_rotulo_errado", "ficha_pessoal", espera::falha, espera::passa, espera::falha,
	 espera::passa},
};

static void confere_espera(espera e, const std::vector<veredito> &v, const char *corretor)
{
	if (e == espera::passa)
		EXPECT_EQ(quantos_reprovados(v), 0) << corretor << ":\n" << reprovados(v);
	else
		EXPECT_GT(quantos_reprovados(v), 0) << corretor;
}

static void PrintTo(const aluno_nos_juizes &a, std::ostream *o)
{
	*o << a.alvo << " como " << a.programa;
}

// Cada aluno e um teste: rodam ao mesmo tempo.
class aluno_nos_corretores : public testing::TestWithParam<aluno_nos_juizes>
{
};

INSTANTIATE_TEST_SUITE_P(juizes, aluno_nos_corretores, testing::ValuesIn(alunos_nos_juizes),
			 [](const testing::TestParamInfo<aluno_nos_juizes> &a) {
				 return std::string(a.param.alvo) + "_como_" + a.param.programa;
			 });

TEST_P(aluno_nos_corretores, com_outras_escolhas_passa_e_o_errado_em_volta_delas_falha)
{
	const aluno_nos_juizes &a = GetParam();
	std::string executavel = std::string(PASTA_DOS_ALUNOS) + "/aluno_" + a.alvo;
	confere_espera(a.boca, julga_no_boca(a.programa, executavel), "BOCA");
	confere_espera(a.kattis, julga_no_kattis(a.programa, executavel), "Kattis");
	confere_espera(a.coderunner, julga_no_coderunner(a.programa, executavel), "CodeRunner");
	if (tem_node())
		confere_espera(a.classroom, julga_no_classroom(a.programa, executavel),
			       "Classroom");
	if (!tem_node())
		GTEST_SKIP() << "sem o node nesta maquina, o Classroom nao foi conferido";
}

// Os programas de letras errados de um jeito que so um caso mostra: um limite de faixa
// trocado por um (dentro: a letra da ponta fica de fora; fora: o vizinho entra), o que
// nunca recusa e o que recusa com outro status. O que so aparece numa recusa (status 10)
// nao chega ao Kattis nem ao CodeRunner, que tomam o status por erro; o status errado, so a
// quem o confere.
enum class falta { no_texto, na_recusa, no_status };

struct programa_errado {
	const char *programa;
	const char *alvo; // em PASTA_DOS_ALUNOS; vazio para o do status
	falta onde;
};

static void PrintTo(const programa_errado &e, std::ostream *o)
{
	*o << e.programa << " " << e.alvo;
}

static const programa_errado programas_errados[] = {
	{"maiusculas_simples", "limite_a_dentro", falta::no_texto},
	{"maiusculas_simples", "limite_a_fora", falta::no_texto},
	{"maiusculas_simples", "limite_z_dentro", falta::no_texto},
	{"maiusculas_simples", "limite_z_fora", falta::no_texto},
	{"minusculas_linha", "limite_A_dentro", falta::no_texto},
	{"minusculas_linha", "limite_A_fora", falta::no_texto},
	{"minusculas_linha", "limite_Z_dentro", falta::no_texto},
	{"minusculas_linha", "limite_Z_fora", falta::no_texto},
	{"maiusculas_por_letra", "limite_A_dentro", falta::no_texto},
	{"maiusculas_por_letra", "limite_A_fora", falta::no_texto},
	{"maiusculas_por_letra", "limite_Z_dentro", falta::no_texto},
	{"maiusculas_por_letra", "limite_Z_fora", falta::no_texto},
	{"maiusculas_por_letra", "limite_a_dentro", falta::no_texto},
	{"maiusculas_por_letra", "limite_a_fora", falta::no_texto},
	{"maiusculas_por_letra", "limite_z_dentro", falta::no_texto},
	{"maiusculas_por_letra", "limite_z_fora", falta::no_texto},
	{"maiusculas_por_letra", "limite_nunca_recusa", falta::no_texto},
	{"maiusculas_validadas", "limite_A_dentro", falta::no_texto},
	{"maiusculas_validadas", "limite_Z_dentro", falta::no_texto},
	{"maiusculas_validadas", "limite_a_dentro", falta::no_texto},
	{"maiusculas_validadas", "limite_z_dentro", falta::no_texto},
	{"maiusculas_validadas", "limite_A_fora", falta::na_recusa},
	{"maiusculas_validadas", "limite_Z_fora", falta::na_recusa},
	{"maiusculas_validadas", "limite_a_fora", falta::na_recusa},
	{"maiusculas_validadas", "limite_z_fora", falta::na_recusa},
	{"maiusculas_validadas", "limite_nunca_recusa", falta::na_recusa},
	{"maiusculas_validadas", "", falta::no_status},
};

// O programa do projeto que recusa com o status 1 no lugar do 10.
static std::string programa_com_outro_status(const std::string &programa)
{
	std::string caminho = pasta_nova("status_" + programa) + "/" + programa;
	escreve(caminho,
		"#!/bin/sh\n" + aspas(caminho_do_programa(configuracao_da_suite(), programa)) +
			"\ns=$?\n[ $s -eq 10 ] && exit 1\nexit $s\n",
		0755);
	return caminho;
}

// Cada programa errado e um teste: rodam ao mesmo tempo.
class letra_errada : public testing::TestWithParam<programa_errado>
{
};

INSTANTIATE_TEST_SUITE_P(juizes, letra_errada, testing::ValuesIn(programas_errados),
			 [](const testing::TestParamInfo<programa_errado> &e) {
				 return std::string(e.param.programa) + "_" +
					(*e.param.alvo == '\0' ? "outro_status" : e.param.alvo);
			 });

TEST_P(letra_errada, falha_em_cada_exportacao_que_mostra_o_erro)
{
	const programa_errado &e = GetParam();
	std::string executavel =
		*e.alvo == '\0' ? programa_com_outro_status(e.programa)
				: std::string(PASTA_DOS_ALUNOS) + "/" + e.alvo + "_" + e.programa;
	SCOPED_TRACE(executavel);
	bool ve_a_recusa = e.onde != falta::no_status;
	EXPECT_GT(quantos_reprovados(julga_no_boca(e.programa, executavel)), 0) << "BOCA";
	if (tem_node())
		EXPECT_GT(quantos_reprovados(julga_no_classroom(e.programa, executavel)), 0)
			<< "Classroom";
	if (e.onde == falta::no_texto) {
		EXPECT_GT(quantos_reprovados(julga_no_kattis(e.programa, executavel)), 0)
			<< "Kattis";
		EXPECT_GT(quantos_reprovados(julga_no_coderunner(e.programa, executavel)), 0)
			<< "CodeRunner";
	}
	// O avaliador padrao do VPL nao confere o status; o GIOTES confere.
	for (const auto &a : avaliadores_do_vpl())
		if (ve_a_recusa || a.first == "JUIZES_VPL_GIOTES")
			EXPECT_LT(nota_no_vpl(a.second, e.programa, executavel), nota_cheia_vpl)
				<< a.first;
	if (!tem_node())
		GTEST_SKIP() << "sem o node nesta maquina, o Classroom nao foi conferido";
}
