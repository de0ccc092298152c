// O pacote de problema do BOCA de cada programa: enunciado, limites, os scripts de
// compilar, rodar e comparar, e os pares de cada caso.
#include "exportacao.h"

#include <string>
#include <vector>

// Os limites que o BOCA le do pacote: os programas respondem em milissegundos, e o tempo
// e a memoria so pegam um programa travado ou desgovernado.
constexpr int segundos_por_caso_boca = 1;
constexpr int repeticoes_boca = 1;
constexpr int memoria_mb_boca = 512;
constexpr int saida_maxima_kb_boca = 1024;

// Cada linguagem do BOCA que compila um programa destes, com o seu compilador. O cc e o
// nome do C++ nas instalacoes mais novas.
struct linguagem_boca {
	const char *extensao;
	const char *compilador;
};

static const linguagem_boca linguagens_boca[] = {{"c", "gcc"}, {"cpp", "g++"}, {"cc", "g++"}};

std::string marca_de_status(int status)
{
	return "\n[saiu com o status " + std::to_string(status) + "]\n";
}

std::string saida_no_boca(const caso &c)
{
	return c.saida + (c.status != 0 ? marca_de_status(c.status) : "");
}

molde regra_no_boca(const caso &c)
{
	molde regra = regra_do_caso(c);
	molde r;
	for (const forma &f : regra.formas) {
		if (!regra.status_livre && c.status == 0) {
			r.formas.push_back(f);
			continue;
		}
		// Um status livre aparece de um jeito ou de outro: sem marca, se foi 0, ou nela.
		if (regra.status_livre)
			r.formas.push_back(f);
		forma g = f;
		g.pedacos.push_back(texto("\n[saiu com o status "));
		g.pedacos.push_back(regra.status_livre ? inteiro_livre("status")
						       : texto(std::to_string(c.status)));
		g.pedacos.push_back(texto("]\n"));
		r.formas.push_back(g);
	}
	return r;
}

std::string fora_do_boca(const std::string &, const caso &c)
{
	molde m = regra_no_boca(c);
	if (tem_escolha(m) && em_regex_posix(m).empty())
		return "a saída tem escolhas do programa que uma expressão regular não exprime";
	return "";
}

// Um valor do problem.info, que o BOCA le como INI: entre aspas quando tem mais que letras,
// digitos e sublinhados.
static std::string valor_ini(const std::string &v)
{
	for (char c : v)
		if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
		      c == '_' || c == '.'))
			return "\"" + v + "\"";
	return v;
}

static std::string problem_info(const std::string &programa, const selecao &s)
{
	std::string r = "; Pacote do BOCA de " + programa +
			", gerado das tabelas do projeto programas-console.\n";
	r += "; " + std::to_string(s.dentro.size()) +
	     " casos. Quando o programa termina com um status diferente de 0, o run do pacote\n"
	     "; o escreve numa linha depois da saída, e o compare confere o status junto.\n";
	r += nota_de_fora(s, "; ");
	r += "; Todos os casos estão nos pares de arquivos, em pares/" + programa + ".\n";
	r += "basename=" + valor_ini(programa) + "\n";
	r += "fullname=" + valor_ini(std::string(apresentacao_de(programa).titulo)) + "\n";
	r += "descfile=" + valor_ini(programa + ".html") + "\n";
	return r;
}

static std::string enunciado(const std::string &programa)
{
	apresentacao a = apresentacao_de(programa);
	return "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
	       em_html(a.titulo) + "</title>\n</head>\n<body>\n<h1>" + em_html(a.titulo) +
	       " (<code>" + programa + "</code>)</h1>\n<p>" + em_html(a.resumo) + "</p>\n<p>" +
	       em_html(como_se_confere) +
	       " Quando o programa termina com um status diferente de 0, o corretor acrescenta "
	       "à saída a linha <code>[saiu com o status N]</code>, e o status também é "
	       "conferido.</p>\n</body>\n</html>\n";
}

