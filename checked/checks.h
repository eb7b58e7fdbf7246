// Precondition checks of the checked library, made from the export rows'
// precondition words.
//
// Each entry of libtexelkit-checked.so calls, first, its generated check
// plan (tk_precondition_words.h: one Plan per entry, from the words of its
// family and its row) with its own arguments:
//   TK_CHECK(NAME, arguments...)
// (the hook of frame/export.h, defined below to call entry<plans::NAME>). The plan says, per
// parameter, what the words ask of it, and one routine per kind of word
// (below, out of line in checked/*.cpp) tests it. A check that finds a
// violated precondition writes one line to standard error,
//   texelkit-checked: <entry>: <argument> <what is wrong> (caller <module>+0x<offset>)
// and aborts. A call that keeps the rules but is very likely a mistake (a
// CLAMP read whose boundsMask selects an axis of size 0) gets one warning
// line instead, once per entry and process (checked/report.h), and goes on.
// Otherwise the entry goes on exactly as in the release library.
//
// A check looks only at what its entry reads: the descriptor fields it
// loads, the lanes of them that reach its result, the pointers it
// dereferences.
#pragma once

#include <cstdint>
#include <type_traits>

#include "frame/descriptor.h"

namespace tk::checked {

// The descriptor fields an entry reads (TK_DESCRIPTOR, and TK_TESTED's
// bounds test) beyond the 16-byte alignment that every reader needs. Where
// an entry reads two of maxCoord, size and sizeF, they must describe the
// same extent on every axis the image has (lanes x, y and z; a lane where
// one of them says size 0 - maxCoord -1, size 0 or sizeF 0 - is an axis the
// image lacks). A boundsMask that selects an axis x, y or z whose size is 0
// or negative warns: every coordinate is outside. An entry whose results
// are defined for any field values (TK_DESCRIPTOR_ANY) needs the alignment
// only.
enum Reads : unsigned {
  kAlignmentOnly = 0,
  kMaxCoord = 1,
  kSize = 2,
  kSizeF = 4,
  kBoundsMask = 8,  // always read together with size
};

// What an entry's words ask of one parameter.
enum class Role : uint8_t {
  unchecked,  // no word names it (or only words that assume nothing of its value)
  image,      // the descriptor: Plan::reads
  coord,      // an int4 coordinate of the texels read (TK_INSIDE / TK_TESTED)
  x,          // a group's coordinate lanes (TK_INSIDE / TK_TESTED)
  y,
  base,       // the origin the texels are read from (TK_READS(base))
  texel,      // a texel of the entry's format, read or written whole (TK_READS / TK_WRITES)
  pointee,    // a typed pointer read or stored through whole: present, aligned to align
  channel,    // a group's channel vector (TK_WRITES, TK_WRITES_LANES, TK_WRITES_SOA): aligned to
              // align, and no two channels of the entry overlapping
  mask,       // TK_MASK: the lanes whose texel pointers are never read when 0
};

// How the texels read from base are addressed.
enum class Texels : uint8_t {
  none,     // the entry reads no texel through coordinates
  nearest,  // one texel at the coordinate
  corners,  // the 2, 4 or 8 corners of a linear read (Plan::dim) from two coordinates
  items,    // one texel per work-item at (x_i, y_i), tested like the scalar read, from image->pixels
  vector,   // one texel per work-item at (x_i, y_i), tested against maxCoord x and y, from base
};

struct ParamCheck {
  Role role;
  uint8_t align;  // pointee, channel: the alignment the stores need
  const char* name;
};

constexpr int kMaxParams = 24;

struct Plan {
  int reads;            // Reads of the descriptor, or -1 when the entry reads none
  Texels texels;
  uint8_t dim;          // corners: the read's dimension
  bool tested;          // the coordinates are the bounds test's (TK_TESTED): outside reads nothing
  bool texel16;         // the format's texels have 16 bytes: every texel address 16-byte aligned
  uint8_t group;        // N of a group entry (its lanes, channels of 4*N bytes), 0 otherwise
  uint8_t count;        // parameters
  ParamCheck param[kMaxParams];
};

// One argument as a check sees it: a pointer, or the 32-bit lanes of a value.
struct Arg {
  const void* pointer;
  const int32_t* lanes;
};

template <class T>
inline Arg arg_of(const T& value) {
  if constexpr (std::is_pointer_v<T>) return Arg{(const void*)value, nullptr};
  else return Arg{nullptr, reinterpret_cast<const int32_t*>(&value)};
}

// Every check of the plan, in a fixed order: the descriptor, the stored
// pointers (parameter order; then the channels' overlap), the texel
// pointers, then the texels read through coordinates.
void check(const char* entry, const Plan& plan, const Arg* args);

template <const Plan& P, class... A>
inline void entry(const char* name, const A&... args) {
  static_assert(sizeof...(A) == P.count, "one argument per parameter of the entry's row");
  const Arg list[] = {arg_of(args)..., Arg{}};
  check(name, P, list);
}

// The routines, one per kind of word.

// The descriptor: present, 16-byte aligned, and the fields reads names
// agreeing (see Reads).
void descriptor(const char* entry, const ImageDescriptor* image, unsigned reads);
// pointer is not null and a multiple of alignment.
void aligned(const char* entry, const char* argument, const void* pointer, unsigned alignment);
void present(const char* entry, const char* argument, const void* pointer);

// coord lies inside the image on every axis x, y, z whose address term
// coord * pitch is not 0. item >= 0 names work-item item's argument.
void inside(const char* entry, const char* argument, int4 coord, const ImageDescriptor* image, int item = -1);

// The texel at coord that a read loads, counted from base (named base_name
// in a report): base present, coord inside, and the texel 16-byte aligned if
// texel16. With tested, only when the bounds test finds coord inside (else
// nothing is read); then the axes that boundsMask does not select are the
// ones that can still lie outside.
struct Source {
  const void* base;
  const char* name;  // "base", or "image pixels" for reads counted from the descriptor's pixels
};
void texel_read(const char* entry, const char* argument, int4 coord, const ImageDescriptor* image, Source base,
                bool tested, bool texel16, int item = -1);

// Every corner of a linear read (2, 4 or 8) as texel_read; without tested,
// coord0 and coord1 are checked first and named in a report.
void linear_corners(const char* entry, int dim, bool tested, bool texel16, int4 coord0, int4 coord1,
                    const ImageDescriptor* image, const void* base);

// The texels of a group of n work-items at (x[i], y[i]) (Texels::items or
// Texels::vector).
void group_texels(const char* entry, const Plan& plan, int n, const int32_t* x, const int32_t* y,
                  const ImageDescriptor* image, const void* base);

// A texel pointer of a group or a scalar entry: present, 16-byte aligned
// when texel16. mask is null, or the lanes of the entry's mask: the texel of
// a lane of 0 is never read, every other one may be.
void texel(const char* entry, const char* argument, const void* pointer, bool texel16, const int32_t* mask,
           int item);

}  // namespace tk::checked

// The plans, one per entry, from the rows' words (generated).
#include "tk_precondition_words.h"

// The checked library's target includes this header ahead of every source
// (cmake/texelkit_library.cmake): the entries' TK_CHECK hooks (frame/export.h)
// then run their checks.
#define TK_CHECK(NAME, ...) tk::checked::entry<tk::checked::plans::NAME>(#NAME, __VA_ARGS__)
