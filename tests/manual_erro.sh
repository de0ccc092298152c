#!/bin/sh
# A pagina de um programa cita a linha que ele escreve quando a saida nao pode ser escrita:
# roda o programa com a saida em /dev/full e procura essa linha, byte a byte, na pagina.
# Uso: manual_erro.sh PROGRAMA PAGINA
programa=$1
pagina=$2
status=0
erro=$(printf 'abcdefghij\n25\nFulano\n60\ns\n' | "$programa" 2>&1 >/dev/full) || status=$?
[ "$status" -eq 74 ] || { echo "status $status em vez de 74"; exit 1; }
grep -qF "\"$erro\"" "$pagina" && exit 0
echo "a pagina $pagina nao cita a linha do programa: $erro"
grep -n 'erro de escrita' "$pagina"
exit 1
