#!/bin/sh
# pocl_images.sh PROGRAM WORK: the image cases on stock PoCL, then through the
# overlay WORK/overlay, both with the kernel cache WORK/cache (first stock,
# then the overlay: a cache key that ignored the overlay would hand the
# overlay run stock PoCL's kernels and fail the check), then the comparison.
set -eu
program=$1 work=$2
rm -rf "$work/cache"
env -u OCL_ICD_VENDORS POCL_CACHE_DIR="$work/cache" "$program" --run "$work/stock.bin"
OCL_ICD_VENDORS="$work/overlay/vendors" POCL_CACHE_DIR="$work/cache" "$program" --run "$work/overlay.bin"
"$program" --check "$work/stock.bin" "$work/overlay.bin" --table
