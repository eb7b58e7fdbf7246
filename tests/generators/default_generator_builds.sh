#!/usr/bin/env bash
# default_generator_builds.sh SOURCE_DIR SCRATCH_DIR : configures the whole
# tree with the Unix Makefiles generator (CMake's default here) in a fresh
# SCRATCH_DIR and builds every target. TEXELKIT_GENERATOR_JOBS sets the
# parallelism (default 2: the test runs beside the rest of the suite). The
# x86-64 sub-build is left out: it is the same CMake files in a tree of its
# own, and would double the test's time.
set -euo pipefail
source=$1 scratch=$2
rm -rf "$scratch"
unset CMAKE_GENERATOR
log=$scratch.log
if ! { cmake -S "$source" -B "$scratch" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DTEXELKIT_BUILD_X86_64=OFF &&
       cmake --build "$scratch" --parallel "${TEXELKIT_GENERATOR_JOBS:-2}"; } >"$log" 2>&1; then
  grep -E 'No rule to make target|[Ee]rror' "$log" | head -20 >&2
  echo "the tree does not build with Unix Makefiles (log: $log)" >&2
  exit 1
fi
targets=$(grep -c '^\[ *[0-9]*%\] Built target' "$log")
rm -rf "$scratch" "$log"
echo "Unix Makefiles: every target built ($targets targets)"
