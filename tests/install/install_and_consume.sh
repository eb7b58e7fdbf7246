#!/usr/bin/env bash
# install_and_consume.sh BUILD_DIR SOURCE_DIR [checked]: installs the built
# library into a temporary prefix, then builds and runs the consumer example
# against the installed tree, once through find_package and once through
# pkg-config; with "checked", also against the installed checked library.
set -euo pipefail
build=$1 src=$2 checked=${3:-}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix/usr" >/dev/null

test -f "$prefix/usr/include/texelkit/texelkit_cl.h"
test -f "$prefix/usr/share/texelkit/texelkit.json"

# Each architecture's files in its own library directory, nothing else in
# lib/: the i386 tree's in lib/i386-linux-gnu, all of them i386 ELF objects,
# and the x86-64 tree's (when it is built) in lib/x86_64-linux-gnu, all of
# them x86-64 ones. (readelf -h names the machine of an ELF file.)
fail() { echo "install: $*" >&2; exit 1; }
tuples=(i386-linux-gnu)
[ -f "$build/x86_64/CMakeCache.txt" ] && tuples+=(x86_64-linux-gnu)
[ "$(ls "$prefix/usr/lib")" = "$(printf '%s\n' "${tuples[@]}")" ] ||
  fail "lib/ holds $(ls "$prefix/usr/lib" | paste -sd' '), not the directories of ${tuples[*]}"
machine() { { readelf -h "$1" 2>/dev/null || true; } | sed -n 's/^ *Machine: *//p'; }
for tuple in "${tuples[@]}"; do
  case $tuple in
    i386-*) expected='Intel 80386' library=libtexelkit.so.1 ;;
    x86_64-*) expected='Advanced Micro Devices X86-64' library=libtexelkit-x86_64.so.1 ;;
  esac
  test -e "$prefix/usr/lib/$tuple/$library" || fail "lib/$tuple lacks $library"
  while IFS= read -r file; do
    found=$(machine "$file")
    [ -z "$found" ] || [ "$found" = "$expected" ] || fail "$file is $found code in lib/$tuple"
  done < <(find "$prefix/usr/lib/$tuple" -type f)
done

"$(dirname "$0")/build_consumer.sh" "$prefix/usr" "$src" "$prefix" "$src/cmake/i386-clang.cmake"
pcdir=$(dirname "$(find "$prefix/usr" -name texelkit.pc)")
flags=$(PKG_CONFIG_PATH=$pcdir pkg-config --cflags --libs texelkit)
libdir=$(PKG_CONFIG_PATH=$pcdir pkg-config --variable=libdir texelkit)

# The bitcode module, found through both.
bitcode=$(PKG_CONFIG_PATH=$pcdir pkg-config --variable=bitcode texelkit)
test -f "$bitcode"
# Named by its target, with the old name a link to it, and the LLVM version that wrote it stated.
triple=$(PKG_CONFIG_PATH=$pcdir pkg-config --variable=bitcode_triple texelkit)
llvm=$(PKG_CONFIG_PATH=$pcdir pkg-config --variable=bitcode_llvm_version texelkit)
[ "$(basename "$bitcode")" = "texelkit-$triple.bc" ] && [ "$triple" = i386-unknown-linux-gnu ]
[ "$(readlink "$(dirname "$bitcode")/texelkit.bc")" = "texelkit-$triple.bc" ]
writer=$(llvm-bcanalyzer -dump "$bitcode" | awk -F"'" '/record string = .LLVM/ && !v { v = $2 } END { print v }')
[ "${writer%%.*}" = "LLVM$llvm" ] || { echo "install: the bitcode is $writer's, pkg-config says LLVM $llvm" >&2; exit 1; }
mkdir -p "$prefix/bitcode-probe"
cat >"$prefix/bitcode-probe/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.20)
project(bitcode_probe NONE)
find_package(texelkit REQUIRED)
get_target_property(property texelkit::texelkit TEXELKIT_BITCODE)
if(NOT EXISTS "${TEXELKIT_BITCODE}" OR NOT "${property}" STREQUAL "${TEXELKIT_BITCODE}")
  message(FATAL_ERROR "TEXELKIT_BITCODE: '${TEXELKIT_BITCODE}', property: '${property}'")
endif()
file(WRITE ${CMAKE_BINARY_DIR}/bitcode.txt "${TEXELKIT_BITCODE}")
EOF
cmake -S "$prefix/bitcode-probe" -B "$prefix/bitcode-probe/build" -DCMAKE_PREFIX_PATH="$prefix/usr" >/dev/null
[ "$(realpath "$(cat "$prefix/bitcode-probe/build/bitcode.txt")")" = "$(realpath "$bitcode")" ]

[ "$checked" = checked ] || exit 0
# The checked library, installed beside it: linked in its place, or preloaded
# over it, the consumer runs unchanged.
# shellcheck disable=SC2086
clang --target=i386-unknown-linux-gnu -std=c99 "$src/examples/consumer/consumer.c" \
  ${flags/-ltexelkit/-ltexelkit-checked} -Wl,-rpath,"$libdir" -o "$prefix/consumer-checked"
readelf -dW "$prefix/consumer-checked" | grep -q 'Shared library: \[libtexelkit-checked.so.1\]'
"$prefix/consumer-checked"
LD_PRELOAD="$libdir/libtexelkit-checked.so.1" "$prefix/consumer-pc"
