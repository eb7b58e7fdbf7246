#!/usr/bin/env bash
# headers_compile.sh INCLUDE_DIR... : the public headers compile as C99 (clang
# and gcc -m32), as C++ (clang++ and g++ -m32) and as OpenCL C 2.0 for i386.
set -euo pipefail
inc=()
for d in "$@"; do inc+=(-I"$d"); done
cpu=(-mavx2 -mfma -mf16c)
src='#include "texelkit/texelkit.h"
int main(void) { return 0; }'
strict=(-Wall -Wextra -Werror -fsyntax-only)
echo "$src" | clang --target=i386-unknown-linux-gnu "${cpu[@]}" -std=c99 "${strict[@]}" "${inc[@]}" -x c -
echo "$src" | gcc -m32 "${cpu[@]}" -std=c99 "${strict[@]}" "${inc[@]}" -x c -
echo "$src" | clang++ --target=i386-unknown-linux-gnu "${cpu[@]}" -std=c++17 "${strict[@]}" "${inc[@]}" -x c++ -
echo "$src" | g++ -m32 "${cpu[@]}" -std=c++17 "${strict[@]}" "${inc[@]}" -x c++ -
echo '#include "texelkit/texelkit_cl.h"' |
  clang --target=i386-unknown-linux-gnu "${cpu[@]}" -x cl -cl-std=CL2.0 "${strict[@]}" "${inc[@]}" -
echo "headers compile as C99, C++ and OpenCL C"
