// Precondition checks of the checked library, one per entry family.
//
// Each entry of libtexelkit-checked.so calls its family's check first (the
// TK_CHECK hook of frame/export.h, defined below). A check that finds a violated
// precondition writes one line to standard error,
//   texelkit-checked: <entry>: <argument> <what is wrong> (caller <module>+0x<offset>)
// and aborts. A call that keeps the rules but is very likely a mistake (a
// CLAMP read whose boundsMask selects an axis of size 0) gets one warning
// line instead, once per entry and process (checked/report.h), and goes on.
// Otherwise the entry goes on exactly as in the release library.
// The templates only pick what a family needs; the work is done out of line
// (checked/*.cpp), so the entries stay small.
//
// A check looks only at what its entry reads: the descriptor fields it
// loads, the lanes of them that reach its result, the pointers it
// dereferences.
#pragma once

#include "frame/address_modes.h"
#include "frame/descriptor.h"
#include "frame/format.h"

namespace tk::checked {

// The descriptor fields an entry reads beyond the 16-byte alignment that
// every reader needs. Where an entry reads two of maxCoord, size and sizeF,
// they must describe the same extent on every axis the image has (lanes x,
// y and z; a lane where one of them says size 0 - maxCoord -1, size 0 or
// sizeF 0 - is an axis the image lacks). A boundsMask that selects an axis
// x, y or z whose size is 0 or negative warns: every coordinate is outside.
enum Reads : unsigned {
  kAlignmentOnly = 0,
  kMaxCoord = 1,
  kSize = 2,
  kSizeF = 4,
  kBoundsMask = 8,  // always read together with size
};

void descriptor(const char* entry, const ImageDescriptor* image, unsigned reads);

}  // namespace tk::checked

// The fields each variant reads, by the rows' precondition words (generated).
#include "tk_precondition_words.h"

