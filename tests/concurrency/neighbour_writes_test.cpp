// Writes of neighbouring texels at once: owner t has texels t, t + T,
// t + 2T, ... of one shared row, so 1- and 2-byte texels of different owners
// share 32-bit words and every texel size shares cache lines and rows. Each
// owner writes its texels with two colours in turn (every scalar write
// entry, every group write for 4, 8 and 16 work-items) and, before each
// write, checks that its texels still hold the bytes of its previous write.
// A write that stores more than its texel (say, a read-modify-write of the
// whole word) puts back a neighbour's old bytes, which that neighbour then
// sees; at the end every byte of the row and the canaries around it are
// checked. The expected bytes come from the reference encoders.
//
// The owners are threads, one per CPU the process may run on (its affinity,
// up to 8); and, so that the writes meet on one CPU too, a loop and the
// handler of a timer signal that interrupts it every few microseconds,
// wherever it is, inside a write entry as well.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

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

// The CPUs this process may run on: threads beyond them only take turns.
int allowed_cpus() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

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

// One race: T owners, each owning `per_owner` texels of `bytes` bytes,
// owner t's j-th texel at index j * T + t. write(t, k, texels) writes
// colour k to owner t's texels; expected[t][k] is the bytes of one texel.
struct Race {
  int bytes, per_owner;
  std::function<void(int t, int k, void* const* texels)> write;
  std::vector<std::array<Bytes, 2>> expected;
};

alignas(64) uint8_t memory[2 * kMargin + 16 * 16 * 8];

uint8_t* texel_of(const Race& race, int owners, int t, int j) {
  return memory + kMargin + size_t(race.bytes) * size_t(j * owners + t);
}

// Owner t's texels hold the bytes of its write k; false for each that does not.
long wrong_texels(const Race& race, int owners, int t, int k) {
  const Bytes& want = race.expected[size_t(t)][size_t(k & 1)];
  long wrong = 0;
  for (int j = 0; j < race.per_owner; ++j) wrong += !std::equal(want.begin(), want.end(), texel_of(race, owners, t, j));
  return wrong;
}

// Bytes wrong at the end: owner t's last write was last[t]; the canaries
// around the row are untouched.
long wrong_at_end(const Race& race, int owners, const std::vector<long>& last) {
  long total = 0;
  for (int t = 0; t < owners; ++t) total += wrong_texels(race, owners, t, int(last[size_t(t)]));
  const size_t row = size_t(race.bytes) * size_t(race.per_owner) * size_t(owners);
  for (size_t b = 0; b < sizeof memory; ++b)
    if ((b < kMargin || b >= kMargin + row) && memory[b] != kCanary) ++total;
  return total;
}

// The race between threads; mismatches seen during it, plus bytes wrong at
// the end.
long run_threads(const Race& race, int threads) {
  std::fill(std::begin(memory), std::end(memory), kCanary);
  std::atomic<int> ready{0};
  std::vector<long> mismatches(size_t(threads), 0);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      void* mine[16];
      for (int j = 0; j < race.per_owner; ++j) mine[j] = texel_of(race, threads, t, j);
      race.write(t, 0, mine);
      ready.fetch_add(1);
      while (ready.load() < threads) std::this_thread::yield();
      for (int i = 1; i <= kIterations; ++i) {
        mismatches[size_t(t)] += wrong_texels(race, threads, t, i - 1);
        race.write(t, i & 1, mine);
      }
    });
  for (std::thread& th : pool) th.join();
  long total = 0;
  for (long m : mismatches) total += m;
  return total + wrong_at_end(race, threads, std::vector<long>(size_t(threads), kIterations));
}

// The race on one thread: owner 0 writes in a loop, owner 1 in the handler
// of a timer signal that interrupts the loop at a random write. A write
// of owner 0 interrupted between loading and storing a word it shares with
// owner 1 puts back owner 1's bytes from before the handler's write, which
// the next turn of the handler sees.
struct Interleaved {
  const Race* race;
  void* texels[16];  // owner 1's
  std::atomic<long> turns{0}, mismatches{0};
  std::atomic<bool> armed{false};
};
std::atomic<Interleaved*> interleaved{nullptr};
constexpr long kTurns = 300;  // handler turns per race
constexpr long kMostWrites = 5000000;  // the loop's writes, should the timer not fire

void handler_turn(int) {
  Interleaved* s = interleaved.load();
  if (!s) return;
  long n = s->turns.load() + 1;
  s->mismatches += wrong_texels(*s->race, 2, 1, int(n - 1));
  s->race->write(1, int(n & 1), s->texels);
  s->turns.store(n);
  s->armed.store(false);
}

