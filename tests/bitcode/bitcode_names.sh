#!/bin/sh
# bitcode_names.sh TEXELKIT_BC EXPORTS_TXT: texelkit.bc defines every
# exported name, anything else it defines outside itself is hidden, and it
# leaves only the platform layer's conversions and the C library's puts,
# fflush and stdout undefined.
set -eu
bc=$1 exports=$2
defined=$(llvm-nm --defined-only --extern-only "$bc" | awk '{print $NF}' | sort -u)
missing=$(echo "$defined" | comm -13 - "$(sort "$exports" >"${TMPDIR:-/tmp}/tk-exports.$$"; echo "${TMPDIR:-/tmp}/tk-exports.$$")")
extra=$(echo "$defined" | comm -23 - "${TMPDIR:-/tmp}/tk-exports.$$")
rm -f "${TMPDIR:-/tmp}/tk-exports.$$"
if [ -n "$missing" ]; then
  echo "exported names $bc does not define:"; echo "$missing"; exit 1
fi
text=$(llvm-dis "$bc" -o -)
for name in $extra; do
  if ! echo "$text" | grep -q -E "^(@$name = hidden |define hidden [^@]*@$name\()"; then
    echo "$bc defines $name, which is not exported, without hiding it"; exit 1
  fi
done
undefined=$(llvm-nm -u "$bc" | awk '{print $NF}' | grep -v -E '^(__ocl_tavu_s9_cvtfpto[iu]32rte(no)?satf[14]|puts|fflush|stdout)$' || true)
if [ -n "$undefined" ]; then
  echo "undefined in $bc:"; echo "$undefined"; exit 1
fi
echo "$(wc -l <"$exports") exported names defined; hidden besides: $(echo $extra)"