namespace tk::checked {

// The descriptor check of family F's entry with these variant words: the
// fields its words say it reads, or no check when it reads no descriptor.
template <words::Family F, int Normalized, int Clamp, Address M = Address::NONE>
inline void descriptor_of(const char* entry, const ImageDescriptor* image) {
  constexpr int reads = words::descriptor_reads(F, M, Normalized, Clamp, false);
  static_assert(reads != -2, "the export rows have no such entry");
  if constexpr (reads >= 0) descriptor(entry, image, unsigned(reads));
}
// pointer is not null and a multiple of alignment.
void aligned(const char* entry, const char* argument, const void* pointer, unsigned alignment);
void present(const char* entry, const char* argument, const void* pointer);

// coord lies inside the image on every axis x, y, z whose address term
// coord * pitch is not 0. item >= 0 names work-item item's argument.
void inside(const char* entry, const char* argument, int4 coord, const ImageDescriptor* image, int item = -1);

// The texel at coord that a read loads, counted from base (named base_name
// in a report): base present, coord inside, and the texel 16-byte aligned if
// texel16. With clamp, only when the bounds test finds coord inside (else
// nothing is read); then the axes that boundsMask does not select are the
// ones that can still lie outside.
struct Source {
  const void* base;
  const char* name;  // "base", or "image pixels" for reads counted from the descriptor's pixels
};
void texel_read(const char* entry, const char* argument, int4 coord, const ImageDescriptor* image, Source base,
                bool clamp, bool texel16, int item = -1);

// Every corner of a linear read (2, 4 or 8) as texel_read; without clamp,
// coord0 and coord1 are checked first and named in a report.
void linear_corners(const char* entry, int dim, bool clamp, bool texel16, int4 coord0, int4 coord1,
                    const ImageDescriptor* image, const void* base);

// A structure-of-arrays read of n work-items at (x[i], y[i]).
struct GroupRead {
  bool vector_scheme;  // FormatRow::soa_vector_scheme: counted from base, aligned vector outputs
  bool clamp;
  bool texel16;
};
void group_read(const char* entry, GroupRead kind, int n, const int32_t* x, const int32_t* y,
                const ImageDescriptor* image, const void* base, void* const (&out)[4]);
// The four channel vectors of a group of n: present, aligned to alignment,
// no two of them overlapping.
void group_outputs(const char* entry, int n, unsigned alignment, void* const (&out)[4]);
// A gather of n texels; mask is null for the plain gather, else any lane
// values: the texels of lanes of 0 are never read, every other one may be.
void group_gather(const char* entry, int n, const int32_t* mask, void* const* texel, void* const (&out)[4]);

template <Order O, Type T>
constexpr bool texel16 = FormatRow<O, T>::bytes == 16;

template <Order O, Type T>
inline void texel_access(const char* entry, const void* texel) {
  if constexpr (texel16<O, T>) aligned(entry, "texel", texel, 16);
  else present(entry, "texel", texel);
}

template <Order O, Type T, bool Clamp>
inline void nearest_read(const char* entry, int4 coord, const ImageDescriptor* image, const void* base) {
  descriptor_of<words::Family::read_nearest, -1, Clamp>(entry, image);
  texel_read(entry, "coord", coord, image, Source{base, "base"}, Clamp, texel16<O, T>);
}

template <int Dim, Order O, Type T, bool Clamp>
inline void linear_read(const char* entry, int4 coord0, int4 coord1, const ImageDescriptor* image,
                        const void* base) {
  descriptor_of<words::Family::read_linear, -1, Clamp>(entry, image);
  linear_corners(entry, Dim, Clamp, texel16<O, T>, coord0, coord1, image, base);
}

// Translations: what each reads of the descriptor follows from its mode and
// normalization (the rows' words; NONE_FALSE reads nothing). Every int4
// output is one aligned 16-byte store.
template <Address M, bool Normalized>
inline void translation(const char* entry, const ImageDescriptor* image) {
  descriptor_of<words::Family::translate_nearest, Normalized, -1, M>(entry, image);
}
template <Address M, bool Normalized>
inline void translation(const char* entry, const ImageDescriptor* image, const int4* out) {
  translation<M, Normalized>(entry, image);
  aligned(entry, "out", out, 16);
}
template <Address M, bool Normalized>
inline void translation(const char* entry, const ImageDescriptor* image, const int4* out0, const int4* out1) {
  descriptor_of<words::Family::translate_linear, Normalized, -1, M>(entry, image);
  aligned(entry, "out0", out0, 16);
  aligned(entry, "out1", out1, 16);
}

template <Order O, Type T, bool Clamp, int N, class V, class U>
inline void soa_read(const char* entry, const ImageDescriptor* image, V x, V y, const void* base, U* r, U* g,
                     U* b, U* a) {
  const int32_t* xs = reinterpret_cast<const int32_t*>(&x);
  const int32_t* ys = reinterpret_cast<const int32_t*>(&y);
  void* const out[4] = {r, g, b, a};
  group_read(entry, GroupRead{FormatRow<O, T>::soa_vector_scheme, Clamp, texel16<O, T>}, N, xs, ys, image, base,
             out);
}

// Gathers: mask is the _oob entries' inside vector, or null.
template <int N, class M, class U, class... P>
inline void soa_gather(const char* entry, const M* mask, U* r, U* g, U* b, U* a, P... texel) {
  static_assert(sizeof...(P) == N, "one texel pointer per work-item");
  void* const out[4] = {r, g, b, a};
  void* const texels[N] = {texel...};
  group_gather(entry, N, reinterpret_cast<const int32_t*>(mask), texels, out);
}

// Group writes: every texel present, the 16-byte ones aligned.
void group_texels(const char* entry, int n, void* const* texel, bool texel16);
template <Order O, Type T, int N>
inline void soa_write(const char* entry, void* const* texel) {
  group_texels(entry, N, texel, texel16<O, T>);
}

}  // namespace tk::checked

// The checked library's target includes this header ahead of every source
// (cmake/texelkit_library.cmake): the entries' TK_CHECK hooks (frame/export.h)
// then run their checks.
#define TK_CHECK(...) __VA_ARGS__
