#!/bin/sh
# Uma pagina de manual: ASCII, e o groff a formata sem nenhum aviso.
pagina=$1
if LC_ALL=C grep -n '[^ -~	]' "$pagina"; then
	echo "$pagina tem bytes fora do ASCII"
	exit 1
fi
avisos=$(groff -ww -z -man "$pagina" 2>&1)
if [ -n "$avisos" ]; then
	printf '%s\n' "$avisos"
	exit 1
fi
