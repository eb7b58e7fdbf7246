#!/usr/bin/env bash
# build_consumer.sh PREFIX SOURCE_DIR OUT_DIR TOOLCHAIN_FILE: builds the
# consumer example against the texelkit installed (or unpacked) at PREFIX,
# once through find_package (configured with TOOLCHAIN_FILE) and once
# through pkg-config (libraries after the source, --as-needed, a run path),
# and runs both: OUT_DIR/consumer/texelkit-consumer and OUT_DIR/consumer-pc.
set -euo pipefail
prefix=$1 src=$2 out=$3 toolchain=$4
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$src/examples/consumer" -B "$out/consumer" "${generator[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$out/consumer" >/dev/null
"$out/consumer/texelkit-consumer"

pcdir=$(dirname "$(find "$prefix" -name texelkit.pc)")
libdir=$(PKG_CONFIG_PATH=$pcdir pkg-config --variable=libdir texelkit)
# shellcheck disable=SC2046
clang --target=i386-unknown-linux-gnu -std=c99 $(PKG_CONFIG_PATH=$pcdir pkg-config --cflags texelkit) \
  "$src/examples/consumer/consumer.c" -o "$out/consumer-pc" -Wl,--as-needed \
  $(PKG_CONFIG_PATH=$pcdir pkg-config --libs texelkit) -Wl,-rpath,"$libdir"
"$out/consumer-pc"
