// Every precondition the checked library tests: one violating call per case,
// which must abort with exactly one line naming the entry, the argument, the
// condition and the caller; calls that keep the rules but are very likely
// mistakes, which warn once per entry and go on (abort under
// TEXELKIT_CHECKED=strict, silent under TEXELKIT_CHECKED=quiet); and calls at
// the edge of each condition, and calls that leave alone what their entry
// does not read, which must pass without a word.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/test_image.h"

namespace {

using tktest::make_descriptor;

std::string ptr(const void* p) {
  char text[32];
  snprintf(text, sizeof text, "%p", p);
  return text;
}

struct Violation {
  const char* entry;
  std::function<void()> call;
  std::string message;  // the line after "texelkit-checked: <entry>: ", up to the caller
};

std::string this_program() {
  char path[512];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return std::string(path, n > 0 ? size_t(n) : 0);
}

// The caller's address in this program from a report's "(caller
// <program>+0x<offset>)", or null when the line does not end so.
const void* caller_in_report(const std::string& line) {
  static const std::regex caller(R"( \(caller (.+)\+0x([0-9a-f]+)\)\n$)");
  std::smatch m;
  if (!std::regex_search(line, m, caller) || m[1] != this_program()) return nullptr;
  Dl_info self;
  if (!dladdr(reinterpret_cast<void*>(&this_program), &self)) return nullptr;
  return static_cast<const char*>(self.dli_fbase) + std::stoul(m[2], nullptr, 16);
}

// The report is one line: the entry, the message, then the caller, which
// lies in this program (the call's lambda).
void expect_report(const tktest::ChildResult& result, const char* entry, const std::string& message) {
  EXPECT_TRUE(result.aborted) << entry;
  std::string head = std::string("texelkit-checked: ") + entry + ": " + message + " (caller ";
  EXPECT_EQ(result.stderr_text.substr(0, head.size()), head);
  EXPECT_EQ(std::count(result.stderr_text.begin(), result.stderr_text.end(), '\n'), 1) << result.stderr_text;
  const void* caller = caller_in_report(result.stderr_text);
  Dl_info self, at;
  ASSERT_NE(caller, nullptr) << result.stderr_text;
  ASSERT_TRUE(dladdr(reinterpret_cast<void*>(&this_program), &self) && dladdr(caller, &at));
  EXPECT_EQ(at.dli_fbase, self.dli_fbase) << result.stderr_text;
}

alignas(64) unsigned char memory[4096];
unsigned char* const aligned_bytes = memory;
unsigned char* const off4 = memory + 4;

TEST(Checked, EveryViolationAbortsWithItsLine) {
  ImageDescriptor image = make_descriptor(4, 4, 1, 4, 0x00FF);  // pitch (4, 16, 16, 0)
  alignas(32) unsigned char raw[sizeof(ImageDescriptor) + 16];
  auto* misaligned = reinterpret_cast<ImageDescriptor*>(raw + 4);
  ImageDescriptor bad_max = image;
  bad_max.maxCoord.x = 4;
  ImageDescriptor bad_sizef = image;
  bad_sizef.sizeF.y = 4.5f;
  ImageDescriptor padded = make_descriptor(4, 4, 1, 16, 0x00FF, 8);  // rows 72 bytes apart
  ImageDescriptor row = make_descriptor(4, 1, 1, 4, 0x000F);         // pitch (4, 16, 16, 0): natural y, z
  ImageDescriptor group = make_descriptor(6, 5, 1, 2, 0x00FF, 0, 0, aligned_bytes);
  ImageDescriptor group16 = make_descriptor(6, 5, 1, 16, 0x00FF, 0, 0, off4);
  ImageDescriptor no_pixels = make_descriptor(6, 5, 1, 2, 0x00FF, 0, 0, nullptr);

  alignas(16) tk_int4 corner[2];
  alignas(16) tk_int4 out[2];
  const tk_float4 nan_x = {tktest::kNaN, 0.5f, 0.0f, 0.0f};
  ImageDescriptor square = make_descriptor(4, 4, 1, 4, 0x00FF);
  // The corners a NaN gives under REPEAT, and the corners of 1.75 under NONE
  // on a one-row image: (1, -1, -1, 0) reads a row and a slice before it.
  alignas(16) tk_int4 nan_corner[2], row_corner[2], plane_corner[2];
  trans_coord_float_float_REPEAT_TRUE_LINEAR(nan_x, &square, &nan_corner[0], &nan_corner[1]);
  // z = 0.0 under NONE on a 2D image gives a lower z corner of -1, which a
  // boundsMask of 0x00FF leaves untested.
  trans_coord_float_float_NONE_FALSE_LINEAR(tk_float4{2.0f, 2.0f, 0.0f, 0.0f}, &square, &plane_corner[0],
                                            &plane_corner[1]);
  ImageDescriptor x_only = make_descriptor(4, 4, 1, 4, 0x000F);
  trans_coord_float_float_NONE_FALSE_LINEAR(tk_float4{1.75f, 0.0f, 0.0f, 0.0f}, &row, &row_corner[0], &row_corner[1]);
  ASSERT_EQ(nan_corner[0].x, -2147483644);
  char nan_text[96];
  snprintf(nan_text, sizeof nan_text, "coord0 (-2147483644,%d,%d,%d) outside the image (maxCoord 3,3,0) on axis x",
           nan_corner[0].y, nan_corner[0].z, nan_corner[0].w);

  alignas(32) tk_uint8 r8, g8[2], b8, a8;
  alignas(16) tk_uint4 r4, g4, b4, a4[2];
  alignas(64) tk_uint16 r16, g16, b16, a16[2];
  auto* a16_off16 = reinterpret_cast<tk_uint16*>(reinterpret_cast<unsigned char*>(a16) + 16);
  auto* g16_off16 = reinterpret_cast<tk_uint16*>(reinterpret_cast<unsigned char*>(&g16) + 16);
  const tk_int16 zero16 = {};
  tk_int16 x16_outside = {};
  x16_outside[15] = 6;
  void* const texels16[16] = {memory, memory, memory, memory, memory, memory, memory, memory,
                              memory, memory, memory, memory, memory, memory, memory, off4};
  auto* g4_overlap = reinterpret_cast<tk_uint4*>(reinterpret_cast<unsigned char*>(&r4) + 12);
  unsigned char* outB = reinterpret_cast<unsigned char*>(&b4) + 2;
  const tk_int4 zero4 = {0, 0, 0, 0};
  const tk_int8 zero8 = {0, 0, 0, 0, 0, 0, 0, 0};
  const tk_uint4 ones = {1, 1, 1, 1};
  const tk_float4 half = {0.5f, 0.5f, 0.5f, 0.5f};
  void* slot[8];
  void** slot5_off = reinterpret_cast<void**>(reinterpret_cast<unsigned char*>(&slot[5]) + 2);

  const Violation cases[] = {
      // The descriptor: present, aligned, extents that agree.
      {"read_sample_NEAREST_CLAMP_R_UNORM_INT8",
       [&] { read_sample_NEAREST_CLAMP_R_UNORM_INT8(zero4, nullptr, aligned_bytes); }, "image is a null pointer"},
      {"read_sample_NEAREST_CLAMP_R_UNORM_INT8",
       [&] { read_sample_NEAREST_CLAMP_R_UNORM_INT8(zero4, misaligned, aligned_bytes); },
       "image " + ptr(misaligned) + " not 16-byte aligned"},
      {"trans_coord_float_CLAMP_TO_EDGE_TRUE_NEAREST",
       [&] { trans_coord_float_CLAMP_TO_EDGE_TRUE_NEAREST(half, &bad_max); },
       "image maxCoord.x 4 is not sizeF.x - 1 (sizeF.x 4)"},
      {"trans_coord_float_float_REPEAT_TRUE_LINEAR",
       [&] { trans_coord_float_float_REPEAT_TRUE_LINEAR(half, &bad_sizef, &out[0], &out[1]); },
       "image sizeF.y 4.5 is not size.y (4)"},
      // Null pointers the entries dereference.
      {"read_sample_NEAREST_NO_CLAMP_R_FLOAT",
       [&] { read_sample_NEAREST_NO_CLAMP_R_FLOAT(zero4, &image, nullptr); }, "base is a null pointer"},
      {"read_sample_LINEAR3D_CLAMP_RGBA_UNORM_INT8",
       [&] { read_sample_LINEAR3D_CLAMP_RGBA_UNORM_INT8(zero4, zero4, half, &image, nullptr); },
       "base is a null pointer"},
      {"soa4_read_sample_NEAREST_NO_CLAMP_R_UNSIGNED_INT16",
       [&] {
         soa4_read_sample_NEAREST_NO_CLAMP_R_UNSIGNED_INT16(&no_pixels, zero4, zero4, aligned_bytes, &r4, &g4, &b4,
                                                            &a4[0]);
       },
       "image pixels is a null pointer"},
      {"soa8_read_sample_NEAREST_NO_CLAMP_RGBA_UNSIGNED_INT8",
       [&] { soa8_read_sample_NEAREST_NO_CLAMP_RGBA_UNSIGNED_INT8(&group, zero8, zero8, nullptr, &r8, &g8[0], &b8, &a8); },
       "base is a null pointer"},
      {"write_sample_RGBA_FLOAT", [&] { write_sample_RGBA_FLOAT(half, nullptr); }, "texel is a null pointer"},
      {"write_sample_R_UNORM_INT8", [&] { write_sample_R_UNORM_INT8(half, nullptr); }, "texel is a null pointer"},
      {"load_pixel_RG_HALF_FLOAT", [&] { load_pixel_RG_HALF_FLOAT(nullptr); }, "texel is a null pointer"},
      {"load_value_LUMINANCE_UNORM_INT8", [&] { load_value_LUMINANCE_UNORM_INT8(nullptr); }, "texel is a null pointer"},
      {"trans_coord_float_float_CLAMP_TO_EDGE_FALSE_LINEAR",
       [&] { trans_coord_float_float_CLAMP_TO_EDGE_FALSE_LINEAR(half, &image, nullptr, &out[1]); },
       "out0 is a null pointer"},
      {"soa8_write_sample_RG_UNSIGNED_INT16",
       [&] {
         soa8_write_sample_RG_UNSIGNED_INT16(memory, memory, nullptr, memory, memory, memory, memory, memory,
                                             tk_uint8{}, tk_uint8{}, tk_uint8{}, tk_uint8{});
       },
       "texel2 is a null pointer"},
      {"soa4_load_pixel_RGBA_UNSIGNED_INT8_oob",
       [&] {
         soa4_load_pixel_RGBA_UNSIGNED_INT8_oob(tk_int4{0, -1, 0, 0}, nullptr, nullptr, nullptr, nullptr, &r4, &g4,
                                                &b4, &a4[0]);
       },
       "texel1 is a null pointer"},
      {"soa4_read_sample_NEAREST_CLAMP_R_UNSIGNED_INT8",
       [&] { soa4_read_sample_NEAREST_CLAMP_R_UNSIGNED_INT8(&group, zero4, zero4, nullptr, &r4, &g4, nullptr, &a4[0]); },
       "outB is a null pointer"},
      // Structure-of-arrays outputs that overlap, and gather masks.
      {"soa4_read_sample_NEAREST_CLAMP_R_UNSIGNED_INT8",
       [&] {
         soa4_read_sample_NEAREST_CLAMP_R_UNSIGNED_INT8(&group, zero4, zero4, nullptr, &r4, g4_overlap, &b4, &a4[0]);
       },
       "outG " + ptr(g4_overlap) + " overlaps outR " + ptr(&r4) + " (16 bytes each)"},
      {"soa16_load_pixel_RGBA_UNSIGNED_INT8",
       [&] {
         soa16_load_pixel_RGBA_UNSIGNED_INT8(memory, memory, memory, memory, memory, memory, memory, memory, memory,
                                             memory, memory, memory, memory, memory, memory, memory, &r16, &g16,
                                             &b16, &b16);
       },
       "outA " + ptr(&b16) + " overlaps outB " + ptr(&b16) + " (64 bytes each)"},
      // A gather lane of positive mask value is inactive, but its texel may be read.
      {"soa4_load_pixel_RGBA_UNSIGNED_INT8_oob",
       [&] {
         soa4_load_pixel_RGBA_UNSIGNED_INT8_oob(tk_int4{-1, 0, 1, 0}, memory, nullptr, nullptr, nullptr, &r4, &g4, &b4,
                                                &a4[0]);
       },
       "texel2 is a null pointer, and work-item 2 inside 0x00000001 is positive: its texel may be read"},
      {"soa16_load_pixel_RGBA_UNSIGNED_INT8_oob",
       [&] {
         tk_int16 mask = {};
         mask[14] = INT32_MIN;
         mask[15] = INT32_MAX;
         soa16_load_pixel_RGBA_UNSIGNED_INT8_oob(mask, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, memory,
                                                 nullptr, &r16, &g16, &b16, &a16[0]);
       },
       "texel15 is a null pointer, and work-item 15 inside 0x7fffffff is positive: its texel may be read"},
      {"soa8_load_pixel_RGBA_UNSIGNED_INT8_oob",
       [&] {
         soa8_load_pixel_RGBA_UNSIGNED_INT8_oob(tk_int8{0, 0, 0, 0, 0, INT32_MIN + 5, 0, 0}, memory, memory, memory,
                                                memory, memory, nullptr, memory, memory, &r8, &g8[0], &b8, &a8);
       },
       "texel5 is a null pointer"},
      // 16-byte texels and int4 outputs.
      {"load_pixel_RGBA_FLOAT", [&] { load_pixel_RGBA_FLOAT(off4); }, "texel " + ptr(off4) + " not 16-byte aligned"},
      {"write_sample_RGBA_UNSIGNED_INT32", [&] { write_sample_RGBA_UNSIGNED_INT32(ones, off4); },
       "texel " + ptr(off4) + " not 16-byte aligned"},
      {"read_sample_NEAREST_NO_CLAMP_RGBA_FLOAT",
       [&] { read_sample_NEAREST_NO_CLAMP_RGBA_FLOAT(tk_int4{1, 1, 0, 0}, &padded, aligned_bytes); },
       "coord (1,1,0,0) addresses texel " + ptr(aligned_bytes + 88) + ", not 16-byte aligned"},
      {"read_sample_LINEAR2D_CLAMP_RGBA_FLOAT",
       [&] { read_sample_LINEAR2D_CLAMP_RGBA_FLOAT(zero4, tk_int4{1, 1, 0, 0}, half, &padded, off4); },
       "corner T00 (0,0,0,0) addresses texel " + ptr(off4) + ", not 16-byte aligned"},
      {"trans_coord_float_float_NONE_FALSE_NEAREST",
       [&] { trans_coord_float_float_NONE_FALSE_NEAREST(half, nullptr, reinterpret_cast<tk_int4*>(off4)); },
       "out " + ptr(off4) + " not 16-byte aligned"},
      {"trans_coord_float_float_MIRRORED_REPEAT_TRUE_LINEAR",
       [&] {
         trans_coord_float_float_MIRRORED_REPEAT_TRUE_LINEAR(half, &image, &out[0],
                                                             reinterpret_cast<tk_int4*>(off4 + 8));
       },
       "out1 " + ptr(off4 + 8) + " not 16-byte aligned"},
      // Coordinates of reads without a bounds test.
      {"read_sample_NEAREST_NO_CLAMP_RGBA_UNORM_INT8",
       [&] { read_sample_NEAREST_NO_CLAMP_RGBA_UNORM_INT8(tk_int4{5, 0, 0, 0}, &image, aligned_bytes); },
       "coord (5,0,0,0) outside the image (maxCoord 3,3,0) on axis x"},
      {"read_sample_NEAREST_NO_CLAMP_R_SIGNED_INT16",
       [&] { read_sample_NEAREST_NO_CLAMP_R_SIGNED_INT16(tk_int4{0, -1, 0, 0}, &image, aligned_bytes); },
       "coord (0,-1,0,0) outside the image (maxCoord 3,3,0) on axis y"},
      {"read_sample_LINEAR1D_NO_CLAMP_R_FLOAT",
       [&] { read_sample_LINEAR1D_NO_CLAMP_R_FLOAT(row_corner[0], row_corner[1], half, &row, aligned_bytes + 64); },
       "coord0 (1,-1,-1,0) outside the image (maxCoord 3,0,0) on axis y; if the image lacks axis y, pitch.y must be "
       "0 (it is 16)"},
      {"read_sample_LINEAR2D_NO_CLAMP_RGBA_UNORM_INT8",
       [&] { read_sample_LINEAR2D_NO_CLAMP_RGBA_UNORM_INT8(nan_corner[0], nan_corner[1], half, &square, aligned_bytes); },
       nan_text},
      {"read_sample_LINEAR3D_NO_CLAMP_DEPTH_FLOAT",
       [&] { read_sample_LINEAR3D_NO_CLAMP_DEPTH_FLOAT(zero4, tk_int4{1, 4, 0, 0}, half, &image, aligned_bytes); },
       "coord1 (1,4,0,0) outside the image (maxCoord 3,3,0) on axis y"},
      // A NONE translation of z = 0.0 on a 2D image whose pitch.z is not 0.
      {"read_sample_LINEAR2D_NO_CLAMP_R_FLOAT",
       [&] { read_sample_LINEAR2D_NO_CLAMP_R_FLOAT(plane_corner[0], plane_corner[1], half, &square, aligned_bytes); },
       "coord0 (1,1,-1,0) outside the image (maxCoord 3,3,0) on axis z; if the image lacks axis z, pitch.z must be 0 "
       "(it is 64)"},
      // Reads with the bounds test, on the axes boundsMask leaves untested.
      {"read_sample_LINEAR2D_CLAMP_R_UNORM_INT8",
       [&] { read_sample_LINEAR2D_CLAMP_R_UNORM_INT8(plane_corner[0], plane_corner[1], half, &square, aligned_bytes); },
       "corner T00 (1,1,-1,0) outside the image (maxCoord 3,3,0) on axis z; if the image lacks axis z, pitch.z must "
       "be 0 (it is 64)"},
      {"read_sample_NEAREST_CLAMP_RG_HALF_FLOAT",
       [&] { read_sample_NEAREST_CLAMP_RG_HALF_FLOAT(tk_int4{0, 4, 0, 0}, &x_only, aligned_bytes); },
       "coord (0,4,0,0) outside the image (maxCoord 3,3,0) on axis y"},
      {"soa4_read_sample_NEAREST_CLAMP_R_UNSIGNED_INT8",
       [&] {
         ImageDescriptor d = x_only;
         d.pixels = aligned_bytes;
         soa4_read_sample_NEAREST_CLAMP_R_UNSIGNED_INT8(&d, zero4, tk_int4{0, 0, 0, -1}, nullptr, &r4, &g4, &b4,
                                                        &a4[0]);
       },
       "work-item 3 coord (0,-1,0,0) outside the image (maxCoord 3,3,0) on axis y"},
      {"soa4_read_sample_NEAREST_NO_CLAMP_R_UNSIGNED_INT16",
       [&] {
         soa4_read_sample_NEAREST_NO_CLAMP_R_UNSIGNED_INT16(&group, tk_int4{0, 1, 6, 0}, zero4, nullptr, &r4, &g4,
                                                            &b4, &a4[0]);
       },
       "work-item 2 coord (6,0,0,0) outside the image (maxCoord 5,4,0) on axis x"},
      {"soa4_read_sample_NEAREST_CLAMP_RGBA_UNSIGNED_INT32",
       [&] {
         soa4_read_sample_NEAREST_CLAMP_RGBA_UNSIGNED_INT32(&group16, zero4, zero4, nullptr, &r4, &g4, &b4, &a4[0]);
       },
       "work-item 0 coord (0,0,0,0) addresses texel " + ptr(off4) + ", not 16-byte aligned"},
      // Outputs of the structure-of-arrays entries.
      {"soa8_read_sample_NEAREST_CLAMP_RGBA_UNSIGNED_INT8",
       [&] {
         auto* g = reinterpret_cast<tk_uint8*>(reinterpret_cast<unsigned char*>(g8) + 16);
         soa8_read_sample_NEAREST_CLAMP_RGBA_UNSIGNED_INT8(&group, zero8, zero8, aligned_bytes, &r8, g, &b8, &a8);
       },
       "outG " + ptr(reinterpret_cast<unsigned char*>(g8) + 16) + " not 32-byte aligned"},
      {"soa4_load_pixel_RGBA_UNSIGNED_INT8",
       [&] {
         auto* a = reinterpret_cast<tk_uint4*>(reinterpret_cast<unsigned char*>(a4) + 8);
         soa4_load_pixel_RGBA_UNSIGNED_INT8(memory, memory, memory, memory, &r4, &g4, &b4, a);
       },
       "outA " + ptr(reinterpret_cast<unsigned char*>(a4) + 8) + " not 16-byte aligned"},
      {"soa4_read_sample_NEAREST_NO_CLAMP_RG_UNSIGNED_INT8",
       [&] {
         soa4_read_sample_NEAREST_NO_CLAMP_RG_UNSIGNED_INT8(&group, zero4, zero4, nullptr, &r4, &g4,
                                                            reinterpret_cast<tk_uint4*>(outB), &a4[0]);
       },
       "outB " + ptr(outB) + " not 4-byte aligned"},
      {"soa4_write_sample_RGBA_UNSIGNED_INT32",
       [&] { soa4_write_sample_RGBA_UNSIGNED_INT32(memory, memory + 16, memory + 32, off4, ones, ones, ones, ones); },
       "texel3 " + ptr(off4) + " not 16-byte aligned"},
      // 16 work-items: 32-byte vector outputs, the last work-item's lanes.
      {"soa16_read_sample_NEAREST_CLAMP_RGBA_UNSIGNED_INT8",
       [&] {
         soa16_read_sample_NEAREST_CLAMP_RGBA_UNSIGNED_INT8(&group, zero16, zero16, aligned_bytes, &r16, &g16, &b16,
                                                            a16_off16);
       },
       "outA " + ptr(a16_off16) + " not 32-byte aligned"},
      {"soa16_load_pixel_RGBA_UNSIGNED_INT8_oob",
       [&] {
         soa16_load_pixel_RGBA_UNSIGNED_INT8_oob(zero16, memory, memory, memory, memory, memory, memory, memory, memory,
                                                 memory, memory, memory, memory, memory, memory, memory, memory,
                                                 &r16, g16_off16, &b16, &a16[1]);
       },
       "outG " + ptr(g16_off16) + " not 32-byte aligned"},
      {"soa16_read_sample_NEAREST_NO_CLAMP_R_UNSIGNED_INT16",
       [&] {
         soa16_read_sample_NEAREST_NO_CLAMP_R_UNSIGNED_INT16(&group, x16_outside, zero16, nullptr, &r16, &g16, &b16,
                                                             &a16[0]);
       },
       "work-item 15 coord (6,0,0,0) outside the image (maxCoord 5,4,0) on axis x"},
      {"soa16_write_sample_RGBA_UNSIGNED_INT32",
       [&] {
         void* const* t = texels16;
         soa16_write_sample_RGBA_UNSIGNED_INT32(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10],
                                                t[11], t[12], t[13], t[14], t[15], tk_uint16{}, tk_uint16{},
                                                tk_uint16{}, tk_uint16{});
       },
       "texel15 " + ptr(off4) + " not 16-byte aligned"},
      // Stores of the group address slots, the fallback's channels and the mask expansion.
      {"soa8_extract_pixel_pointer_quad_rw",
       [&] {
         soa8_extract_pixel_pointer_quad_rw(&image, zero8, zero8, memory, &slot[0], &slot[1], &slot[2], &slot[3],
                                            &slot[4], slot5_off, &slot[6], &slot[7]);
       },
       "addr5 " + ptr(slot5_off) + " not " + std::to_string(alignof(void*)) + "-byte aligned"},
      {"soa4_read_sample_UNDEFINED_QUAD_INT",
       [&] { soa4_read_sample_UNDEFINED_QUAD_INT(nullptr, zero4, zero4, nullptr, &r4, &g4, nullptr, &a4[0]); },
       "outB is a null pointer"},
      {"soa16_read_sample_UNDEFINED_QUAD_INT",
       [&] {
         soa16_read_sample_UNDEFINED_QUAD_INT(nullptr, zero16, zero16, nullptr, &r16, &g16, g16_off16, &a16[0]);
       },
       "outB " + ptr(g16_off16) + " overlaps outG " + ptr(&g16) + " (64 bytes each)"},
      {"__ocl_expand_mask_4x16",
       [&] {
         uint16_t dst[4];
         __ocl_expand_mask_4x16(0xFFFF, &dst[0], &dst[1], reinterpret_cast<uint16_t*>(off4 + 1), &dst[3]);
       },
       "dst2 " + ptr(off4 + 1) + " not 2-byte aligned"},
  };
  for (const Violation& c : cases) expect_report(tktest::run_in_child(c.call), c.entry, c.message);
}

