#!/usr/bin/env bash
# The whole test suite: build everything (the benchmarks and their peer
# included) and run every CTest test, then the
# same suite built with AddressSanitizer and UBSan (build-sanitize/), less the
# checks of the release binary itself (see cmake/texelkit_sanitize.cmake).
# Arguments go to both ctest runs; TEXELKIT_JOBS sets the parallelism.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TEXELKIT_BUILD_DIR:-$root/build}
sanitize_build=${TEXELKIT_SANITIZE_BUILD_DIR:-$root/build-sanitize}
jobs=${TEXELKIT_JOBS:-$(nproc)}
# The benchmark peer too, so that its smoke tests build and run with the rest.
"$root/tools/setup.sh" --with-peer
"$root/tools/build.sh"
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" "$@"

echo "run-tests: the suite under AddressSanitizer and UndefinedBehaviorSanitizer"
"$root/tools/build.sh" --sanitize
UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir "$sanitize_build" --output-on-failure --parallel "$jobs" "$@"
