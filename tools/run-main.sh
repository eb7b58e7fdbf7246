#!/usr/bin/env bash
# The main job: build the library and its tools, then run the example.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TEXELKIT_BUILD_DIR:-$root/build}
"$root/tools/build.sh"
"$build/tools/example/texelkit-example"
