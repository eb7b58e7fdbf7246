// The lane carriers of generated code as C++ types, from the one table of
// carriers (vecsupport/carriers.def, which also gives the export rows their
// spelling): Carrier<N, W> is how an N-lane vector of W-bit integers travels.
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
#define TK_CARRIERS(N, T8, T16, T32, T64)                                                          \
  template <int W>                                                                                 \
  struct CarrierOf<N, W> {                                                                         \
    using type = ByWidth<W, T8, T16, T32, T64>;                                                    \
    static_assert(!std::is_void_v<type>, "3 lanes of 8 or 16 bits travel as three scalars");       \
  };
#define TK_CARRIERS_ANY_WIDTH(N, T) \
  template <int W>                  \
  struct CarrierOf<N, W> { using type = T; };
#include "vecsupport/carriers.def"
#undef TK_CARRIERS
#undef TK_CARRIERS_ANY_WIDTH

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
