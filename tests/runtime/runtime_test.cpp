// texelkit/runtime.h against hand-made descriptors, the OpenCL enum values
// and the sampler map's rule, and reads through what it fills and finds.
#include "texelkit/runtime.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/formats.h"
#include "support/test_image.h"

namespace {

using tktest::Format;

// The position in tktest::all_formats() doubles as the library's format number, so both tables
// must keep the same order. An unknown name gives -1, which the fill and the sampler lookup refuse
// with TEXELKIT_E_FORMAT; a misspelt name therefore fails a test instead of picking another
// format.
int format_index(const std::string& name) {
  for (size_t i = 0; i < tktest::all_formats().size(); ++i)
    if (tktest::all_formats()[i].name == name) return int(i);
  return -1;
}

// The fill refuses a descriptor that is not on a 16-byte boundary, so the wrapper forces that
// alignment for descriptors on the stack.
struct alignas(16) Record {
  ImageDescriptor d;
};

// What the fill must store, written out by hand for each image.
struct FillCase {
  const char* format;
  int dims;
  // Arguments of the fill. A pitch of 0 asks for packed rows or slices: R_FLOAT, 5 texels wide,
  // gets a row pitch of 5 * 4 = 20 bytes.
  size_t width, height, depth, row_pitch, slice_pitch;
  // Expected lanes in x, y, z, w order. An axis the image lacks has size 1, maxCoord 0 and pitch
  // 0, whatever was passed for it; pitch.x is the texel size in bytes.
  tk_int4 size, maxCoord, pitch;
  tk_float4 sizeF;
  // Four set bits per axis the image has, lowest bits for x: 0x000F in 1D, 0x00FF in 2D, 0x0FFF in
  // 3D.
  uint32_t boundsMask;
};

// Packed pitches build on each other: RG_UNSIGNED_INT16 at 4 x 3 x 2 has 4-byte texels, rows of 4
// * 4 = 16 bytes and slices of 16 * 3 = 48. The R_UNORM_INT8 row gives padded pitches instead, 8
// bytes for 3 texels and 24 for 2 rows, and these must be stored unchanged. The last row uses the
// largest width the fill takes, 2^24.
const FillCase kFills[] = {
    {"RGBA_UNORM_INT8", 1, 7, 1, 1, 0, 0, {7, 1, 1, 1}, {6, 0, 0, 0}, {4, 0, 0, 0}, {7, 1, 1, 1}, 0x000F},
    // An absent axis given as 0, and pitches for axes the image lacks: ignored.
    {"R_FLOAT", 1, 9, 0, 0, 999, 12345, {9, 1, 1, 1}, {8, 0, 0, 0}, {4, 0, 0, 0}, {9, 1, 1, 1}, 0x000F},
    {"R_FLOAT", 2, 5, 3, 1, 0, 0, {5, 3, 1, 1}, {4, 2, 0, 0}, {4, 20, 0, 0}, {5, 3, 1, 1}, 0x00FF},
    {"RGBA_FLOAT", 2, 5, 3, 0, 96, 7, {5, 3, 1, 1}, {4, 2, 0, 0}, {16, 96, 0, 0}, {5, 3, 1, 1}, 0x00FF},
    {"RG_UNSIGNED_INT16", 3, 4, 3, 2, 0, 0, {4, 3, 2, 1}, {3, 2, 1, 0}, {4, 16, 48, 0}, {4, 3, 2, 1}, 0x0FFF},
    {"R_UNORM_INT8", 3, 3, 2, 2, 8, 24, {3, 2, 2, 1}, {2, 1, 1, 0}, {1, 8, 24, 0}, {3, 2, 2, 1}, 0x0FFF},
    {"LUMINANCE_HALF_FLOAT", 2, 16777216, 1, 1, 0, 0, {16777216, 1, 1, 1}, {16777215, 0, 0, 0},
     {2, 33554432, 0, 0}, {16777216.0f, 1, 1, 1}, 0x00FF},
};

TEST(RuntimeDescriptor, FillsWhatTheMapAndTypesHeaderRequire) {
  // The images described are mostly larger than these 16 bytes, so the fill must store the address
  // without reading texels. The alignment is needed for RGBA_FLOAT, whose base must lie on 16
  // bytes.
  alignas(16) static const unsigned char base[16] = {};
  for (const FillCase& c : kFills) {
    SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.dims) + "D");
    Record r;
    // A known pattern in each byte beforehand lets the loop below tell what the fill wrote from
    // what it left alone.
    std::memset(&r, 0xA5, sizeof r);
    ASSERT_EQ(texelkit_fill_descriptor(&r.d, format_index(c.format), c.dims, c.width, c.height, c.depth, c.row_pitch,
                                       c.slice_pitch, base),
              TEXELKIT_OK);
    EXPECT_EQ(r.d.pixels, base);
    EXPECT_TRUE(tktest::same_bits(r.d.size, c.size));
    EXPECT_TRUE(tktest::same_bits(r.d.maxCoord, c.maxCoord));
    EXPECT_TRUE(tktest::same_bits(r.d.pitch, c.pitch));
    EXPECT_TRUE(tktest::same_bits(r.d.sizeF, c.sizeF));
    EXPECT_EQ(r.d.boundsMask, c.boundsMask);
    // The runtime's own bytes are left as they were.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&r.d);
    for (size_t i = 0; i < sizeof r.d; ++i) {
      // Byte ranges the fill may change, as literal offsets into ImageDescriptor. Moving a field
      // in that struct means updating them here; outside them the 0xA5 pattern must survive.
      bool field = (i >= 20 && i < 24) || (i >= 1584 && i < 1648) || (i >= 1652 && i < 1656);
      if (!field) ASSERT_EQ(bytes[i], 0xA5) << "byte " << i;
    }
  }
}

