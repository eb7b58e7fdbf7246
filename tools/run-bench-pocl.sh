#!/usr/bin/env bash
# The PoCL overlay benchmark: bench/peer's workloads on stock PoCL and through
# a texelkit-pocl overlay in one sitting, beside texelkit-workloads-linked (the
# i386 library linked into the caller), one compute unit and the whole device
# (bench/peer/overlay_bench.py). A full run writes bench/results/pocl-overlay.md
# and refreshes the table in docs/performance.md ("PoCL through the overlay"); --smoke
# (tiny size, one repetition) writes build/bench/pocl-smoke.md only.
#   tools/run-bench-pocl.sh [--smoke] [--rounds N] [--cpu C]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TEXELKIT_BUILD_DIR:-$root/build}
extra=()
readme=(--readme "$root/docs/performance.md")
markdown=$root/bench/results/pocl-overlay.md
cpu=$(python3 -c 'import os; print(max(os.sched_getaffinity(0)))')
while [ $# -gt 0 ]; do
  case "$1" in
    --smoke) extra+=(--smoke); readme=(); markdown=$build/bench/pocl-smoke.md ;;
    --rounds) extra+=(--rounds "$2"); shift ;;
    --cpu) cpu=$2; shift ;;
    *) echo "usage: tools/run-bench-pocl.sh [--smoke] [--rounds N] [--cpu C]" >&2; exit 2 ;;
  esac
  shift
done
"$root/tools/setup.sh" --with-peer
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --parallel 4
overlay=$build/bench/pocl-overlay
rm -rf "$overlay"
"$build/x86_64/pocl/texelkit-pocl" overlay "$overlay"
mkdir -p "$root/bench/results"
command="tools/run-bench-pocl.sh${extra:+ ${extra[*]}}"
python3 "$root/bench/peer/overlay_bench.py" --peer "$build/bench/peer/texelkit-peer-pocl" \
  --linked "$build/bench/workloads/texelkit-workloads-linked" --workloads "$build/bench/workloads/texelkit-workloads" \
  --overlay "$overlay" --cpu "$cpu" "${extra[@]}" --markdown "$markdown" --work "$build/bench/pocl-run" \
  --command "$command" "${readme[@]}"
