// The vector registers the scalar entries leave behind: every scalar entry
// of the manifest (register_rows.inc: reads, decoders, translations, blends,
// writes, address primitives, fallbacks), each in the situations its
// coordinate parameters and variant words call for, its arguments chosen by
// parameter name, is called from an assembly caller (call_with_registers.S) with all of ymm0..ymm7 set to
// distinct nonzero patterns (the vector arguments in the low halves of the
// first three), and every register is read back right after the return.
// What texelkit.h promises: each register that does not carry the result
// holds all 256 bits it held at the call, or zero in all 256 bits. The
// result itself must equal that of an ordinary call, which shows the
// assembly caller passes the arguments as the compiler does.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/test_image.h"
#include "texelkit/texelkit.h"

namespace {

struct RegisterCall {
  alignas(32) uint8_t in[8][32];
  uint8_t out[8][32];
  uint32_t stack[32];
  void* entry;
  uint32_t eax, edx;
  uint32_t x87;
  float st0;
};
static_assert(offsetof(RegisterCall, out) == 256 && offsetof(RegisterCall, stack) == 512 &&
                  offsetof(RegisterCall, entry) == 640 && offsetof(RegisterCall, x87) == 652 &&
                  offsetof(RegisterCall, st0) == 656,
              "layout of call_with_registers.S");

extern "C" void tk_call_with_registers(RegisterCall* call);

template <class T>
constexpr bool is_vector = !std::is_void_v<T> && sizeof(std::conditional_t<std::is_void_v<T>, char, T>) == 16;

// Places the arguments as the i386 calling form does: the first three
// vectors in xmm0..xmm2, everything else on the stack in order, each at the
// next offset aligned to its size (4 or 16).
struct Placer {
  RegisterCall& call;
  int vectors = 0;
  size_t offset = 0;
  template <class A>
  void operator()(const A& a) {
    if constexpr (is_vector<A>) {
      if (vectors < 3) {
        std::memcpy(call.in[vectors++], &a, 16);
        return;
      }
      offset = (offset + 15) / 16 * 16;
    }
    ASSERT_LE(offset + sizeof(A), sizeof call.stack);
    std::memcpy(reinterpret_cast<uint8_t*>(call.stack) + offset, &a, sizeof(A));
    offset += sizeof(A) < 4 ? 4 : sizeof(A);
  }
};

// The pattern register r holds at the call: nonzero in every byte and
// different for every register and every call.
void poison(RegisterCall& call, unsigned seed) {
  for (int r = 0; r < 8; ++r)
    for (int b = 0; b < 32; ++b) call.in[r][b] = uint8_t(0x80 | ((r * 37 + b * 11 + seed * 101) & 0x7F));
}

bool all_zero(const uint8_t* p) {
  for (int i = 0; i < 32; ++i)
    if (p[i]) return false;
  return true;
}

std::string hex(const uint8_t* p) {
  std::string s;
  char b[4];
  for (int i = 31; i >= 0; --i) std::snprintf(b, sizeof b, "%02x", p[i]), s += b;
  return s;
}

// What the entries store through their pointer arguments: translation
// outputs and written texels. Filled with a pattern before every call.
struct Outputs {
  alignas(16) tk_int4 out0, out1;
  alignas(16) uint8_t texel[16];
};
Outputs g_outputs;

std::vector<uint8_t> stored_after(const std::function<void()>& call) {
  std::memset(&g_outputs, 0x5A, sizeof g_outputs);
  call();
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&g_outputs);
  return std::vector<uint8_t>(p, p + sizeof g_outputs);
}

template <class V>
std::vector<uint8_t> bytes_of(const V& v) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
  return std::vector<uint8_t>(p, p + sizeof v);
}

// One call of one entry, checked: "" when all is well, else what is wrong.
struct Case {
  std::string label;
  std::function<std::string()> check;
};

