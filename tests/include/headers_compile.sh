#!/usr/bin/env bash
# headers_compile.sh INCLUDE_DIR... : the public headers compile as C99 (clang
# and gcc -m32), as C++ (clang++ and g++ -m32) and as OpenCL C 2.0 for i386,
# and as C99 and C++ for x86-64 (the library's second form); a compile they
# cannot serve (another architecture, OpenCL C before 2.0, a compile without
# AVX2, FMA or F16C) stops with exactly one error, the header's own message.
set -euo pipefail
inc=()
for d in "$@"; do inc+=(-I"$d"); done
cpu=(-mavx2 -mfma -mf16c)
src='#include "texelkit/texelkit.h"
#include "texelkit/runtime.h"
int main(void) { return 0; }'
strict=(-Wall -Wextra -Werror -fsyntax-only)
echo "$src" | clang --target=i386-unknown-linux-gnu "${cpu[@]}" -std=c99 "${strict[@]}" "${inc[@]}" -x c -
echo "$src" | gcc -m32 "${cpu[@]}" -std=c99 "${strict[@]}" "${inc[@]}" -x c -
echo "$src" | clang++ --target=i386-unknown-linux-gnu "${cpu[@]}" -std=c++17 "${strict[@]}" "${inc[@]}" -x c++ -
echo "$src" | g++ -m32 "${cpu[@]}" -std=c++17 "${strict[@]}" "${inc[@]}" -x c++ -
echo '#include "texelkit/texelkit_cl.h"' |
  clang --target=i386-unknown-linux-gnu "${cpu[@]}" -x cl -cl-std=CL2.0 "${strict[@]}" "${inc[@]}" -
echo "$src" | clang --target=x86_64-linux-gnu "${cpu[@]}" -std=c99 "${strict[@]}" "${inc[@]}" -x c -
echo "$src" | g++ -m64 "${cpu[@]}" -std=c++17 "${strict[@]}" -Wno-psabi "${inc[@]}" -x c++ -

# refuses MESSAGE COMPILER ARGS... : the compile of stdin fails with one error
# line, and it carries MESSAGE.
refuses() {
  local message=$1 log
  shift
  log=$(mktemp)
  if "$@" -fsyntax-only "${inc[@]}" - 2>"$log"; then
    echo "compiled, but should stop: $*" >&2
    exit 1
  fi
  local errors
  errors=$(grep -c 'error:' "$log" || true)
  if [ "$errors" != 1 ] || ! grep -q "$message" "$log"; then
    echo "expected one error '$message' from: $*" >&2
    cat "$log" >&2
    exit 1
  fi
  rm -f "$log"
}
bits='texelkit is an x86 library'
for header in texelkit.h types.h; do
  echo "#include \"texelkit/$header\"" | refuses "$bits" clang --target=aarch64-linux-gnu -x c
  echo "#include \"texelkit/$header\"" | refuses "$bits" clang++ --target=aarch64-linux-gnu -x c++
done
echo '#include "texelkit/texelkit_cl.h"' |
  refuses 'needs OpenCL C 2.0 or later: compile with -x cl -cl-std=CL2.0' clang --target=i386-unknown-linux-gnu -mavx2 -mfma -mf16c -x cl
# An i386 compile without one of the CPU features the calling form and the
# inlined code need stops with one line naming exactly the missing flags
# (every set of them, from clang and GCC, C, C++ and OpenCL C).
features=(-mavx2 -mfma -mf16c)
for missing in 1 2 3 4 5 6 7; do
  given=() absent=()
  for i in 0 1 2; do
    if (( missing & (1 << i) )); then absent+=("${features[$i]}"); else given+=("${features[$i]}"); fi
  done
  message="add ${absent[*]} (missing:"
  echo '#include "texelkit/texelkit.h"' | refuses "$message" clang --target=i386-unknown-linux-gnu "${given[@]}" -x c
  echo '#include "texelkit/texelkit.h"' | refuses "$message" g++ -m32 "${given[@]}" -x c++
  echo '#include "texelkit/texelkit_cl.h"' |
    refuses "$message" clang --target=i386-unknown-linux-gnu "${given[@]}" -x cl -cl-std=CL2.0
done
echo '#include "texelkit/texelkit_cl.h"' | refuses "$bits" clang --target=aarch64-linux-gnu -x cl -cl-std=CL2.0
# A GCC call of an entry with a vector wider than 256 bits (GCC passes those in
# memory, the library takes them in ymm parts) stops at compile time, for
# 16 lanes of 32 bits and for 8 of 64; clang compiles the same calls.
for call in 'tk_int16 f(tk_int16 a) { return __ocl_select_v16i32(a, a, a); }' \
            'tk_long8 f(tk_long8 a) { return __ocl_select_v8i64(a, a, a); }' \
            'tk_float8 f(tk_double8 x) { return __ocl_trunc_double8_float8(x); }'; do
  wide="#include \"texelkit/texelkit.h\"
$call"
  echo "$wide" | clang --target=i386-unknown-linux-gnu "${cpu[@]}" -std=c99 "${inc[@]}" -x c -S -o /dev/null -
  log=$(mktemp)
  if echo "$wide" | gcc -m32 "${cpu[@]}" -std=c99 -Wno-psabi "${inc[@]}" -x c -S -o /dev/null - 2>"$log" ||
     ! grep -q 'call this entry from clang-built code' "$log"; then
    echo "gcc -m32 was not stopped from calling: $call" >&2
    cat "$log" >&2
    exit 1
  fi
  rm -f "$log"
done
echo "headers compile as C99, C++ and OpenCL C (i386) and as C99 and C++ (x86-64), and refuse other compiles (another architecture, no AVX2, FMA or F16C) in one line, and GCC calls of entries with vectors wider than 256 bits"