TEST(RuntimeDescriptor, RefusesWhatNoImageIs) {
  alignas(16) static const unsigned char base[16] = {};
  const int rgba8 = format_index("RGBA_UNORM_INT8");
  // Each row spoils one aspect of a call that would otherwise succeed, so the code returned can be
  // traced to that aspect. Some values sit just past a limit: width 16777217 is 2^24 + 1, which a
  // float cannot hold, and 16384 * 4 * 32768 is 2^31, one more than int32 allows. A row pitch of
  // 18 is long enough for 4 texels of 4 bytes but is no multiple of 4; a slice pitch of 72 covers
  // four 16-byte rows but is no multiple of 16.
  struct Refusal {
    const char* why;
    int format, dims;
    size_t w, h, d, row, slice;
    const void* base;
    // Bytes by which the descriptor's address is moved off its 16-byte boundary; 0 leaves it
    // aligned.
    size_t misalign;
    int code;
  } refusals[] = {
      {"no format", -1, 2, 4, 4, 1, 0, 0, base, 0, TEXELKIT_E_FORMAT},
      {"past the table", TEXELKIT_FORMAT_COUNT, 2, 4, 4, 1, 0, 0, base, 0, TEXELKIT_E_FORMAT},
      {"0 dimensions", rgba8, 0, 4, 1, 1, 0, 0, base, 0, TEXELKIT_E_DIMENSIONS},
      {"4 dimensions", rgba8, 4, 4, 4, 4, 0, 0, base, 0, TEXELKIT_E_DIMENSIONS},
      {"width 0", rgba8, 1, 0, 1, 1, 0, 0, base, 0, TEXELKIT_E_EXTENT},
      {"height 0 in 2D", rgba8, 2, 4, 0, 1, 0, 0, base, 0, TEXELKIT_E_EXTENT},
      {"depth 0 in 3D", rgba8, 3, 4, 4, 0, 0, 0, base, 0, TEXELKIT_E_EXTENT},
      {"height 2 in 1D", rgba8, 1, 4, 2, 1, 0, 0, base, 0, TEXELKIT_E_EXTENT},
      {"depth 3 in 2D", rgba8, 2, 4, 4, 3, 0, 0, base, 0, TEXELKIT_E_EXTENT},
      {"width beyond sizeF", rgba8, 1, 16777217, 1, 1, 0, 0, base, 0, TEXELKIT_E_EXTENT},
      {"row shorter than the texels", rgba8, 2, 4, 4, 1, 15, 0, base, 0, TEXELKIT_E_PITCH},
      {"slice shorter than the rows", rgba8, 3, 4, 4, 2, 16, 63, base, 0, TEXELKIT_E_PITCH},
      {"row pitch beyond int32", rgba8, 2, 4, 4, 1, size_t(INT32_MAX) + 1, 0, base, 0, TEXELKIT_E_PITCH},
      {"packed slice beyond int32", rgba8, 3, 16384, 32768, 2, 0, 0, base, 0, TEXELKIT_E_PITCH},
      {"row not whole texels", rgba8, 2, 4, 4, 1, 18, 0, base, 0, TEXELKIT_E_PITCH},
      {"slice not whole rows", rgba8, 3, 4, 4, 2, 16, 72, base, 0, TEXELKIT_E_PITCH},
      {"16-byte texels off 16 bytes", format_index("RGBA_FLOAT"), 1, 4, 1, 1, 0, 0, base + 4, 0, TEXELKIT_E_POINTER},
      {"no base", rgba8, 2, 4, 4, 1, 0, 0, nullptr, 0, TEXELKIT_E_POINTER},
      {"descriptor off 16 bytes", rgba8, 2, 4, 4, 1, 0, 0, base, 4, TEXELKIT_E_POINTER},
  };
  for (const Refusal& c : refusals) {
    // The 16 spare bytes keep a shifted descriptor inside the array, and let the check below also
    // notice writes just before or after it.
    alignas(16) unsigned char storage[sizeof(ImageDescriptor) + 16];
    std::memset(storage, 0x5A, sizeof storage);
    auto* d = reinterpret_cast<ImageDescriptor*>(storage + c.misalign);
    EXPECT_EQ(texelkit_fill_descriptor(d, c.format, c.dims, c.w, c.h, c.d, c.row, c.slice, c.base), c.code) << c.why;
    // The descriptor must be untouched on failure, so arguments have to be checked before the
    // first field is stored.
    for (unsigned char b : storage) ASSERT_EQ(b, 0x5A) << c.why << ": a refused fill wrote the descriptor";
  }
  // A null descriptor needs its own call, because the loop passes an address inside storage each
  // time.
  EXPECT_EQ(texelkit_fill_descriptor(nullptr, rgba8, 1, 4, 1, 1, 0, 0, base), TEXELKIT_E_POINTER);
}

