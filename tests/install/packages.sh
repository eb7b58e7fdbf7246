#!/usr/bin/env bash
# packages.sh BUILD_DIR SOURCE_DIR: builds the .deb packages with CPack,
# checks what each holds and that every installed file belongs to one, then
# unpacks all three into a scratch root and builds and runs the consumer
# against it (CMake with the packaged toolchain file, and pkg-config), and
# runs the packaged texelkit-query, which finds the packaged manifest.
set -euo pipefail
build=$(cd "$1" && pwd) src=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
version=$(sed -n 's/^Version: //p' "$build/texelkit.pc")
major=${version%%.*}

cpack --config "$build/CPackConfig.cmake" -B "$work/packages" >/dev/null
runtime=$work/packages/libtexelkit${major}_${version}_i386.deb
development=$work/packages/libtexelkit-dev_${version}_i386.deb
tools=$work/packages/texelkit-tools_${version}_i386.deb
ls "$work/packages"/*.deb
contents() { dpkg-deb -c "$1" | awk '{print $6}' | sed 's|^\./||'; }
# has PACKAGE PATH...: each path is in the package
has() {
  local deb=$1
  shift
  for path in "$@"; do
    contents "$deb" | grep -qx "$path" || { echo "packages: $(basename "$deb") lacks $path" >&2; exit 1; }
  done
}
has "$runtime" usr/lib/libtexelkit.so.$version usr/lib/libtexelkit.so.$major usr/lib/libtexelkit-platform.so.$major \
  usr/share/doc/texelkit/LICENSE
has "$development" usr/include/texelkit/texelkit.h usr/include/texelkit/texelkit_cl.h usr/include/texelkit/types.h \
  usr/lib/libtexelkit.so usr/lib/pkgconfig/texelkit.pc usr/lib/cmake/texelkit/texelkit-config.cmake \
  usr/lib/cmake/texelkit/i386-clang.cmake usr/share/texelkit/texelkit.json usr/share/texelkit/texelkit.schema.json \
  usr/share/doc/texelkit/sampler-map.md
has "$tools" usr/bin/texelkit-query usr/share/man/man1/texelkit-query.1
# Shared objects only in the runtime package, no header or program in it.
if contents "$runtime" | grep -E '^usr/(include|bin)/|\.so$'; then
  echo "packages: the runtime package holds development files or programs" >&2
  exit 1
fi
dpkg-deb -f "$development" Depends | grep -q "libtexelkit${major} (= $version)"
dpkg-deb -f "$tools" Depends | grep -q "libtexelkit-dev (= $version)"
# Every install rule names a component, so nothing is left out of the packages.
cmake --install "$build" --component Unspecified --prefix "$work/unspecified" >/dev/null
if [ -d "$work/unspecified" ] && [ -n "$(find "$work/unspecified" -type f)" ]; then
  find "$work/unspecified" -type f >&2
  echo "packages: files installed without a component" >&2
  exit 1
fi

root=$work/root
for deb in "$runtime" "$development" "$tools"; do dpkg-deb -x "$deb" "$root"; done
"$(dirname "$0")/build_consumer.sh" "$root/usr" "$src" "$work" "$root/usr/lib/cmake/texelkit/i386-clang.cmake"

[ "$("$root/usr/bin/texelkit-query" --version)" = "texelkit-query (texelkit) $version" ]
answer=$("$root/usr/bin/texelkit-query" --format RGBA_UNORM_INT8 --sampler clamp,linear,normalized)
grep -qx '2. read_sample_LINEAR2D_CLAMP_RGBA_UNORM_INT8' <<<"$answer"
echo "packages: runtime, development and tools packages of $version build, and the consumer builds against them"
