// Entries called through the C header (from C99) and through the OpenCL C
// header (from OpenCL C) give what the library gives when called directly.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/test_image.h"

extern "C" {
// C linkage carries no parameter types, so the linker can't notice a signature that differs from
// the definition; change both together.
uint32_t tkc_out_of_bounds(tk_int4, const ImageDescriptor*);
tk_float4 tkc_load_rgba_unorm8(tk_int4, const ImageDescriptor*, void*);
tk_float4 tkc_undefined_float(tk_int4, const ImageDescriptor*, const void*);
void tkc_soa8_undefined(const ImageDescriptor*, tk_int8, tk_uint8*);
uint32_t tkc_sampler(uint32_t);
uint32_t tkcl_out_of_bounds(tk_int4, const ImageDescriptor*);
tk_float4 tkcl_load_rgba_unorm8(tk_int4, const ImageDescriptor*, void*);
tk_float4 tkcl_undefined_float(tk_int4, const ImageDescriptor*, const void*);
void tkcl_soa8_undefined(const ImageDescriptor*, tk_int8, tk_uint8*);
uint32_t tkcl_sampler(uint32_t);

// cl_images.cl, as a runtime calls a kernel: an image is its descriptor's address.
#define TKCL_DECLARE(language)                                                                                 \
  TKCL_DECLARE_TYPE(language, image1d_t) TKCL_DECLARE_TYPE(language, image1d_buffer_t)                        \
  TKCL_DECLARE_TYPE(language, image1d_array_t) TKCL_DECLARE_TYPE(language, image2d_t)                         \
  TKCL_DECLARE_TYPE(language, image2d_array_t) TKCL_DECLARE_TYPE(language, image3d_t)                         \
  TKCL_DECLARE_TYPE(language, image2d_depth_t) TKCL_DECLARE_TYPE(language, image2d_array_depth_t)             \
  tk_float4 tkcl_##language##_read_image2d(const ImageDescriptor*, tk_int4, const void*);                      \
  uint32_t tkcl_##language##_bounds_image3d(const ImageDescriptor*, tk_int4);
// Defined after the macro that uses it, which works because the names are only expanded at the two
// uses below. Each image type yields three functions, one per access qualifier.
#define TKCL_DECLARE_TYPE(language, type)                                                                      \
  const ImageDescriptor* tkcl_##language##_##type##_read_only(const ImageDescriptor*);                        \
  const ImageDescriptor* tkcl_##language##_##type##_write_only(const ImageDescriptor*);                       \
  const ImageDescriptor* tkcl_##language##_##type##_read_write(const ImageDescriptor*);
TKCL_DECLARE(plain)
TKCL_DECLARE(spaces)
}