// All 10 * 12 = 120 pairs of order and type are tried. A pair whose joined name, such as
// RG_HALF_FLOAT, is in the format table must give that index, and the others must be refused.
TEST(RuntimeFormat, OpenClOrderAndTypeGiveTheFormat) {
  // The OpenCL enum values of the orders and types the table uses.
  const std::pair<const char*, uint32_t> orders[] = {
      {"R", 0x10B0}, {"A", 0x10B1}, {"RG", 0x10B2}, {"RGBA", 0x10B5}, {"BGRA", 0x10B6}, {"INTENSITY", 0x10B8},
      {"LUMINANCE", 0x10B9}, {"DEPTH", 0x10BD}, {"sRGBA", 0x10C1}, {"sBGRA", 0x10C2}};
  const std::pair<const char*, uint32_t> types[] = {
      {"SNORM_INT8", 0x10D0}, {"SNORM_INT16", 0x10D1}, {"UNORM_INT8", 0x10D2}, {"UNORM_INT16", 0x10D3},
      {"SIGNED_INT8", 0x10D7}, {"SIGNED_INT16", 0x10D8}, {"SIGNED_INT32", 0x10D9}, {"UNSIGNED_INT8", 0x10DA},
      {"UNSIGNED_INT16", 0x10DB}, {"UNSIGNED_INT32", 0x10DC}, {"HALF_FLOAT", 0x10DD}, {"FLOAT", 0x10DE}};
  int found = 0;
  for (auto& [order, order_value] : orders)
    for (auto& [type, type_value] : types) {
      int want = format_index(std::string(order) + "_" + type);
      EXPECT_EQ(texelkit_format_from_cl(order_value, type_value), want < 0 ? TEXELKIT_E_FORMAT : want)
          << order << "_" << type;
      found += want >= 0;
    }
  // Guards the two lists above: a format whose order or type is missing from them would never be
  // looked up, and the count would fall short.
  EXPECT_EQ(found, int(tktest::kFormatCount));
  EXPECT_EQ(texelkit_format_from_cl(0x10B4 /* CL_RGB */, 0x10D2), TEXELKIT_E_FORMAT);
  for (size_t i = 0; i < tktest::kFormatCount; ++i)
    EXPECT_EQ(texelkit_format_texel_bytes(int(i)), tktest::all_formats()[i].bytes);
}

