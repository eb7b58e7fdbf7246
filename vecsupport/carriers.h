// The lane carriers of generated code as C++ types, from the one table of
// carriers (vecsupport/carriers.def, which also gives the export rows their
// spelling): Carrier<N, W> is how an N-lane vector of W-bit integers travels.
#pragma once

#include <cstdint>
#include <type_traits>

#include "frame/vectors.h"

namespace tk {

// The carriers' spellings in the table, as types.
namespace carrier_types {
using ::uint32_t;
using ::uint64_t;
using long2 = tk_long2;
using int4 = tk_int4;
using long4 = tk_long4;
using short8 = tk_short8;
using int8 = tk_int8;
using long8 = tk_long8;
using char16 = tk_char16;
using short16 = tk_short16;
using int16 = tk_int16;
using long16 = tk_long16;
// 3 lanes of 8 or 16 bits travel as three scalars and have no type.
struct three_scalars;
}  // namespace carrier_types

template <int N, int W>
struct CarrierOf;
#define TK_CARRIER(N, W, TYPE) \
  template <>                  \
  struct CarrierOf<N, W> { using type = carrier_types::TYPE; };
#include "vecsupport/carriers.def"
#undef TK_CARRIER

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
