// Every vector support routine, called through the IR shims of the routine
// tests (llc-compiled callers), with argument containers from the input:
// width conversions, leading and trailing zero counts, double narrowing, the
// wide selects and the mask expansion. Each result lane equals its per-lane
// reference; the expansion writes its four outputs and nothing around them.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_image.h"
#include "routines.h"

namespace {

using namespace vstest;

enum class Kind { zext, sext, trunc, clz, ctz, narrow, select };

struct Case {
  Routine routine;
  Kind kind;
  int width;  // source lane width (conversions and counts)
  int lanes;  // narrowing: lanes that carry values; the rest are 0
};

// Every routine but the mask expansion (below), its reference by the
// manifest's operation; an operation without a reference here stops the target.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = [] {
    const std::pair<const char*, Kind> kinds[] = {{"zext", Kind::zext},     {"sext", Kind::sext}, {"trunc", Kind::trunc},
                                                  {"clz", Kind::clz},       {"ctz", Kind::ctz},   {"narrow", Kind::narrow},
                                                  {"select", Kind::select}};
    std::vector<Case> v;
    for (const Routine& r : routines()) {
      if (r.operation == "expand_mask") continue;
      const Kind* kind = nullptr;
      for (auto& k : kinds)
        if (r.operation == k.first) kind = &k.second;
      if (!kind) {
        std::fprintf(stderr, "vector_routines: %s: no reference for operation %s\n", r.name.c_str(), r.operation.c_str());
        std::abort();
      }
      v.push_back({r, *kind, r.source.bits, r.lanes.count});
    }
    return v;
  }();
  return all;
}

uint64_t zeros(uint64_t v, int w, bool leading) {
  int n = 0;
  for (int k = 0; k < w; ++k) {
    int bit = leading ? w - 1 - k : k;
    if (v >> bit & 1) break;
    ++n;
  }
  return uint64_t(n);
}

uint64_t expected(const Case& s, const Call& call, int i) {
  const Routine& r = s.routine;
  uint64_t x = call.arg(r, 0, i);
  switch (s.kind) {
    case Kind::zext: return low(low(x, s.width), r.checked_bits);
    case Kind::sext: return low(sign_extend(x, s.width), r.checked_bits);
    case Kind::trunc: return low(x, r.checked_bits);
    case Kind::clz:
    case Kind::ctz: return zeros(low(x, s.width), s.width, s.kind == Kind::clz);
    case Kind::narrow: {
      if (i >= s.lanes) return 0;
      double d;
      std::memcpy(&d, &x, 8);
      float f = float(d);
      uint32_t bits;
      std::memcpy(&bits, &f, 4);
      return bits;
    }
    case Kind::select: {
      bool top = call.arg(r, 2, i) >> (r.result.bits - 1) & 1;
      return low(call.arg(r, top ? 1 : 0, i), r.checked_bits);
    }
  }
  return 0;
}

void expansion(tkfuzz::Input& in) {
  uint16_t slots[12];
  for (uint16_t& s : slots) s = 0xC3A5;
  // Output j at one of three slots of its own (outputs may also coincide).
  uint16_t* dst[4];
  bool same = in.below(8) == 0;
  for (int j = 0; j < 4; ++j) dst[j] = same ? &slots[5] : &slots[3 * j + in.below(3)];
  uint32_t mask = in.word();
  uint8_t args[20];
  std::memcpy(args, &mask, 4);
  std::memcpy(args + 4, dst, 16);
  static const Routine expand = routines({"expand_mask"}).at(0);
  expand.shim(args, nullptr);
  uint16_t want[12];
  for (uint16_t& s : want) s = 0xC3A5;
  for (int j = 0; j < 4; ++j) {
    uint16_t e = 0;
    for (int k = 0; k < 16; ++k) e |= uint16_t((mask >> (4 * j + k / 4) & 1) << k);
    *(want + (dst[j] - slots)) = e;  // in output order: the last write to a slot remains
  }
  TKFUZZ_CHECK(std::memcmp(slots, want, sizeof slots) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tkfuzz::Input in(data, size);
  const std::vector<Case>& all = cases();
  size_t pick = size_t(in.byte()) | size_t(in.byte()) << 8;
  if (pick % (all.size() + 1) == all.size()) {
    expansion(in);
    return 0;
  }
  const Case& s = all[pick % (all.size() + 1)];
  std::mt19937_64 rng(in.word());
  Call call(rng);
  // Argument containers from the input; garbage (from the seed) once it ends.
  for (size_t b = 0; b < sizeof call.in && !in.empty(); ++b) call.in[b] = in.byte();
  call.run(s.routine);
  for (int i = 0; i < s.routine.checked; ++i) TKFUZZ_CHECK(call.result(s.routine, i) == expected(s, call, i));
  return 0;
}
