#!/usr/bin/env bash
# abi_check.sh [--update|--current] BASELINE_DIR LIBTEXELKIT LIBTEXELKIT_PLATFORM [LIBTEXELKIT_CHECKED]
#
# Compares the built shared objects with the committed ABI baseline (abidw
# dumps of their debug information: every exported function's parameter and
# result types, every data object's type and size, struct layouts) using
# abidiff. Any change of what exists fails: a removed function or object,
# and a changed one, even one abidiff calls compatible (int4 to uint4 keeps
# the size, but a caller's lanes now mean something else); additions pass
# with a note to refresh the baseline. The checked library must have the release
# library's ABI (its soname aside). --update rewrites the baseline instead;
# --current checks that the committed baseline is what --update writes now
# (byte for byte: the dumps depend on nothing but the libraries).
set -euo pipefail
update=0 current=0
if [ "${1:-}" = --update ]; then update=1; shift; fi
if [ "${1:-}" = --current ]; then current=1; shift; fi
baseline=$1 library=$2 platform=$3 checked=${4:-}
dump() { abidw --no-corpus-path --no-comp-dir-path --no-show-locs "$1"; }

if [ $current = 1 ]; then
  fresh=$(mktemp -d)
  trap 'rm -rf "$fresh"' EXIT
  dump "$library" > "$fresh/libtexelkit.abi"
  dump "$platform" > "$fresh/libtexelkit-platform.abi"
  for abi in libtexelkit.abi libtexelkit-platform.abi; do
    if ! diff -u "$baseline/$abi" "$fresh/$abi" > "$fresh/diff"; then
      head -40 "$fresh/diff"
      echo "abi: $baseline/$abi is not what --update writes now ($(grep -c '^[-+][^-+]' "$fresh/diff") lines differ);" \
           "after checking the abi_baseline test, refresh it: $0 --update $baseline ..."
      exit 1
    fi
  done
  echo "abi: the baseline is what --update writes"
  exit 0
fi

if [ $update = 1 ]; then
  dump "$library" > "$baseline/libtexelkit.abi"
  dump "$platform" > "$baseline/libtexelkit-platform.abi"
  echo "abi: baseline written to $baseline"
  exit 0
fi

status=0
# compare BASELINE LIBRARY [abidiff options]
compare() {
  local abi=$1 so=$2 code=0
  shift 2
  abidiff --no-show-locs "$@" "$abi" "$so" > /tmp/abidiff.$$ 2>&1 || code=$?
  if [ $((code & 3)) != 0 ]; then
    cat /tmp/abidiff.$$
    echo "abi: abidiff could not compare $(basename "$so") with $(basename "$abi") (exit $code)"
    status=1
  elif [ $((code & 8)) != 0 ] ||
       grep -Eq 'changes summary: ([1-9][0-9]* Removed|[0-9]+ Removed[^,]*, [1-9][0-9]* Changed)' /tmp/abidiff.$$; then
    cat /tmp/abidiff.$$
    echo "abi: INCOMPATIBLE change of $(basename "$so") against $abi: an existing function or object changed"
    status=1
  elif [ $((code & 4)) != 0 ]; then
    cat /tmp/abidiff.$$
    echo "abi: compatible change of $(basename "$so"); refresh the baseline: $0 --update $baseline ..."
  else
    echo "abi: $(basename "$so") matches $(basename "$abi")"
  fi
  rm -f /tmp/abidiff.$$
}
compare "$baseline/libtexelkit.abi" "$library"
compare "$baseline/libtexelkit-platform.abi" "$platform"
[ -z "$checked" ] || compare "$baseline/libtexelkit.abi" "$checked" --ignore-soname
exit $status
