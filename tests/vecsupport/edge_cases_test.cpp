// Edge cases of the routines: given argument containers (the others hold
// garbage) and the expected result containers, compared in the bits that count.
#include <gtest/gtest.h>

#include <regex>

#include "routines.h"

namespace vstest {
namespace {

struct Edge {
  const char* name;
  std::vector<uint64_t> in;   // argument containers, arguments in order
  std::vector<uint64_t> out;  // result containers
};

constexpr uint64_t kOnes = ~uint64_t(0);

const Edge kEdges[] = {
    {"__ocl_sext_v1i8_v1i64", {0xDEADBE80}, {0xFFFFFFFFFFFFFF80}},
    {"__ocl_zext_v1i8_v1i64", {0xDEADBE80}, {0x80}},
    {"__ocl_trunc_v1i64_v1i16", {0x0000000100012345}, {0x2345}},
    {"__ocl_sext_v2i8_v2i16", {0x123456789ABCDEFF, 0x7F}, {kOnes, 0x7F}},
    {"__ocl_sext_v2i8_v2i16", {0x00000000000000FF, 0xFFFFFFFFFFFFFF7F}, {kOnes, 0x7F}},
    {"__ocl_trunc_v2i16_v2i8", {0x0123456789ABCDEF, 0xFEDCBA9876543210}, {0x0123456789ABCDEF, 0xFEDCBA9876543210}},
    {"__ocl_trunc_v4i64_v4i8",
     {0x1122334455667788, 0x99AABBCCDDEEFF00, 0x0102030405060708, 0xF0E0D0C0B0A09080},
     {0x55667788, 0xDDEEFF00, 0x05060708, 0xB0A09080}},
    {"__ocl_zext_v3i8_v3i16", {0xABCD1280, 0xFFFFFF01, 0x1234567F}, {128, 1, 127}},
    {"__ocl_sext_v3i8_v3i32", {0xABCD1280, 0xFFFFFF01, 0x1234567F}, {0xFFFFFF80, 1, 127}},
    {"__ocl_trunc_v3i64_v3i16", {0x1111222233334444, 0x5555666677778888, 0x9999AAAABBBBCCCC}, {0x4444, 0x8888, 0xCCCC}},
    {"__ocl_zext_v16i8_v16i64",
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x87, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0xFF},
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x87, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0xFF}},
    {"__ocl_trunc_v16i64_v16i8",
     {0xF00, 0xF01, 0xF02, 0xF03, 0xF04, 0xF05, 0xF06, 0xF07, 0xF08, 0xF09, 0xF0A, 0xF0B, 0xF0C, 0xF0D, 0xF0E, 0xF8F},
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x8F}},
    {"__ocl_trunc_double2_float2", {0x7E37E43C8800759C /* 1.0e300 */, 0x3FB999999999999A /* 0.1 */},
     {0x7F800000, 0x3DCCCCCD, 0, 0}},
    // A zero lane counts its width, whatever the container holds above it.
    {"__ocl_helper_clz_v1u8", {0xFFFFFF00}, {8}},
    {"__ocl_helper_ctz_v1u8", {0xFFFFFF00}, {8}},
    {"__ocl_helper_clz_v4u16", {0xFFFF0000, 0xABCD0000, 0, 0x80000000}, {16, 16, 16, 16}},
    {"__ocl_helper_ctz_v2u64", {0, 0}, {64, 64}},
    {"__ocl_helper_clz_v1u64", {1}, {63}},
    {"__ocl_helper_clz_v1u64", {uint64_t(1) << 32}, {31}},
    {"__ocl_helper_ctz_v1u64", {uint64_t(1) << 32}, {32}},
    {"__ocl_helper_clz_v2u8", {0xFFFFFFFFFFFFFF01, 0x5A5A5A5A5A5A5A01}, {7, 7}},
    {"__ocl_helper_ctz_v4u8", {0xFFFFFF00, 0xFFFFFF00, 0xFFFFFF00, 0xFFFFFF00}, {8, 8, 8, 8}},
    {"__ocl_helper_clz_v16u8", {0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"__ocl_helper_ctz_v16u8", {0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF},
     {7, 0, 7, 0, 7, 0, 7, 0, 7, 0, 7, 0, 7, 0, 7, 0}},
    // Only the top bit of a control lane selects the second operand.
    {"__ocl_select_v16i32",
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
      101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116,
      0x80000000, 0x7FFFFFFF, 0x80000000, 0x7FFFFFFF, 0x80000000, 0x7FFFFFFF, 0x80000000, 0x7FFFFFFF,
      0x7FFFFFFF, 0x80000000, 0x7FFFFFFF, 0x80000000, 0x7FFFFFFF, 0x80000000, 0x7FFFFFFF, 0x80000000},
     {101, 2, 103, 4, 105, 6, 107, 8, 9, 110, 11, 112, 13, 114, 15, 116}},
    {"__ocl_select_v8i64",
     {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18,
      kOnes >> 1, kOnes << 63, kOnes >> 1, kOnes << 63, kOnes, 0, kOnes >> 1, kOnes << 63},
     {1, 12, 3, 14, 15, 6, 7, 18}},
};

