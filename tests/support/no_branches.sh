#!/usr/bin/env bash
# no_branches.sh LIBRARY SYMBOL_REGEX
# Checks that the functions of LIBRARY matching SYMBOL_REGEX contain no jump
# (conditional or not): straight-line code. Exits 1 on a jump or on no match.
set -euo pipefail
objdump -d --no-show-raw-insn "$1" | awk -v pat="$2" '
  /^[0-9a-f]+ <.*>:$/ { name = $2; gsub(/[<>:]/, "", name); inside = (name ~ pat); matched += inside; next }
  inside && $2 ~ /^j/ { printf "%s: %s\n", name, $0; bad++ }
  END { if (matched == 0) { print "no function matches " pat; exit 1 } exit bad > 0 }'
