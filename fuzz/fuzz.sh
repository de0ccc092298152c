#!/usr/bin/env bash
# Fuzzing de cada programa com o AFL++ pela entrada padrao, na construcao com sanitizadores.
# Uso: fuzz/fuzz.sh [SEGUNDOS_POR_PROGRAMA]. Falha se algum programa quebrar ou travar.
set -euo pipefail
cd "$(dirname "$0")/.."

segundos=${1:-60}
programas="maiusculas_simples maiusculas_por_letra maiusculas_validadas minusculas_linha
ficha_pessoal ficha_pessoal_resp"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

# Maquinas de CI nao deixam mudar o core_pattern nem o governador da CPU.
export AFL_NO_UI=1 AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1
export AFL_NO_AFFINITY=1 AFL_QUIET=1

falhou=0
for p in $programas; do
	sementes=fuzz/sementes/$p
	[ -d "$sementes" ] || sementes=fuzz/sementes/ficha
	saida=build/fuzz/achados/$p
	rm -rf "$saida"
	mkdir -p "$(dirname "$saida")"
	echo "== fuzzing $p por ${segundos}s"
	afl-fuzz -V "$segundos" -t 2000 -i "$sementes" -o "$saida" -- "build/fuzz/bin/$p" >"$saida.log" 2>&1 ||
		{ echo "afl-fuzz falhou em $p:"; tail -20 "$saida.log"; falhou=1; continue; }
	achados=$(find "$saida/default/crashes" "$saida/default/hangs" -type f -name 'id:*' | wc -l)
	execs=$(sed -n 's/^execs_done *: //p' "$saida/default/fuzzer_stats")
	echo "   $execs execucoes, $achados quebras ou travamentos"
	if [ "$achados" -ne 0 ]; then
		find "$saida/default/crashes" "$saida/default/hangs" -type f -name 'id:*'
		falhou=1
	fi
done
exit "$falhou"
