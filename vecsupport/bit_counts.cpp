// Per-lane leading and trailing zero counts of unsigned W-bit lanes.
//
// Scalars use the zero-safe lzcnt/tzcnt instructions. Vectors count each
// byte through 16-entry nibble tables (byte shuffles) and combine the counts
// of the two halves of 16-, 32- and 64-bit containers level by level. Only
// the lane's own W bits count: the leading count clears the container bits
// above them and subtracts the extra container width, the trailing count
// sets bit W, which also makes a zero lane count W.
#include <immintrin.h>

#include "frame/export.h"
#include "texelkit/texelkit.h"
#include "vecsupport/carriers.h"

namespace tk {

enum Count { leading, trailing };

// Each byte of `nibbles` (0..15) replaced by its entry in the 16-entry table.
template <class B>
inline B lookup(B nibbles, __m128i table) {
  if constexpr (sizeof(B) == 16) {
    return bit_cast<B>(_mm_shuffle_epi8(table, bit_cast<__m128i>(nibbles)));
  } else if constexpr (sizeof(B) == 32) {
    return bit_cast<B>(_mm256_shuffle_epi8(_mm256_broadcastsi128_si256(table), bit_cast<__m256i>(nibbles)));
  } else {
    using H = Vec<uint8_t, sizeof(B) / 2>;
    struct Halves { H lo, hi; };
    Halves h = bit_cast<Halves>(nibbles);
    return bit_cast<B>(Halves{lookup(h.lo, table), lookup(h.hi, table)});
  }
}

// Per-byte counts combined into counts of 16-bit, then 32-bit, ... lanes up
// to the container width of U: merge(c, half) turns the counts of the two
// halves of each L-bit lane of c into the count of the lane.
template <int L, class U, class Merge>
inline U merge_halves(U c, Merge merge) {
  if constexpr (L > 8 * int(sizeof(typename Shape<U>::element))) {
    return c;
  } else {
    using S = Vec<Unsigned<L>, 8 * sizeof(U) / L>;
    return merge_halves<2 * L>(bit_cast<U>(merge(bit_cast<S>(c), L / 2)), merge);
  }
}

// Leading zeros of every container of U (unsigned elements), counted in the
// container's full width.
template <class U>
inline U leading_zeros(U x) {
  using Bytes = Vec<uint8_t, sizeof(U)>;
  const __m128i table = _mm_setr_epi8(4, 3, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  Bytes b = bit_cast<Bytes>(x);
  Bytes hi = lookup(Bytes(b >> 4), table), lo = lookup(Bytes(b & 15), table);
  Bytes counts = hi + (lo & bit_cast<Bytes>(hi == 4));  // the low nibble counts only below a zero high nibble
  return merge_halves<16>(bit_cast<U>(counts), [](auto c, unsigned half) {
    // Below a zero upper half (count = half), the lower half's count adds.
    decltype(c) upper = c >> half, lower = c & ((uint64_t(1) << half) - 1);
    return upper + (lower & bit_cast<decltype(c)>(upper == half));
  });
}

// Set bits of every container of U: the trailing zero count of x is the
// population count of (x - 1) & ~x.
template <class U>
inline U population(U x) {
  using Bytes = Vec<uint8_t, sizeof(U)>;
  const __m128i table = _mm_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
  Bytes b = bit_cast<Bytes>(x);
  U c = bit_cast<U>(Bytes(lookup(Bytes(b & 15), table) + lookup(Bytes(b >> 4), table)));
  return merge_halves<16>(c, [](auto c, unsigned half) { return (c & ((uint64_t(1) << half) - 1)) + (c >> half); });
}

template <Count kind, int W, class X>
inline X count(X x) {
  if constexpr (is_vector<X>) {
    using E = Unsigned<8 * sizeof(typename Shape<X>::element)>;
    using U = Relane<X, E>;
    constexpr int extra = 8 * sizeof(E) - W;
    U u = bit_cast<U>(x);
    if constexpr (kind == leading) {
      if constexpr (extra == 0) return bit_cast<X>(leading_zeros(u));
      else return bit_cast<X>(U(leading_zeros(U(u & ((E(1) << W) - 1))) - extra));
    } else {
      if constexpr (extra != 0) u |= E(1) << W;
      return bit_cast<X>(population(U((u - 1) & ~u)));
    }
  } else if constexpr (W == 64) {
    // The upper half's count; where the upper half is zero, 32 more than the lower half's.
    uint32_t lo = uint32_t(x), hi = uint32_t(x >> 32);
    uint32_t first = kind == leading ? _lzcnt_u32(hi) : _tzcnt_u32(lo);
    uint32_t second = kind == leading ? _lzcnt_u32(lo) : _tzcnt_u32(hi);
    return first + (second & -uint32_t(first == 32));
  } else if constexpr (kind == leading) {
    return _lzcnt_u32(x & uint32_t((uint64_t(1) << W) - 1)) - (32 - W);
  } else {
    return _tzcnt_u32(uint32_t(x | (uint64_t(1) << W)));
  }
}

}  // namespace tk

// The routines of the rows (tk_routine_rows.def): clz and ctz of FN lanes of
// FB bits, in their carrier (vecsupport/carriers.h).
#define TK_ROUTINE_clz(NAME, FL, FB, FN, FT, TL, TB, TN, TT, RESULT, PARAMS) \
  TK_API tk::Carrier<FN, FB> NAME(tk::Carrier<FN, FB> x) { return tk::count<tk::leading, FB>(x); }
#define TK_ROUTINE_ctz(NAME, FL, FB, FN, FT, TL, TB, TN, TT, RESULT, PARAMS) \
  TK_API tk::Carrier<FN, FB> NAME(tk::Carrier<FN, FB> x) { return tk::count<tk::trailing, FB>(x); }
#include "tk_routine_rows.def"