// Calls `name` (looked up like any other symbol, so a preloaded library's
// entry is the one called) through the assembly caller with `args`, and once
// more the ordinary way through `direct`.
template <class R, class... A>
Case make_case(std::string label, const char* name, R (*direct)(A...), std::tuple<A...> args) {
  return Case{label + " " + name, [=]() -> std::string {
                void* entry = dlsym(RTLD_DEFAULT, name);
                if (!entry) return "no such symbol";
                static unsigned seed = 0;
                RegisterCall call{};
                poison(call, ++seed);
                Placer place{call};
                std::apply([&](const A&... a) { (place(a), ...); }, args);
                call.entry = entry;
                call.x87 = std::is_floating_point_v<R>;

                std::vector<uint8_t> expected, got;
                const std::vector<uint8_t> stored_direct = stored_after([&] {
                  if constexpr (std::is_void_v<R>) std::apply(direct, args);
                  else expected = bytes_of(std::apply(direct, args));
                });
                const std::vector<uint8_t> stored = stored_after([&] { tk_call_with_registers(&call); });
                if constexpr (is_vector<R>) got.assign(call.out[0], call.out[0] + 16);
                else if constexpr (std::is_floating_point_v<R>) got = bytes_of(call.st0);
                else if constexpr (!std::is_void_v<R>) got = bytes_of(call.eax);

                std::string failures;
                if (got != expected) failures += " result differs from an ordinary call's;";
                if (stored != stored_direct) failures += " stored bytes differ from an ordinary call's;";
                for (int r = is_vector<R> ? 1 : 0; r < 8; ++r) {
                  if (std::memcmp(call.out[r], call.in[r], 32) == 0 || all_zero(call.out[r])) continue;
                  failures += " ymm" + std::to_string(r) + " neither kept nor zero: " + hex(call.out[r]) +
                              " (was " + hex(call.in[r]) + ");";
                }
                return failures;
              }};
}

// The image every read and decoder reads: 8x8x4 texels of `bytes` bytes,
// filled with arbitrary bits.
constexpr int kW = 8, kH = 8, kD = 4;
const uint8_t* pixels() {
  static uint8_t* p = [] {
    auto* m = static_cast<uint8_t*>(std::aligned_alloc(64, kW * kH * kD * 16));
    for (int i = 0; i < kW * kH * kD * 16; ++i) m[i] = uint8_t((i * 2654435761u) >> 13);
    return m;
  }();
  return p;
}
const ImageDescriptor* image(int bytes) {
  alignas(16) static ImageDescriptor d[17];
  if (!d[bytes].boundsMask) d[bytes] = tktest::make_descriptor(kW, kH, kD, bytes, 0x0FFF, 0, 0, pixels());
  return &d[bytes];
}

// Coordinates: inside, one corner column outside, everything outside.
const tk_int4 kInside = {3, 4, 2, 0}, kInsideUpper = {4, 5, 3, 0};
const tk_int4 kLeftOut = {-1, 4, 2, 0}, kLeftOutUpper = {0, 5, 3, 0};
const tk_int4 kFarOut = {40, -9, 2, 0}, kFarOutUpper = {41, -8, 3, 0};
const tk_float4 kWeights = {0.25f, 0.5f, 0.75f, 0.125f};
const tk_float4 kColour = {0.2f, -0.4f, 1.7f, 0.8f}, kOtherColour = {0.9f, 0.1f, -2.0f, 4.0f};
const tk_int4 kIntColour = {1, -200, 3000, 70000};
const tk_float4 kCoordsNormalized[] = {{0.3f, 0.6f, 0.2f, 0.0f}, {-1.3f, 2.6f, -0.5f, 0.0f}};
const tk_float4 kCoordsInTexels[] = {{5.5f, 7.25f, 1.5f, 0.0f}, {-3.0f, 11.75f, 2.5f, 0.0f}};

// One scalar entry of the manifest (register_rows.inc).
struct Row {
  const char* symbol;
  int texel_bytes;
  std::string border, normalized;
  std::vector<std::string> params;
};

// Where a call's coordinates lie: an integer coordinate (or the lower and
// upper corners), or a float one.
struct Situation {
  std::string where;
  tk_int4 low, high;
  tk_float4 coord;
};

