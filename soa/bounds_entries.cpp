// soa<N>_isInsideBoundsInt and soa<N>_extract_pixel_pointer_quad for the
// kernel-side image types. The generated header gives every definition its
// mangled symbol (an asm label), so kernels reach them by the names their
// compiler emits, and the parameter types of the kernel's calls (the image
// and the address slots in the kernel's address spaces; texelkit.h converts
// a C caller's plain pointers), so that calls inline into kernels and C
// callers alike when the library is linked in as bitcode.
#include <cstring>
#include <utility>

#include "frame/export.h"
#include "soa/address.h"
#include "texelkit/texelkit.h"

namespace {

// Slot i receives lane i. Slots that follow one another in memory, a
// pointer apart (an array of addresses, the usual caller), take the whole
// vector in one store, which the caller's vector load of that array can
// forward from; any other slots get one pointer store each, in work-item
// order.
template <int N, size_t... I>
inline void store_addresses(tk::soa::AddrV<N> address, void** const (&slot)[N], std::index_sequence<I...>) {
  using namespace tk::soa;
  // The slot parameters in pairwise swapped order, so that they are read
  // with pointer-sized loads, as the caller stored them: one vector load of
  // the consecutive parameters could not be forwarded from those stores and
  // would wait for them to reach the cache.
  AddrV<N> at = {uintptr_t(slot[I ^ 1])...};
  AddrV<N> array = AddrV<N>(uintptr_t(slot[0])) + AddrV<N>{uintptr_t(sizeof(void*) * (I ^ 1))...};
  if (sign_bits<N>(lane_mask<N>(at == array)) == (1u << N) - 1) {
    std::memcpy(slot[0], &address, sizeof address);
  } else {
    ((*slot[I] = reinterpret_cast<void*>(uintptr_t(address[I]))), ...);  // work-item order
  }
}

}  // namespace

#define TK_SOA_SLOT_PARAM(i) void* TK_GENERIC_SPACE* addr##i
#define TK_SOA_SLOT_ARG(i) (void**)addr##i

#define TK_SOA_inside(NAME, N)                                                                          \
  TK_API int##N TK_KERNEL_NAME(NAME)(const ImageDescriptor TK_IMAGE_SPACE* kernel_image, int##N x, int##N y) { \
    const ImageDescriptor* image = (const ImageDescriptor*)kernel_image;                                \
    TK_CHECK(NAME, image, x, y);                                                                        \
    return tk::soa::inside_mask<N>(image, x, y);                                                        \
  }
#define TK_SOA_addresses(NAME, N)                                                                           \
  TK_API void TK_KERNEL_NAME(NAME)(const ImageDescriptor TK_IMAGE_SPACE* kernel_image, int##N x, int##N y,    \
                                   void* base, TK_SOA_LIST##N(TK_SOA_SLOT_PARAM)) {                         \
    const ImageDescriptor* image = (const ImageDescriptor*)kernel_image;                                   \
    TK_CHECK(NAME, image, x, y, base, TK_SOA_LIST##N(TK_SOA_SLOT_ARG));                                   \
    void** const slot[] = {TK_SOA_LIST##N(TK_SOA_SLOT_ARG)};                                          \
    store_addresses<N>(tk::soa::texel_addresses<N>(image, x, y, base), slot, std::make_index_sequence<N>()); \
  }
#define TK_ROW_soa_bounds(NAME, O, T, CLS, N, FORM, ...) TK_SOA_##FORM(NAME, N)
#include "tk_entry_rows.def"
