// Writes of neighbouring texels from several threads at once: thread t owns
// texels t, t + T, t + 2T, ... of one shared row, so 1- and 2-byte texels of
// different threads share 32-bit words and every texel size shares cache
// lines and rows. Each thread writes its texels with two colours in turn
// (every scalar write entry, every group write for 4, 8 and 16 work-items)
// and, before each write, checks that its texels still hold the bytes of its
// previous write. A write that stores more than its texel (say, a
// read-modify-write of the whole word) puts back a neighbour's old bytes,
// which that neighbour then sees; at the end every byte of the row and the
// canaries around it are checked. The expected bytes come from the
// reference encoders.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "codecs/encode_reference.h"
#include "soa/soa_entries.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint8_t kCanary = 0x3C;
constexpr int kMargin = 64;
constexpr int kIterations = 20000;

int thread_count() { return std::clamp(int(std::thread::hardware_concurrency()), 4, 8); }

// Colour k of thread t: lane bit patterns that differ for every (t, k) in
// each stored channel: small whole numbers for integer formats, fractions
// for the others.
std::array<uint32_t, 4> colour(bool float_colour, int t, int k) {
  std::array<uint32_t, 4> c;
  for (int lane = 0; lane < 4; ++lane) {
    int v = 1 + 2 * t + k + 16 * lane;
    c[size_t(lane)] = float_colour ? tktest::u32(float(v) / 64.0f) : uint32_t(v);
  }
  return c;
}

// One race: T threads, each owning `per_thread` texels of `bytes` bytes,
// thread t's j-th texel at index j * T + t. write(t, k, texels) writes
// colour k to thread t's texels; expected[t][k] is the bytes of one texel.
struct Race {
  int bytes, per_thread;
  std::function<void(int t, int k, void* const* texels)> write;
  std::vector<std::array<Bytes, 2>> expected;
};

// Mismatches seen during the race, plus bytes wrong at the end.
long run(const Race& race, int threads) {
  const size_t row = size_t(race.bytes) * size_t(race.per_thread) * size_t(threads);
  alignas(64) static uint8_t memory[2 * kMargin + 16 * 16 * 8];
  std::fill(std::begin(memory), std::end(memory), kCanary);
  uint8_t* base = memory + kMargin;
  auto texel = [&](int t, int j) { return base + size_t(race.bytes) * size_t(j * threads + t); };
  std::atomic<int> ready{0};
  std::vector<long> mismatches(size_t(threads), 0);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      void* mine[16];
      for (int j = 0; j < race.per_thread; ++j) mine[j] = texel(t, j);
      race.write(t, 0, mine);
      ready.fetch_add(1);
      while (ready.load() < threads) std::this_thread::yield();
      for (int i = 1; i <= kIterations; ++i) {
        const Bytes& previous = race.expected[size_t(t)][size_t((i - 1) & 1)];
        for (int j = 0; j < race.per_thread; ++j)
          if (!std::equal(previous.begin(), previous.end(), texel(t, j))) ++mismatches[size_t(t)];
        race.write(t, i & 1, mine);
      }
    });
  for (std::thread& th : pool) th.join();
  long total = 0;
  for (long m : mismatches) total += m;
  for (int t = 0; t < threads; ++t)
    for (int j = 0; j < race.per_thread; ++j) {
      const Bytes& last = race.expected[size_t(t)][kIterations & 1];
      total += !std::equal(last.begin(), last.end(), texel(t, j));
    }
  for (size_t b = 0; b < sizeof memory; ++b)
    if ((b < kMargin || b >= kMargin + row) && memory[b] != kCanary) ++total;
  return total;
}

TEST(NeighbourWrites, ScalarWritesKeepTheirNeighboursBytes) {
  const int threads = thread_count();
  for (const tktest::Format& f : tktest::all_formats()) {
    bool float_colour = tktest::is_float_class(f.type);
    Race race{f.bytes, 4, nullptr, {}};
    for (int t = 0; t < threads; ++t)
      race.expected.push_back({tktest::ref_encode(f, colour(float_colour, t, 0).data()),
                               tktest::ref_encode(f, colour(float_colour, t, 1).data())});
    race.write = [&](int t, int k, void* const* texels) {
      std::array<uint32_t, 4> c = colour(float_colour, t, k);
      for (int j = 0; j < 4; ++j) f.write(c.data(), texels[j]);
    };
    EXPECT_EQ(run(race, threads), 0) << f.name;
  }
}

template <int N>
void group_writes(int threads) {
  for (const soatest::GroupWrite<N>& e : soatest::kGroupWrites<N>) {
    Race race{e.format.bytes(), N, nullptr, {}};
    for (int t = 0; t < threads; ++t) {
      std::array<Bytes, 2> bytes;
      for (int k = 0; k < 2; ++k) {
        bytes[size_t(k)].resize(size_t(e.format.bytes()));
        soatest::ref_encode(colour(false, t, k), e.format, bytes[size_t(k)].data());
      }
      race.expected.push_back(bytes);
    }
    race.write = [&](int t, int k, void* const* texels) {
      std::array<uint32_t, 4> c = colour(false, t, k);
      soatest::ULanes<N> lanes[4];
      for (int ch = 0; ch < 4; ++ch) lanes[ch].fill(c[size_t(ch)]);
      e.write(texels, lanes);
    };
    EXPECT_EQ(run(race, threads), 0) << "soa" << N << " " << e.name;
  }
}

TEST(NeighbourWrites, GroupWritesKeepTheirNeighboursBytes) {
  const int threads = thread_count();
  group_writes<4>(threads);
  group_writes<8>(threads);
  group_writes<16>(threads);
}

}  // namespace
