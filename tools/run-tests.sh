#!/usr/bin/env bash
# The whole test suite: build everything (the benchmarks and their peer
# included) and run every CTest test, then every GoogleTest binary once more
# shuffled and repeated; then the same built with AddressSanitizer and UBSan
# (build-sanitize/), less the tests that need an uninstrumented build (see
# cmake/texelkit_sanitize.cmake).
# Arguments go to both ctest runs; TEXELKIT_JOBS sets the parallelism.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TEXELKIT_BUILD_DIR:-$root/build}
sanitize_build=${TEXELKIT_SANITIZE_BUILD_DIR:-$root/build-sanitize}
jobs=${TEXELKIT_JOBS:-$(nproc)}
# Every GoogleTest binary a build tree registers (the x86-64 form's tree,
# build/x86_64, is inside the main one) once more, its tests shuffled and
# run twice in one process: no test may depend on what another one left
# behind, or on running first. A tree registers only the binaries it can
# serve (cmake/texelkit_test_needs.cmake).
gtest_binaries() {
  ctest --test-dir "$1" --show-only=json-v1 | python3 -c '
import json, sys
seen = []
for test in json.load(sys.stdin)["tests"]:
    command = test.get("command") or []
    if any(a.startswith("--gtest_filter=") for a in command[1:]) and command[0] not in seen:
        seen.append(command[0])
print("\0".join(seen), end="")'
}
shuffled_twice() {
  gtest_binaries "$1" |
    xargs -0 -P "$jobs" -I{} sh -c 'cd "$(dirname "$1")" && t=$(basename "$1") &&
      { ./"$t" --gtest_shuffle --gtest_repeat=2 >"$t.shuffled.log" 2>&1 ||
        { cat "$t.shuffled.log"; echo "run-tests: $1 failed shuffled and repeated"; exit 1; }; }' _ {}
}
# The benchmark peer too, so that its smoke tests build and run with the rest.
"$root/tools/setup.sh" --with-peer
"$root/tools/build.sh"
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" "$@"
shuffled_twice "$build"

echo "run-tests: the suite under AddressSanitizer and UndefinedBehaviorSanitizer"
"$root/tools/build.sh" --sanitize
UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir "$sanitize_build" --output-on-failure --parallel "$jobs" "$@"
UBSAN_OPTIONS=print_stacktrace=1 shuffled_twice "$sanitize_build"
