#!/usr/bin/env bash
# One command for the image workload benchmark: installs the peer's packages
# (PoCL, the OpenCL headers and loader, gnuplot) through tools/setup.sh, builds
# texelkit and the peer, runs texelkit-workloads and texelkit-peer-pocl, checks
# their outputs against each other and writes bench/results/performance.md and
# bench/results/performance.png; a full run also refreshes the tables and chart
# in README.md's Performance section. --smoke: tiny size, one repetition.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TEXELKIT_BUILD_DIR:-$root/build}
results=$root/bench/results
smoke=()
case "${1:-}" in
  --smoke) smoke=(--smoke) ;;
  "") ;;
  *) echo "usage: tools/run-bench.sh [--smoke]" >&2; exit 2 ;;
esac

# Without root the missing packages are printed and the run goes on with what
# is there: without OpenCL the peer is not built, without gnuplot no chart.
"$root/tools/setup.sh" pocl-opencl-icd ocl-icd-opencl-dev opencl-headers gnuplot-nox ||
  echo "run-bench: continuing without the missing packages" >&2

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null  # again: finds a new OpenCL
cmake --build "$build" --parallel 4

mkdir -p "$results"
work=$build/bench/run
rm -rf "$work" && mkdir -p "$work"
workloads=$build/bench/workloads/texelkit-workloads
peer=$build/bench/peer/texelkit-peer-pocl

echo "run-bench: texelkit-workloads"
"$workloads" "${smoke[@]}" --dump "$work/dumps" --tsv "$work/texelkit.tsv"
peer_tsv=()
status=0
if [ -x "$peer" ]; then
  echo "run-bench: texelkit-peer-pocl"
  "$peer" "${smoke[@]}" --compare "$work/dumps" --tsv "$work/pocl.tsv" || status=$?
  [ "$status" -eq 3 ] && echo "run-bench: *** PoCL and texelkit outputs DIFFER (see MISMATCH above) ***" >&2
  [ "$status" -ne 0 ] && [ "$status" -ne 3 ] && exit "$status"
  peer_tsv=(--peer "$work/pocl.tsv")
else
  echo "run-bench: $peer not built (no OpenCL headers or loader): texelkit only" >&2
fi

command="tools/run-bench.sh${smoke:+ ${smoke[*]}}"
readme=(--readme "$root/README.md")  # a full run refreshes the README's Performance section
[ ${#smoke[@]} -gt 0 ] && readme=()
python3 "$root/bench/workloads/make_report.py" --texelkit "$work/texelkit.tsv" "${peer_tsv[@]}" "${readme[@]}" \
  --command "$command" --markdown "$work/tables.md" \
  --chart-data "$work/chart.dat" --chart-script "$work/chart.gp" --chart "$results/performance.png"

{
  echo "# texelkit image workloads"
  echo
  echo "![Single-core Mpixels/s](performance.png)"
  echo
  cat "$work/tables.md"
  # Entry-level figures, when the other benchmark programs have been built.
  for extra in "$build/bench/entries/texelkit-bench-entries" "$build/bench/icount/texelkit-icount"; do
    if [ -x "$extra" ]; then
      echo
      echo "## $(basename "$extra")"
      echo
      "$extra" --markdown
    fi
  done
} >"$results/performance.md"

if command -v gnuplot >/dev/null; then
  gnuplot "$work/chart.gp"
  echo "run-bench: wrote $results/performance.md and $results/performance.png"
else
  echo "run-bench: wrote $results/performance.md (no gnuplot: no chart)"
fi
exit "$status"
