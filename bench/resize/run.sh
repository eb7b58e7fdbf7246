#!/usr/bin/env bash
# The resize benchmark: installs the peers and image sources
# (tools/setup.sh --with-resize-peers), builds texelkit-resample, makes the
# images (make_images.sh) and runs resize_bench.py, which writes
# bench/results/resize.md and the table in docs/performance.md.
# --cpu C (default 12, else the last CPU this process may use) pins the
# one-CPU runs; a side's first run of a case is untimed and followed by
# --reps N more (default 3) whose median counts, unless it took --long S
# seconds or more (default 3), when it is the one run; --quick makes every
# figure a single run.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TEXELKIT_BUILD_DIR:-$root/build}
cpu=12
reps=3
long=3
quick=()
command="bench/resize/run.sh${*:+ $*}"  # as the table's note names it
while [ $# -gt 0 ]; do
  case "$1" in
    --cpu) cpu=$2; shift ;;
    --reps) reps=$2; shift ;;
    --long) long=$2; shift ;;
    --quick) quick=(--quick) ;;
    *) echo "usage: bench/resize/run.sh [--cpu C] [--reps N] [--long S] [--quick]" >&2; exit 2 ;;
  esac
  shift
done
allowed=$(/usr/bin/python3 -c 'import os; print(" ".join(map(str, sorted(os.sched_getaffinity(0)))))')
[[ " $allowed " == *" $cpu "* ]] || cpu=${allowed##* }

"$root/tools/setup.sh" --with-resize-peers
"$root/tools/build.sh" --target texelkit-resample
work=$build/bench/resize
mkdir -p "$work"
"$root/bench/resize/make_images.sh" "$work/images"
/usr/bin/python3 "$root/bench/resize/resize_bench.py" --tool "$build/tools/resample/texelkit-resample" \
  --images "$work/images" --work "$work/out" --cpu "$cpu" --reps "$reps" --long "$long" "${quick[@]}" \
  --markdown "$root/bench/results/resize.md" --readme "$root/docs/performance.md" --command "$command"
