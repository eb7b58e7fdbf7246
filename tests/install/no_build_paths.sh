#!/usr/bin/env bash
# no_build_paths.sh BUILD_DIR SOURCE_DIR: no installed file names the build
# tree or the source tree (a default output, a manifest to fall back on, a
# debug-information path): the installed tree is the same wherever it was
# built.
set -euo pipefail
build=$(cd "$1" && pwd) src=$(cd "$2" && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix/usr" >/dev/null
found=0
for tree in "$build" "$src"; do
  if grep -rlF "$tree" "$prefix"; then
    echo "no_build_paths: the files above name $tree" >&2
    found=1
  fi
done
[ $found = 0 ]
echo "no_build_paths: $(find "$prefix" -type f | wc -l) installed files name neither the build nor the source tree"