// Troca cada @MARCA@ do modelo pelo seu valor.
static std::string preenche(std::string modelo, const std::vector<std::string> &pares)
{
	for (size_t k = 0; k + 1 < pares.size(); k += 2) {
		std::string marca = "@" + pares[k] + "@";
		for (size_t p = modelo.find(marca); p != std::string::npos;
		     p = modelo.find(marca, p + pares[k + 1].size()))
			modelo.replace(p, marca.size(), pares[k + 1]);
	}
	return modelo;
}

static const char *const modelo_limites = R"FIM(#!/bin/sh
# Limites dos casos de @PROGRAMA@, um por linha, como o BOCA os le: tempo por caso em
# segundos, repeticoes, memoria em MB e saida maxima em KB.
echo @TEMPO@
echo @REPETICOES@
echo @MEMORIA@
echo @SAIDA@
exit 0
)FIM";

// O compilador roda pelo safeexec, como o usuario sem direitos do BOCA, dentro de um script:
// o safeexec le como opcoes suas tudo o que comeca com -, mesmo depois do comando, e as do
// compilador o fariam recusar a chamada. O executavel sai estatico porque o run o roda preso
// na pasta do caso, sem as bibliotecas do sistema.
static const char *const modelo_compila = R"FIM(#!/bin/bash
# Compila o fonte de um aluno para o pacote de @PROGRAMA@. O BOCA chama
# compile FONTE EXECUTAVEL TEMPO MEMORIA; sai com 0 se compilou e 1 se nao.
umask 0022
fonte=$1
executavel=${2:-run.exe}
if [ -z "$fonte" ] || [ ! -r "$fonte" ]; then
	echo "fonte ausente ou que não se lê: $fonte"
	exit 44
fi
sf=$(command -v safeexec || echo /usr/bin/safeexec)
if [ ! -x "$sf" ]; then
	echo "safeexec não encontrado: $sf"
	exit 46