// The caller in a report is the function that called the entry: its
// address resolves to that function (here through the dynamic symbol table;
// addr2line does the same from a program's symbols or line tables).
extern "C" __attribute__((noinline, visibility("default"))) void texelkit_checked_bad_caller() {
  read_sample_NEAREST_NO_CLAMP_R_FLOAT(tk_int4{0, 0, 0, 0}, nullptr, aligned_bytes);
  asm volatile("");  // the call is not a tail call
}

TEST(Checked, TheReportNamesTheCaller) {
  tktest::ChildResult result = tktest::run_in_child([] { texelkit_checked_bad_caller(); });
  expect_report(result, "read_sample_NEAREST_NO_CLAMP_R_FLOAT", "image is a null pointer");
  Dl_info at;
  const void* caller = caller_in_report(result.stderr_text);
  ASSERT_TRUE(caller && dladdr(caller, &at));
  EXPECT_STREQ(at.dli_sname, "texelkit_checked_bad_caller");
}

// Calls whose result the rules define but which a runtime very likely did
// not mean: a CLAMP read whose boundsMask selects an axis of size 0 or
// less, which every coordinate lies outside of. Each is one entry's call
// and the warning it gets.
struct Warning {
  const char* entry;
  std::function<void()> call;
  const char* message;
};