// The situations an entry is called in, from its coordinate parameters and
// variant words: integer corners inside, and for CLAMP also with a corner
// column or everything outside; an integer coordinate inside, and unless
// NO_CLAMP also outside and far outside; a float coordinate in the units its
// normalized word says (both without one); otherwise one call.
std::vector<Situation> situations(const Row& row, bool int_coord, bool float_coord) {
  auto has = [&](const char* p) { return std::find(row.params.begin(), row.params.end(), p) != row.params.end(); };
  std::vector<Situation> s;
  if (has("coord0")) {
    s.push_back({"inside", kInside, kInsideUpper, {}});
    if (row.border == "CLAMP") {
      s.push_back({"corners outside", kLeftOut, kLeftOutUpper, {}});
      s.push_back({"all outside", kFarOut, kFarOutUpper, {}});
    }
  } else if (int_coord) {
    s.push_back({"inside", kInside, {}, {}});
    if (row.border != "NO_CLAMP") {
      s.push_back({"outside", kLeftOut, {}, {}});
      s.push_back({"far outside", kFarOut, {}, {}});
    }
  } else if (float_coord) {
    if (row.normalized != "FALSE")
      for (const tk_float4& c : kCoordsNormalized) s.push_back({"normalized coordinate", {}, {}, c});
    if (row.normalized != "TRUE")
      for (const tk_float4& c : kCoordsInTexels) s.push_back({"coordinate", {}, {}, c});
  } else {
    s.push_back({"call", {}, {}, {}});
  }
  return s;
}

// The value of parameter `name` of type T in situation s, by the
// parameter's name; `missing` names it when there is no rule for it.
template <class T>
T argument(const Row& row, const std::string& name, const Situation& s, std::string& missing) {
  auto texel_parity = [](const std::string& n) {  // t0, t10, t011, ...: the number of upper corners
    return std::regex_match(n, std::regex("t[01]+")) && std::count(n.begin(), n.end(), '1') % 2 == 1;
  };
  if constexpr (std::is_same_v<T, const ImageDescriptor*>) {
    if (name == "image") return image(row.texel_bytes);
  } else if constexpr (std::is_same_v<T, const void*> || std::is_same_v<T, void*>) {
    if (name == "base") return const_cast<T>(static_cast<const void*>(pixels()));
    if constexpr (std::is_const_v<std::remove_pointer_t<T>>) {
      if (name == "texel") return pixels() + 16;  // 16-byte aligned, as 16-byte texels are
    } else {
      if (name == "texel") return g_outputs.texel;
    }
    if (name == "handle") return reinterpret_cast<T>(uintptr_t(0x1234));
  } else if constexpr (std::is_same_v<T, tk_int4*>) {
    if (name == "out" || name == "out0") return &g_outputs.out0;
    if (name == "out1") return &g_outputs.out1;
  } else if constexpr (std::is_same_v<T, tk_int4>) {
    if (name == "coord" || name == "coord0") return s.low;
    if (name == "coord1") return s.high;
    if (name == "colour") return kIntColour;
  } else if constexpr (std::is_same_v<T, tk_uint4>) {
    if (name == "colour") return T(kIntColour);
  } else if constexpr (std::is_same_v<T, tk_float4>) {
    if (name == "coord") return s.coord;
    if (name == "x") return kCoordsInTexels[1];
    if (name == "weights") return kWeights;
    if (name == "colour" || name == "value") return kColour;
    if (name == "scale") return tk_float4{255.0f, 255.0f, 127.0f, 127.0f};
    if (name == "low") return tk_float4{0.0f, 0.0f, -127.0f, -127.0f};
    if (name == "corners") return kOtherColour;
    if (std::regex_match(name, std::regex("t[01]+"))) return texel_parity(name) ? kOtherColour : kColour;
  } else if constexpr (std::is_same_v<T, uint32_t>) {
    if (name == "value") return 0x11;
  }
  if (missing.empty()) missing = name;
  return T{};
}

