#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test texelkit:
# clang/llvm for the i386 target, the 32-bit C and C++ runtimes, cmake,
# ninja, the GoogleTest sources, the i386 libpng, zlib, libdeflate and
# libjpeg-turbo (PNG and JPEG files of the tools and their tests: i386
# multiarch is enabled when missing), stb (PNG and JPEG files the tests
# write and read independently of the tools), clang 14's i386 sanitizer and
# libFuzzer runtimes (libclang-rt-14-dev: the sanitized build and the fuzz
# targets), python3 (the build's small scripts, texelkit-query) with
# python3-jsonschema (the manifest's schema test), pkgconf (the pkg-config
# consumers of the installed tree), abigail-tools (abidw and abidiff: the
# ABI baseline test), GNU time (the tools' peak memory in their tests) and
# the i386 C++ runtime as Debian packages it (libstdc++6:i386: the packages'
# dependencies are computed from the libraries the binaries find, which must
# be the i386 multiarch ones, not the compilers' lib32 copies). Runs apt-get
# when root, otherwise prints the command to run. Extra package names given
# as arguments are added to the list
# (tools/run-bench.sh passes --with-peer and gnuplot-nox).
set -euo pipefail

# --with-peer: also the OpenCL runtime the benchmarks compare against, with
# the OpenCL headers and loader its host program builds with, and the tools
# of PoCL's LLVM (llvm-link, opt, llvm-dis) that texelkit-pocl merges its
# kernel library with.
peer_packages=(pocl-opencl-icd ocl-icd-opencl-dev opencl-headers llvm-15)
# --with-resize-peers: the resize benchmark's peers (Pillow, ImageMagick),
# numpy for its comparisons, and what its
# images come from: a photo (mate-backgrounds), an icon (adwaita-icon-theme)
# and a terminal screenshot (Xvfb, xterm, xfonts-base, xwd from x11-apps).
resize_peer_packages=(python3-pil python3-numpy imagemagick mate-backgrounds adwaita-icon-theme xvfb xterm
  x11-apps xfonts-base)
extra=()
for arg in "$@"; do
  case "$arg" in
    --with-peer) extra+=("${peer_packages[@]}") ;;
    --with-resize-peers) extra+=("${resize_peer_packages[@]}") ;;
    *) extra+=("$arg") ;;
  esac
done
packages=(clang llvm cmake ninja-build g++-multilib googletest binutils libstb-dev libclang-rt-14-dev
          python3 python3-jsonschema pkgconf abigail-tools libpng-dev:i386 zlib1g-dev:i386 libjpeg62-turbo-dev:i386
          libdeflate-dev:i386 time libstdc++6:i386 "${extra[@]}")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

# The :i386 packages need the i386 architecture, with its package lists.
multiarch=true
dpkg --print-foreign-architectures | grep -qx i386 || multiarch=false

cmd="apt-get install -y ${missing[*]}"
$multiarch || cmd="dpkg --add-architecture i386 && apt-get update && $cmd"
if [ "$(id -u)" -eq 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # apt may be busy with another install: wait for its lock.
  apt=(apt-get -o DPkg::Lock::Timeout=600)
  if ! $multiarch; then
    dpkg --add-architecture i386
    "${apt[@]}" update >/dev/null
  fi
  "${apt[@]}" install -y "${missing[@]}" >/dev/null || { "${apt[@]}" update >/dev/null && "${apt[@]}" install -y "${missing[@]}" >/dev/null; }
else
  echo "setup: missing packages: ${missing[*]}" >&2
  echo "setup: run as root:  $cmd" >&2
  exit 1
fi
