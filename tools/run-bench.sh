#!/usr/bin/env bash
# One command for the image workload benchmark: installs the peer's packages
# (PoCL, the OpenCL headers and loader, gnuplot) through tools/setup.sh, builds
# texelkit and the peer, runs texelkit-workloads and texelkit-peer-pocl, checks
# their outputs against each other and writes bench/results/performance.md and
# bench/results/performance.png; a full run also refreshes the tables and chart
# in docs/performance.md. --smoke: tiny size, one round of one repetition.
#
# The single-core figures come from interleaved rounds (--rounds N, default 3;
# --smoke: 1): in every round each workload runs alone in texelkit and in PoCL
# back to back (the order alternating from round to round), both pinned to the
# same CPU (--cpu C, default the last one this process may use), so both sides
# of a ratio see the same state of a shared machine. texelkit-workloads-linked
# (the library linked in as bitcode) runs in the same rounds, between the two. The scaling measurement
# and the output comparison follow in one unpinned pass.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TEXELKIT_BUILD_DIR:-$root/build}
results=$root/bench/results
smoke=()
rounds=
cpu=$(python3 -c 'import os; print(max(os.sched_getaffinity(0)))')
usage() { echo "usage: tools/run-bench.sh [--smoke] [--rounds N] [--cpu C]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --smoke) smoke=(--smoke) ;;
    --rounds) [ $# -ge 2 ] || usage; rounds=$2; shift ;;
    --cpu) [ $# -ge 2 ] || usage; cpu=$2; shift ;;
    *) usage ;;
  esac
  shift
done
default_rounds=3
[ ${#smoke[@]} -gt 0 ] && default_rounds=1
rounds=${rounds:-$default_rounds}
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || usage

# Without root the missing packages are printed and the run goes on with what
# is there: without OpenCL the peer is not built, without gnuplot no chart.
"$root/tools/setup.sh" --with-peer gnuplot-nox ||
  echo "run-bench: continuing without the missing packages" >&2

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null  # again: finds a new OpenCL
cmake --build "$build" --parallel 4

mkdir -p "$results"
work=$build/bench/run
rm -rf "$work" && mkdir -p "$work"
workloads=$build/bench/workloads/texelkit-workloads
linked=$build/bench/workloads/texelkit-workloads-linked  # the same workloads, texelkit.bc linked in
peer=$build/bench/peer/texelkit-peer-pocl

have_peer=false
[ -x "$peer" ] && have_peer=true
$have_peer || echo "run-bench: $peer not built (no OpenCL headers or loader): texelkit only" >&2
have_linked=false
[ -x "$linked" ] && have_linked=true
names=$("$workloads" --list)

# One workload alone on one side, pinned; its rows are added to the round's file.
reps=(--reps 5)
[ ${#smoke[@]} -gt 0 ] && reps=()
run_texelkit() {  # round workload
  taskset -c "$cpu" "$workloads" "${smoke[@]}" "${reps[@]}" --max-threads 1 --only "$2" --tsv "$work/one.tsv" >/dev/null
  cat "$work/one.tsv" >>"$work/round$1-texelkit.tsv"
}
run_linked() {  # round workload
  $have_linked || return 0
  taskset -c "$cpu" "$linked" "${smoke[@]}" "${reps[@]}" --max-threads 1 --only "$2" --tsv "$work/one.tsv" >/dev/null
  cat "$work/one.tsv" >>"$work/round$1-linked.tsv"
}
run_pocl() {  # round workload: the first round tries every local size, later ones the best of it
  $have_peer || return 0
  [ "$2" = W1soa ] && return  # the runtime vectorizes W1 itself: the round's W1 is the peer of W1soa
  [[ "$2" == *clean ]] && return  # the same kernel as the plain row: its PoCL figure is the plain row's
  local fixed=()
  [ "$1" -gt 1 ] && fixed=(--local "$(awk -F'\t' -v w="$2" '$2 == "local" && $3 == w { print $4 }' "$work/round1-pocl.tsv")")
  taskset -c "$cpu" "$peer" "${smoke[@]}" "${reps[@]}" --single "${fixed[@]}" --only "$2" --tsv "$work/one.tsv" >/dev/null
  cat "$work/one.tsv" >>"$work/round$1-pocl.tsv"
}
round_tsvs=()
for ((r = 1; r <= rounds; r++)); do
  echo "run-bench: single-core round $r of $rounds on CPU $cpu"
  sides=(texelkit linked pocl)
  [ $((r % 2)) -eq 0 ] && sides=(pocl linked texelkit)
  for w in $names; do
    for side in "${sides[@]}"; do "run_$side" "$r" "$w"; done
  done
  round_tsvs+=(--round-texelkit "$work/round$r-texelkit.tsv")
  if $have_peer; then round_tsvs+=(--round-peer "$work/round$r-pocl.tsv"); fi
  if $have_linked; then round_tsvs+=(--round-linked "$work/round$r-linked.tsv"); fi
done

echo "run-bench: scaling and output comparison: texelkit-workloads"
"$workloads" "${smoke[@]}" --dump "$work/dumps" --tsv "$work/texelkit.tsv"
peer_tsv=()
status=0
if $have_peer; then
  echo "run-bench: scaling and output comparison: texelkit-peer-pocl"
  "$peer" "${smoke[@]}" --compare "$work/dumps" --tsv "$work/pocl.tsv" || status=$?
  [ "$status" -eq 3 ] && echo "run-bench: *** PoCL and texelkit outputs DIFFER (see MISMATCH above) ***" >&2
  [ "$status" -ne 0 ] && [ "$status" -ne 3 ] && exit "$status"
  peer_tsv=(--peer "$work/pocl.tsv")
fi

command="tools/run-bench.sh${smoke:+ ${smoke[*]}}"
[ "$rounds" != "$default_rounds" ] && command+=" --rounds $rounds"
readme=(--readme "$root/docs/performance.md")  # a full run refreshes its tables
[ ${#smoke[@]} -gt 0 ] && readme=()
python3 "$root/bench/workloads/make_report.py" --texelkit "$work/texelkit.tsv" "${peer_tsv[@]}" "${round_tsvs[@]}" "${readme[@]}" \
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