const ImageDescriptor lacks_z = make_descriptor(4, 4, 0, 4, 0x0FFF);
const ImageDescriptor lacks_y = make_descriptor(4, 0, 0, 4, 0x00FF);
const ImageDescriptor negative_z = [] {
  ImageDescriptor d = make_descriptor(4, 4, 1, 4, 0x0FFF);
  d.size.z = -1;
  d.maxCoord.z = -2;
  return d;
}();

const std::vector<Warning>& warnings() {
  static const tk_int4 zero4 = {0, 0, 0, 0};
  static const tk_float4 half = {0.5f, 0.5f, 0.5f, 0.5f};
  static const std::vector<Warning> cases = {
      {"read_sample_NEAREST_CLAMP_RGBA_UNORM_INT8",
       [] { read_sample_NEAREST_CLAMP_RGBA_UNORM_INT8(zero4, &lacks_z, nullptr); },
       "image boundsMask 0x0fff selects axis z, which the image lacks (size.z 0): every coordinate is outside"},
      {"read_sample_NEAREST_CLAMP_R_FLOAT", [] { read_sample_NEAREST_CLAMP_R_FLOAT(zero4, &lacks_y, nullptr); },
       "image boundsMask 0x00ff selects axis y, which the image lacks (size.y 0): every coordinate is outside"},
      {"read_sample_LINEAR2D_CLAMP_R_FLOAT",
       [] { read_sample_LINEAR2D_CLAMP_R_FLOAT(zero4, zero4, half, &negative_z, nullptr); },
       "image boundsMask 0x0fff selects axis z of negative size (size.z -1): every coordinate is outside"},
      {"soa4_read_sample_NEAREST_CLAMP_R_UNSIGNED_INT8",
       [] {
         alignas(16) tk_uint4 r, g, b, a;
         ImageDescriptor d = lacks_z;
         soa4_read_sample_NEAREST_CLAMP_R_UNSIGNED_INT8(&d, zero4, zero4, nullptr, &r, &g, &b, &a);
       },
       "image boundsMask 0x0fff selects axis z, which the image lacks (size.z 0): every coordinate is outside"},
      {"soa16_read_sample_NEAREST_CLAMP_RG_UNSIGNED_INT16",
       [] {
         alignas(64) tk_uint16 r, g, b, a;
         ImageDescriptor d = lacks_y;
         soa16_read_sample_NEAREST_CLAMP_RG_UNSIGNED_INT16(&d, tk_int16{}, tk_int16{}, nullptr, &r, &g, &b, &a);
       },
       "image boundsMask 0x00ff selects axis y, which the image lacks (size.y 0): every coordinate is outside"},
  };
  return cases;
}

