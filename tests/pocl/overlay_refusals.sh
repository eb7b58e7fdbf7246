#!/bin/sh
# overlay_refusals.sh TEXELKIT_POCL WORK: what texelkit-pocl refuses, each
# with a clear message and a non-zero exit, and nothing left behind: a
# missing PoCL, a PoCL whose LLVM cannot read texelkit's bitcode, a kernel
# library its LLVM tools cannot read, an existing directory that is no
# overlay, a directory it cannot write, and a failure halfway through the
# writing.
set -u
tool=$1 work=$2
rm -rf "$work" && mkdir -p "$work" || exit 1
failures=0

# refused NAME EXPECTED-MESSAGE COMMAND...: exits non-zero, says EXPECTED on
# standard error or output, and leaves $work/out as it was and no temporary
# directory beside it.
refused() {
  name=$1 expected=$2
  shift 2
  before=$(ls -A "$work/out" 2>/dev/null | sort | tr '\n' ' ')
  "$@" >"$work/$name.log" 2>&1
  rc=$?
  after=$(ls -A "$work/out" 2>/dev/null | sort | tr '\n' ' ')
  if [ "$rc" -eq 0 ]; then
    echo "FAIL $name: exit 0"; failures=$((failures + 1))
  elif ! grep -q -- "$expected" "$work/$name.log"; then
    echo "FAIL $name: no '$expected' in:"; cat "$work/$name.log"; failures=$((failures + 1))
  elif [ "$before" != "$after" ]; then
    echo "FAIL $name: $work/out changed from '$before' to '$after'"; failures=$((failures + 1))
  elif ls -A "$work" | grep -q '^\.'; then
    echo "FAIL $name: left behind: $(ls -A "$work" | grep '^\.')"; failures=$((failures + 1))
  else
    echo "ok   $name: $(head -n 1 "$work/$name.log")"
  fi
}

# A PoCL tree of our own making: libpocl.so.2 saying which PoCL and LLVM it
# is, its device directory, its headers and one kernel library.
fake_pocl() {
  root=$work/$1
  mkdir -p "$root/usr/lib/x86_64-linux-gnu/pocl" "$root/usr/share/pocl/include"
  printf 'OpenCL 3.0 PoCL 3.1+test  Linux, RELOC, LLVM %s, SLEEF' "$2" >"$root/usr/lib/x86_64-linux-gnu/libpocl.so.2"
  cp /usr/share/pocl/include/_kernel.h "$root/usr/share/pocl/include/"
  echo "$root/usr/lib/x86_64-linux-gnu/libpocl.so.2"
}

refused missing-pocl "no PoCL at" "$tool" --pocl "$work/none/libpocl.so.2" overlay "$work/out"
refused missing-pocl-check "no PoCL at" "$tool" --pocl "$work/none/libpocl.so.2" check

old=$(fake_pocl old-llvm 13.0.1)
ln -s /usr/share/pocl/kernel-x86_64-pc-linux-gnu-avx2.bc "$work/old-llvm/usr/share/pocl/"
refused old-llvm-check "cannot read texelkit's bitcode" "$tool" --pocl "$old" check
refused old-llvm "cannot read texelkit's bitcode" "$tool" --pocl "$old" overlay "$work/out"

bad=$(fake_pocl bad-library 15.0.6)
echo "not bitcode" >"$work/bad-library/usr/share/pocl/kernel-x86_64-pc-linux-gnu-avx2.bc"
refused unreadable-library "reading .*kernel-x86_64-pc-linux-gnu-avx2.bc failed" "$tool" --pocl "$bad" overlay "$work/out"

mkdir -p "$work/out" && echo keep >"$work/out/file"
refused not-an-overlay "exists and is not a texelkit-pocl overlay" "$tool" overlay "$work/out"
[ "$(cat "$work/out/file")" = keep ] || { echo "FAIL not-an-overlay: $work/out/file changed"; failures=$((failures + 1)); }
rm -rf "$work/out"

# A directory nobody may create entries in (for root too: /proc).
refused unwritable "cannot write" "$tool" overlay /proc/texelkit-pocl-overlay
if [ "$(id -u)" -ne 0 ]; then
  mkdir -p "$work/ro" && chmod 555 "$work/ro"
  refused unwritable-dir "is not writable" "$tool" overlay "$work/ro/out"
  chmod 755 "$work/ro"
fi

# Halfway: the merge has run when copying the headers meets a socket.
half=$(fake_pocl halfway 15.0.6)
ln -s /usr/share/pocl/kernel-x86_64-pc-linux-gnu-avx2.bc "$work/halfway/usr/share/pocl/"
python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$work/halfway/usr/share/pocl/include/sock"
refused halfway "cannot write" "$tool" --pocl "$half" overlay "$work/out"

[ "$failures" -eq 0 ] && echo "overlay_refusals: all refused cleanly"
exit "$failures"
