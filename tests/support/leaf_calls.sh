#!/usr/bin/env bash
# leaf_calls.sh LIBRARY SYMBOL_REGEX [ALLOWED_CALLEE_REGEX]
#
# Checks that every function of LIBRARY whose name matches SYMBOL_REGEX
# calls (or tail-jumps to) no other function, except those matching
# ALLOWED_CALLEE_REGEX.
# A call to the very next instruction (the program-counter read of 32-bit
# position-independent code) is not a call to a function. Prints each
# offending call and exits 1 if there is one; exits 1 as well when no
# function matches, so a wrong pattern cannot pass silently.
set -euo pipefail
lib=$1 pattern=$2 allowed=${3:-'^$'}
objdump -d --no-show-raw-insn "$lib" | awk -v pat="$pattern" -v ok="$allowed" '
  /^[0-9a-f]+ <.*>:$/ {
    name = $2; gsub(/[<>:]/, "", name)
    inside = (name ~ pat); if (inside) matched++
    next
  }
  inside && $2 ~ /^call/ {
    addr = $1; sub(/:$/, "", addr)
    target = $3
    callee = $4; gsub(/[<>]/, "", callee); sub(/\+0x[0-9a-f]+$/, "", callee)
    if (callee == name && $4 ~ /\+0x/) {
      # call to a label inside the same function: a PC read if it is the next instruction
      getline nextline
      split(nextline, f, /[ \t:]+/)
      if (f[2] == target) next
    }
    if (callee ~ ok) next
    printf "%s calls %s\n", name, $4
    bad++
  }
  inside && $2 ~ /^j/ && $4 ~ /^</ {
    # a jump into another function is a tail call
    callee = $4; gsub(/[<>]/, "", callee); sub(/\+0x[0-9a-f]+$/, "", callee)
    if (callee == name || callee ~ ok) next
    printf "%s jumps to %s\n", name, $4
    bad++
  }
  END {
    if (matched == 0) { print "no function matches " pat; exit 1 }
    exit bad > 0
  }'