// The sampler map's rule, written out: the entries' names for one sampler,
// or none.
struct Expected {
  // False means the lookup must return TEXELKIT_E_NO_ENTRY; the names are then not compared.
  bool served;
  // An empty translation means the coordinates go to the read as they are, and the lookup must
  // give a null translation pointer.
  std::string translation, read;
};
// Builds the names from the sampler's properties without consulting the library. For CLAMP,
// nearest, normalized float coordinates and RGBA_UNORM_INT8 it gives
// trans_coord_float_NONE_TRUE_NEAREST and read_sample_NEAREST_CLAMP_RGBA_UNORM_INT8.
Expected expected_entries(int addressing, bool linear, bool normalized, bool integer, const Format& f, int dims,
                          int group) {
  // Indexed directly by the addressing bits of the sampler word, which are even numbers from 0 to
  // 8; the odd slots are fillers.
  static const char* const modes[] = {"NONE", "", "CLAMP_TO_EDGE", "", "CLAMP", "", "REPEAT", "", "MIRRORED_REPEAT"};
  std::string mode = modes[addressing];
  bool wrapping = mode == "REPEAT" || mode == "MIRRORED_REPEAT";
  // CLAMP_TO_EDGE limits the coordinate in the translation, so its read is the NO_CLAMP one. The
  // other modes, NONE included, use the CLAMP read.
  std::string border = mode == "CLAMP_TO_EDGE" ? "NO_CLAMP" : "CLAMP";
  // CLAMP shares the translation of NONE. As both also use the CLAMP read, the two modes end up
  // with identical entries.
  std::string translate_mode = mode == "CLAMP" ? "NONE" : mode;
  if (group) {
    // Group reads exist for 2D images of soa formats with unnormalized integer coordinates and
    // nearest filtering, under NONE or CLAMP. This test comes first, so a group request never
    // falls through to a single read.
    if (!integer || normalized || linear || dims != 2 || !f.soa || (mode != "NONE" && mode != "CLAMP")) return {};
#if !defined(__clang__)
    // Outside Clang the 16-wide group must be reported as having no entry, so the expected result
    // depends on the compiler building this test.
    if (group == 16) return {};
#endif
    return {true, "", "soa" + std::to_string(group) + "_read_sample_NEAREST_CLAMP_" + f.name};
  }
  if (integer) {
    // Integer coordinates name texels directly, which leaves nothing to normalize, filter or wrap.
    if (normalized || linear || wrapping) return {};
    return {true, mode == "CLAMP_TO_EDGE" ? "ProjectToEdgeInt" : "", "read_sample_NEAREST_" + border + "_" + f.name};
  }
  // Wrapping needs normalized coordinates, for nearest and linear filtering alike.
  if (wrapping && !normalized) return {};
  std::string norm = normalized ? "TRUE" : "FALSE";
  if (!linear)
    return {true, "trans_coord_float_" + translate_mode + "_" + norm + "_NEAREST",
            "read_sample_NEAREST_" + border + "_" + f.name};
  // Placed after the nearest return, so formats that cannot be filtered still get their nearest
  // entries.
  if (!f.linear) return {};
  // The dimension is part of the linear read's name, as in read_sample_LINEAR2D_CLAMP_RGBA_FLOAT,
  // while the nearest name is the same for 1D, 2D and 3D.
  return {true, "trans_coord_float_float_" + translate_mode + "_" + norm + "_LINEAR",
          "read_sample_LINEAR" + std::to_string(dims) + "D_" + border + "_" + f.name};
}

