#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test texelkit:
# clang/llvm for the i386 target, the 32-bit C and C++ runtimes, cmake,
# ninja, the GoogleTest sources, stb (PNG I/O of the tools), clang 14's i386
# sanitizer and libFuzzer runtimes (libclang-rt-14-dev: the sanitized build and
# the fuzz targets), python3 (the build's small scripts, texelkit-query) with
# python3-jsonschema (the manifest's schema test), pkgconf (the pkg-config
# consumers of the installed tree) and abigail-tools (abidw and abidiff: the
# ABI baseline test). Runs apt-get when root, otherwise prints the command to
# run. Extra package names given as arguments are added to the list
# (tools/run-bench.sh passes the benchmark peer's packages).
set -euo pipefail

# --with-peer: also the OpenCL runtime the benchmarks compare against, with
# the OpenCL headers and loader its host program builds with.
peer_packages=(pocl-opencl-icd ocl-icd-opencl-dev opencl-headers)
extra=()
for arg in "$@"; do
  if [ "$arg" = --with-peer ]; then extra+=("${peer_packages[@]}"); else extra+=("$arg"); fi
done
packages=(clang llvm cmake ninja-build g++-multilib googletest binutils libstb-dev libclang-rt-14-dev
          python3 python3-jsonschema pkgconf abigail-tools "${extra[@]}")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

cmd="apt-get install -y ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y "${missing[@]}" >/dev/null || { apt-get update >/dev/null && apt-get install -y "${missing[@]}" >/dev/null; }
else
  echo "setup: missing packages: ${missing[*]}" >&2
  echo "setup: run as root:  $cmd" >&2
  exit 1
fi
