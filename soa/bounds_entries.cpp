// soa<N>_isInsideBoundsInt and soa<N>_extract_pixel_pointer_quad for the
// kernel-side image types. The generated header gives every definition its
// mangled symbol (an asm label), so kernels reach them by the names their
// compiler emits.
#include "frame/export.h"
#include "soa/address.h"
#include "texelkit/texelkit.h"

namespace {

template <int N, class... Slot>
inline void store_addresses(tk::soa::UintV<N> address, Slot... slot) {
  int i = 0;
  ((*slot = reinterpret_cast<void*>(uintptr_t(address[i++]))), ...);  // work-item order
}

}  // namespace

#define TK_SOA_SLOT_PARAM(i) void** addr##i
#define TK_SOA_SLOT_ARG(i) addr##i

#define TK_SOA_INSIDE(N, ACCESS)                                                                  \
  TK_API int##N soa##N##_isInsideBoundsInt_##ACCESS(const ImageDescriptor* image, int##N x, int##N y) { \
    TK_CHECK(tk::checked::descriptor(__func__, image, tk::checked::kExtents));                   \
    return tk::soa::inside_mask<N>(image, x, y);                                                  \
  }
#define TK_SOA_ADDRESSES(N, ACCESS)                                                                  \
  TK_API void soa##N##_extract_pixel_pointer_quad_##ACCESS(const ImageDescriptor* image, int##N x, int##N y, \
                                                           void* base, TK_SOA_LIST##N(TK_SOA_SLOT_PARAM)) { \
    TK_CHECK(tk::checked::descriptor(__func__, image, tk::checked::kAlignmentOnly));                 \
    store_addresses<N>(tk::soa::texel_addresses<N>(image, x, y, base), TK_SOA_LIST##N(TK_SOA_SLOT_ARG)); \
  }
#define TK_SOA_BOUNDS_ENTRIES(N) \
  TK_SOA_INSIDE(N, ro)           \
  TK_SOA_INSIDE(N, wo)           \
  TK_SOA_INSIDE(N, rw)           \
  TK_SOA_ADDRESSES(N, ro)        \
  TK_SOA_ADDRESSES(N, rw)

TK_SOA_BOUNDS_ENTRIES(4)
TK_SOA_BOUNDS_ENTRIES(8)
TK_SOA_BOUNDS_ENTRIES(16)