// Mismatches seen during the race, plus bytes wrong at the end; turns, the
// handler's turns.
long run_interleaved(const Race& race, long& turns) {
  std::fill(std::begin(memory), std::end(memory), kCanary);
  Interleaved state;
  state.race = &race;
  void* mine[16];
  for (int j = 0; j < race.per_owner; ++j) {
    mine[j] = texel_of(race, 2, 0, j);
    state.texels[j] = texel_of(race, 2, 1, j);
  }
  race.write(0, 0, mine);
  race.write(1, 0, state.texels);
  struct sigaction action = {}, before = {};
  action.sa_handler = handler_turn;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, &before);
  sigevent event = {};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = SIGALRM;
  event._sigev_un._tid = gettid();  // this thread, which runs the loop
  timer_t timer;
  EXPECT_EQ(timer_create(CLOCK_MONOTONIC, &event, &timer), 0);
  interleaved.store(&state);
  // The loop sets the timer (once, 20 microseconds ahead: some hundred
  // writes) whenever the handler has had its turn, so that it always runs
  // between two turns, however long a signal takes to deliver. The
  // handler's writes are whole while the loop runs, so only its texels can
  // lose bytes; the loop's are checked at the end.
  const itimerspec once = {{0, 0}, {0, 20000}};
  long i = 1;
  for (; state.turns.load() < kTurns && i < kMostWrites; ++i) {
    if (!state.armed.load()) {
      state.armed.store(true);
      timer_settime(timer, 0, &once, nullptr);
    }
    race.write(0, int(i & 1), mine);
  }
  timer_delete(timer);
  interleaved.store(nullptr);
  sigaction(SIGALRM, &before, nullptr);
  turns = state.turns.load();
  return state.mismatches.load() + wrong_at_end(race, 2, {i - 1, turns});
}

// Every scalar write entry's race among `owners`, to run(race, name).
void scalar_races(int owners, const std::function<void(const Race&, const std::string&)>& run) {
  for (const tktest::Format& f : tktest::all_formats()) {
    bool float_colour = tktest::is_float_class(f.type);
    Race race{f.bytes, 4, nullptr, {}};
    for (int t = 0; t < owners; ++t)
      race.expected.push_back({tktest::ref_encode(f, colour(float_colour, t, 0).data()),
                               tktest::ref_encode(f, colour(float_colour, t, 1).data())});
    race.write = [&](int t, int k, void* const* texels) {
      std::array<uint32_t, 4> c = colour(float_colour, t, k);
      for (int j = 0; j < 4; ++j) f.write(c.data(), texels[j]);
    };
    run(race, f.name);
  }
}

// Every group write entry's race for N work-items among `owners`.
template <int N>
void group_races(int owners, const std::function<void(const Race&, const std::string&)>& run) {
  for (const soatest::GroupWrite<N>& e : soatest::kGroupWrites<N>) {
    Race race{e.format.bytes(), N, nullptr, {}};
    for (int t = 0; t < owners; ++t) {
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
    run(race, "soa" + std::to_string(N) + " " + e.name);
  }
}

void all_races(int owners, const std::function<void(const Race&, const std::string&)>& run) {
  scalar_races(owners, run);
  group_races<4>(owners, run);
  group_races<8>(owners, run);
  group_races<16>(owners, run);
}

TEST(NeighbourWrites, ThreadsKeepTheirNeighboursBytes) {
  const int cpus = allowed_cpus();
  if (cpus < 2)
    GTEST_SKIP() << "one CPU allowed: threads cannot write at the same time here; "
                    "NeighbourWrites.InterruptedWritesKeepTheirNeighboursBytes makes the writes meet instead";
  const int threads = std::min(cpus, 8);
  all_races(threads, [&](const Race& race, const std::string& name) {
    EXPECT_EQ(run_threads(race, threads), 0) << name << ", " << threads << " threads";
  });
}

TEST(NeighbourWrites, InterruptedWritesKeepTheirNeighboursBytes) {
  long fewest = kTurns;
  all_races(2, [&](const Race& race, const std::string& name) {
    long turns = 0;
    EXPECT_EQ(run_interleaved(race, turns), 0) << name << ", " << turns << " interrupting writes";
    fewest = std::min(fewest, turns);
  });
  // Without the timer's signals the writes never met: no race was shown.
  EXPECT_GT(fewest, 0) << "the timer never interrupted the writes";
}

}  // namespace
