#!/usr/bin/env bash
# cl_header_links.sh CALLS_CL INCLUDE_DIR EXPORTS_TXT DATA_TXT : the generated
# OpenCL C source that calls every entry through texelkit_cl.h references
# exactly the exported entry symbols, so every declaration (the mangled SoA
# helpers included, whatever mangling the kernel's flags select) names its
# symbol. Routines whose calling form has no C
# spelling (three scalar results) are listed in CALLS_CL and left out.
set -euo pipefail
calls=$1 inc=$2 exports=$3 data=$4
obj=$(mktemp --suffix=.o)
trap 'rm -f "$obj"' EXIT
# With the README's kernel flags, and without the address-space flags: the
# mangled helpers are declared under their symbols, so a kernel compiled
# either way names the same ones.
for spaces in "-Xclang -ffake-address-space-map -Xclang -faddress-space-map-mangling=yes" ""; do
  # shellcheck disable=SC2086
  clang --target=i386-unknown-linux-gnu -mavx2 -mfma -mf16c -x cl -cl-std=CL2.0 $spaces \
    -O2 -fPIC -I"$inc" -c "$calls" -o "$obj"
  diff <(nm -u "$obj" | awk '$2 != "_GLOBAL_OFFSET_TABLE_" {print $2}' | sort) \
       <(comm -23 "$exports" <( (awk '{print $1}' "$data"; sed -n 's|^/\* no C spelling: \([^ ]*\) \*/$|\1|p' "$calls") | sort))
done
echo "every OpenCL C declaration names its exported symbol, with or without the address-space flags"
