// Expansion of a 16-lane mask to four sub-lane bits per lane, and lane
// selects between 512-bit vectors.
#include <immintrin.h>

#include "frame/export.h"
#include "texelkit/texelkit.h"
#include "vecsupport/carriers.h"

namespace tk {

// Bit k of output j is bit 4j + k/4 of the mask. Each 16-bit lane i of a
// 256-bit vector becomes all ones when mask bit i is set; byte shuffles
// repeat lanes 0-3 and 4-7 of each 128-bit half four times each, and the
// byte sign masks hold outputs 0 and 2, and 1 and 3.
inline void expand_mask(uint32_t mask, uint16_t* dst0, uint16_t* dst1, uint16_t* dst2, uint16_t* dst3) {
  const __m256i lane_bits = _mm256_setr_epi16(1 << 0, 1 << 1, 1 << 2, 1 << 3, 1 << 4, 1 << 5, 1 << 6, 1 << 7,
                                              1 << 8, 1 << 9, 1 << 10, 1 << 11, 1 << 12, 1 << 13, 1 << 14,
                                              short(1 << 15));
  const __m256i first = _mm256_setr_epi8(0, 0, 0, 0, 2, 2, 2, 2, 4, 4, 4, 4, 6, 6, 6, 6,
                                         0, 0, 0, 0, 2, 2, 2, 2, 4, 4, 4, 4, 6, 6, 6, 6);
  const __m256i second = _mm256_setr_epi8(8, 8, 8, 8, 10, 10, 10, 10, 12, 12, 12, 12, 14, 14, 14, 14,
                                          8, 8, 8, 8, 10, 10, 10, 10, 12, 12, 12, 12, 14, 14, 14, 14);
  __m256i set = _mm256_cmpeq_epi16(_mm256_and_si256(_mm256_set1_epi16(short(mask)), lane_bits), lane_bits);
  uint32_t outputs02 = uint32_t(_mm256_movemask_epi8(_mm256_shuffle_epi8(set, first)));
  uint32_t outputs13 = uint32_t(_mm256_movemask_epi8(_mm256_shuffle_epi8(set, second)));
  *dst0 = uint16_t(outputs02);
  *dst1 = uint16_t(outputs13);
  *dst2 = uint16_t(outputs02 >> 16);
  *dst3 = uint16_t(outputs13 >> 16);
}

// Lane i of b where the top bit of c's lane i is set, else of a: one
// variable blend per 256-bit part.
template <class Part, class V, class Blend>
inline V select(V a, V b, V c, Blend blend) {
  struct Parts { Part lo, hi; };
  Parts pa = bit_cast<Parts>(a), pb = bit_cast<Parts>(b), pc = bit_cast<Parts>(c);
  return bit_cast<V>(Parts{blend(pa.lo, pb.lo, pc.lo), blend(pa.hi, pb.hi, pc.hi)});
}

}  // namespace tk

// The routines of the rows (tk_routine_rows.def). A select of W-bit lanes
// blends 256-bit parts of 64-bit lanes as doubles, of 32-bit lanes as floats.
#define TK_SELECT_PART_64 __m256d
#define TK_SELECT_BLEND_64 [](__m256d x, __m256d y, __m256d m) { return _mm256_blendv_pd(x, y, m); }
#define TK_SELECT_PART_32 __m256
#define TK_SELECT_BLEND_32 [](__m256 x, __m256 y, __m256 m) { return _mm256_blendv_ps(x, y, m); }
#define TK_ROUTINE_expand_mask(NAME, FL, FB, FN, FT, TL, TB, TN, TT, RESULT, PARAMS) \
  TK_API RESULT NAME PARAMS {                                                        \
    TK_CHECK(NAME, mask, dst0, dst1, dst2, dst3);                                    \
    tk::expand_mask(mask, dst0, dst1, dst2, dst3);                                   \
  }
#define TK_ROUTINE_select(NAME, FL, FB, FN, FT, TL, TB, TN, TT, RESULT, PARAMS) \
  TK_API RESULT NAME PARAMS { return tk::select<TK_SELECT_PART_##FB>(a, b, c, TK_SELECT_BLEND_##FB); }
#include "tk_routine_rows.def"
