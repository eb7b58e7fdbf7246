#!/bin/sh
# readme_pocl.sh README WORK TEXELKIT_POCL: follows README.md's "Running PoCL
# with texelkit" literally. Every fenced block marked
# "<!-- readme-pocl: run -->" runs, in order, in one shell, in WORK (with
# examples/pocl/pocl_read.c there and texelkit-pocl on the PATH); the
# example's two runs there, through the overlay and then on stock PoCL, must
# print the lines the README shows in its blocks marked
# "<!-- readme-pocl: overlay -->" and "<!-- readme-pocl: stock -->".
set -eu
readme=$1 work=$2 tool=$3
rm -rf "$work" && mkdir -p "$work"
cp "$(dirname "$readme")/examples/pocl/pocl_read.c" "$work/"
python3 - "$readme" "$work" <<'PY'
import re, sys
readme, work = sys.argv[1:]
text = open(readme).read()
blocks = re.findall(r"<!-- readme-pocl: (\w+) -->\n```\w*\n(.*?)```", text, re.S)
kinds = [k for k, _ in blocks]
if "run" not in kinds or "stock" not in kinds or "overlay" not in kinds:
    sys.exit("readme_pocl: README.md lacks the marked PoCL blocks")
for kind in ("run", "stock", "overlay"):
    with open("%s/%s.txt" % (work, kind), "w") as f:
        f.write("".join(body for k, body in blocks if k == kind))
PY
echo "readme_pocl: running the README's lines:"
sed 's/^/  /' "$work/run.txt"
PATH=$(cd "$(dirname "$tool")" && pwd):$PATH
export PATH
(cd "$work" && env -u OCL_ICD_VENDORS POCL_CACHE_DIR="$work/cache" sh -eux run.txt) >"$work/run.log" 2>&1 || {
  cat "$work/run.log"; echo "readme_pocl: the README's commands failed"; exit 1; }
cat "$work/run.log"
# The example's two runs, through the overlay and then stock, must print the
# lines the README shows, in that order, and the two must differ.
grep '^read_imagef' "$work/run.log" >"$work/printed.txt" || true
cat "$work/overlay.txt" "$work/stock.txt" >"$work/shown.txt"
cmp -s "$work/printed.txt" "$work/shown.txt" || {
  echo "readme_pocl: the example printed:"; cat "$work/printed.txt"; echo "the README shows:"; cat "$work/shown.txt"; exit 1; }
cmp -s "$work/overlay.txt" "$work/stock.txt" && { echo "readme_pocl: the README's two lines are the same"; exit 1; }
echo "readme_pocl: the README's commands ran and printed what it shows"
