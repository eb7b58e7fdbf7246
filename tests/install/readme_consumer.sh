#!/usr/bin/env bash
# readme_consumer.sh BUILD_DIR SOURCE_DIR: follows the README's consumer
# instructions literally. Every fenced block of README.md marked
# "<!-- readme-consumer: run -->" runs, in order, in one shell, in a scratch
# directory that holds the build tree as build/ and the example sources as
# app.c (and consumer/app.c), kernel.cl and kernel_host.c; a block marked
# "<!-- readme-consumer: file PATH -->" is written to PATH first. /opt/texelkit
# stands for a scratch prefix. Then: a 64-bit CMake configure without the
# toolchain file is refused with a message that names it, and the version in
# the header, the pkg-config file, the manifest and the soname agree.
set -euo pipefail
build=$(cd "$1" && pwd) src=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/opt/texelkit
# The README's install: Debian's multiarch layout under any prefix.
libdir=$prefix/lib/i386-linux-gnu
ln -s "$build" "$work/build"
mkdir -p "$work/consumer"
cp "$src/examples/consumer/consumer.c" "$work/app.c"
cp "$src/examples/consumer/consumer.c" "$work/consumer/app.c"
cp "$src/examples/consumer/kernel.cl" "$src/examples/consumer/kernel_host.c" "$work/"

python3 - "$src/README.md" "$work" "$prefix" <<'PY'
import os, re, sys
readme, work, prefix = sys.argv[1:]
text = open(readme).read()
blocks = re.findall(r"<!-- readme-consumer: (run|file (\S+)) -->\n```\w*\n(.*?)```", text, re.S)
if not any(kind == "run" for kind, _, _ in blocks) or not any(path for _, path, _ in blocks):
    sys.exit("readme_consumer: README.md has no marked consumer blocks")
with open(os.path.join(work, "readme.sh"), "w") as script:
    for kind, path, body in blocks:
        body = body.replace("/opt/texelkit", prefix)
        if path:
            with open(os.path.join(work, path), "w") as f:
                f.write(body)
        else:
            script.write(body)
PY
echo "readme_consumer: running the README's lines:"
sed 's/^/  /' "$work/readme.sh"
(cd "$work" && bash -euo pipefail -x readme.sh)

# Without the toolchain file, an ordinary 64-bit project is refused, with the way out.
if cmake -S "$work/consumer" -B "$work/consumer-64" -DCMAKE_PREFIX_PATH="$prefix" >"$work/64.log" 2>&1; then
  echo "readme_consumer: a 64-bit project accepted the 32-bit package" >&2
  exit 1
fi
grep -q "CMAKE_TOOLCHAIN_FILE=$libdir/cmake/texelkit/i386-clang.cmake" "$work/64.log" || {
  cat "$work/64.log" >&2
  echo "readme_consumer: the refusal does not name the toolchain file" >&2
  exit 1
}

# One version everywhere.
export PKG_CONFIG_PATH=$libdir/pkgconfig
version=$(pkg-config --modversion texelkit)
header=$(printf '#include "texelkit/texelkit.h"\nTEXELKIT_VERSION_STRING TEXELKIT_VERSION_MAJOR TEXELKIT_VERSION_MINOR TEXELKIT_VERSION_PATCH\n' |
  clang --target=i386-unknown-linux-gnu -mavx2 -mfma -mf16c -E -P -I"$prefix/include" -x c - | tail -1)
[ "$header" = "\"$version\" ${version//./ }" ] || { echo "header states $header, pkg-config $version" >&2; exit 1; }
manifest=$(python3 -c 'import json,sys; m=json.load(open(sys.argv[1])); print(m["version"]["string"], m["soname"])' \
  "$prefix/share/texelkit/texelkit.json")
[ "$manifest" = "$version libtexelkit.so.${version%%.*}" ] || { echo "manifest states $manifest" >&2; exit 1; }
test -e "$libdir/libtexelkit.so.$version"
readelf -dW "$libdir/libtexelkit.so.$version" | grep -q "SONAME.*\[libtexelkit.so.${version%%.*}\]"
echo "readme_consumer: the README's CMake, pkg-config and OpenCL C consumers build and run; version $version"
