#!/usr/bin/env bash
# Benchmark de partida: instrucoes (callgrind, repetivel) e mediana do tempo de parede de
# um dialogo tipico de cada programa, lado a lado com o seu piso em C, e as instrucoes dos
# mesmos programas ligados dinamicamente, como no pacote .deb. Falha se algum programa
# estatico passar de 2.5 vezes as instrucoes do piso. Uso: bench/mede.sh [RODADAS]
set -euo pipefail
cd "$(dirname "$0")/.."

rodadas=${1:-300}
limite=2.5

cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
cmake --preset bench-dinamico >/dev/null
cmake --build --preset bench-dinamico >/dev/null

bin=build/bench/bin
dinamico=build/bench-dinamico/bin
piso=build/bench/bench
dados=$(mktemp -d)
trap 'rm -rf "$dados"' EXIT

instrucoes() {
	valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" <"$2" 2>&1 >/dev/null |
		sed -n 's/.*Collected : *//p'
}

printf '%-22s %10s %10s %7s %10s %10s %7s %10s %7s %10s\n' programa instrucoes piso razao \
	'mediana_us' piso razao dinamico razao din_us
falhou=0
for p in maiusculas_simples maiusculas_por_letra maiusculas_validadas minusculas_linha \
	ficha_pessoal ficha_pessoal_resp; do
	case $p in
	minusculas_linha) printf 'Ola MUNDO 123\n' >"$dados/$p" ;;
	ficha_*) printf '25\nFulano de Tal\n60.5\ns\n' >"$dados/$p" ;;
	*) printf 'abcdefghij\n' >"$dados/$p" ;;
	esac
	chao=$piso/piso_${p%_resp}
	# Os dois devem escrever os mesmos bytes, senao a comparacao nao vale.
	if ! cmp -s <("$bin/$p" <"$dados/$p") <("$chao" <"$dados/$p"); then
		echo "$p e o seu piso escrevem saidas diferentes" >&2
		exit 1
	fi
	i_prog=$(instrucoes "$bin/$p" "$dados/$p")
	i_piso=$(instrucoes "$chao" "$dados/$p")
	i_din=$(instrucoes "$dinamico/$p" "$dados/$p")
	t_prog=$("$piso/cronometro" "$rodadas" "$dados/$p" "$bin/$p")
	t_piso=$("$piso/cronometro" "$rodadas" "$dados/$p" "$chao")
	t_din=$("$piso/cronometro" "$rodadas" "$dados/$p" "$dinamico/$p")
	r_i=$(awk -v a="$i_prog" -v b="$i_piso" 'BEGIN { printf "%.2f", a / b }')
	r_t=$(awk -v a="$t_prog" -v b="$t_piso" 'BEGIN { printf "%.2f", a / b }')
	r_d=$(awk -v a="$i_din" -v b="$i_piso" 'BEGIN { printf "%.1f", a / b }')
	printf '%-22s %10s %10s %7s %10s %10s %7s %10s %7s %10s\n' "$p" "$i_prog" "$i_piso" "$r_i" \
		"$t_prog" "$t_piso" "$r_t" "$i_din" "$r_d" "$t_din"
	if awk -v r="$r_i" -v l="$limite" 'BEGIN { exit !(r > l) }'; then
		echo "   $p passa de $limite vezes as instrucoes do piso" >&2
		falhou=1
	fi
done
exit "$falhou"
