#!/usr/bin/env bash
# Benchmark da pagina no navegador: constroi o site (preset web) e mede cada programa.
# Uso: bench/web.sh [RODADAS]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset web >/dev/null
cmake --build --preset web >/dev/null
node bench/web.cjs build/web/site build/web/web/npm/node_modules "${1:-7}"
