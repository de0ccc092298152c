#!/bin/sh
# Uma pagina de manual: ASCII, e o groff e o mandoc (se houver) a leem sem nenhum aviso.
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
if command -v mandoc >/dev/null 2>&1; then
	mandoc -Tlint -W warning "$pagina" || exit 1
fi
exit 0
