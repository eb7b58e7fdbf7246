#!/bin/sh
# bitcode_policy.sh TEXELKIT_BC: texelkit.bc is built with the inlined form's
# policy (frame/builds/bitcode.h), as its IR shows: no inline asm at all (no
# register zeroing at return, no opaque barriers), and the group accesses of
# 4-byte texels test whether the group's texels are one run (a conditional
# branch), those of wider texels not.
set -eu
bc=$1
ir=$(llvm-dis "$bc" -o -)
status=0
asm=$(echo "$ir" | grep -c -E '\basm (sideeffect )?(alignstack )?"' || true)
if [ "$asm" != 0 ]; then
  echo "bitcode_policy: $bc has $asm inline asm statements (zeroing or barriers of a called entry):"
  echo "$ir" | grep -m5 -E '\basm (sideeffect )?(alignstack )?"'
  status=1
fi
# branches NAME: the conditional branches of the function whose definition line contains NAME.
branches() {
  echo "$ir" | awk -v f="$1" 'index($0, "define") == 1 && index($0, f) { p = 1 } p { print } p && /^}/ { p = 0 }' |
    grep -c 'br i1' || true
}
for n in 4 8 16; do
  for case in "@soa${n}_write_sample_RGBA_UNSIGNED_INT8( run" "@soa${n}_write_sample_RG_UNSIGNED_INT16( run" \
              "soa${n}_load_pixel_RGBA_UNSIGNED_INT8P run" "@soa${n}_write_sample_RGBA_UNSIGNED_INT16( none"; do
    name=${case% *} want=${case##* }
    count=$(branches "$name")
    if [ "$want" = run ] && [ "$count" = 0 ]; then
      echo "bitcode_policy: ${name%(} moves 4-byte texels without testing for one run"; status=1
    elif [ "$want" = none ] && [ "$count" != 0 ]; then
      echo "bitcode_policy: ${name%(} (8-byte texels) branches $count times"; status=1
    fi
  done
done
[ $status = 0 ] && echo "bitcode_policy: no inline asm; the 4-byte group accesses test for one run"
exit $status
