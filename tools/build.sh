#!/usr/bin/env bash
# Installs missing packages, then configures and builds texelkit in build/.
# tools/build.sh --sanitize builds the AddressSanitizer and UBSan
# configuration in build-sanitize/ instead (TEXELKIT_SANITIZE, no benchmarks).
# Each is configured with the README's command for it ("Building by hand";
# tests/install/readme_build_commands.sh keeps the two the same).
# Further arguments go to cmake --build; TEXELKIT_JOBS sets the parallelism.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh"
build=${TEXELKIT_BUILD_DIR:-$root/build}
options=()
sanitize_options=(-DTEXELKIT_SANITIZE=ON -DTEXELKIT_BUILD_BENCH=OFF)
if [ "${1:-}" = --sanitize ]; then
  shift
  build=${TEXELKIT_SANITIZE_BUILD_DIR:-$root/build-sanitize}
  options=("${sanitize_options[@]}")
fi
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" "${generator[@]}" "${options[@]}" >/dev/null
fi
cmake --build "$build" --parallel "${TEXELKIT_JOBS:-$(nproc)}" "$@"