// The entries have different function types, so read_kind selects the member to look at and the
// result becomes a plain address that can be compared with dlsym's.
void* read_pointer(const TexelkitSamplerEntries& e) {
  switch (e.read_kind) {
    case TEXELKIT_READ_NEAREST_FLOAT: return reinterpret_cast<void*>(e.read.nearest_float);
    case TEXELKIT_READ_NEAREST_INT: return reinterpret_cast<void*>(e.read.nearest_int);
    case TEXELKIT_READ_NEAREST_UINT: return reinterpret_cast<void*>(e.read.nearest_uint);
    case TEXELKIT_READ_LINEAR: return reinterpret_cast<void*>(e.read.linear);
    case TEXELKIT_READ_GROUP4: return reinterpret_cast<void*>(e.read.group4);
    case TEXELKIT_READ_GROUP8: return reinterpret_cast<void*>(e.read.group8);
    default: return reinterpret_cast<void*>(e.read.group16);
  }
}
void* translate_pointer(const TexelkitSamplerEntries& e) {
  switch (e.translate_kind) {
    case TEXELKIT_TRANSLATE_NEAREST: return reinterpret_cast<void*>(e.translate.nearest);
    case TEXELKIT_TRANSLATE_LINEAR: return reinterpret_cast<void*>(e.translate.linear);
    case TEXELKIT_TRANSLATE_INTEGER: return reinterpret_cast<void*>(e.translate.integer);
    // Samplers without a translation end here, matching the null expected for an empty translation
    // name.
    default: return nullptr;
  }
}

// Runs 5 * 2 * 2 * 2 * 3 * 4 = 480 combinations for each format, comparing the result code, the
// names and the addresses with expected_entries.
TEST(RuntimeSampler, EveryWordFormatAndDimensionFindsTheMapsEntries) {
  int served = 0, refused = 0;
  for (int addressing : {0x0, 0x2, 0x4, 0x6, 0x8})
    for (bool linear : {false, true})
      for (bool normalized : {false, true})
        for (bool integer : {false, true})
          for (int dims = 1; dims <= 3; ++dims)
            for (int group : {0, 4, 8, 16})
              for (size_t fi = 0; fi < tktest::kFormatCount; ++fi) {
                const Format& f = tktest::all_formats()[fi];
                // Bit 0 marks normalized coordinates, 0x10 nearest and 0x20 linear filtering, and
                // the addressing value fills the bits between. CLAMP with linear and normalized
                // gives 0x4 + 0x20 + 0x1 = 0x25, shown as 37 in messages. Integer coordinates are
                // not in the word and are passed separately.
                uint32_t word = uint32_t(addressing) | (linear ? 0x20u : 0x10u) | (normalized ? 1u : 0u);
                TexelkitSamplerEntries e;
                int code = texelkit_sampler_entries(word, integer, int(fi), dims, group, &e);
                Expected want = expected_entries(addressing, linear, normalized, integer, f, dims, group);
                std::string what = "word " + std::to_string(word) + (integer ? " integer " : " float ") + f.name + " " +
                                   std::to_string(dims) + "D group " + std::to_string(group);
                if (!want.served) {
                  ASSERT_EQ(code, TEXELKIT_E_NO_ENTRY) << what;
                  ++refused;
                  continue;
                }
                ASSERT_EQ(code, TEXELKIT_OK) << what;
                ++served;
                ASSERT_EQ(e.translate_name ? e.translate_name : "", want.translation) << what;
                ASSERT_EQ(e.read_name, want.read) << what;
                // The name and the pointer are checked separately, since a correct name could sit
                // beside another function's address. The functions must be visible to dlsym in the
                // running program for this comparison to work.
                ASSERT_EQ(translate_pointer(e),
                          want.translation.empty() ? nullptr : dlsym(RTLD_DEFAULT, want.translation.c_str()))
                    << what;
                ASSERT_EQ(read_pointer(e), dlsym(RTLD_DEFAULT, want.read.c_str())) << what;
              }
  // Shows that both outcomes occurred, so the loop cannot pass by having everything served or
  // everything refused.
  EXPECT_GT(served, 0);
  EXPECT_GT(refused, 0);
}

