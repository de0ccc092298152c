#!/bin/sh
# Desempacota o zip do Windows e roda um .exe de dentro dele sob o wine, como quem baixou.
# Uso: zip_windows.sh WINE ZIP PASTA_DE_RASCUNHO
set -eu
wine=$1
zip=$2
rascunho=$3
rm -rf "$rascunho"
mkdir -p "$rascunho"
cd "$rascunho"
cmake -E tar xf "$zip"
pasta=$(basename "$zip" .zip)

for p in maiusculas_simples maiusculas_por_letra maiusculas_validadas minusculas_linha \
	ficha_pessoal ficha_pessoal_resp; do
	test -f "$pasta/$p.exe" || { echo "falta $p.exe no zip"; exit 1; }
done
# O Bloco de Notas antigo so quebra linha com CR LF, e o cmd le os .bat linha a linha do
# mesmo jeito: cada linha termina em CR LF, e nenhum LF vem sozinho.
cr=$(printf '\r')
so_crlf() {
	arquivo=$pasta/$1
	test -f "$arquivo" || { echo "falta $1 no zip"; exit 1; }
	if [ "$(wc -l <"$arquivo")" -ne "$(grep -c "$cr\$" "$arquivo")" ] ||
		[ "$(tail -c 1 "$arquivo" | od -An -c | tr -d ' ')" != '\n' ]; then
		echo "$1 sem CR LF em cada linha"
		exit 1
	fi
}
for f in LEIA-ME.txt LICENSE.txt; do
	so_crlf "$f"
done
# O LEIA-ME e curto e proprio do Windows: nao e o README do projeto.
[ ! -e "$pasta/README.txt" ] || { echo "o README inteiro ainda vai no zip"; exit 1; }
grep -q 'rodar_maiusculas_validadas.bat' "$pasta/LEIA-ME.txt" ||
	{ echo "o LEIA-ME nao fala dos lancadores"; exit 1; }

test -f "$pasta/casos/vpl/maiusculas_validadas.cases" || { echo "faltam os casos do VPL no zip"; exit 1; }
ls "$pasta/casos/pares/maiusculas_validadas/"01-*.in >/dev/null || { echo "faltam os pares no zip"; exit 1; }
for f in boca/maiusculas_validadas.zip kattis/maiusculasvalidadas.zip \
	classroom/maiusculas_validadas/autograding.json classroom/maiusculas_validadas/classroom.yml \
	coderunner/maiusculas_validadas.xml; do
	test -f "$pasta/casos/$f" || { echo "falta casos/$f no zip"; exit 1; }
done

cd "$pasta"
saida=$(printf 'abcDEfghij\r\n' | "$wine" ./maiusculas_validadas.exe | od -An -c | tr -s ' \n' ' ')
esperada=$(printf 'Digite 10 letras minusculas: Os caracteres resultantes foram: ABCDEFGHIJ\r\n' |
	od -An -c | tr -s ' \n' ' ')
[ "$saida" = "$esperada" ] || { echo "saida inesperada:$saida"; exit 1; }

# Cada lancador roda o seu programa, achado pela pasta do proprio .bat e nao pela pasta
# atual, mostra o status e para no pause antes de a janela fechar.
cd ..
for p in maiusculas_simples maiusculas_por_letra maiusculas_validadas minusculas_linha \
	ficha_pessoal ficha_pessoal_resp; do
	so_crlf "rodar_$p.bat"
	grep -qx "pause$cr" "$pasta/rodar_$p.bat" || { echo "rodar_$p.bat sem pause"; exit 1; }
done
saida=$(printf 'abc\r\n\r\n' | "$wine" cmd /c "$pasta\\rodar_maiusculas_validadas.bat" | tr -d '\r')
for linha in 'Digite 10 letras minusculas: Existe caracter invalido' \
	'O programa terminou com o status 10.'; do
	printf '%s\n' "$saida" | grep -qxF "$linha" ||
		{ echo "o lancador nao mostrou: $linha"; printf '%s\n' "$saida"; exit 1; }
done
echo "zip $(basename "$zip") ok"
