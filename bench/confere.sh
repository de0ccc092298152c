#!/usr/bin/env bash
# Benchmark do confere: o tempo de uma pasta com os seis programas do projeto, o de uma
# turma de 12 pastas iguais e o de uma pasta em que os seis travam. Metas: uma pasta em
# menos de 30 s; a turma em ate 4 vezes uma pasta por rodada de pastas que os nucleos
# deixam correr juntas (uma so rodada com 12 nucleos ou mais); a pasta travada em menos de
# 60 s. Cada execucao isolada monta a sua raiz, e as montagens de todas as pastas passam
# por uma trava do nucleo: a turma escala menos que uma pasta sozinha.
# Uso: bench/confere.sh
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset padrao >/dev/null
cmake --build --preset padrao --target maiusculas_simples maiusculas_por_letra \
	maiusculas_validadas minusculas_linha ficha_pessoal ficha_pessoal_resp >/dev/null
./confere >/dev/null 2>&1 || true # constroi a ferramenta fora da medida

# As pastas ficam no /tmp: como root, os programas rodam como nobody.
turma=$(mktemp -d)
trap 'rm -rf "$turma"' EXIT
chmod 755 "$turma"
programas="maiusculas_simples maiusculas_por_letra maiusculas_validadas minusculas_linha
	ficha_pessoal ficha_pessoal_resp"
for n in $(seq -w 1 12); do
	mkdir -p "$turma/aluno$n" "$turma/trava"
	for p in $programas; do
		cp "build/padrao/bin/$p" "$turma/aluno$n/"
		printf '#!/bin/sh\nexec sleep 1000\n' >"$turma/trava/$p"
		chmod 755 "$turma/trava/$p"
	done
done

segundos() {
	local inicio fim
	inicio=$(date +%s.%N)
	./confere "$@" >/dev/null 2>&1 || true
	fim=$(date +%s.%N)
	awk -v a="$inicio" -v b="$fim" 'BEGIN { printf "%.1f", b - a }'
}

uma=$(segundos "$turma/aluno01")
doze=$(segundos "$turma"/aluno*)
trava=$(segundos "$turma/trava")
razao=$(awk -v a="$doze" -v b="$uma" 'BEGIN { printf "%.2f", a / b }')
rodadas=$(( (12 + $(nproc) - 1) / $(nproc) ))
meta_razao=$(( 4 * rodadas ))
printf 'nucleos %s\n' "$(nproc)"
printf 'uma pasta        %6s s   (meta: menos de 30 s)\n' "$uma"
printf '12 pastas        %6s s   razao %s (meta: ate %s)\n' "$doze" "$razao" "$meta_razao"
printf 'seis que travam  %6s s   (meta: menos de 60 s)\n' "$trava"
awk -v u="$uma" -v r="$razao" -v m="$meta_razao" -v t="$trava" \
	'BEGIN { exit !(u < 30 && r <= m && t < 60) }' ||
	{ echo "o confere passou de uma meta" >&2; exit 1; }