TEST(RuntimeSampler, RefusesWordsAndArgumentsThatNameNothing) {
  TexelkitSamplerEntries e;
  const int rgba8 = format_index("RGBA_UNORM_INT8");
  // The first three words have addressing values past MIRRORED_REPEAT. Then come a word with no
  // filter bit, one with both, and two with a stray bit, 0x40 or the top one.
  for (uint32_t word : {0xAu | 0x10u, 0xCu | 0x10u, 0xEu | 0x10u, 0x4u, 0x4u | 0x30u, 0x4u | 0x10u | 0x40u,
                        0x4u | 0x10u | 0x80000000u})
    EXPECT_EQ(texelkit_sampler_entries(word, 0, rgba8, 2, 0, &e), TEXELKIT_E_SAMPLER) << word;
  // 0x14, CLAMP with nearest, is a valid word, so the refusals from here on come from the other
  // arguments.
  EXPECT_EQ(texelkit_sampler_entries(0x14, 0, -1, 2, 0, &e), TEXELKIT_E_FORMAT);
  EXPECT_EQ(texelkit_sampler_entries(0x14, 0, rgba8, 0, 0, &e), TEXELKIT_E_DIMENSIONS);
  // A group width of 2 is no width at all and gives the dimensions code, unlike a known width that
  // a sampler lacks, which gives TEXELKIT_E_NO_ENTRY.
  EXPECT_EQ(texelkit_sampler_entries(0x14, 0, rgba8, 2, 2, &e), TEXELKIT_E_DIMENSIONS);
  EXPECT_EQ(texelkit_sampler_entries(0x14, 0, rgba8, 2, 0, nullptr), TEXELKIT_E_POINTER);
}

