// The kernels of pipeline_kernels.cl and their one signature. The file is
// compiled twice: once calling libtexelkit.so (names call_<kernel>), once
// through the kernel-side pipeline with texelkit.bc linked in and inlined
// (names linked_<kernel>). Every kernel reads kItems work-items' inputs from
// `in` and writes every result to `out`, 16 bytes per value, in order.
#pragma once

#define TK_PIPELINE_ITEMS 32

// Input layout, in 16-byte vectors: coordinates (normalized, around the
// image), colours, then raw words.
#define TK_PIPELINE_COORDS 0
#define TK_PIPELINE_COLOURS TK_PIPELINE_ITEMS
#define TK_PIPELINE_WORDS (2 * TK_PIPELINE_ITEMS)
#define TK_PIPELINE_IN_VECTORS (4 * TK_PIPELINE_ITEMS)
#define TK_PIPELINE_OUT_BYTES (64 * 1024)

// X(name): one kernel per family or group of families.
#define TK_PIPELINE_KERNELS(X) \
  X(translate)                 \
  X(nearest)                   \
  X(linear)                    \
  X(bounds_decode)             \
  X(write)                     \
  X(soa4)                      \
  X(soa8)                      \
  X(soa16)                     \
  X(vector_support)
