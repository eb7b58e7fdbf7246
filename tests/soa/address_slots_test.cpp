// Address slots that are not one array of consecutive words: every slot
// still gets its own lane, and a slot named twice keeps the later work-item's.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "soa/soa_test.h"

namespace {

using namespace soatest;

template <int N>
void extract(const ImageDescriptor* d, typename Group<N>::I x, typename Group<N>::I y, void* base, void** const* s) {
  spread_lanes<N>([&](auto... i) { TK_SOA_ENTRY(extract_pixel_pointer_quad_rw)(d, x, y, base, s[i]...); });
}

// Slot of work-item i in a word array, by layout.
enum class Layout { Stride2, Reversed, OffByOne, Shared };
int slot_index(Layout l, int n, int i) {
  switch (l) {
    case Layout::Stride2: return 2 * i;
    case Layout::Reversed: return n - 1 - i;
    case Layout::OffByOne: return i + (i == n - 1);  // the last slot one word further
    case Layout::Shared: return i == 1 ? n - 1 : i;  // work-items 1 and n-1 share a slot
  }
  return 0;
}

template <int N>
void check(Layout layout) {
  ImageDescriptor d = tktest::make_descriptor(8, 8, 1, 4, 0x000F);
  Lanes<N> x, y;
  for (int i = 0; i < N; ++i) x[i] = i % 8, y[i] = i / 3;
  void* base = reinterpret_cast<void*>(uintptr_t(0x1000));
  std::vector<void*> words(2 * N + 1, nullptr);
  void** slot[N];
  for (int i = 0; i < N; ++i) slot[i] = &words[slot_index(layout, N, i)];
  extract<N>(&d, to_vec<typename Group<N>::I>(x), to_vec<typename Group<N>::I>(y), base, slot);
  for (int i = 0; i < N; ++i) {
    int winner = i;
    for (int j = i + 1; j < N; ++j)
      if (slot[j] == slot[i]) winner = j;
    EXPECT_EQ(uintptr_t(*slot[i]), ref_address(d, 0x1000, x[winner], y[winner]))
        << "N=" << N << " layout " << int(layout) << " work-item " << i;
  }
  // Words that no slot names are untouched.
  for (size_t w = 0; w < words.size(); ++w) {
    bool named = false;
    for (int i = 0; i < N; ++i) named |= slot[i] == &words[w];
    if (!named) EXPECT_EQ(words[w], nullptr) << "N=" << N << " word " << w;
  }
}

TEST(SoaAddressSlots, ScatteredSharedAndNearlyConsecutiveSlots) {
  for (Layout l : {Layout::Stride2, Layout::Reversed, Layout::OffByOne, Layout::Shared}) {
    check<4>(l);
    check<8>(l);
    check<16>(l);
  }
}

}  // namespace