// Reads through a filled descriptor and found entries: the texel the
// coordinate names, at the address the test computes itself. The image
// starts flush after a guard page, so a row or slice before it faults; the
// checked run also tests every precondition of every call.
TEST(RuntimeReads, FilledDescriptorsAndFoundEntriesReadTheRightTexel) {
  const size_t extent[3] = {3, 2, 2};
  for (const Format& f : tktest::all_formats())
    for (int dims = 1; dims <= 3; ++dims) {
      SCOPED_TRACE(f.name + " " + std::to_string(dims) + "D");
      // Two spare texels per row and one spare row per slice make the pitches differ from packed
      // ones, so code that ignored them would read another address. With 4-byte texels a row is 20
      // bytes and a slice 60.
      size_t row = (extent[0] + 2) * f.bytes, slice = row * (extent[1] + 1);
      tktest::GuardedBuffer image(slice * extent[2], false);
      // Small bytes: every texel decodes to a finite colour.
      for (size_t i = 0; i < image.size(); ++i) image.data()[i] = (unsigned char)((i * 7) % 61 + 1);
      Record r;
      ASSERT_EQ(texelkit_fill_descriptor(&r.d, format_index(f.name), dims, extent[0], dims > 1 ? extent[1] : 1,
                                         dims > 2 ? extent[2] : 1, row, slice, image.data()),
                TEXELKIT_OK);
      auto texel = [&](int x, int y, int z) { return image.data() + x * f.bytes + y * row + z * slice; };
      // The last index on each axis the image has, so its pitch takes part in the address. In 3D
      // with 4-byte texels, (2, 1, 1) lies at 8 + 20 + 60 = 88.
      int y = dims > 1 ? 1 : 0, z = dims > 2 ? 1 : 0;
      uint32_t want[4], got[4];
      f.load(texel(2, y, z), want);

      // CLK_ADDRESS_CLAMP | CLK_FILTER_NEAREST, unnormalized float coordinates.
      TexelkitSamplerEntries e;
      ASSERT_EQ(texelkit_sampler_entries(0x4 | 0x10, 0, format_index(f.name), dims, 0, &e), TEXELKIT_OK);
      // Half-texel positions are texel centres: 2.5 falls to index 2, well away from a boundary
      // where rounding could choose a neighbour.
      tk_int4 coord = e.translate.nearest(tk_float4{2.5f, float(y) + 0.5f, float(z) + 0.5f, 0.0f}, &r.d);
      tk_uint4 colour;
      if (e.read_kind == TEXELKIT_READ_NEAREST_FLOAT)
        colour = __builtin_bit_cast(tk_uint4, e.read.nearest_float(coord, &r.d, image.data()));
      else if (e.read_kind == TEXELKIT_READ_NEAREST_INT)
        colour = __builtin_bit_cast(tk_uint4, e.read.nearest_int(coord, &r.d, image.data()));
      else
        colour = e.read.nearest_uint(coord, &r.d, image.data());
      // Colours are compared as 16 raw bytes, so one check serves the float, int and uint reads.
      std::memcpy(got, &colour, 16);
      EXPECT_EQ(std::memcmp(got, want, 16), 0) << "nearest read";

      // Integer coordinates under CLK_ADDRESS_CLAMP_TO_EDGE: (5, y, z) limited to x = 2.
      ASSERT_EQ(texelkit_sampler_entries(0x2 | 0x10, 1, format_index(f.name), dims, 0, &e), TEXELKIT_OK);
      // The y and z given are already inside the image, so x is the coordinate the translation has
      // to limit.
      coord = e.translate.integer(tk_int4{5, y, z, 0}, &r.d);
      colour = e.read_kind == TEXELKIT_READ_NEAREST_FLOAT
                   ? __builtin_bit_cast(tk_uint4, e.read.nearest_float(coord, &r.d, image.data()))
               : e.read_kind == TEXELKIT_READ_NEAREST_INT
                   ? __builtin_bit_cast(tk_uint4, e.read.nearest_int(coord, &r.d, image.data()))
                   : e.read.nearest_uint(coord, &r.d, image.data());
      std::memcpy(got, &colour, 16);
      EXPECT_EQ(std::memcmp(got, want, 16), 0) << "integer read";

      // Formats without filtering have no linear entry, so the lookup below would fail for them.
      if (!f.linear) continue;
      // CLK_ADDRESS_NONE | CLK_FILTER_LINEAR, normalized: at the centre of texel (2, y, z) the blend
      // is that texel alone; its lower corner is -1 on every axis the image lacks, where pitch 0
      // keeps the address inside.
      ASSERT_EQ(texelkit_sampler_entries(0x0 | 0x20 | 0x1, 0, format_index(f.name), dims, 0, &e), TEXELKIT_OK);
      tk_int4 c0, c1;
      // Each position is divided by its axis's extent because the sampler is normalized. On x, 2.5
      // / 3 scaled back by 3, less half a texel, is 2, a whole index, so no neighbour should
      // contribute.
      tk_float4 weights = e.translate.linear(
          tk_float4{2.5f / 3, (float(y) + 0.5f) / (dims > 1 ? 2 : 1), (float(z) + 0.5f) / (dims > 2 ? 2 : 1), 0.0f},
          &r.d, &c0, &c1);
      tk_float4 blend = e.read.linear(c0, c1, weights, &r.d, image.data());
      // The reference is decoded straight from the texel's address, bypassing both the descriptor
      // and the entries.
      tk_float4 single = f.load_pixel_float(texel(2, y, z));
      EXPECT_TRUE(tktest::same_floats(blend, single)) << "linear read";
      // At u = 0 the lower corner is -1 on x too: the CLAMP read gives a blend with the border.
      weights = e.translate.linear(tk_float4{0.0f, 0.0f, 0.0f, 0.0f}, &r.d, &c0, &c1);
      (void)e.read.linear(c0, c1, weights, &r.d, image.data());
    }
}

}  // namespace
