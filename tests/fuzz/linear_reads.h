// The linear reads of every float-class format with the reference read of
// the linear-read tests, its corner colours taken from the reference
// decoders instead of the library's.
#pragma once

#include <vector>

#include "fuzz/reference_reads.h"
#include "sampling/reference_decoders.h"

namespace tkfuzz {

struct LinearFormat {
  tkref::Format entries;    // the library's reads
  tkref::Format reference;  // the same format, decoded by the reference
  const Format* format;
};

inline const std::vector<LinearFormat>& linear_formats() {
  static const std::vector<LinearFormat> formats = [] {
    std::vector<LinearFormat> v;
    for (const tkref::Format& f : tkref::formats) {
      const Format* fc = nullptr;
      for (size_t i = 0; i < kFormatCount; ++i)
        if (format(i).name == f.name) fc = &format(i);
      v.push_back({f, tkref::decoded_by_reference(f), fc});
    }
    return v;
  }();
  return formats;
}

}  // namespace tkfuzz
