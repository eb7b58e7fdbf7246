// The vector registers the scalar entries leave behind: every scalar read,
// decoder, translation, blend, write and address primitive is called from an
// assembly caller (call_with_registers.S) with all of ymm0..ymm7 set to
// distinct nonzero patterns (the vector arguments in the low halves of the
// first three), and every register is read back right after the return.
// What texelkit.h promises: each register that does not carry the result
// holds all 256 bits it held at the call, or zero in all 256 bits. The
// result itself must equal that of an ordinary call, which shows the
// assembly caller passes the arguments as the compiler does.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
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
template <class R, class... A, class... Given>
Case make_case(std::string label, const char* name, R (*direct)(A...), Given... given) {
  static_assert(sizeof...(A) == sizeof...(Given), "one value per parameter");
  return Case{label + " " + name, [=, args = std::tuple<A...>(A(given)...)]() -> std::string {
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

// The image every read and decoder reads: 8x8x4 texels of `Bytes` bytes,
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
template <int Bytes>
const ImageDescriptor* image() {
  alignas(16) static const ImageDescriptor d = tktest::make_descriptor(kW, kH, kD, Bytes, 0x0FFF, 0, 0, pixels());
  return &d;
}

// Coordinates: inside, one corner column outside, everything outside.
const tk_int4 kInside = {3, 4, 2, 0}, kInsideUpper = {4, 5, 3, 0};
const tk_int4 kLeftOut = {-1, 4, 2, 0}, kLeftOutUpper = {0, 5, 3, 0};
const tk_int4 kFarOut = {40, -9, 2, 0}, kFarOutUpper = {41, -8, 3, 0};
const tk_float4 kWeights = {0.25f, 0.5f, 0.75f, 0.125f};
const tk_float4 kColour = {0.2f, -0.4f, 1.7f, 0.8f};
const tk_int4 kIntColour = {1, -200, 3000, 70000};
const tk_float4 kCoords_TRUE[] = {{0.3f, 0.6f, 0.2f, 0.0f}, {-1.3f, 2.6f, -0.5f, 0.0f}};
const tk_float4 kCoords_FALSE[] = {{5.5f, 7.25f, 1.5f, 0.0f}, {-3.0f, 11.75f, 2.5f, 0.0f}};

template <class C>
C colour() {
  if constexpr (std::is_same_v<C, tk_float4>) return kColour;
  else return C(kIntColour);
}

#define TK_WHEN_FLAG_0(...)
#define TK_WHEN_FLAG_1(...) __VA_ARGS__
#define TK_WHEN_FLAG(flag, ...) TK_WHEN_FLAG_##flag(__VA_ARGS__)

std::vector<Case> cases() {
  std::vector<Case> c;
  const ImageDescriptor* image4 = image<4>();
  const void* base = pixels();
  auto texel = [] { return static_cast<void*>(g_outputs.texel); };
  const void* first_texel = pixels() + 16;  // 16-byte aligned, as 16-byte texels are

#define TK_LINEAR_CASES(DIM, O, T, B)                                                                              \
  c.push_back(make_case("inside", "read_sample_" #DIM "_NO_CLAMP_" #O "_" #T,                                      \
                        read_sample_##DIM##_NO_CLAMP_##O##_##T, kInside, kInsideUpper, kWeights, image<B>(), base)); \
  for (auto [low, high, where] : {std::tuple{kInside, kInsideUpper, "inside"},                                     \
                                  std::tuple{kLeftOut, kLeftOutUpper, "corners outside"},                          \
                                  std::tuple{kFarOut, kFarOutUpper, "all outside"}})                               \
    c.push_back(make_case(where, "read_sample_" #DIM "_CLAMP_" #O "_" #T, read_sample_##DIM##_CLAMP_##O##_##T, low, \
                          high, kWeights, image<B>(), base));
#define TK_FORMAT(O, T, B, CLS, BORDER, LIN, VAL, SOA)                                                              \
  c.push_back(make_case("inside", "read_sample_NEAREST_NO_CLAMP_" #O "_" #T, read_sample_NEAREST_NO_CLAMP_##O##_##T, \
                        kInside, image<B>(), base));                                                                \
  for (auto [coord, where] : {std::pair{kInside, "inside"}, std::pair{kLeftOut, "outside"}})                        \
    c.push_back(make_case(where, "read_sample_NEAREST_CLAMP_" #O "_" #T, read_sample_NEAREST_CLAMP_##O##_##T, coord, \
                          image<B>(), base));                                                                       \
  c.push_back(make_case("texel", "load_pixel_" #O "_" #T, load_pixel_##O##_##T, first_texel));                      \
  TK_WHEN_FLAG(VAL, c.push_back(make_case("texel", "load_value_" #O "_" #T, load_value_##O##_##T, first_texel));)   \
  c.push_back(make_case("colour", "write_sample_" #O "_" #T, write_sample_##O##_##T, colour<tk_##CLS>(), texel()));  \
  TK_WHEN_FLAG(LIN, TK_LINEAR_CASES(LINEAR1D, O, T, B) TK_LINEAR_CASES(LINEAR2D, O, T, B)                           \
                        TK_LINEAR_CASES(LINEAR3D, O, T, B))
#include "texelkit/formats.def"
#undef TK_LINEAR_CASES

#define TK_SAMPLER(MODE, NORM)                                                                                      \
  for (const tk_float4& coord : kCoords_##NORM) {                                                                   \
    c.push_back(make_case("coordinate", "trans_coord_float_" #MODE "_" #NORM "_NEAREST",                            \
                          trans_coord_float_##MODE##_##NORM##_NEAREST, coord, image4));                             \
    c.push_back(make_case("coordinate", "trans_coord_float_float_" #MODE "_" #NORM "_NEAREST",                      \
                          trans_coord_float_float_##MODE##_##NORM##_NEAREST, coord, image4, &g_outputs.out0));      \
    c.push_back(make_case("coordinate", "trans_coord_float_float_" #MODE "_" #NORM "_LINEAR",                       \
                          trans_coord_float_float_##MODE##_##NORM##_LINEAR, coord, image4, &g_outputs.out0,         \
                          &g_outputs.out1));                                                                        \
  }
#include "coords/samplers.def"

  const tk_float4 f = kCoords_FALSE[1], t0 = kColour, t1 = {0.9f, 0.1f, -2.0f, 4.0f};
  c.push_back(make_case("fallback", "read_sample_UNDEFINED_QUAD_INT", read_sample_UNDEFINED_QUAD_INT, kInside, image4, base));
  c.push_back(make_case("fallback", "read_sample_UNDEFINED_QUAD_FLOAT", read_sample_UNDEFINED_QUAD_FLOAT, kInside, image4, base));
  c.push_back(make_case("fallback", "trans_coord_float_UNDEFINED", trans_coord_float_UNDEFINED, f, image4));
  c.push_back(make_case("fallback", "trans_coord_float_float_UNDEFINED", trans_coord_float_float_UNDEFINED, f, image4,
                        &g_outputs.out0, &g_outputs.out1));
  c.push_back(make_case("helper", "Unnormalize", Unnormalize, kCoords_TRUE[1], image4));
  c.push_back(make_case("helper", "ProjectNearest", ProjectNearest, f));
  c.push_back(make_case("helper", "ProjectToEdgeInt", ProjectToEdgeInt, kFarOut, image4));
  c.push_back(make_case("helper", "frac", frac, f));
  c.push_back(make_case("helper", "luminance_post_process", luminance_post_process, t0));
  c.push_back(make_case("helper", "cvt_to_norm", cvt_to_norm, t0, tk_float4{255.0f, 255.0f, 127.0f, 127.0f},
                        tk_float4{0.0f, 0.0f, -127.0f, -127.0f}));
  c.push_back(make_case("blend", "SampleImage1DFloat", SampleImage1DFloat, t0, t1, kWeights));
  c.push_back(make_case("blend", "SampleImage2DFloat", SampleImage2DFloat, t0, t1, t1, t0, kWeights));
  c.push_back(make_case("blend", "SampleImage2DFloatCh1", SampleImage2DFloatCh1, t1, kWeights));
  c.push_back(make_case("blend", "SampleImage3DFloat", SampleImage3DFloat, t0, t1, t1, t0, t1, t0, t0, t1, kWeights));
  for (auto [coord, where] : {std::pair{kInside, "inside"}, std::pair{kLeftOut, "outside"}}) {
    c.push_back(make_case(where, "isOutOfBoundsInt", isOutOfBoundsInt, coord, image4));
    c.push_back(make_case(where, "extract_pixel_pointer_quad", extract_pixel_pointer_quad, coord, image4,
                          const_cast<void*>(base)));
  }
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