// The calls go on (nothing is read: no texel pointer is needed) and each
// entry writes its warning once in the process, however often and with
// whichever suspicious descriptor it is called, with the caller as an
// abort line names it.
TEST(Checked, SuspiciousCallsWarnOncePerEntry) {
  std::string want;
  for (const Warning& w : warnings())
    want += std::string("texelkit-checked: ") + w.entry + ": warning: " + w.message + "\n";
  std::string lines = tktest::stderr_of([] {
    for (int round = 0; round < 3; ++round)
      for (const Warning& w : warnings()) w.call();
    read_sample_NEAREST_CLAMP_RGBA_UNORM_INT8(tk_int4{}, &lacks_y, nullptr);  // another condition, same entry
  });
  EXPECT_EQ(tktest::without_callers(lines), want);
}

// TEXELKIT_CHECKED=strict makes each warning an abort with its line;
// TEXELKIT_CHECKED=quiet silences them.
TEST(Checked, StrictAbortsAndQuietSilences) {
  for (const Warning& w : warnings()) {
    tktest::ChildResult strict = tktest::run_in_child([&] {
      setenv("TEXELKIT_CHECKED", "strict", 1);
      w.call();
    });
    expect_report(strict, w.entry, std::string(w.message) + " (TEXELKIT_CHECKED=strict)");
  }
  tktest::ChildResult quiet = tktest::run_in_child([] {
    setenv("TEXELKIT_CHECKED", "quiet", 1);
    for (const Warning& w : warnings()) w.call();
  });
  EXPECT_FALSE(quiet.aborted);
  EXPECT_EQ(quiet.exit_status, 0);
  EXPECT_EQ(quiet.stderr_text, "");
}

