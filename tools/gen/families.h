// Families of exported names and the variant words of each name, derived
// from the names themselves (the export rows carry neither). Each family
// has the comment and preconditions the generated headers print above it.
#pragma once

#include <regex>
#include <string>
#include <vector>

namespace gen {

// The texts are string literals held by pointer. title, about and preconditions are printed inside
// a C block comment, so none may contain the sequence that closes one. Lines after a newline need
// no prefix, since the generator's comment_lines adds it; key is what the manifest records for
// each entry.
struct Family {
  const char* key;
  const char* pattern;  // matched against the unmangled entry name
  const char* title;
  const char* about;          // what the family does, one or two sentences
  const char* preconditions;  // what the caller guarantees ("" when nothing)
};

// In header order; the first matching pattern names an entry's family.
inline const std::vector<Family>& families() {
  // Built once and kept for the whole run, because family_of hands out pointers into this vector
  // and the generator's grouped() matches entries to families by comparing those addresses. Order
  // also decides overlaps: the fallback pattern finds UNDEFINED anywhere in a name, so a name that
  // begins with read_sample_NEAREST_ and contains UNDEFINED still goes to read_nearest, which is
  // listed earlier.
  static const std::vector<Family> f = {
      {"bounds", "^(isOutOfBoundsInt|extract_pixel_pointer_quad)$", "Bounds test and texel address",
       "isOutOfBoundsInt: bits 4i..4i+3 set for each lane i with coord < 0 or coord >= size, ANDed\n"
       "with boundsMask (0 means inside). extract_pixel_pointer_quad: base + x*pitch.x + y*pitch.y +\n"
       "z*pitch.z in 32-bit wrap-around arithmetic; w is ignored and nothing is clamped.",
       "image: a filled, 16-byte aligned descriptor."},
      {"translate_nearest",
       "^trans_coord_float(_float)?_(NONE|CLAMP_TO_EDGE|REPEAT|MIRRORED_REPEAT)_(TRUE|FALSE)_NEAREST$|"
       "^(Unnormalize|ProjectNearest|ProjectToEdgeInt)$",
       "Nearest coordinate translation: trans_coord_float[_float]_<mode>_<normalized>_NEAREST",
       "Float sampler coordinate (normalized when TRUE: scaled by sizeF) to the integer texel\n"
       "coordinate under the addressing mode. The _float_float_ forms store it at out and return 0.0\n"
       "in every lane. Unnormalize = coord * sizeF; ProjectNearest = convert(floor(coord));\n"
       "ProjectToEdgeInt = max(min(coord, maxCoord), 0).",
       "out: 16-byte aligned. NONE does not limit: pair it with in-range coordinates or CLAMP reads."},
      {"translate_linear", "^trans_coord_float_float_\\w+_LINEAR$|^frac$",
       "Linear coordinate translation: trans_coord_float_float_<mode>_<normalized>_LINEAR",
       "Stores the lower corner at out0 and the upper corner at out1 and returns the weights of\n"
       "linear filtering. frac(x) = x - floor(x) per lane.",
       "out0, out1: 16-byte aligned."},
      {"decode", "^(load_pixel_|load_value_)|^luminance_post_process$", "Texel decoding: load_pixel_<format>",
       "Decodes the texel at texel into the format's colour class (float4, int4 or uint4);\n"
       "load_value_* return the single LUMINANCE or INTENSITY channel as a float;\n"
       "luminance_post_process sets lane a to 1.0.",
       "texel: 16-byte aligned for RGBA_FLOAT, RGBA_SIGNED_INT32 and RGBA_UNSIGNED_INT32; any address otherwise."},
      {"encode", "^write_sample_|^cvt_to_norm$", "Texel encoding: write_sample_<format>",
       "Converts the colour to the stored form (clamping, rounding, saturating) and stores exactly\n"
       "the texel's bytes at texel. cvt_to_norm = convert(max(min(value*scale, scale), low)).",
       "texel: 16-byte aligned for RGBA_FLOAT, RGBA_SIGNED_INT32 and RGBA_UNSIGNED_INT32; any address otherwise."},
      {"read_nearest", "^read_sample_NEAREST_", "Nearest reads: read_sample_NEAREST_<border>_<format>",
       "Reads one texel at the integer coordinate. CLAMP returns the format's border colour\n"
       "without touching memory when isOutOfBoundsInt(coord, image) is not 0.",
       "image: filled, 16-byte aligned; base: texel (0,0,0); NO_CLAMP: coord inside the image."},
      {"read_linear", "^read_sample_LINEAR[123]D_|^SampleImage",
       "Linear reads: read_sample_LINEAR<1D|2D|3D>_<border>_<format> and the blends",
       "Fetches the 2, 4 or 8 corners formed from coord0 and coord1 (the outputs of a LINEAR\n"
       "translation) and blends them with weights in a fixed order of fused multiply-adds. CLAMP\n"
       "puts the border colour in place of a corner outside the image. SampleImage* blend corner\n"
       "colours the caller has fetched.",
       "image: filled, 16-byte aligned; base: texel (0,0,0); NO_CLAMP: every corner inside the image.\n"
       "Axes the image lacks: lanes x, y and z of both corners enter the address, and a NONE translation\n"
       "of 0.0 gives a lower corner of -1, so the runtime stores 0 in those lanes of pitch (or the caller\n"
       "passes 0 there in both corners); otherwise a 1D or 2D read addresses a row or slice before the image."},
      {"soa_bounds", "^soa(4|8|16)_(isInsideBoundsInt|extract_pixel_pointer_quad)$",
       "SoA bounds test and addresses (exported under mangled names)",
       "isInsideBoundsInt: lane i is -1 when 0 <= x_i <= maxCoord.x and 0 <= y_i <= maxCoord.y, else 0.\n"
       "extract_pixel_pointer_quad: stores base + x_i*pitch.x + y_i*pitch.y through addr_i.",
       "image: filled, 16-byte aligned."},
      {"soa_gather", "^soa(4|8|16)_load_pixel_RGBA_UNSIGNED_INT8(_oob)?$",
       "SoA RGBA8 gather and transpose (exported under mangled names)",
       "Loads the N texels and stores byte k of texel i, zero-extended, in lane i of channel k.\n"
       "The _oob forms load only lanes whose inside mask is -1 and give 0 elsewhere.",
       "outR..outA: 16-byte aligned (N=4) or 32-byte aligned (N=8, 16)."},
      {"soa_read", "^soa(4|8|16)_read_sample_NEAREST_", "SoA nearest reads: soa<N>_read_sample_NEAREST_<border>_<format>",
       "The nearest read of N work-items: lane i of outR..outA is the colour at (x_i, y_i).\n"
       "RGBA_UNSIGNED_INT8 counts addresses from base and tests against maxCoord; the other formats\n"
       "read from image->pixels and test like isOutOfBoundsInt.",
       "outR..outA: RGBA_UNSIGNED_INT8 16-byte (N=4) or 32-byte (N=8, 16) aligned, others 4-byte aligned;\n"
       "base == image->pixels; NO_CLAMP: every coordinate inside the image."},
      {"soa_write", "^soa(4|8|16)_write_sample_", "SoA writes: soa<N>_write_sample_<format>",
       "Encodes work-item i's colour as write_sample_<format> does and stores it at texel_i,\n"
       "work-item 0 first.",
       "texel_i: 16-byte aligned for RGBA_UNSIGNED_INT32; any address otherwise."},
      {"fallback", "UNDEFINED|^(trap_function|dummyFnc|__translate_sampler_initializer|__ocl_[rw]pipe2ptr)$",
       "Fallback and pass-through entries",
       "trap_function prints \"***Runtime error: reached an uninitialized image function***\" on standard\n"
       "output, flushes it and raises SIGTRAP (returning if a handler resumes). The UNDEFINED entries\n"
       "ignore their arguments and return zeros; the SoA ones store N zero lanes through each channel\n"
       "pointer; trans_coord_float_float_UNDEFINED writes nothing. The three conversions return their\n"
       "argument unchanged.",
       "SoA output pointers: 4-byte aligned, 4*N writable bytes each."},
      {"int_convert", "^__ocl_(zext|sext|trunc)_", "Integer width conversions and double narrowing",
       "Per-lane zero extension, sign extension and truncation, and double-to-float narrowing,\n"
       "in the code generator's lane carriers.",
       ""},
      {"bit_count", "^__ocl_helper_(clz|ctz)_", "Bit counting",
       "Per-lane leading and trailing zero counts; a zero lane gives the lane width.", ""},
      {"mask_select", "^__ocl_(expand_mask_4x16|select_)", "Mask expansion and wide select",
       "__ocl_expand_mask_4x16 repeats each of 16 mask bits four times into four 16-bit masks;\n"
       "the selects take b where the top bit of c's lane is set, a elsewhere.",
       ""},
  };
  return f;
}

// Expects the name after base_name, since most patterns are anchored at the start and a _Z prefix
// would defeat them. regex_search accepts a match anywhere, so a pattern must carry its own ^ and
// $ where a partial match would be too wide.
inline const Family* family_of(const std::string& name) {
  for (const Family& f : families())
    if (std::regex_search(name, std::regex(f.pattern))) return &f;
  // A null result makes the generator's grouped() print the name and exit with status 1, so a new
  // export needs a matching pattern before the headers or the manifest can be generated.
  return nullptr;
}

// The unmangled name of an exported symbol: _Z<length><name>... -> name.
inline std::string base_name(const std::string& symbol) {
  // Plain C names pass through unchanged, so callers can hand over any symbol without testing it
  // first.
  if (symbol.rfind("_Z", 0) != 0) return symbol;
  // For _Z4fracDv4_f the scan starts after "_Z" and stops at index 3; the length text is "4", and
  // the four characters from index 3 are "frac". The parameter encoding after them is dropped.
  size_t digits = 2;
  while (digits < symbol.size() && isdigit(static_cast<unsigned char>(symbol[digits]))) ++digits;
  // At least one digit must follow "_Z": std::stoul throws std::invalid_argument on an empty
  // length. Nested names, which begin with _ZN, are therefore not accepted.
  return symbol.substr(digits, std::stoul(symbol.substr(2, digits - 2)));
}

// The first capture of pattern in s, or "".
inline std::string word(const std::string& s, const char* pattern) {
  // The pattern's first capturing group is the result, so any group before it must be written
  // (?:...). The match may lie anywhere in s unless the pattern is anchored.
  std::smatch m;
  return std::regex_search(s, m, std::regex(pattern)) ? m[1].str() : "";
}

// An empty string means that the name has no such word; the manifest prints it as "".
struct Variant {
  std::string group, filter, border, mode, normalized, image_access;
};

// Example: trans_coord_float_float_REPEAT_TRUE_LINEAR gives filter LINEAR, mode REPEAT and
// normalized TRUE, and leaves group, border and image_access empty.
inline Variant variant_of(const std::string& symbol) {
  std::string n = base_name(symbol);
  Variant v;
  v.group = word(n, "^soa(4|8|16)_");
  // The closing (_|$) demands a whole word, so LINEAR cannot match just the start of LINEAR2D. The
  // underscore case serves reads, where more words follow; the end case serves coordinate
  // translations.
  v.filter = word(n, "_(NEAREST|LINEAR1D|LINEAR2D|LINEAR3D|LINEAR)(_|$)");
  // The border must follow the filter word directly, which keeps NO_CLAMP from being taken for
  // CLAMP. There is no ^, so names with a soa<N>_ prefix match too.
  v.border = word(n, "read_sample_(?:NEAREST|LINEAR[123]D)_(CLAMP|NO_CLAMP)_");
  // The second _float is optional and not captured, so both result forms of the translation yield
  // the same mode. UNDEFINED counts as a mode here, although such a name need not carry a
  // normalized word.
  v.mode = word(n, "^trans_coord_float(?:_float)?_(NONE|CLAMP_TO_EDGE|REPEAT|MIRRORED_REPEAT|UNDEFINED)");
  v.normalized = word(n, "_(TRUE|FALSE)_(?:NEAREST|LINEAR)$");
  // Searches the full symbol, not n: the access qualifier appears only in the mangled parameter
  // types, which base_name cuts off. The generator's cl_param looks this word up with map::at, so
  // a mangled entry that takes an ImageDescriptor must yield ro, wo or rw or the lookup throws.
  v.image_access = word(symbol, "ocl_image2d_(ro|wo|rw)");
  return v;
}

// Both are the row's own text; type keeps its qualifiers and trailing asterisks, which cl_param
// inspects to recognise pointers.
struct Param {
  std::string type, name;
};

// "int4 coord, const ImageDescriptor* image" -> {int4, coord}, {const ImageDescriptor*, image}
inline std::vector<Param> params_of(const std::string& list) {
  std::vector<Param> out;
  // The type is matched lazily and grows until what remains before the comma or the end is a
  // single word, the name. In "const ImageDescriptor* image" it therefore stops after the
  // asterisk. Every parameter needs a name: a lone "int4" would come out as an empty type with the
  // name int4. Commas separate parameters, so a type cannot contain one.
  static const std::regex one(R"(\s*([^,]*?)\s*(\w+)\s*(,|$))");
  for (std::sregex_iterator it(list.begin(), list.end(), one), end; it != end; ++it)
    if (!(*it)[2].str().empty()) out.push_back({(*it)[1].str(), (*it)[2].str()});
  // An empty list has no word to match and gives an empty vector, which cl_params turns into
  // "void".
  return out;
}

}  // namespace gen
