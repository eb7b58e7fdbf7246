#!/usr/bin/env bash
# packages.sh BUILD_DIR SOURCE_DIR: builds the .deb packages with CPack and
# checks them by Debian's conventions: what each holds (every installed file
# in one), a copyright file in each, compressed man pages, stripped
# binaries; the i386 files in the multiarch directory /usr/lib/i386-linux-gnu
# and the runtime and development packages Multi-Arch: same, every file of
# theirs outside that directory the same for every architecture; the
# architecture-independent manifest and query packages, so that no i386
# package depends on python3; dependencies computed from the
# binaries; the runtime package's shlibs and symbols files (every exported
# name) and ldconfig trigger. apt-get plans the installation of all five on
# this host and must remove nothing. Then it unpacks them into a scratch
# root and builds and runs the consumer against it (CMake with the packaged
# toolchain file, and pkg-config), runs the packaged tools (which find the
# library through their run path) and the packaged texelkit-query, which
# finds the packaged manifest.
# No pipefail: the checks pipe listings into grep -q and head, which stop
# reading at their first match, and the listing's write into the closed pipe
# then fails by SIGPIPE (now and then, as the timing goes); a pipeline's
# status is its last command's, the check's own.
set -eu
build=$(cd "$1" && pwd) src=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
version=$(sed -n 's/^Version: //p' "$build/texelkit.pc")
major=${version%%.*}
fail() { echo "packages: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/packages" >/dev/null
runtime=$work/packages/libtexelkit${major}_${version}_i386.deb
development=$work/packages/libtexelkit-dev_${version}_i386.deb
manifest=$work/packages/texelkit-manifest_${version}_all.deb
tools=$work/packages/texelkit-tools_${version}_i386.deb
query=$work/packages/texelkit-query_${version}_all.deb
all=("$runtime" "$development" "$manifest" "$tools" "$query")
ls "${all[@]}"
contents() { dpkg-deb -c "$1" | awk '{print $6}' | sed 's|^\./||'; }
# has PACKAGE PATH...: each path is in the package
has() {
  local deb=$1
  shift
  for path in "$@"; do
    contents "$deb" | grep -qx "$path" || fail "$(basename "$deb") lacks $path"
  done
}
field() { dpkg-deb -f "$1" "$2"; }
libdir=usr/lib/i386-linux-gnu
has "$runtime" $libdir/libtexelkit.so.$version $libdir/libtexelkit.so.$major $libdir/libtexelkit-platform.so.$major \
  $libdir/libtexelkit-checked.so.$major usr/share/doc/texelkit/LICENSE
has "$development" usr/include/texelkit/texelkit.h usr/include/texelkit/texelkit_cl.h usr/include/texelkit/types.h \
  usr/include/texelkit/runtime.h $libdir/libtexelkit.so $libdir/pkgconfig/texelkit.pc \
  $libdir/cmake/texelkit/texelkit-config.cmake $libdir/cmake/texelkit/i386-clang.cmake \
  usr/share/cmake/texelkit/texelkit-config-version.cmake usr/share/doc/texelkit/sampler-map.md
has "$manifest" usr/share/texelkit/texelkit.json usr/share/texelkit/texelkit.schema.json
has "$tools" usr/bin/texelkit-gallery usr/bin/texelkit-resample usr/share/man/man1/texelkit-gallery.1.gz \
  usr/share/man/man1/texelkit-resample.1.gz
has "$query" usr/bin/texelkit-query usr/share/man/man1/texelkit-query.1.gz
for deb in "${all[@]}"; do
  package=$(field "$deb" Package)
  has "$deb" "usr/share/doc/$package/copyright"
  # Each package its own synopsis, one maintainer for all.
  synopsis=$(field "$deb" Description | head -1)
  [ "$(field "$deb" Maintainer)" = "$(field "$runtime" Maintainer)" ] || fail "$package: another maintainer"
  echo "$package: $synopsis"
done
[ "$(for deb in "${all[@]}"; do field "$deb" Description | head -1; done | sort -u | wc -l)" = 5 ] ||
  fail "the packages share a synopsis"
# Shared objects only in the runtime package, no header or program in it.
if contents "$runtime" | grep -E '^usr/(include|bin)/|\.so$'; then
  fail "the runtime package holds development files or programs"
fi
# Man pages compressed, none left plain.
if for deb in "${all[@]}"; do contents "$deb"; done | grep -E '^usr/share/man/.*\.[0-9]$'; then
  fail "uncompressed man pages"
fi

# The i386 packages' files of /usr/lib all in the multiarch directory.
for deb in "$runtime" "$development" "$tools"; do
  if contents "$deb" | grep -E '^usr/lib/.' | grep -vE "^$libdir/"; then
    fail "$(basename "$deb") has the files above in /usr/lib, outside $libdir"
  fi
done
# Multi-Arch: same for the library and its development files; the tools'
# programs in /usr/bin are one architecture's.
for deb in "$runtime" "$development"; do
  [ "$(field "$deb" Multi-Arch)" = same ] || fail "$(basename "$deb") is not Multi-Arch: same"
done
[ "$(field "$tools" Multi-Arch)" != same ] || fail "texelkit-tools is Multi-Arch: same, with programs in /usr/bin"

# Architectures and dependencies: python3 only through the architecture-independent query package.
for deb in "$manifest" "$query"; do
  [ "$(field "$deb" Architecture)" = all ] && [ "$(field "$deb" Multi-Arch)" = foreign ] ||
    fail "$(basename "$deb") is not Architecture: all, Multi-Arch: foreign"
done
for deb in "$runtime" "$development" "$tools"; do
  [ "$(field "$deb" Architecture)" = i386 ] || fail "$(basename "$deb") is not i386"
  if field "$deb" Depends | grep -q python; then fail "$(basename "$deb") depends on python"; fi
done
field "$development" Depends | grep -q "libtexelkit${major} (= $version)" || fail "-dev does not depend on the library"
field "$development" Depends | grep -q "texelkit-manifest (= $version)" || fail "-dev does not depend on the manifest"
field "$query" Depends | grep -q "python3" || fail "the query package does not depend on python3"
# Computed from the binaries: the C library for the runtime; libpng, zlib and the C++ runtime for the tools.
field "$runtime" Depends | grep -q "libc6 (>=" || fail "the runtime package's dependencies are not computed"
for lib in "libtexelkit${major} (= $version)" "libpng16-16 (>=" "zlib1g (>=" "libstdc++6 (>=" "libgcc-s1 (>="; do
  field "$tools" Depends | grep -qF "$lib" || fail "texelkit-tools does not depend on $lib: $(field "$tools" Depends)"
done

# The runtime package's control files: shlibs, symbols (every exported name of each library), the ldconfig trigger.
control=$work/control
dpkg-deb -e "$runtime" "$control"
grep -qx "libtexelkit $major libtexelkit${major} (>= $version)" "$control/shlibs" || fail "no shlibs line for libtexelkit"
grep -qx "activate-noawait ldconfig" "$control/triggers" || fail "no ldconfig trigger"
exported=$(wc -l < "$build/generated/exports.txt")
listed=$(awk '/^libtexelkit\.so\./ { on = 1; next } /^[^ ]/ { on = 0 } on' "$control/symbols" | wc -l)
[ "$listed" = "$exported" ] || fail "the symbols file lists $listed names of libtexelkit.so.$major, it exports $exported"

root=$work/root
for deb in "${all[@]}"; do dpkg-deb -x "$deb" "$root"; done
# Stripped: no debug information in any packaged ELF file.
while IFS= read -r elf; do
  if readelf -S "$elf" | grep -q '\.debug_info'; then fail "$elf is not stripped"; fi
done < <(find "$root" -type f -exec sh -c 'head -c4 "$1" | grep -q ELF && echo "$1"' _ {} \;)

# Installed on this host (planned only): nothing is removed, nothing is missing.
plan=$(apt-get -o DPkg::Lock::Timeout=600 install -s "${all[@]}" 2>&1) || { echo "$plan" >&2; fail "apt-get cannot install the packages"; }
if grep -E '^Remv ' <<<"$plan"; then fail "installing the packages would remove the packages above"; fi
grep -E '^[0-9]+ upgraded, [0-9]+ newly installed, 0 to remove' <<<"$plan" || fail "apt-get's plan: $plan"

# Multi-Arch: same: two architectures' packages may share a path only
# where the file is the same for both. Outside the architecture's directory
# the packages hold the headers, which must be the x86-64 tree's (when it
# is built) and the source's, the documents (the source's), the copyright
# files, and share/cmake/texelkit, which names no architecture.
x86_64=$build/x86_64
[ -f "$x86_64/CMakeCache.txt" ] || x86_64=
shared=0
for deb in "$runtime" "$development"; do
  while IFS= read -r path; do
    file=$root/$path name=$(basename "$path") origin=
    case $path in
      usr/include/texelkit/*)
        for origin in "$src/include/texelkit/$name" "${x86_64:-/nonexistent}/generated/include/texelkit/$name" \
                      "$build/generated/include/texelkit/$name"; do
          [ -f "$origin" ] && break
        done ;;
      usr/share/doc/texelkit/sampler-map.md) origin=$src/docs/sampler-map.md ;;
      usr/share/doc/texelkit/*) origin=$src/$name ;;
      usr/share/doc/*/copyright) origin=$build/package-doc/copyright ;;
      usr/share/cmake/texelkit/*)
        if grep -nE 'i386|i686|x86_64|amd64' "$file"; then fail "$path names an architecture (above)"; fi
        shared=$((shared + 1))
        continue ;;
      *) fail "$(basename "$deb") holds $path outside $libdir: not known to be the same for every architecture" ;;
    esac
    [ -f "$origin" ] || fail "$path: no counterpart to compare with"
    cmp -s "$file" "$origin" || fail "$path differs from $origin"
    shared=$((shared + 1))
  done < <(contents "$deb" | grep -E '^usr/.*[^/]$' | grep -vE "^$libdir/")
done

"$(dirname "$0")/build_consumer.sh" "$root/usr" "$src" "$work" "$root/$libdir/cmake/texelkit/i386-clang.cmake"
# The packaged tools find the packaged library through their run path.
for tool in texelkit-gallery texelkit-resample; do
  "$root/usr/bin/$tool" --version | grep -qF "$version" || fail "the packaged $tool does not run"
done

[ "$("$root/usr/bin/texelkit-query" --version)" = "texelkit-query (texelkit) $version" ]
answer=$("$root/usr/bin/texelkit-query" --format RGBA_UNORM_INT8 --sampler clamp,linear,normalized)
grep -qx '2. read_sample_LINEAR2D_CLAMP_RGBA_UNORM_INT8' <<<"$answer"
echo "packages: the five packages of $version follow Debian's conventions ($shared files of the Multi-Arch: same packages outside $libdir, each the same for every architecture), install with nothing removed, and the consumer builds against them"
