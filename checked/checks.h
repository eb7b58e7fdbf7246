// Precondition checks of the checked library, one per entry family.
//
// Each entry of libtexelkit-checked.so calls its family's check first (the
// TK_CHECK hook of frame/export.h). A check that finds a violated
// precondition writes one line to standard error,
//   texelkit-checked: <entry>: <argument> <what is wrong>
// and aborts; otherwise the entry goes on exactly as in the release library.
// The templates only pick what a family needs; the work is done out of line
// (checked/*.cpp), so the entries stay small.
#pragma once

#include "coords/coord_math.h"
#include "frame/descriptor.h"
#include "frame/format.h"

namespace tk::checked {

// What an entry reads of the descriptor beyond the 16-byte alignment that
// every reader needs.
enum Reads : unsigned {
  kAlignmentOnly = 0,
  kExtents = 1,     // maxCoord, size, sizeF: they must describe one image
  kBoundsMask = 2,  // boundsMask: it must not select an axis the image lacks
};

void descriptor(const char* entry, const ImageDescriptor* image, unsigned reads);
void aligned(const char* entry, const char* argument, const void* pointer, unsigned alignment);

// coord lies inside the image on every axis x, y, z whose address term
// coord * pitch is not 0. item >= 0 names work-item item's argument.
void inside(const char* entry, const char* argument, int4 coord, const ImageDescriptor* image, int item = -1);

// The texel at coord (counted from base) that a read loads: inside, and
// 16-byte aligned if texel16. With clamp, only when the bounds test finds
// coord inside (else nothing is read); then the axes that boundsMask does
// not select are the ones that can still lie outside.
void texel_read(const char* entry, const char* argument, int4 coord, const ImageDescriptor* image,
                const void* base, bool clamp, bool texel16, int item = -1);

// Every corner of a linear read (2, 4 or 8) as texel_read; without clamp,
// coord0 and coord1 are checked first and named in a report.
void linear_corners(const char* entry, int dim, bool clamp, bool texel16, int4 coord0, int4 coord1,
                    const ImageDescriptor* image, const void* base);

// A structure-of-arrays read of n work-items at (x[i], y[i]).
struct GroupRead {
  bool vector_scheme;  // RGBA_UNSIGNED_INT8: counted from base, aligned vector outputs
  bool clamp;
  bool texel16;
};
void group_read(const char* entry, GroupRead kind, int n, const int32_t* x, const int32_t* y,
                const ImageDescriptor* image, void* const (&out)[4]);
void group_outputs(const char* entry, int n, void* const (&out)[4]);

template <Order O, Type T>
constexpr bool texel16 = FormatRow<O, T>::bytes == 16;

template <Order O, Type T>
inline void texel_access(const char* entry, const void* texel) {
  if constexpr (texel16<O, T>) aligned(entry, "texel", texel, 16);
}

template <Order O, Type T, bool Clamp>
inline void nearest_read(const char* entry, int4 coord, const ImageDescriptor* image, const void* base) {
  descriptor(entry, image, kExtents | (Clamp ? kBoundsMask : 0));
  texel_read(entry, "coord", coord, image, base, Clamp, texel16<O, T>);
}

template <int Dim, Order O, Type T, bool Clamp>
inline void linear_read(const char* entry, int4 coord0, int4 coord1, const ImageDescriptor* image,
                        const void* base) {
  descriptor(entry, image, kExtents | (Clamp ? kBoundsMask : 0));
  linear_corners(entry, Dim, Clamp, texel16<O, T>, coord0, coord1, image, base);
}

// Translations read the descriptor unless they take texel units without
// limits (NONE_FALSE); every int4 output is one aligned 16-byte store.
template <Address M, bool Normalized>
inline void translation(const char* entry, const ImageDescriptor* image, const int4* out0 = nullptr,
                        const int4* out1 = nullptr) {
  if constexpr (M != Address::NONE || Normalized) descriptor(entry, image, kExtents);
  if (out0) aligned(entry, out1 ? "out0" : "out", out0, 16);
  if (out1) aligned(entry, "out1", out1, 16);
}

template <Order O, Type T, bool Clamp, int N, class V, class U>
inline void soa_read(const char* entry, const ImageDescriptor* image, V x, V y, U* r, U* g, U* b, U* a) {
  const int32_t* xs = reinterpret_cast<const int32_t*>(&x);
  const int32_t* ys = reinterpret_cast<const int32_t*>(&y);
  void* const out[4] = {r, g, b, a};
  const bool vector_scheme = O == Order::RGBA && T == Type::UNSIGNED_INT8;
  group_read(entry, GroupRead{vector_scheme, Clamp, texel16<O, T>}, N, xs, ys, image, out);
}

template <int N, class U>
inline void soa_gather(const char* entry, U* r, U* g, U* b, U* a) {
  void* const out[4] = {r, g, b, a};
  group_outputs(entry, N, out);
}

// Group writes: only the 16-byte texels need alignment.
template <Order O, Type T, int N>
inline void soa_write(const char* entry, void* const* texel) {
  if constexpr (texel16<O, T>) {
    static const char* const names[16] = {"texel0", "texel1", "texel2",  "texel3",  "texel4",  "texel5",
                                          "texel6", "texel7", "texel8",  "texel9",  "texel10", "texel11",
                                          "texel12", "texel13", "texel14", "texel15"};
    for (int i = 0; i < N; ++i) aligned(entry, names[i], texel[i], 16);
  }
}

}  // namespace tk::checked
