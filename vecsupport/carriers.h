// How generated code carries an N-lane vector of W-bit integers: the C type
// of the argument or result, whose elements are the lane containers.
//  - 1 lane: a 32-bit scalar (a 64-bit one for 64-bit lanes);
//  - 2 lanes: two 64-bit containers in 128 bits;
//  - 3 lanes of 32 or 64 bits: laid out as 4 lanes, the fourth carries nothing
//    (3 lanes of 8 or 16 bits travel as three scalars and have no type here);
//  - 4 lanes of 8 or 16 bits: 32-bit containers; 8 lanes of 8 bits: 16-bit ones;
//  - otherwise one container per lane, of the lane's width.
// Vectors wider than 256 bits travel as 256-bit parts in lane order.
#pragma once

#include <cstdint>
#include <type_traits>

#include "frame/vectors.h"

namespace tk {

// One type per lane width 8, 16, 32, 64.
template <int W, class T8, class T16, class T32, class T64>
using ByWidth = std::conditional_t<W == 8, T8, std::conditional_t<W == 16, T16, std::conditional_t<W == 32, T32, T64>>>;

template <int N, int W>
struct CarrierOf;
template <int W>
struct CarrierOf<1, W> { using type = ByWidth<W, uint32_t, uint32_t, uint32_t, uint64_t>; };
template <int W>
struct CarrierOf<2, W> { using type = tk_long2; };
template <int W>
struct CarrierOf<3, W> {
  static_assert(W >= 32, "3 lanes of 8 or 16 bits travel as three scalars");
  using type = ByWidth<W, void, void, tk_int4, tk_long4>;
};
template <int W>
struct CarrierOf<4, W> { using type = ByWidth<W, tk_int4, tk_int4, tk_int4, tk_long4>; };
template <int W>
struct CarrierOf<8, W> { using type = ByWidth<W, tk_short8, tk_short8, tk_int8, tk_long8>; };
template <int W>
struct CarrierOf<16, W> { using type = ByWidth<W, tk_char16, tk_short16, tk_int16, tk_long16>; };

template <int N, int W>
using Carrier = typename CarrierOf<N, W>::type;

template <class V>
constexpr bool is_vector = !std::is_arithmetic_v<V>;

// Element type and lane count of a carrier (a scalar is one lane).
template <class V, bool = is_vector<V>>
struct Shape { using element = V; static constexpr int lanes = 1; };
template <class V>
struct Shape<V, true> {
  using element = std::remove_cv_t<std::remove_reference_t<decltype(V{}[0])>>;
  static constexpr int lanes = sizeof(V) / sizeof(element);
};

// The carrier's shape with elements of type T.
template <class V, class T>
using Relane = std::conditional_t<is_vector<V>, Vec<T, Shape<V>::lanes>, T>;

// Lane-wise conversion (truncating or extending as C converts integers).
template <class To, class From>
inline To convert_lanes(From x) {
  if constexpr (is_vector<From>)
    return __builtin_convertvector(x, To);
  else
    return To(x);
}

}  // namespace tk
