#!/usr/bin/env bash
# run.sh TARGET CORPUS WORK [libFuzzer options...]
# Runs a fuzz target over the kept corpus CORPUS, which it leaves unchanged:
# new inputs and crash reproducers go to WORK, emptied first. With
# TEXELKIT_FUZZ_PRELOAD set, the target (only) runs with that library
# preloaded.
set -euo pipefail
target=$1 corpus=$2 work=$3
shift 3
rm -rf "$work"
mkdir -p "$work"
if [ -n "${TEXELKIT_FUZZ_PRELOAD:-}" ]; then
  exec env LD_PRELOAD="$TEXELKIT_FUZZ_PRELOAD" "$target" -artifact_prefix="$work/" "$@" "$work" "$corpus"
fi
exec "$target" -artifact_prefix="$work/" "$@" "$work" "$corpus"