// The cases of one row: one per situation, or one that fails and says why
// the entry cannot be called.
template <class R, class... A>
void add_cases(std::vector<Case>& c, const Row& row, R (*direct)(A...)) {
  if (row.params.size() != sizeof...(A)) {
    c.push_back({row.symbol, [] { return std::string(" parameter names and prototype disagree;"); }});
    return;
  }
  const bool int_coord = ((std::is_same_v<A, tk_int4>) || ... || false);
  const bool float_coord = ((std::is_same_v<A, tk_float4>) || ... || false);
  const bool named_coord = std::find(row.params.begin(), row.params.end(), "coord") != row.params.end();
  for (const Situation& s : situations(row, int_coord && named_coord, float_coord && named_coord)) {
    std::string missing;
    size_t k = 0;
    std::tuple<A...> args{argument<A>(row, row.params[k++], s, missing)...};
    if (!missing.empty())
      c.push_back({s.where + " " + row.symbol, [missing] { return " no value for parameter " + missing + ";"; }});
    else
      c.push_back(make_case(s.where, row.symbol, direct, args));
  }
}

std::vector<std::string> split(const std::string& names) {
  std::vector<std::string> v;
  for (size_t at = 0; at < names.size();) {
    size_t comma = std::min(names.find(',', at), names.size());
    v.push_back(names.substr(at, comma - at));
    at = comma + 1;
  }
  return v;
}

// trap_function raises SIGTRAP, which ends the process unless a handler
// resumes it; it is outside the register promise. Called with a handler
// installed and standard output (its message) sent to /dev/null, it must
// return after raising the signal.
volatile sig_atomic_t g_traps = 0;
Case trap_case(const Row& row) {
  return Case{std::string("call ") + row.symbol, [symbol = row.symbol]() -> std::string {
                auto entry = reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, symbol));
                if (!entry) return "no such symbol";
                struct sigaction handler {}, previous {};
                handler.sa_handler = [](int) { g_traps = g_traps + 1; };
                sigaction(SIGTRAP, &handler, &previous);
                std::fflush(stdout);
                int saved = dup(STDOUT_FILENO), null = open("/dev/null", O_WRONLY);
                dup2(null, STDOUT_FILENO);
                g_traps = 0;
                entry();
                dup2(saved, STDOUT_FILENO);
                close(null);
                close(saved);
                sigaction(SIGTRAP, &previous, nullptr);
                return g_traps == 1 ? "" : " SIGTRAP raised " + std::to_string(g_traps) + " times;";
              }};
}

std::vector<Case> cases() {
  std::vector<Case> c;
#define TK_REGISTER_ROW(c_name, symbol, bytes, border, normalized, params)               \
  {                                                                                      \
    const Row row{symbol, bytes, border, normalized, split(params)};                     \
    if (std::string(symbol) == "trap_function") c.push_back(trap_case(row));             \
    else add_cases(c, row, &c_name);                                                     \
  }
#include "register_rows.inc"
#undef TK_REGISTER_ROW
  return c;
}

TEST(RegisterState, ScalarEntriesReturnWithEveryOtherVectorRegisterKeptOrZero) {
  int checked = 0;
  for (const Case& k : cases()) {
    std::string failures = k.check();
    EXPECT_EQ(failures, "") << k.label;
    ++checked;
  }
  EXPECT_GT(checked, 700);
}

// The assembly caller itself: an entry that writes only its result leaves
// the other seven registers as they were, and one that zeroes a register it
// used is seen to.
TEST(RegisterState, CallerSeesKeptAndZeroedRegisters) {
  RegisterCall call{};
  poison(call, 7);
  call.entry = dlsym(RTLD_DEFAULT, "read_sample_UNDEFINED_QUAD_INT");
  ASSERT_NE(call.entry, nullptr);
  tk_call_with_registers(&call);
  EXPECT_TRUE(all_zero(call.out[0]));
  for (int r = 1; r < 8; ++r) EXPECT_EQ(std::memcmp(call.out[r], call.in[r], 32), 0) << "ymm" << r;
}

}  // namespace