fi
usuario=nobody
id -u bocajail >/dev/null 2>&1 && usuario=bocajail
chown "$usuario" . 2>/dev/null
# O tempo do caso nao e o do compilador, que ganha folga; a memoria e a dele.
tempo=$((${3:-1} + 30))
rm -f "$executavel" stdout0 stderr0 compila.sh compila.status roda_compila.sh safeexec.status
# Os nomes vao entre aspas simples no script, que o usuario do BOCA roda.
aspas() { printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"; }
cat >compila.sh <<FIM
#!/bin/bash
compilador=\$(command -v @COMPILADOR@)
if [ ! -x "\$compilador" ]; then
	echo "@COMPILADOR@ não encontrado"
	exit 47
fi
"\$compilador" -static -O2 -o $(aspas "$executavel") $(aspas "$fonte") -lm
echo \$? >compila.status
exit 0
FIM
chmod 755 compila.sh
pasta=$PWD
if [[ $pasta == */bocajail/* ]]; then
	# Dentro da jaula do BOCA, a pasta tem outro caminho, e o compilador e o de la.
	dentro=${pasta#*/bocajail}
	cat >roda_compila.sh <<FIM
#!/bin/bash
cd $(aspas "$dentro") || exit 4
"$sf" -r1 -F1000 -n0 -C. -U$(id -u "$usuario") -G$(id -g "$usuario") -ostdout0 -estderr0 \
	-d2048000 -m2048000 -f20000 -t$tempo -T$tempo ./compila.sh
echo \$? >safeexec.status
FIM
	chmod 755 roda_compila.sh
	chroot /bocajail "$dentro/roda_compila.sh"
	ret=$(cat safeexec.status 2>/dev/null || echo 99)
else
	"$sf" -r1 -F1000 -n0 -C. -U"$(id -u "$usuario")" -G"$(id -g "$usuario")" -ostdout0 \
		-estderr0 -d2048000 -m2048000 -f20000 -t"$tempo" -T"$tempo" ./compila.sh
	ret=$?
fi
cat stdout0 stderr0 2>/dev/null
if [ "$ret" -ne 0 ]; then
	# Um limite do safeexec: tempo, memoria, a chamada.
	echo "Erro de compilação (safeexec $ret)"
	exit "$ret"
fi
ret=$(cat compila.status 2>/dev/null || echo 1)
if [ "$ret" -ne 0 ] || [ ! -f "$executavel" ]; then
	echo "Erro de compilação ($ret)"
	exit 1
fi
exit 0
)FIM";

// O BOCA toma qualquer status por 0; aqui, um status diferente de 0 sai numa ultima
// linha, que o compare confere junto com a saida.
static const char *const modelo_roda = R"FIM(#!/bin/bash
# Roda o programa de um aluno num caso de @PROGRAMA@. O BOCA chama
# run EXECUTAVEL ENTRADA TEMPO REPETICOES MEMORIA SAIDA_MAXIMA (s, vezes, MB, KB) e compara
# o que este script escreve: a saida do programa e, se o status nao foi 0, a linha
# "[saiu com o status N]". O programa roda pelo safeexec, preso na pasta do caso.
umask 0022
if [ -z "$1" ] || [ -z "$2" ] || [ -z "$3" ]; then
	echo "uso: run EXECUTAVEL ENTRADA TEMPO [REPETICOES MEMORIA SAIDA_MAXIMA]"
	exit 43
fi
if [ ! -x "$1" ]; then
	echo "$1 não existe ou não é executável"
	exit 44
fi
if [ ! -r "$2" ]; then
	echo "$2 não existe ou não se lê"
	exit 45
fi
sf=$(command -v safeexec || echo /usr/bin/safeexec)
if [ ! -x "$sf" ]; then
	echo "safeexec não encontrado: $sf"
	exit 46
fi
usuario=nobody
id -u bocajail >/dev/null 2>&1 && usuario=bocajail
chown "$usuario" . 2>/dev/null
tempo=$3
[ "$tempo" -gt 0 ] 2>/dev/null || tempo=1
repeticoes=${4:-1}
[ "$repeticoes" -gt 0 ] 2>/dev/null || repeticoes=1
memoria=${5:-@MEMORIA@}000
saida=${6:-@SAIDA@}
cp "$2" stdin0
cp "$1" run.exe
if ! file run.exe | grep -qi 'statically linked'; then
	echo "$1 não foi ligado estaticamente"
	exit 47
fi
rm -f stdout0 stderr0
"$sf" -F10 -f"$saida" -r"$repeticoes" -n1 -R"$PWD" -C. -U"$(id -u "$usuario")" \
	-G"$(id -g "$usuario")" -ostdout0 -estderr0 -d"$memoria" -m"$memoria" -t"$tempo" \
	-T"$((tempo + 30))" -istdin0 ./run.exe 2>safeexec.log
ret=$?
cat safeexec.log >&2
[ -f stdout0 ] && cat stdout0
# O safeexec devolve o status do programa somado de 10, que passa de 255 e da a volta, e o
# escreve por extenso; abaixo de 10 sao os avisos dele: tempo, memoria, sinal.
status=$(sed -n 's/.*EXITED WITH NONZERO CODE .*: \([0-9][0-9]*\)$/\1/p' safeexec.log | tail -n 1)
if [ -z "$status" ] && [ "$ret" -gt 10 ]; then
	status=$((ret - 10))
fi
if [ -n "$status" ]; then
	printf '\n[saiu com o status %d]\n' "$status"
	exit 0
fi
exit "$ret"
)FIM";

// O compare so diz sim aos bytes exatos, ou a saida que cumpre a regra de um caso em que
// o programa tem escolhas.
static const char *const modelo_compara = R"FIM(#!/bin/bash
# Compara a saida do programa de um aluno num caso de @PROGRAMA@. O BOCA chama
# compare SAIDA_DO_ALUNO SAIDA_CERTA ENTRADA e le a resposta no status: 4 quando os bytes
# sao os exatos ou, num caso em que o programa tem escolhas, quando a saida cumpre a regra
# do caso; 5 quando so os brancos diferem; 6 nos outros. A ultima linha e o que o BOCA
# mostra.
export LC_ALL=C
if [ ! -r "$1" ] || [ ! -r "$2" ]; then
	echo "uso: compare SAIDA_DO_ALUNO SAIDA_CERTA ENTRADA"
	exit 43
