#!/bin/sh
# Gera o .deb, extrai numa pasta de rascunho, roda um programa de dentro dele e, se houver
# lintian, exige zero erros e zero avisos. Uso: pacote.sh PASTA_DA_CONSTRUCAO
set -eu
construcao=$1
rascunho=$construcao/rascunho_pacote
rm -rf "$rascunho"
mkdir -p "$rascunho"

cpack --config "$construcao/CPackConfig.cmake" -G DEB -B "$rascunho" >"$rascunho/cpack.log" 2>&1 ||
	{ cat "$rascunho/cpack.log"; exit 1; }
deb=$(ls "$rascunho"/*.deb)
dpkg-deb -x "$deb" "$rascunho/raiz"

for p in maiusculas_simples maiusculas_por_letra maiusculas_validadas minusculas_linha \
	ficha_pessoal ficha_pessoal_resp; do
	test -x "$rascunho/raiz/usr/bin/$p" || { echo "falta usr/bin/$p"; exit 1; }
	test -f "$rascunho/raiz/usr/share/man/man1/$p.1.gz" || { echo "falta a pagina de $p"; exit 1; }
	gzip -dc "$rascunho/raiz/usr/share/man/man1/$p.1.gz" >"$rascunho/$p.1"
	sh "$(dirname "$0")/manual.sh" "$rascunho/$p.1"
done
doc=$rascunho/raiz/usr/share/doc/programas-console
for f in README.md docs/programas.md docs/conferir-uma-turma.md copyright changelog.gz; do
	test -f "$doc/$f" || { echo "falta $doc/$f"; exit 1; }
done
casos=$rascunho/raiz/usr/share/programas-console/casos
for p in maiusculas_simples ficha_pessoal_resp; do
	test -f "$casos/vpl/$p.cases" || { echo "falta o arquivo do VPL de $p"; exit 1; }
	tar -tzf "$casos/pares.tar.gz" | grep -q "^pares/$p/01-exemplo.*\.in$" ||
		{ echo "faltam os pares de $p"; exit 1; }
	for f in boca/$p.zip "kattis/$(echo "$p" | tr -d _).zip" classroom/$p/autograding.json \
		classroom/$p/classroom.yml coderunner/$p.xml; do
		test -f "$casos/$f" || { echo "falta casos/$f"; exit 1; }
	done
done
# Os scripts do BOCA vao so dentro dos zips; solto, nenhum arquivo dos casos se executa.
executaveis=$(find "$casos" -type f -perm /111)
[ -z "$executaveis" ] || { echo "arquivos de casos executaveis: $executaveis"; exit 1; }
# A licenca vai dentro do copyright; uma segunda copia seria redundante.
[ ! -e "$doc/LICENSE" ] || { echo "LICENSE instalado alem do copyright"; exit 1; }

saida=$(printf 'abcDEfghij\n' | "$rascunho/raiz/usr/bin/maiusculas_validadas")
esperada='Digite 10 letras minusculas: Os caracteres resultantes foram: ABCDEFGHIJ'
[ "$saida" = "$esperada" ] || { echo "saida inesperada: $saida"; exit 1; }
status=0
printf 'abc\n' | "$rascunho/raiz/usr/bin/maiusculas_validadas" >/dev/null || status=$?
[ "$status" -eq 10 ] || { echo "status $status em vez de 10"; exit 1; }

dpkg-deb -f "$deb" Package Version Maintainer Section
depende=$(dpkg-deb -f "$deb" Depends)
if [ "$LIGACAO_ESTATICA" = ON ] && [ -n "$depende" ]; then
	echo "programas estaticos nao deviam depender de nada: $depende"
	exit 1
fi
if [ "$LIGACAO_ESTATICA" = OFF ] && [ -z "$depende" ]; then
	echo "programas dinamicos tem de depender das bibliotecas do C e do C++"
	exit 1
fi

if command -v lintian >/dev/null 2>&1; then
	lintian --pedantic --no-cfg "$deb" >"$rascunho/lintian.log" 2>&1 || true
	cat "$rascunho/lintian.log"
	# O pacote de entrega e dinamico. Numa construcao estatica (a padrao), o unico
	# aviso esperado e justamente o de binario estatico.
	tolerado='^$'
	[ "$LIGACAO_ESTATICA" = ON ] && tolerado=' statically-linked-binary '
	if grep -E '^[EW]: ' "$rascunho/lintian.log" | grep -Ev "$tolerado" >/dev/null; then
		echo "lintian achou erros ou avisos no pacote"
		exit 1
	fi
else
	echo "lintian nao instalado: o pacote nao foi conferido por ele"
fi
echo "pacote $(basename "$deb") ok; depende de: ${depende:-nada}"