// Calls at the edge of a condition that break nothing and must go through.
TEST(Checked, CallsThatKeepThePreconditionsPass) {
  ImageDescriptor flat = make_descriptor(4, 4, 0, 4, 0x00FF);  // no z axis, but a natural pitch.z
  ImageDescriptor all_lanes = make_descriptor(4, 4, 1, 4, 0xFFFF);  // w selected with size.w 0
  ImageDescriptor rgba32 = make_descriptor(4, 4, 1, 16, 0x00FF);
  ImageDescriptor x_only = make_descriptor(4, 4, 1, 4, 0x000F);
  // Fields an entry does not read hold anything: here the extents of a 2D
  // image whose z lanes of maxCoord and sizeF, and every lane of size and
  // sizeF but the ones noted, were never filled in.
  ImageDescriptor partial = make_descriptor(4, 4, 1, 4, 0x00FF);
  partial.maxCoord.z = 7;
  partial.sizeF = tk_float4{tktest::kNaN, -3.5f, 1e9f, 2.0f};
  ImageDescriptor only_size = partial;  // size and boundsMask: what a CLAMP read reads
  only_size.maxCoord = tk_int4{99, -5, 1234, 0};
  ImageDescriptor only_max = partial;  // maxCoord: ProjectToEdgeInt and the group bounds test
  only_max.size = tk_int4{0, -7, 123, 9};
  // maxCoord and sizeF agree on x and y; z is an axis of size 0 (maxCoord -1)
  ImageDescriptor flat_extents = make_descriptor(4, 4, 0, 4, 0x00FF);
  flat_extents.sizeF.z = 5.0f;
  flat_extents.size = tk_int4{-1, -1, -1, -1};
  ImageDescriptor odd_sizef = make_descriptor(4, 4, 1, 4, 0x00FF);
  odd_sizef.sizeF.y = 4.5f;
  ImageDescriptor no_pixels = make_descriptor(4, 4, 1, 4, 0x00FF, 0, 0, nullptr);
  ImageDescriptor with_pixels = make_descriptor(4, 4, 1, 4, 0x00FF, 0, 0, aligned_bytes);
  alignas(16) tk_int4 out, out1;
  alignas(16) tk_uint4 r, g, b, a;
  const std::function<void()> calls[] = {
      // coordinate 0 on an axis of size 0 adds nothing to the address
      [&] { read_sample_NEAREST_NO_CLAMP_R_UNORM_INT8(tk_int4{3, 3, 0, 9}, &flat, aligned_bytes); },
      [&] { read_sample_LINEAR2D_NO_CLAMP_R_FLOAT(tk_int4{0, 0, 0, -1}, tk_int4{3, 3, 0, 7}, tk_float4{}, &flat,
                                                 aligned_bytes); },
      // outside a CLAMP read nothing is read, so a misaligned base is harmless
      [&] { read_sample_NEAREST_CLAMP_RGBA_FLOAT(tk_int4{4, 0, 0, 0}, &rgba32, off4); },
      [&] { read_sample_NEAREST_CLAMP_R_FLOAT(tk_int4{0, 0, 0, 0}, &all_lanes, aligned_bytes); },
      // a border read loads nothing, so its untested axes do not matter
      [&] { read_sample_NEAREST_CLAMP_R_FLOAT(tk_int4{4, 9, 0, 0}, &x_only, aligned_bytes); },
      // NONE_FALSE translations do not read the descriptor
      [&] { trans_coord_float_float_NONE_FALSE_NEAREST(tk_float4{}, nullptr, &out); },
      // the bounds primitives take any field values: no warning for an axis boundsMask selects but the
      // image lacks, no agreement of extents
      [&] { isOutOfBoundsInt(tk_int4{}, &all_lanes); },
      [&] { isOutOfBoundsInt(tk_int4{}, &lacks_z); },
      [&] { extract_pixel_pointer_quad(tk_int4{}, &partial, nullptr); },
      // the stores of the address slots, fallback channels and mask outputs, where each may go
      [&] {
        void* slot[4];
        soa4_extract_pixel_pointer_quad_ro(&partial, tk_int4{}, tk_int4{}, nullptr, &slot[0], &slot[1], &slot[2],
                                           &slot[3]);
      },
      [&] { soa4_read_sample_UNDEFINED_QUAD_INT(nullptr, tk_int4{}, tk_int4{}, nullptr, &r, &g, &b, &a); },
      [&] {
        uint16_t dst[4];
        __ocl_expand_mask_4x16(0x1234, &dst[0], &dst[1], &dst[2], &dst[3]);
      },
      // fields and lanes the entry does not read
      [&] { read_sample_NEAREST_CLAMP_R_FLOAT(tk_int4{1, 2, 0, 0}, &only_size, aligned_bytes); },
      [&] { read_sample_NEAREST_NO_CLAMP_R_FLOAT(tk_int4{1, 2, 0, 0}, &only_size, aligned_bytes); },
      [&] { ProjectToEdgeInt(tk_int4{5, -1, 0, 0}, &only_max); },
      [&] { soa4_isInsideBoundsInt_ro(&only_max, tk_int4{}, tk_int4{}); },
      [&] { trans_coord_float_CLAMP_TO_EDGE_FALSE_NEAREST(tk_float4{}, &only_max); },
      [&] { trans_coord_float_float_MIRRORED_REPEAT_TRUE_LINEAR(tk_float4{}, &flat_extents, &out, &out1); },
      [&] { trans_coord_float_CLAMP_TO_EDGE_TRUE_NEAREST(tk_float4{}, &flat_extents); },
      [&] { Unnormalize(tk_float4{}, &odd_sizef); },
      [&] { trans_coord_float_NONE_TRUE_NEAREST(tk_float4{}, &odd_sizef); },
      // base and pixels where the entry does not read them
      [&] { read_sample_NEAREST_CLAMP_R_FLOAT(tk_int4{4, 0, 0, 0}, &x_only, nullptr); },
      [&] {
        soa4_read_sample_NEAREST_NO_CLAMP_R_UNSIGNED_INT8(&with_pixels, tk_int4{}, tk_int4{}, nullptr, &r, &g, &b, &a);
      },
      [&] {
        soa4_read_sample_NEAREST_CLAMP_RGBA_UNSIGNED_INT8(&no_pixels, tk_int4{}, tk_int4{}, aligned_bytes, &r, &g, &b,
                                                          &a);
      },
      // masked lanes of a gather are never read; mask values of any sign are valid
      [&] { soa4_load_pixel_RGBA_UNSIGNED_INT8_oob(tk_int4{}, nullptr, nullptr, nullptr, nullptr, &r, &g, &b, &a); },
      [&] {
        soa4_load_pixel_RGBA_UNSIGNED_INT8_oob(tk_int4{1, 0, INT32_MIN, 0x1b3046d7}, memory, nullptr, memory, memory,
                                               &r, &g, &b, &a);
      },
      [&] {
        alignas(32) tk_uint8 r8, g8, b8, a8;
        soa8_load_pixel_RGBA_UNSIGNED_INT8_oob(tk_int8{0, 2, 0, -2, 0, 0, INT32_MAX, 0}, nullptr, memory, nullptr,
                                               memory, nullptr, nullptr, memory, nullptr, &r8, &g8, &b8, &a8);
      },
  };
  for (const auto& call : calls) {
    tktest::ChildResult result = tktest::run_in_child(call);
    EXPECT_FALSE(result.aborted);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.stderr_text, "");
  }
}

}  // namespace
