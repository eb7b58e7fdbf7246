#!/usr/bin/env bash
# run.sh TARGET CORPUS WORK [libFuzzer options...]
# Runs a fuzz target over the kept corpus CORPUS, which it leaves unchanged:
# new inputs and crash reproducers go to WORK, emptied first.
set -euo pipefail
target=$1 corpus=$2 work=$3
shift 3
rm -rf "$work"
mkdir -p "$work"
exec "$target" -artifact_prefix="$work/" "$@" "$work" "$corpus"