namespace {

// One table of function pointers per calling language, so that a single test body checks both with
// the same arguments and expected values.
struct Caller {
  const char* language;
  uint32_t (*out_of_bounds)(tk_int4, const ImageDescriptor*);
  tk_float4 (*load_rgba_unorm8)(tk_int4, const ImageDescriptor*, void*);
  tk_float4 (*undefined_float)(tk_int4, const ImageDescriptor*, const void*);
  void (*soa8_undefined)(const ImageDescriptor*, tk_int8, tk_uint8*);
  uint32_t (*sampler)(uint32_t);
};

class HeaderCalls : public ::testing::TestWithParam<Caller> {};

TEST_P(HeaderCalls, SampleOfEntriesGivesTheLibraryResults) {
  const Caller& c = GetParam();
  unsigned char texels[3][4][4];
  // Every byte differs (1 up to 47 * 5 + 1 = 236, with no wrap), so a load from a wrong address
  // can't give the expected colour.
  for (int i = 0; i < 48; ++i) (&texels[0][0][0])[i] = static_cast<unsigned char>(i * 5 + 1);
  alignas(16) ImageDescriptor image = tktest::make_descriptor(4, 3, 1, 4, 0x00FF);

  // A lane outside sets its own four bits: x = 4 equals the width and gives 0x000F. Below, x = -1
  // and y = 3 give 0x000F | 0x00F0 = 0x00FF. The mask 0x00FF drops z and w, so 9 in both still
  // gives 0.
  EXPECT_EQ(c.out_of_bounds(tk_int4{4, 0, 0, 0}, &image), 0x000Fu);
  EXPECT_EQ(c.out_of_bounds(tk_int4{-1, 3, 0, 0}, &image), 0x00FFu);
  EXPECT_EQ(c.out_of_bounds(tk_int4{3, 2, 9, 9}, &image), 0u);

  // Texel (2, 1): byte k times the float nearest 1/255.
  tk_float4 colour = c.load_rgba_unorm8(tk_int4{2, 1, 0, 7}, &image, texels);
  // Texel (2, 1) starts at byte 1 * 16 + 2 * 4 = 24, so its bytes are 121, 126, 131 and 136. Bits
  // are compared, so a division by 255 that rounds differently would fail.
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(tktest::u32(colour[k]), tktest::u32(float(texels[1][2][k]) * tktest::f32(0x3B808081))) << k;

  EXPECT_TRUE(tktest::same_bits(c.undefined_float(tk_int4{1, 2, 3, 4}, &image, texels), tk_float4{0, 0, 0, 0}));

  alignas(32) tk_uint8 out[4];
  // The nonzero fill makes any lane that the call leaves unwritten fail the zero check.
  std::memset(out, 0xEE, sizeof out);
  c.soa8_undefined(&image, tk_int8{1, 2, 3, 4, 5, 6, 7, 8}, out);
  for (const tk_uint8& v : out) EXPECT_TRUE(tktest::same_bits(v, tk_uint8{0, 0, 0, 0, 0, 0, 0, 0}));

  EXPECT_EQ(c.sampler(0xFFFFFFFFu), 0xFFFFFFFFu);
}

using DescriptorOf = const ImageDescriptor* (*)(const ImageDescriptor*);
// Expands to a bare comma-separated list of three function names, so it only fits inside a braced
// initializer such as the one below.
#define TKCL_TYPE(language, type) \
  tkcl_##language##_##type##_read_only, tkcl_##language##_##type##_write_only, tkcl_##language##_##type##_read_write
#define TKCL_ALL(language)                                                                                      \
  {TKCL_TYPE(language, image1d_t), TKCL_TYPE(language, image1d_buffer_t), TKCL_TYPE(language, image1d_array_t), \
   TKCL_TYPE(language, image2d_t), TKCL_TYPE(language, image2d_array_t), TKCL_TYPE(language, image3d_t),         \
   TKCL_TYPE(language, image2d_depth_t), TKCL_TYPE(language, image2d_array_depth_t)}

// texelkit_image_descriptor gives every image type's descriptor, and entries called on it read the image.
TEST(KernelImages, EveryImageTypeGivesItsDescriptor) {
  unsigned char texels[3][4][4];
  for (int i = 0; i < 48; ++i) (&texels[0][0][0])[i] = static_cast<unsigned char>(i * 3 + 2);
  alignas(16) ImageDescriptor image = tktest::make_descriptor(4, 3, 1, 4, 0x00FF);
  struct Language {
    const char* name;
    std::vector<DescriptorOf> descriptor_of;
    tk_float4 (*read)(const ImageDescriptor*, tk_int4, const void*);
    uint32_t (*bounds)(const ImageDescriptor*, tk_int4);
  } languages[] = {{"plain", TKCL_ALL(plain), tkcl_plain_read_image2d, tkcl_plain_bounds_image3d},
                   {"address spaces", TKCL_ALL(spaces), tkcl_spaces_read_image2d, tkcl_spaces_bounds_image3d}};
  for (const Language& l : languages) {
    // Eight image types times three access qualifiers. A type added to the lists must change this
    // number and needs its declarations above.
    ASSERT_EQ(l.descriptor_of.size(), 24u);
    for (DescriptorOf d : l.descriptor_of) EXPECT_EQ(d(&image), &image) << l.name;
    // Texel (3, 2) is the last one, bytes 44 to 47. At x = 4 the same row would continue at byte
    // 48, just past the array, so the read must return the zero border instead of loading.
    tk_float4 direct = read_sample_NEAREST_CLAMP_RGBA_UNORM_INT8(tk_int4{3, 2, 0, 0}, &image, texels);
    EXPECT_TRUE(tktest::same_bits(l.read(&image, tk_int4{3, 2, 0, 0}, texels), direct)) << l.name;
    EXPECT_TRUE(tktest::same_bits(l.read(&image, tk_int4{4, 2, 0, 0}, texels), tk_float4{0, 0, 0, 0})) << l.name;
    // Only y is outside (3 equals the height), so only the second group of four bits is set.
    EXPECT_EQ(l.bounds(&image, tk_int4{1, 3, 0, 0}), 0x00F0u) << l.name;
  }
}

// The language string becomes part of the test's name, where GoogleTest accepts only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Languages, HeaderCalls,
                         ::testing::Values(Caller{"C", tkc_out_of_bounds, tkc_load_rgba_unorm8, tkc_undefined_float,
                                                  tkc_soa8_undefined, tkc_sampler},
                                           Caller{"OpenCL", tkcl_out_of_bounds, tkcl_load_rgba_unorm8,
                                                  tkcl_undefined_float, tkcl_soa8_undefined, tkcl_sampler}),
                         [](const auto& info) { return std::string(info.param.language); });

}  // namespace
