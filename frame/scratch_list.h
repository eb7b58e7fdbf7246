// The generated list of the vector registers each scalar entry writes, and
// its lookup by entry name: what the i386 release build zeroes at return
// (frame/builds/release.h).
//
// The build compiles the scalar entry sources once more with the probe's
// policy (frame/builds/probe.h: the same zeroing statements, all empty),
// gen/scratch_registers.py reads the registers each function of that
// machine code writes, and writes tk_scratch_registers.h: a ScratchRow per
// function, sorted by name.
#pragma once

#include <cstdint>

namespace tk {

// Bit r set: the entry writes xmm r (or ymm r).
struct ScratchRow {
  const char* name;
  uint8_t registers;
};

}  // namespace tk

#include "tk_scratch_registers.h"  // generated: tk::kScratchRegisters

namespace tk {

constexpr bool name_less(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b);
}
constexpr bool name_equal(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// Not constexpr: reaching it in a constant expression is a compile error.
uint8_t entry_missing_from_the_scratch_list();

// The registers the named entry writes, by binary search of the list.
constexpr uint8_t listed_scratch_registers(const char* entry) {
  constexpr int n = int(sizeof kScratchRegisters / sizeof kScratchRegisters[0]);
  int lo = 0, hi = n;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (name_less(kScratchRegisters[mid].name, entry)) lo = mid + 1;
    else hi = mid;
  }
  if (lo == n || !name_equal(kScratchRegisters[lo].name, entry)) return entry_missing_from_the_scratch_list();
  return kScratchRegisters[lo].registers;
}

}  // namespace tk
