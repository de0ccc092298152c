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
# O Bloco de Notas antigo so quebra linha com CR LF.
for f in README.txt LICENSE.txt; do
	test -f "$pasta/$f" || { echo "falta $f no zip"; exit 1; }
	if tr -d '\r' <"$pasta/$f" | cmp -s - "$pasta/$f"; then
		echo "$f sem CR LF"
		exit 1
	fi
done

test -f "$pasta/casos/vpl/maiusculas_validadas.cases" || { echo "faltam os casos do VPL no zip"; exit 1; }
ls "$pasta/casos/pares/maiusculas_validadas/"01-*.in >/dev/null || { echo "faltam os pares no zip"; exit 1; }
for f in boca/maiusculas_validadas.zip kattis/maiusculas_validadas.zip \
	classroom/maiusculas_validadas/autograding.json classroom/maiusculas_validadas/classroom.yml \
	coderunner/maiusculas_validadas.xml; do
	test -f "$pasta/casos/$f" || { echo "falta casos/$f no zip"; exit 1; }
done

cd "$pasta"
saida=$(printf 'abcDEfghij\r\n' | "$wine" ./maiusculas_validadas.exe | od -An -c | tr -s ' \n' ' ')
esperada=$(printf 'Digite 10 letras minusculas: Os caracteres resultantes foram: ABCDEFGHIJ\r\n' |
	od -An -c | tr -s ' \n' ' ')
[ "$saida" = "$esperada" ] || { echo "saida inesperada:$saida"; exit 1; }
echo "zip $(basename "$zip") ok"