TEST(EdgeCases, Table) {
  std::mt19937_64 rng(81);
  for (const Edge& e : kEdges) {
    Routine r = describe(e.name);
    ASSERT_TRUE(r.shim) << e.name;
    Call call(rng);
    size_t next = 0;
    for (size_t k = 0; k < r.args.size(); ++k)
      for (int i = 0; i < r.args[k].count && next < e.in.size(); ++i) call.set_arg(r, int(k), i, e.in[next++]);
    call.run(r);
    for (size_t i = 0; i < e.out.size(); ++i)
      EXPECT_EQ(call.result(r, int(i)), low(e.out[i], r.checked_bits))
          << e.name << " result container " << i << std::hex << ": 0x" << call.result(r, int(i));
  }
}

// The code generator calls each routine by a name that spells what it does;
// the manifest's operation and lanes (which the tests above and the
// definitions follow) must say the same. The spellings, written here from
// the naming scheme: __ocl_<op>_v<N>i<A>_v<N>i<B>, __ocl_helper_<op>_v<N>u<W>,
// __ocl_trunc_double<N>_float<N> (N empty for one lane), __ocl_select_v<N>i<W>
// and __ocl_expand_mask_4x16 (16 mask bits to four 16-bit masks).
TEST(Names, SpellEachRoutinesOperationAndLanes) {
  struct Spelled {
    std::string operation;
    int from_bits, from_lanes, to_bits, to_lanes;
  };
  auto spelled = [](const std::string& name, Spelled& s) {
    std::smatch m;
    static const std::regex conversion(R"(__ocl_(zext|sext|trunc)_v(\d+)i(\d+)_v(\d+)i(\d+))");
    static const std::regex count(R"(__ocl_helper_(clz|ctz)_v(\d+)u(\d+))");
    static const std::regex narrowing(R"(__ocl_trunc_double(\d*)_float(\d*))");
    static const std::regex select(R"(__ocl_select_v(\d+)i(\d+))");
    auto n = [&](int i) { return m[i].length() ? std::stoi(m[i]) : 1; };
    if (std::regex_match(name, m, conversion)) s = {m[1], n(3), n(2), n(5), n(4)};
    else if (std::regex_match(name, m, count)) s = {m[1], n(3), n(2), n(3), n(2)};
    else if (std::regex_match(name, m, narrowing)) s = {"narrow", 64, n(1), 32, n(2)};
    else if (std::regex_match(name, m, select)) s = {"select", n(2), n(1), n(2), n(1)};
    else if (name == "__ocl_expand_mask_4x16") s = {"expand_mask", 1, 16, 16, 4};
    else return false;
    return true;
  };
  int checked = 0;
  for (const Routine& r : routines()) {
    Spelled s;
    ASSERT_TRUE(spelled(r.name, s)) << r.name << ": not a routine name of the scheme";
    EXPECT_EQ(r.operation, s.operation) << r.name;
    EXPECT_EQ(r.source.bits, s.from_bits) << r.name << " source lane bits";
    EXPECT_EQ(r.source.count, s.from_lanes) << r.name << " source lanes";
    EXPECT_EQ(r.lanes.bits, s.to_bits) << r.name << " result lane bits";
    EXPECT_EQ(r.lanes.count, s.to_lanes) << r.name << " result lanes";
    // How the lanes travel, against the containers the parameters and the
    // result take (the shim's layout, from their types): one scalar, one
    // 32-bit scalar per lane, one vector of at least as many containers, or
    // no result container (stored through pointers).
    auto travels = [](const std::string& travel, Layout l, int lanes) {
      return travel == "scalar" ? l.count == 1
             : travel == "scalars" ? l.count == lanes && l.bits == 32
             : travel == "vector" ? l.count > 1 && l.count >= lanes
             : travel == "pointers" && l.count == 0;
    };
    // (The mask expansion's one slot mixes its mask and pointers: the mask is one scalar.)
    EXPECT_TRUE(travels(r.source.travel, r.args.empty() ? Layout{1, 32} : r.args[0], r.source.count))
        << r.name << " source travels as " << r.source.travel;
    EXPECT_TRUE(travels(r.lanes.travel, r.result, r.lanes.count)) << r.name << " result travels as " << r.lanes.travel;
    ++checked;
  }
  EXPECT_EQ(checked, 141);
}

// Fixed masks: lowest and highest lane, two lanes, all lanes, upper bits only.
TEST(EdgeCases, MaskExpansion) {
  struct Case { uint32_t mask; uint16_t out[4]; };
  const Case cases[] = {{0x0001, {0x000F, 0, 0, 0}},
                        {0x8000, {0, 0, 0, 0xF000}},
                        {0x0012, {0x00F0, 0x000F, 0, 0}},
                        {0xFFFF, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
                        {0xFFFF0000, {0, 0, 0, 0}}};
  for (const Case& c : cases) {
    uint8_t in[4 + 4 * sizeof(void*)];
    uint16_t out[4] = {0x5555, 0x5555, 0x5555, 0x5555};
    uint16_t* dst[4] = {&out[0], &out[1], &out[2], &out[3]};
    std::memcpy(in, &c.mask, 4);
    std::memcpy(in + 4, dst, sizeof dst);
    describe("__ocl_expand_mask_4x16").shim(in, nullptr);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(out[j], c.out[j]) << std::hex << "mask 0x" << c.mask << " output " << j;
  }
}

}  // namespace
}  // namespace vstest
