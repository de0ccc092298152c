#!/bin/sh
# A linha do whatis de uma pagina, lida pelo lexgrog como o mandb a guarda: tem de ser a
# do NOME, com os acentos. Uso: whatis.sh PAGINA ESPERADA
pagina=$1
esperada=$2
obtida=$(lexgrog "$pagina" | sed 's/^[^:]*: "\(.*\)"$/\1/')
[ "$obtida" = "$esperada" ] && exit 0
echo "whatis de $pagina"
echo "  esperada: $esperada"
echo "  obtida:   $obtida"
exit 1
