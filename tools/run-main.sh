#!/usr/bin/env bash
# The main job: build the library and its tools, then
# render the sampler gallery and print the path of the sheet.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TEXELKIT_BUILD_DIR:-$root/build}
"$root/tools/build.sh"
"$build/tools/gallery/texelkit-gallery" --out "$build/texelkit-gallery.png"
