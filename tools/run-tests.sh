#!/usr/bin/env bash
# The whole test suite: build everything, then run every CTest test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TEXELKIT_BUILD_DIR:-$root/build}
"$root/tools/build.sh"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" "$@"