fi
# A regra de cada caso em que o programa tem escolhas, como expressao regular estendida do
# POSIX: o que e escolha do programa vale qualquer valor.
regra=
case "$(basename "$2")" in
@REGRAS@esac
if cmp -s "$1" "$2"; then
	echo "Saída idêntica à esperada."
	exit 4
fi
if [ -n "$regra" ]; then
	# Uma variavel do bash nao guarda o NUL: ele vira o byte 1, que a regra trata igual.
	saida=$(tr '\000' '\001' <"$1"; printf x)
	saida=${saida%x}
	if [[ $saida =~ $regra ]]; then
		echo "A saída cumpre a regra do caso."
		exit 4
	fi
	echo "A saída não cumpre a regra do caso."
	exit 6
fi
if diff -q -b -B "$1" "$2" >/dev/null 2>&1; then
	diff "$1" "$2"
	echo "A saída difere da esperada só em brancos."
	exit 5
fi
diff "$1" "$2"
echo "A saída difere da esperada."
exit 6
)FIM";

// O texto entre aspas simples do shell.
static std::string entre_aspas_simples(const std::string &texto)
{
	std::string r = "'";
	for (char c : texto)
		r += c == '\'' ? std::string("'\\''") : std::string(1, c);
	return r + "'";
}

static std::string compara(const std::string &programa, const selecao &s)
{
	std::string regras;
	for (const caso_exportado &e : s.dentro) {
		molde m = regra_no_boca(e.c);
		if (tem_escolha(m))
			regras += e.nome + ") regra=" + entre_aspas_simples(em_regex_posix(m)) +
				  " ;;\n";
	}
	return preenche(modelo_compara, {"PROGRAMA", programa, "REGRAS", regras});
}

bool monta_boca(const std::string &programa, const std::string &pasta)
{
	selecao s = seleciona(programa, fora_do_boca);
	std::string raiz = pasta + "/" + programa;
	std::vector<std::string> arquivos;
	bool ok = true;
	auto poe = [&](const std::string &nome, const std::string &bytes, bool executavel) {
		size_t barra = nome.rfind('/');
		ok = ok && cria_pastas(raiz + "/" + nome.substr(0, barra)) &&
		     grava(raiz + "/" + nome, bytes, executavel);
		arquivos.push_back(nome);
	};

	std::string limites = preenche(
		modelo_limites,
		{"PROGRAMA", programa, "TEMPO", std::to_string(segundos_por_caso_boca),
		 "REPETICOES", std::to_string(repeticoes_boca), "MEMORIA",
		 std::to_string(memoria_mb_boca), "SAIDA", std::to_string(saida_maxima_kb_boca)});
	std::string roda = preenche(modelo_roda, {"PROGRAMA", programa, "MEMORIA",
						  std::to_string(memoria_mb_boca), "SAIDA",
						  std::to_string(saida_maxima_kb_boca)});
	poe("description/problem.info", problem_info(programa, s), false);
	poe("description/" + programa + ".html", enunciado(programa), false);
	for (const linguagem_boca &l : linguagens_boca) {
		std::string e = l.extensao;
		poe("limits/" + e, limites, true);
		poe("compile/" + e,
		    preenche(modelo_compila, {"PROGRAMA", programa, "COMPILADOR", l.compilador}),
		    true);
		poe("run/" + e, roda, true);
		poe("compare/" + e, compara(programa, s), true);
	}
	// O BOCA roda as entradas na ordem em que estao no zip.
	for (const caso_exportado &e : s.dentro)
		poe("input/" + e.nome, e.c.entrada, false);
	for (const caso_exportado &e : s.dentro)
		poe("output/" + e.nome, saida_no_boca(e.c), false);

	std::string lista;
	for (const std::string &a : arquivos)
		lista += a + "\n";
	return ok && grava(pasta + "/" + programa + ".lista", lista);
}
