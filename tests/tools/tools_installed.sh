#!/usr/bin/env bash
# tools_installed.sh BUILD_DIR VERSION: the tools and query components
# install the three tools with their man pages; installed beside the library they run from
# the prefix and print the project version.
set -euo pipefail
build=$1 version=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix/usr" >/dev/null
cmake --install "$build" --prefix "$prefix/tools-only" --component tools >/dev/null
cmake --install "$build" --prefix "$prefix/tools-only" --component query >/dev/null
for tool in texelkit-resample texelkit-gallery texelkit-query; do
  test -x "$prefix/tools-only/bin/$tool"
  test -f "$prefix/tools-only/share/man/man1/$tool.1.gz"
  out=$("$prefix/usr/bin/$tool" --version)
  [ "$out" = "$tool (texelkit) $version" ] || { echo "$tool --version: '$out'" >&2; exit 1; }
  "$prefix/usr/bin/$tool" --help | grep -q "^usage: $tool"
done
# The installed resample tool works on a file the installed gallery writes.
"$prefix/usr/bin/texelkit-gallery" --out "$prefix/sheet.png" >/dev/null
"$prefix/usr/bin/texelkit-resample" "$prefix/sheet.png" "$prefix/half.png" --scale 0.5 >/dev/null
test -s "$prefix/half.png"
