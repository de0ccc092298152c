#!/bin/sh
# Prepara o prefixo do wine para a suite do Windows. Uso: prepara_wine.sh WINE EXE
# O prefixo fica pronto e quieto antes da suite: os processos que o wineboot deixa a
# correr faziam um .exe falhar de vez em quando. Depois o servidor fica de pe ate o fim,
# sem herdar a saida do ctest, que senao esperaria por ele; um primeiro .exe acorda os
# servicos do wine antes de os testes comecarem a contar tempo.
set -eu
wine=$1
exe=$2
servidor=$(dirname "$wine")/wineserver

"$wine" wineboot -i >/dev/null 2>&1
"$servidor" -w
"$servidor" -p >/dev/null 2>&1 </dev/null
"$wine" "$exe" </dev/null >/dev/null 2>&1
