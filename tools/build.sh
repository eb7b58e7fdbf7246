#!/usr/bin/env bash
# Installs missing packages, then configures and builds texelkit in build/.
# tools/build.sh --sanitize builds the AddressSanitizer and UBSan
# configuration in build-sanitize/ instead (TEXELKIT_SANITIZE, no benchmarks,
# no checked library: preloaded over the instrumented release library, its
# copies of the same globals would be reported as an ODR violation).
# Further arguments go to cmake --build; TEXELKIT_JOBS sets the parallelism.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh"
build=${TEXELKIT_BUILD_DIR:-$root/build}
options=(-DCMAKE_BUILD_TYPE=Release)
if [ "${1:-}" = --sanitize ]; then
  shift
  build=${TEXELKIT_SANITIZE_BUILD_DIR:-$root/build-sanitize}
  options+=(-DTEXELKIT_SANITIZE=ON -DTEXELKIT_BUILD_BENCH=OFF -DTEXELKIT_BUILD_CHECKED=OFF)
fi
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" "${generator[@]}" "${options[@]}" >/dev/null
fi
cmake --build "$build" --parallel "${TEXELKIT_JOBS:-$(nproc)}" "$@"
