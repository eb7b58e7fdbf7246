// Every precondition the checked library tests: one violating call per case,
// which must abort with exactly one line naming the entry, the argument and
// the condition; and calls at the edge of each condition, which must not.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "child_process.h"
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
  std::string message;  // the line after "texelkit-checked: <entry>: "
};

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
  ImageDescriptor negative = image;
  negative.size.z = -1;
  negative.maxCoord.z = -2;
  ImageDescriptor lacks_z = make_descriptor(4, 4, 0, 4, 0x0FFF);
  ImageDescriptor padded = make_descriptor(4, 4, 1, 16, 0x00FF, 8);  // rows 72 bytes apart
  ImageDescriptor row = make_descriptor(4, 1, 1, 4, 0x000F);         // pitch (4, 16, 16, 0): natural y, z
  ImageDescriptor group = make_descriptor(6, 5, 1, 2, 0x00FF, 0, 0, aligned_bytes);
  ImageDescriptor group16 = make_descriptor(6, 5, 1, 16, 0x00FF, 0, 0, off4);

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
  unsigned char* outB = reinterpret_cast<unsigned char*>(&b4) + 2;
  const tk_int4 zero4 = {0, 0, 0, 0};
  const tk_int8 zero8 = {0, 0, 0, 0, 0, 0, 0, 0};
  const tk_uint4 ones = {1, 1, 1, 1};
  const tk_float4 half = {0.5f, 0.5f, 0.5f, 0.5f};

  const Violation cases[] = {
      // The descriptor: present, aligned, extents that agree, no lacking axis selected.
      {"read_sample_NEAREST_CLAMP_R_UNORM_INT8",
       [&] { read_sample_NEAREST_CLAMP_R_UNORM_INT8(zero4, nullptr, aligned_bytes); }, "image is a null pointer"},
      {"read_sample_NEAREST_CLAMP_R_UNORM_INT8",
       [&] { read_sample_NEAREST_CLAMP_R_UNORM_INT8(zero4, misaligned, aligned_bytes); },
       "image " + ptr(misaligned) + " not 16-byte aligned"},
      {"trans_coord_float_CLAMP_TO_EDGE_TRUE_NEAREST",
       [&] { trans_coord_float_CLAMP_TO_EDGE_TRUE_NEAREST(half, &bad_max); },
       "image maxCoord.x 4 is not size.x - 1 (size.x 4)"},
      {"Unnormalize", [&] { Unnormalize(half, &bad_sizef); }, "image sizeF.y 4.5 is not size.y (4)"},
      {"read_sample_LINEAR2D_NO_CLAMP_R_FLOAT",
       [&] { read_sample_LINEAR2D_NO_CLAMP_R_FLOAT(zero4, zero4, half, &negative, aligned_bytes); },
       "image size.z -1 is negative"},
      {"read_sample_NEAREST_CLAMP_RGBA_UNORM_INT8",
       [&] { read_sample_NEAREST_CLAMP_RGBA_UNORM_INT8(zero4, &lacks_z, aligned_bytes); },
       "image boundsMask 0x0fff selects axis z, which the image lacks (size.z 0)"},
      {"soa4_read_sample_NEAREST_CLAMP_R_UNSIGNED_INT8",
       [&] {
         ImageDescriptor d = lacks_z;
         soa4_read_sample_NEAREST_CLAMP_R_UNSIGNED_INT8(&d, zero4, zero4, nullptr, &r4, &g4, &b4, &a4[0]);
       },
       "image boundsMask 0x0fff selects axis z, which the image lacks (size.z 0)"},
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
       "coord0 (1,-1,-1,0) outside the image (maxCoord 3,0,0) on axis y"},
      {"read_sample_LINEAR2D_NO_CLAMP_RGBA_UNORM_INT8",
       [&] { read_sample_LINEAR2D_NO_CLAMP_RGBA_UNORM_INT8(nan_corner[0], nan_corner[1], half, &square, aligned_bytes); },
       nan_text},
      {"read_sample_LINEAR3D_NO_CLAMP_DEPTH_FLOAT",
       [&] { read_sample_LINEAR3D_NO_CLAMP_DEPTH_FLOAT(zero4, tk_int4{1, 4, 0, 0}, half, &image, aligned_bytes); },
       "coord1 (1,4,0,0) outside the image (maxCoord 3,3,0) on axis y"},
      // Reads with the bounds test, on the axes boundsMask leaves untested.
      {"read_sample_LINEAR2D_CLAMP_R_UNORM_INT8",
       [&] { read_sample_LINEAR2D_CLAMP_R_UNORM_INT8(plane_corner[0], plane_corner[1], half, &square, aligned_bytes); },
       "corner T00 (1,1,-1,0) outside the image (maxCoord 3,3,0) on axis z"},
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
  };
  for (const Violation& c : cases) {
    tktest::ChildResult result = tktest::run_in_child(c.call);
    EXPECT_TRUE(result.aborted) << c.entry;
    EXPECT_EQ(result.stderr_text, std::string("texelkit-checked: ") + c.entry + ": " + c.message + "\n");
  }
}

// Calls at the edge of a condition that break nothing and must go through.
TEST(Checked, CallsThatKeepThePreconditionsPass) {
  ImageDescriptor flat = make_descriptor(4, 4, 0, 4, 0x00FF);  // no z axis, but a natural pitch.z
  ImageDescriptor all_lanes = make_descriptor(4, 4, 1, 4, 0xFFFF);  // w selected with size.w 0
  ImageDescriptor rgba32 = make_descriptor(4, 4, 1, 16, 0x00FF);
  ImageDescriptor x_only = make_descriptor(4, 4, 1, 4, 0x000F);
  alignas(16) tk_int4 out;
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
      // isOutOfBoundsInt takes any field values
      [&] { isOutOfBoundsInt(tk_int4{}, &all_lanes); },
  };
  for (const auto& call : calls) {
    tktest::ChildResult result = tktest::run_in_child(call);
    EXPECT_FALSE(result.aborted);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.stderr_text, "");
  }
}

}  // namespace
