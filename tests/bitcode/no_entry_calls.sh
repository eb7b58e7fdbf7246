#!/bin/sh
# no_entry_calls.sh LINKED_BC OBJECT EXPORTS_TXT DATA_TXT: after the
# kernel-side pipeline, no entry is left in the callers' module, neither
# called (undefined) nor as a body of its own (an entry that did not inline
# everywhere stays defined, internal), and the object refers to none.
set -eu
linked=$1 object=$2 exports=$3 data=$4
entries=$(mktemp) left=$(mktemp)
trap 'rm -f "$entries" "$left"' EXIT
awk '{print $1}' "$data" | grep -vxF -f - "$exports" >"$entries"
llvm-nm "$linked" | awk '{print $NF}' | grep -xF -f "$entries" >"$left" || true
if [ -s "$left" ]; then
  echo "entries left in $linked (not inlined):"; cat "$left"; exit 1
fi
undefined=$(nm -u "$object" | awk '{print $NF}' | grep -xF -f "$entries" || true)
if [ -n "$undefined" ]; then
  echo "$object calls:"; echo "$undefined"; exit 1
fi
echo "$(wc -l <"$entries") entries, none left in $(basename "$linked")"
