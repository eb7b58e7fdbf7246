// texelkit-gen: turns the format table and the export rows of every
// subsystem (read once, gen/rows.h) into the files derived from them:
//   names           every exported symbol, one per line, sorted
//   data            "name size alignment" per exported data object
//   version-script  the linker version script (exactly these names global)
//   header          the public C header declaring every entry and object
//   cl-header       the OpenCL C header: every entry as a kernel calls it
//   manifest        JSON description of every entry and data object
//   cl-calls        OpenCL C source calling every entry once through the
//                   OpenCL C header (the test that its declarations link)
//   sampler-map     docs/sampler-map.md: the entries that serve each sampler
//                   (the manifest carries the same rows)
//   runtime-header  texelkit/runtime.h: a descriptor filled by the map's rule
//                   and a sampler's entries as function pointers (inline C)
//   checked-words   tk_precondition_words.h: the checked library's plan of
//                   each entry (what its checks test), from its words
//   formats-def     texelkit/formats.def: the format rows with their derived
//                   columns
//   schema          the manifest's JSON schema (after schema-template=PATH)
//   entry-rows      tk_entry_rows.def: one X-macro row per entry, which the
//                   sources, tests, tools and benchmarks expand
//   entry-bodies    tk_entry_bodies.h: the rows of each TK_BODY word, which
//                   the entry sources expand where they define those entries
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gen/binding.h"
#include "gen/rows.h"
#include "gen/samplers.h"

// The library version, from the build's project version.
#if !defined(TK_VERSION_MAJOR) || !defined(TK_VERSION_MINOR) || !defined(TK_VERSION_PATCH)
#error "texelkit-gen is built with TK_VERSION_MAJOR, TK_VERSION_MINOR and TK_VERSION_PATCH"
#endif
#define TK_STRINGIFY_(x) #x
#define TK_STRINGIFY(x) TK_STRINGIFY_(x)
#define TK_VERSION_STRING TK_STRINGIFY(TK_VERSION_MAJOR) "." TK_STRINGIFY(TK_VERSION_MINOR) "." TK_STRINGIFY(TK_VERSION_PATCH)

namespace {

using gen::Data;
using gen::Entry;
using gen::Format;
using gen::Tables;

const std::vector<Format>& kFormats = gen::formats();

std::string replace_all(const std::string& s, const std::string& from, const std::string& to) {
  return Tables::replace_all(s, from, to);
}

// Every exported symbol, sorted.
std::vector<std::string> names(const Tables& t) {
  std::vector<std::string> all;
  for (auto& e : t.entries) all.push_back(e.symbol);
  for (auto& d : t.data) all.push_back(d.name);
  std::sort(all.begin(), all.end());
  return all;
}

// s with each word (a run of letters, digits and underscores) passed through f.
template <class F>
std::string map_words(const std::string& s, F f) {
  std::string out, word;
  auto flush = [&] {
    if (!word.empty()) out += f(word);
    word.clear();
  };
  for (char c : s) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      word += c;
    } else {
      flush();
      out += c;
    }
  }
  flush();
  return out;
}

// Vector type names of the rows, as the C header spells them (types.h).
std::string c_types(const std::string& s) {
  static const std::set<std::string> vectors = {
      "int4",   "int8",   "int16",  "uint4",  "uint8",   "uint16", "float4",  "float8",  "float16",  "char16",
      "short8", "short16", "long2", "long4",  "long8",   "long16", "double2", "double4", "double8", "double16"};
  return map_words(s, [](const std::string& w) { return vectors.count(w) ? "tk_" + w : w; });
}

std::string c_declarator(const std::string& ctype, const std::string& name) {
  size_t bracket = ctype.find('[');
  if (bracket == std::string::npos) return c_types(ctype) + " " + name;
  return c_types(ctype.substr(0, bracket)) + " " + name + ctype.substr(bracket);
}

bool mangled(const Entry& e) { return e.mangled; }

// Bytes of a vector type spelled <element><lanes> (int4, long16, ...), 0 for
// anything else.
int vector_bytes(const std::string& type) {
  static const std::map<std::string, int> element_bytes = {
      {"char", 1}, {"uchar", 1}, {"short", 2}, {"ushort", 2}, {"int", 4},   {"uint", 4},
      {"long", 8}, {"ulong", 8}, {"float", 4}, {"double", 8}};
  size_t digits = type.find_first_of("0123456789");
  if (digits == std::string::npos) return 0;
  auto element = element_bytes.find(type.substr(0, digits));
  std::string lanes = type.substr(digits);
  if (element == element_bytes.end() || !(lanes == "2" || lanes == "3" || lanes == "4" || lanes == "8" || lanes == "16"))
    return 0;
  return element->second * std::stoi(lanes);
}

// Whether a vector wider than 256 bits (16 lanes of 32 bits, 8 or 16 of 64
// bits) travels by value: GCC passes those in memory, clang in 256-bit parts
// (see TK_CLANG_CALLING_FORM).
bool has_wide_vector_value(const Entry& e) {
  auto wide = [](const std::string& type) { return vector_bytes(type) > 32; };
  return wide(e.result) || std::any_of(e.param_list.begin(), e.param_list.end(), [&](auto& p) { return wide(p.type); });
}

// Entries grouped by family, the families part by part (each part's in row
// order), each group in row order.
std::vector<std::pair<const gen::Family*, std::vector<const Entry*>>> grouped(const Tables& t) {
  std::vector<std::pair<const gen::Family*, std::vector<const Entry*>>> groups;
  for (gen::Part part : {gen::SCALAR, gen::GROUP, gen::FALLBACK, gen::HELPER})
    for (const gen::Family& f : t.families)
      if (f.part == part) groups.push_back({&f, {}});
  for (const Entry& e : t.entries) {
    auto g = std::find_if(groups.begin(), groups.end(), [&](auto& g) { return g.first->key == e.family; });
    if (g == groups.end()) {
      std::fprintf(stderr, "texelkit-gen: %s names family %s, which has no TK_FAMILY_DOC row\n", e.symbol.c_str(),
                   e.family.c_str());
      std::exit(1);
    }
    g->second.push_back(&e);
  }
  return groups;
}

// " * " before every line of a multi-line text.
std::string comment_lines(const std::string& text) {
  std::string out = " * ";
  for (char c : text) out += c == '\n' ? std::string("\n * ") : std::string(1, c);
  return out;
}

std::string family_preconditions(const gen::Family& f, const std::vector<const Entry*>& entries);

void print_family_comment(const gen::Family& f, const std::vector<const Entry*>& entries) {
  std::printf("\n/* %s\n%s\n", f.title.c_str(), comment_lines(f.about).c_str());
  std::string pre = family_preconditions(f, entries);
  if (!pre.empty()) std::printf("%s\n", comment_lines(pre).c_str());
  std::printf(" */\n");
}

// Every declarable entry, family by family under the family's comment, as
// print_declaration spells it; rows without a C spelling are left out.
template <class Print>
void print_declarations(const Tables& t, Print print_declaration) {
  for (auto& [family, entries] : grouped(t)) {
    if (entries.empty()) continue;
    print_family_comment(*family, entries);
    for (const Entry* e : entries)
      if (!e->result.empty()) print_declaration(*e);
  }
}

// The headers stop with one line when included by a compile they cannot
// serve (the declarations that follow would only add errors of their own).
const char* kTargetGuard =
    "#if !defined(__i386__) && !defined(__x86_64__)\n"
    "#error \"texelkit is an x86 library: compile for i386 (clang --target=i386-unknown-linux-gnu, gcc -m32) or x86-64\"\n";
const char* kClStandardGuard =
    "#if !defined(__OPENCL_C_VERSION__) || __OPENCL_C_VERSION__ < 200\n"
    "#error \"texelkit_cl.h needs OpenCL C 2.0 or later: compile with -x cl -cl-std=CL2.0\"\n"
    "#elif !defined(__i386__) && !defined(__x86_64__)\n"
    "#error \"texelkit is an x86 library: compile kernels for i386 (--target=i386-unknown-linux-gnu) or x86-64\"\n";

// The CPU features a caller must be compiled with, as the guards name them:
// vectors travel in ymm registers only under AVX (a caller without it passes
// them in memory, where the entries do not look), and the bitcode inlines
// FMA and F16C instructions into its callers.
const struct {
  const char *macro, *feature, *flag;
} kCallerFeatures[] = {{"__AVX2__", "AVX2", "-mavx2"}, {"__FMA__", "FMA", "-mfma"}, {"__F16C__", "F16C", "-mf16c"}};

// The rest of a header's guard: one #elif per set of missing features, its
// one line naming exactly those flags, then the #else the header's
// declarations follow.
std::string caller_feature_guard() {
  const int n = sizeof kCallerFeatures / sizeof kCallerFeatures[0];
  std::string out;
  for (int missing = (1 << n) - 1; missing > 0; --missing) {
    std::string test, features, flags;
    for (int i = 0; i < n; ++i) {
      bool absent = missing & (1 << i);
      test += std::string(i ? " && " : "") + (absent ? "!" : "") + "defined(" + kCallerFeatures[i].macro + ")";
      if (absent) {
        features += std::string(features.empty() ? "" : ", ") + kCallerFeatures[i].feature;
        flags += std::string(flags.empty() ? "" : " ") + kCallerFeatures[i].flag;
      }
    }
    out += "#elif " + test + "\n#error \"texelkit's callers are compiled with AVX2, FMA and F16C: add " + flags +
           " (missing: " + features + ")\"\n";
  }
  return out + "#else\n\n";
}

// An entry's declaration in texelkit.h.
// The manifest's c_prototype is the same without the header's macro: the
// entry's clang_only says it.
std::string c_prototype(const Entry& e) {
  std::string params = e.params.empty() ? "void" : c_types(e.params);
  std::string label = mangled(e) ? " __asm__(\"" + e.symbol + "\")" : "";
  return c_types(e.result) + " " + e.c_name + "(" + params + ")" + label;
}
std::string c_declaration(const Entry& e) {
  return c_prototype(e) + (has_wide_vector_value(e) ? " TK_CLANG_CALLING_FORM" : "");
}

const char* kDataComment =
    "Read-only data objects: border colours, conversion constants, bit masks and the sRGB\n"
    "decoding table (entry i: the linear value of sRGB byte i). 16-byte objects are 16-byte\n"
    "aligned, the table 64-byte aligned, scalars aligned to their size.";

// Whether an entry is an overload taking an image: the mangled SoA bounds
// test and addresses.
bool takes_image(const Entry& e) { return !e.variant.image_access.empty(); }

// An entry that takes an image, declared under its symbol with the parameter
// types of a kernel's call (the image and the address slots in the kernel's
// address spaces), and called from C and C++ through an inline function of
// its C name that converts the plain pointers. Kernel calls and these calls
// then have the definition's exact signature, so both inline when the
// library is linked in as bitcode.
void print_kernel_form(const Entry& e, const std::string& form) {
  std::string kernel_params, plain_params, args;
  for (const gen::Param& p : e.param_list) {
    std::string type = c_types(p.type), kernel = type, arg = p.name;
    if (p.type == "const ImageDescriptor*") kernel = "const ImageDescriptor TK_IMAGE_SPACE*";
    if (p.type == "void**") kernel = "void* TK_GENERIC_SPACE*";
    if (kernel != type) arg = "(" + kernel + ")" + p.name;
    kernel_params += (kernel_params.empty() ? "" : ", ") + kernel + " " + p.name;
    plain_params += (plain_params.empty() ? "" : ", ") + type + " " + p.name;
    args += (args.empty() ? "" : ", ") + arg;
  }
  std::string result = c_types(e.result);
  std::printf("#if defined(__clang__)\n");
  std::printf("%s __texelkit_%s(%s) __asm__(\"%s\")%s;\n", result.c_str(), e.c_name.c_str(), kernel_params.c_str(),
              e.symbol.c_str(), form.c_str());
  std::printf("static inline %s %s(%s) { %s__texelkit_%s(%s); }\n", result.c_str(), e.c_name.c_str(),
              plain_params.c_str(), e.result == "void" ? "" : "return ", e.c_name.c_str(), args.c_str());
  // Other compilers have no address spaces (nor, for 16 lanes, the calling form).
  std::printf("#else\n%s %s(%s) __asm__(\"%s\")%s;\n#endif\n", result.c_str(), e.c_name.c_str(),
              plain_params.c_str(), e.symbol.c_str(), form.c_str());
}

// The header's paragraph on the common preconditions, from the words of the families.
std::string common_preconditions(const Tables& t);
// The header's paragraph on the vector registers at return (below, with the manifest's word for it).
std::string register_promise_prose(const Tables& t);

void print_header(const Tables& t) {
  std::printf(
      "/* texelkit: every exported entry point and data object, grouped by family.\n"
      " * Generated by texelkit-gen from the format table and export rows; do not edit.\n"
      " *\n"
      " * Usable from C99 and C++ (clang or GCC, i386 with AVX2). Vectors are the tk_ types of\n"
      " * types.h, passed and returned by value in xmm/ymm registers; a vector wider than 256 bits\n"
      " * travels as 256-bit parts in lane order, and vector parts after the third go to stack\n"
      " * slots aligned to their size (16 or 32 bytes).\n"
      " * texelkit.json describes the same entries for tools (with every argument's register or\n"
      " * stack slot), and maps every OpenCL sampler to its translation and read entries, as\n"
      " * share/doc/texelkit/sampler-map.md does for readers.\n"
      " *\n"
      "%s"
      " *\n"
      "%s\n"
      " */\n"
      "#ifndef TEXELKIT_TEXELKIT_H\n#define TEXELKIT_TEXELKIT_H\n\n"
      "%s"
      "#include \"texelkit/types.h\"\n\n"
      "/* The library's version (semantic versioning: the major number changes with any\n"
      " * incompatible change of names, parameters, results, calling forms, descriptor\n"
      " * offsets or results' bits; the minor number with additions; the patch number\n"
      " * with fixes). It is also the shared object's version, libtexelkit.so.MAJOR.MINOR.PATCH. */\n"
      "#define TEXELKIT_VERSION_MAJOR %d\n#define TEXELKIT_VERSION_MINOR %d\n#define TEXELKIT_VERSION_PATCH %d\n"
      "#define TEXELKIT_VERSION_STRING \"%s\"\n\n"
      "/* The address spaces of a kernel's image (1) and generic pointers (4), in which the SoA helpers\n"
      " * that take an image are defined (every address space is the same flat memory on this device). */\n"
      "#if defined(__clang__)\n#define TK_IMAGE_SPACE __attribute__((address_space(1)))\n"
      "#define TK_GENERIC_SPACE __attribute__((address_space(4)))\n#endif\n\n"
      "#ifdef __cplusplus\nextern \"C\" {\n#endif\n",
      common_preconditions(t).c_str(), register_promise_prose(t).c_str(), (kTargetGuard + caller_feature_guard()).c_str(),
      TK_VERSION_MAJOR, TK_VERSION_MINOR, TK_VERSION_PATCH, TK_VERSION_STRING);
  print_declarations(t, [](const Entry& e) {
    if (takes_image(e))
      print_kernel_form(e, has_wide_vector_value(e) ? " TK_CLANG_CALLING_FORM" : "");
    else
      std::printf("%s;\n", c_declaration(e).c_str());
  });
  std::printf("\n/* %s\n */\n", comment_lines(kDataComment).c_str() + 3);
  for (const Data& d : t.data) std::printf("extern const %s;\n", c_declarator(d.ctype, d.name).c_str());
  std::printf("\n#ifdef __cplusplus\n}\n#endif\n\n#endif /* x86 */\n#endif /* TEXELKIT_TEXELKIT_H */\n");
}

// A row's C type as OpenCL C spells it. Vector types keep their names (they
// are the kernel language's own); fixed-width integers become its scalars.
std::string cl_scalar_types(const std::string& s) {
  static const std::map<std::string, std::string> scalars = {
      {"uint8_t", "uchar"}, {"int8_t", "char"}, {"uint16_t", "ushort"}, {"int16_t", "short"},
      {"uint32_t", "uint"}, {"int32_t", "int"}, {"uint64_t", "ulong"},  {"int64_t", "long"}};
  return map_words(s, [](const std::string& w) {
    auto it = scalars.find(w);
    return it == scalars.end() ? w : it->second;
  });
}

// A parameter of a mangled entry as the kernel declares it: the descriptor
// is the kernel's image, pointers point to private memory, and the pointer
// slots that receive a pointer are generic.
std::string cl_param(const gen::Param& p, const Entry& e) {
  std::string type = cl_scalar_types(p.type);
  if (mangled(e)) {
    static const std::map<std::string, std::string> access = {
        {"ro", "read_only"}, {"wo", "write_only"}, {"rw", "read_write"}};
    if (type == "const ImageDescriptor*")
      return access.at(e.variant.image_access) + " image2d_t " + p.name;
    if (type.size() > 2 && type.compare(type.size() - 2, 2, "**") == 0)
      return "__private " + type.substr(0, type.size() - 1) + " __generic* " + p.name;
    if (type.back() == '*') return "__private " + type + " " + p.name;
  }
  return type + " " + p.name;
}

std::string cl_params(const Entry& e) {
  std::string out;
  for (const gen::Param& p : e.param_list) out += (out.empty() ? "" : ", ") + cl_param(p, e);
  return out.empty() ? "void" : out;
}

// Whether a type is a pointer.
bool is_pointer(const std::string& type) { return !type.empty() && type.back() == '*'; }

// A pointer type of the rows as a private pointer of OpenCL C.
std::string cl_private(const std::string& type) { return "__private " + cl_scalar_types(type); }

// Whether an entry with a C name takes or returns a pointer. A kernel's
// plain pointers are generic; the library's are private (address space 0,
// as in C). The header declares the symbol with private pointers and gives
// the kernel an inline overload with generic ones, so the call a kernel
// makes has the library's own signature: linked in as bitcode, the entry
// inlines whatever address space map the kernel is compiled with.
bool needs_private_form(const Entry& e) {
  if (mangled(e)) return false;
  if (is_pointer(e.result)) return true;
  for (const gen::Param& p : e.param_list)
    if (is_pointer(p.type)) return true;
  return false;
}

void print_cl_private_form(const Entry& e) {
  std::string params, args, result = cl_scalar_types(e.result);
  for (const gen::Param& p : e.param_list) {
    bool pointer = is_pointer(p.type);
    params += (params.empty() ? "" : ", ") + (pointer ? cl_private(p.type) : cl_scalar_types(p.type)) + " " + p.name;
    args += (args.empty() ? "" : ", ") + (pointer ? "(" + cl_private(p.type) + ")" + p.name : p.name);
  }
  std::printf("%s __texelkit_%s(%s) __asm__(\"%s\");\n", is_pointer(e.result) ? cl_private(e.result).c_str() : result.c_str(),
              e.c_name.c_str(), params.c_str(), e.symbol.c_str());
  std::printf("static inline __attribute__((overloadable, always_inline)) %s %s(%s) { %s__texelkit_%s(%s); }\n",
              result.c_str(), e.c_name.c_str(), cl_params(e).c_str(), e.result == "void" ? "" : "return ",
              e.c_name.c_str(), args.c_str());
}

// An entry's declaration in texelkit_cl.h.
std::string cl_declaration(const Entry& e) {
  std::string result = cl_scalar_types(e.result);
  if (mangled(e))
    return result + " __attribute__((overloadable)) " + e.name + "(" + cl_params(e) + ")";
  return result + " " + e.c_name + "(" + cl_params(e) + ")";
}

// From a kernel's image to the descriptor the entries take: the runtime
// passes every image as the address of its descriptor in global memory, so
// the image's bits are that pointer (the SoA helpers that take an image are
// defined on the same pointer, TK_IMAGE_SPACE).
void print_cl_image_descriptors() {
  std::printf(
      "\n/* The descriptor of a kernel's image: the runtime passes an image of every type as the address of\n"
      " * its ImageDescriptor in global memory, and texelkit_image_descriptor gives that address as the\n"
      " * pointer the entries take (inline, no call), for example\n"
      " *   read_sample_NEAREST_CLAMP_RGBA_UNORM_INT8(coord, texelkit_image_descriptor(image), base)\n"
      " * (a cast such as (const ImageDescriptor*)image does not compile: images are opaque types). */\n");
  for (const char* type : {"image1d_t", "image1d_buffer_t", "image1d_array_t", "image2d_t", "image2d_array_t",
                           "image3d_t", "image2d_depth_t", "image2d_array_depth_t"})
    for (const char* access : {"read_only", "write_only", "read_write"})
      std::printf("static inline __attribute__((overloadable, always_inline)) const ImageDescriptor* "
                  "texelkit_image_descriptor(%s %s image) {\n"
                  "  return (const ImageDescriptor*)__builtin_astype(image, const __global ImageDescriptor*);\n}\n",
                  access, type);
}

void print_cl_header(const Tables& t) {
  std::printf(
      "/* texelkit for OpenCL C: every entry point declared the way a kernel calls it.\n"
      " * Generated by texelkit-gen from the same rows as texelkit.h; do not edit.\n"
      " *\n"
      " * Plain entries have C names and the kernel language's vector types. The SoA helpers\n"
      " * that take an image are exported under the names clang mangles these overloadable\n"
      " * declarations to when address spaces are mangled by number (generic = 4):\n"
      " *   clang -x cl -cl-std=CL2.0 -Xclang -ffake-address-space-map\n"
      " *         -Xclang -faddress-space-map-mangling=yes\n"
      " * The descriptor is opaque here; the runtime fills it (texelkit/types.h gives its layout).\n"
      " * Preconditions, and what the vector registers hold on return, are those of texelkit.h.\n"
      " */\n"
      "#ifndef TEXELKIT_TEXELKIT_CL_H\n#define TEXELKIT_TEXELKIT_CL_H\n\n"
      "%s"
      "typedef struct ImageDescriptor ImageDescriptor;\n",
      (kClStandardGuard + caller_feature_guard()).c_str());
  print_declarations(t, [](const Entry& e) {
    if (needs_private_form(e))
      print_cl_private_form(e);
    else if (mangled(e))  // the label keeps the name whatever mangling the kernel's flags select
      std::printf("%s __asm__(\"%s\");\n", cl_declaration(e).c_str(), e.symbol.c_str());
    else
      std::printf("%s;\n", cl_declaration(e).c_str());
  });
  print_cl_image_descriptors();
  std::printf("\n#endif /* OpenCL C 2.0, x86 */\n#endif /* TEXELKIT_TEXELKIT_CL_H */\n");
}

// One forwarding function per entry: compiled and listed with nm -u, the
// calls name exactly the exported symbols when every declaration is right.
void print_cl_calls(const Tables& t) {
  std::printf("/* Generated by texelkit-gen: calls every entry through texelkit_cl.h. */\n"
              "#include \"texelkit/texelkit_cl.h\"\n\n");
  int i = 0;
  for (const Entry& e : t.entries) {
    if (e.result.empty()) {  // listed so the link check knows it is exported but not declared
      std::printf("/* no C spelling: %s */\n", e.symbol.c_str());
      continue;
    }
    std::string args;
    for (const gen::Param& p : e.param_list) args += (args.empty() ? "" : ", ") + p.name;
    std::string callee = mangled(e) ? e.name : e.c_name;
    std::printf("%s tk_cl_call_%d(%s) { %s%s(%s); }\n", cl_scalar_types(e.result).c_str(), i++,
                cl_params(e).c_str(), e.result == "void" ? "" : "return ", callee.c_str(), args.c_str());
  }
}

std::string json(const std::string& s) {
  std::string out = "\"";
  for (char c : s) out += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
  return out + "\"";
}

// 128- or 256-bit parts a vector travels in: one up to 32 bytes, else 32-byte parts.
int vector_parts(const std::string& type) {
  int bytes = vector_bytes(type);
  return bytes == 0 ? 0 : bytes <= 32 ? 1 : bytes / 32;
}

// Where the vector arguments and the result travel, as a short note.
std::string calling_note(const Entry& e) {
  std::string in_memory;
  int part = 0;
  for (const gen::Param& p : e.param_list) {
    int n = vector_parts(p.type);
    for (int k = 0; k < n; ++k)
      if (++part > 3) {
        std::string lanes = n == 1 ? "" : "[part " + std::to_string(k) + "]";
        in_memory += (in_memory.empty() ? "" : ", ") + p.name + lanes;
      }
  }
  std::string note = part ? "vector arguments in xmm/ymm registers" : "scalar arguments on the stack";
  if (!in_memory.empty()) note += "; " + in_memory + " on the stack in their place, each slot aligned to its size (16 or 32 bytes)";
  int result_parts = vector_parts(e.result);
  if (result_parts > 1) note += "; result in ymm0..ymm" + std::to_string(result_parts - 1) + ", lanes in order";
  else if (result_parts == 1) note += std::string("; result in ") + (vector_bytes(e.result) <= 16 ? "xmm0" : "ymm0");
  else if (e.result.empty()) note += "; three 32-bit results in EAX, EDX, ECX (no C spelling)";
  else if (e.result == "uint64_t") note += "; result in EDX:EAX";
  else if (e.result == "float") note += "; result on the x87 stack (st0)";
  if (mangled(e)) note += "; exported under its mangled name";
  return note;
}

// The formats a sampler row's read exists for.
std::vector<const Format*> row_formats(const gen::SamplerRow& r) {
  std::vector<const Format*> out;
  for (const Format& f : kFormats)
    if (gen::in_format_class(r.formats, f)) out.push_back(&f);
  return out;
}

// The entry of a sampler row's read for format f: the entry of the read's
// export row whose format it is (nullptr when the row has none).
const Entry* read_entry(const Tables& t, const gen::SamplerRow& r, const Format& f) {
  for (const Entry& e : t.entries)
    if (e.row == r.read->row && e.format == f.name) return &e;
  return nullptr;
}

// How a kernel's __global pointer reaches an entry's base parameter, from
// the parameter's type in texelkit_cl.h.
std::string cl_base_note(const Entry& e) {
  for (const gen::Param& p : e.param_list) {
    if (p.name != "base") continue;
    std::string cl = cl_param(p, e);
    std::string type = cl.substr(0, cl.rfind(' '));
    if (type.rfind("__private", 0) == 0)
      return "base is " + type + ": a kernel passes its __global pointer p as (" + type + ")(__generic void*)p";
    if (type.find("__global") != std::string::npos) return "base is " + type + ": a kernel passes its __global pointer";
    return "base is " + type + " (generic in OpenCL C 2.0): a kernel passes its __global pointer as it is";
  }
  return "";
}

// Every row, its read's export row checked to have an entry for every
// format of the row's format class (one missing stops the generator).
std::vector<gen::SamplerRow> checked_sampler_rows(const Tables& t) {
  std::vector<gen::SamplerRow> rows = gen::sampler_rows(t);
  for (const gen::SamplerRow& r : rows)
    for (const Format* f : row_formats(r))
      if (!read_entry(t, r, *f)) {
        std::fprintf(stderr, "texelkit-gen: sampler row %s: the read %s has no entry for %s\n",
                     gen::sampler_key(r).c_str(), r.read->row_name.c_str(), f->name.c_str());
        std::exit(1);
      }
  return rows;
}

// A sampler row's translation by name, "" for none.
std::string translation_name(const gen::SamplerRow& r) { return r.translation ? r.translation->c_name : ""; }

// The translation of integer coordinates (the one mode that limits them).
std::string integer_translation(const std::vector<gen::SamplerRow>& rows) {
  for (const gen::SamplerRow& r : rows)
    if (r.coordinates == "integer" && r.translation) return translation_name(r);
  return "";
}

// The group reads' base: pixels, which every format but those of the vector
// scheme (FormatRow's trait) reads itself.
std::string soa_base_note() {
  std::string vector_formats;
  for (const Format& f : kFormats)
    if (f.soa && f.soa_vector_scheme) vector_formats += (vector_formats.empty() ? "" : ", ") + f.name;
  return "the descriptor's pixels, the image's texel storage (the group reads of the formats other than " +
         vector_formats + " address from pixels itself)";
}
const char* kScalarBaseNote = "the image's texel storage, the address of texel (0, 0, 0)";

void print_sampler_map_json(const Tables& t) {
  // Each lane a number, or {"of": quantity[, "add": n]}; the text as the sampler map prints it.
  std::printf("  \"samplers\": {\n    \"descriptor\": {");
  for (int dim = 1; dim <= 3; ++dim) {
    std::printf("%s\n      \"%dD\": {", dim > 1 ? "," : "", dim);
    for (const char* field : gen::kDescriptorFields) {
      std::printf("\"%s\": [", field);
      for (int lane = 0; lane < 4; ++lane) {
        gen::DescriptorLane l = gen::descriptor_lane(field, lane, dim);
        std::string add = l.add ? ", \"add\": " + std::to_string(l.add) : "";
        std::printf("%s%s", lane ? ", " : "", l.of.empty() ? l.constant.c_str() : ("{\"of\": " + json(l.of) + add + "}").c_str());
      }
      std::printf("], ");
    }
    std::printf("\"boundsMask\": %u, \"text\": {", gen::descriptor_bounds_mask(dim));
    const char* sep = "";
    for (const char* field : {"size", "maxCoord", "sizeF", "pitch", "boundsMask", "coordinate"}) {
      std::printf("%s\"%s\": %s", sep, field, json(gen::descriptor_text(field, dim)).c_str());
      sep = ", ";
    }
    std::printf("}}");
  }
  std::printf("\n    },\n    \"format_classes\": {");
  const char* sep = "";
  for (const gen::FormatClass& c : gen::format_classes()) {
    std::printf("%s\n      \"%s\": {\"about\": %s, \"formats\": [", sep, c.key, json(c.about).c_str());
    const char* fsep = "";
    for (const Format& f : kFormats)
      if (gen::in_format_class(c.key, f)) {
        std::printf("%s%s", fsep, json(f.name).c_str());
        fsep = ", ";
      }
    std::printf("]}");
    sep = ",";
  }
  std::printf("\n    },\n    \"words\": {");
  sep = "";
  for (const gen::SamplerWord& w : gen::sampler_words()) {
    std::printf("%s\n      \"%s\": {\"value\": %u, \"mask\": %u, \"field\": \"%s\", \"means\": \"%s\"}", sep, w.name,
                w.value, gen::sampler_field_mask(w.field), w.field, w.means);
    sep = ",";
  }
  gen::SamplerFallbacks fb = gen::sampler_fallbacks(t);
  std::printf("\n    },\n    \"fallback\": {\"translation_nearest\": \"%s\", \"translation_linear\": \"%s\", "
              "\"read_float\": \"%s\", \"read_int\": \"%s\"},\n    \"rows\": [\n",
              fb.translation_nearest->c_name.c_str(), fb.translation_linear->c_name.c_str(),
              fb.read_float->c_name.c_str(), fb.read_int->c_name.c_str());
  std::vector<gen::SamplerRow> rows = checked_sampler_rows(t);
  for (size_t i = 0; i < rows.size(); ++i) {
    const gen::SamplerRow& r = rows[i];
    std::string base = (r.group ? soa_base_note() : std::string(kScalarBaseNote)) + "; " + cl_base_note(*r.read);
    std::printf("      {\"key\": %s, \"addressing\": %s, \"filter\": %s, \"coordinates\": %s, \"dim\": %d, "
                "\"group\": %d, \"translation\": %s, \"read\": %s, \"formats\": %s, \"read_variant\": %s, "
                "\"base\": %s}%s\n",
                json(gen::sampler_key(r)).c_str(), json(r.addressing).c_str(), json(r.filter).c_str(),
                json(r.coordinates).c_str(), r.dim, r.group, r.translation ? json(translation_name(r)).c_str() : "null",
                json(r.read->row_name).c_str(), json(r.formats).c_str(), json(r.why).c_str(), json(base).c_str(),
                i + 1 < rows.size() ? "," : "");
  }
  std::printf("    ]\n  }\n");
}

// docs/sampler-map.md: the same map for readers.
void print_sampler_map_md(const Tables& t) {
  std::vector<gen::SamplerRow> rows = checked_sampler_rows(t);
  std::printf(
      "# Sampler map\n\n"
      "<!-- Generated by texelkit-gen sampler-map from coords/samplers.def, frame/formats.def and the export\n"
      "     rows; tests/sampler_map checks that this file is current. -->\n\n"
      "Which entries serve an image read of a kernel, in the order it calls them: the translation turns the\n"
      "sampler coordinate into integer texel coordinates, the read fetches (and filters) the texels. `<FORMAT>`\n"
      "is the image's format, for example `RGBA_UNORM_INT8`. The same map is in `texelkit.json` (`samplers`), and\n"
      "`texelkit-query --format F --sampler ADDRESSING,FILTER,COORDINATES --dim D` prints the entries of one row\n"
      "with their prototypes.\n\n"
      "The word CLAMP means two things: `CLK_ADDRESS_CLAMP` is the border addressing mode, served by a `NONE`\n"
      "translation and a `CLAMP` read (the read that tests bounds and returns the border colour); the\n"
      "`CLAMP_TO_EDGE` translation is `CLK_ADDRESS_CLAMP_TO_EDGE`.\n\n"
      "## Float coordinates\n\n"
      "| Addressing | Filter | Coordinates | Image | Translation | Read |\n|---|---|---|---|---|---|\n");
  for (const gen::SamplerRow& r : rows)
    if (r.coordinates != "integer")
      std::printf("| `CLK_ADDRESS_%s` | `CLK_FILTER_%s` | %s | %dD | `%s` | `%s` |\n", r.addressing.c_str(),
                  r.filter.c_str(), r.coordinates.c_str(), r.dim, translation_name(r).c_str(),
                  replace_all(r.read->row_name, "%F", "<FORMAT>").c_str());
  gen::SamplerFallbacks fb = gen::sampler_fallbacks(t);
  std::printf(
      "\nLinear reads exist for the float-class formats only (`LINEAR` column of `formats.def`). `REPEAT` and\n"
      "`MIRRORED_REPEAT` with unnormalized coordinates and linear filtering of integer formats have no defined\n"
      "result: a runtime that must bind something binds the fallback entries `%s`\n"
      "(nearest) or `%s` (linear) and `%s` or\n"
      "`%s`, which return zeros.\n\n"
      "Why the read variant:\n\n",
      fb.translation_nearest->c_name.c_str(), fb.translation_linear->c_name.c_str(), fb.read_float->c_name.c_str(),
      fb.read_int->c_name.c_str());
  std::set<std::string> said;
  for (const gen::SamplerRow& r : rows)
    if (said.insert(r.addressing).second)
      std::printf("- `%s`: `%s` read, because %s.\n", r.addressing.c_str(), r.read->variant.border.c_str(),
                  r.why.c_str());
  std::printf(
      "\n## Integer coordinates\n\n"
      "`read_image*` with integer coordinates takes an unnormalized nearest sampler; a read without a sampler\n"
      "is served as `CLK_ADDRESS_NONE`. The coordinate goes to the read as it is, except under\n"
      "`CLAMP_TO_EDGE`, where `%s` limits it first.\n\n"
      "| Addressing | Image | Work-items | Translation | Read |\n|---|---|---|---|---|\n",
      integer_translation(rows).c_str());
  for (const gen::SamplerRow& r : rows)
    if (r.coordinates == "integer")
      std::printf("| `CLK_ADDRESS_%s` | %dD | %s | %s | `%s` |\n", r.addressing.c_str(), r.dim,
                  r.group ? std::to_string(r.group).c_str() : "1",
                  r.translation ? ("`" + translation_name(r) + "`").c_str() : "none",
                  replace_all(r.read->row_name, "%F", "<FORMAT>").c_str());
  std::printf(
      "\nThe group reads exist for the formats with the `SOA` column set (the unsigned-integer formats); a\n"
      "vectorized kernel passes the x and y coordinates of its N work-items as two vectors.\n\n"
      "## The descriptor\n\n"
      "What the runtime stores for an image of each dimension. Axes the image does not have get size 1,\n"
      "maxCoord 0, sizeF 1.0 and pitch 0, and the kernel passes 0 in their coordinate lanes. The pitch of 0\n"
      "matters: a `NONE` linear translation of 0.0 gives the lower corner -1, and every linear read adds\n"
      "lanes x, y and z of both corners times the pitch to the address. `boundsMask` selects exactly the\n"
      "axes the image has.\n\n"
      "| Image | size | maxCoord | sizeF | pitch | boundsMask | coordinate lanes |\n|---|---|---|---|---|---|---|\n");
  for (int dim = 1; dim <= 3; ++dim) {
    auto text = [&](const char* field) { return gen::descriptor_text(field, dim); };
    std::printf("| %dD | %s | %s | %s | %s | `%s` | %s |\n", dim, text("size").c_str(), text("maxCoord").c_str(),
                text("sizeF").c_str(), text("pitch").c_str(), text("boundsMask").c_str(), text("coordinate").c_str());
  }
  // The base parameter's type is the same in every entry of a kind: the
  // first scalar and the first group read of the map, and the first mangled
  // group helper that takes a base.
  const Entry *scalar = rows.front().read, *soa = nullptr;
  for (const gen::SamplerRow& r : rows)
    if (r.group && !soa) soa = r.read;
  const Entry* helper = nullptr;
  for (const Entry& e : t.entries)
    for (const gen::Param& p : e.param_list)
      if (!helper && e.group && e.mangled && p.name == "base") helper = &e;
  std::printf(
      "\n## The base address\n\n"
      "- Scalar reads: base is %s. In OpenCL C, %s.\n"
      "- Group reads: base is %s. In OpenCL C, %s.\n"
      "- The mangled group helpers (`soa<N>_extract_pixel_pointer_quad`): %s.\n",
      kScalarBaseNote, cl_base_note(*scalar).c_str(), soa_base_note().c_str(), cl_base_note(*soa).c_str(),
      cl_base_note(*helper).c_str());
}

// One piece of a value's travel: a register, or a stack slot at an offset
// from the first argument slot (the stack pointer at the call instruction).
struct Part {
  std::string reg;  // "" for a stack slot
  int offset, size, align;
};

// Bytes and stack alignment of a scalar or pointer type of the rows.
int scalar_bytes(const std::string& type) {
  return type == "uint64_t" || type == "int64_t" || type == "double" ? 8 : 4;
}

// Where each parameter travels under the i386 calling form of the library
// (clang, AVX2): the first three vector parts in xmm0..2 / ymm0..2 (a vector
// wider than 32 bytes travels as 32-byte parts), every later part in a stack
// slot aligned to its size, scalars and pointers in 4-byte-aligned slots, all
// stack slots in parameter order.
std::vector<std::vector<Part>> param_locations(const Entry& e) {
  std::vector<std::vector<Part>> out;
  int vector_part = 0, offset = 0;
  for (const gen::Param& p : e.param_list) {
    std::vector<Part> parts;
    int n = vector_parts(p.type);
    if (n == 0) {
      int bytes = scalar_bytes(p.type);
      parts.push_back({"", offset, bytes, 4});
      offset += bytes;
    }
    int part_bytes = n == 1 ? vector_bytes(p.type) : 32;
    for (int k = 0; k < n; ++k, ++vector_part) {
      if (vector_part < 3) {
        parts.push_back({(part_bytes == 16 ? "xmm" : "ymm") + std::to_string(vector_part), 0, part_bytes, 0});
      } else {
        offset = (offset + part_bytes - 1) / part_bytes * part_bytes;
        parts.push_back({"", offset, part_bytes, part_bytes});
        offset += part_bytes;
      }
    }
    out.push_back(parts);
  }
  return out;
}

// Where the result comes back: vectors in xmm0 / ymm0.., 32-bit values in
// EAX, 64-bit integers in EAX (low) and EDX (high), float on the x87 stack,
// and the three 32-bit results that C cannot declare in EAX, EDX, ECX.
std::vector<Part> result_location(const Entry& e) {
  int n = vector_parts(e.result);
  if (n == 1) return {{vector_bytes(e.result) <= 16 ? "xmm0" : "ymm0", 0, vector_bytes(e.result), 0}};
  std::vector<Part> parts;
  for (int k = 0; k < n; ++k) parts.push_back({"ymm" + std::to_string(k), 0, 32, 0});
  if (n) return parts;
  if (e.result == "void") return {};
  if (e.result.empty()) return {{"eax", 0, 4, 0}, {"edx", 0, 4, 0}, {"ecx", 0, 4, 0}};
  if (e.result == "uint64_t") return {{"eax", 0, 4, 0}, {"edx", 0, 4, 0}};
  if (e.result == "float") return {{"st0", 0, 4, 0}};
  return {{"eax", 0, 4, 0}};
}

std::string json_parts(const std::vector<Part>& parts) {
  std::string out = "[";
  for (const Part& p : parts) {
    if (out.size() > 1) out += ", ";
    if (!p.reg.empty())
      out += "{\"register\": " + json(p.reg) + ", \"size\": " + std::to_string(p.size) + "}";
    else
      out += "{\"stack_offset\": " + std::to_string(p.offset) + ", \"size\": " + std::to_string(p.size) +
             ", \"align\": " + std::to_string(p.align) + "}";
  }
  return out + "]";
}

// The precondition words an entry has: its family's, then its row's.
std::vector<gen::PreWord> precondition_words(const Entry& e, const gen::Family& family) {
  std::vector<gen::PreWord> all = family.pre;
  all.insert(all.end(), e.pre.begin(), e.pre.end());
  return all;
}

bool has_word(const std::vector<gen::PreWord>& words, gen::Pre kind) {
  return std::any_of(words.begin(), words.end(), [&](const gen::PreWord& w) { return w.kind == kind; });
}

// The word of this kind that names parameter p, or null.
const gen::PreWord* word_for(const std::vector<gen::PreWord>& words, gen::Pre kind, const std::string& p) {
  for (const gen::PreWord& w : words)
    if (w.kind == kind)
      for (const std::string& n : w.names)
        if (Tables::names_param(n, p)) return &w;
  return nullptr;
}

// The first word of this kind, or null.
const gen::PreWord* first_word(const std::vector<gen::PreWord>& words, gen::Pre kind) {
  for (const gen::PreWord& w : words)
    if (w.kind == kind) return &w;
  return nullptr;
}

std::string bytes_text(int n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// Whether a pointer parameter points at a pointer (its width is the target's).
bool pointer_pointee(const std::string& type) {
  std::string t = type.substr(0, type.size() - 1);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return !t.empty() && t.back() == '*';
}

// Bytes of a pointer parameter's pointee (0 for void and unknown types).
int pointee_bytes(const std::string& type) {
  std::string t = type.substr(0, type.size() - 1);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  if (t.rfind("const ", 0) == 0) t = t.substr(6);
  if (!t.empty() && t.back() == '*') return int(sizeof(void*));
  if (t == "uint16_t" || t == "int16_t") return 2;
  if (t == "uint32_t" || t == "int32_t" || t == "float") return 4;
  return vector_bytes(t);
}

void precondition_fault(const Entry& e, const std::string& what) {
  std::fprintf(stderr, "texelkit-gen: %s: %s\n", e.c_name.c_str(), what.c_str());
  std::exit(1);
}

const char* kDescriptorItem =
    ": a descriptor filled as texelkit/types.h describes (maxCoord = size - 1, sizeF = size, pitch, boundsMask "
    "selecting only axes the image has), 16-byte aligned";

// The caller's obligations for one entry, from its precondition words: one
// item per parameter they constrain (in parameter order), then one per
// condition on the coordinates and the descriptor. Extents and alignments
// come from the entry's format row, group size and parameter types.
std::string joined(const std::vector<std::string>& names);

std::vector<std::string> preconditions(const Entry& e, const gen::Family& family) {
  using gen::Pre;
  std::vector<std::string> out;
  const std::vector<gen::PreWord> words = precondition_words(e, family);
  const Format* fmt = e.fmt;
  bool reads_descriptor = has_word(words, Pre::DESCRIPTOR) || has_word(words, Pre::TESTED);
  for (const gen::Param& p : e.param_list) {
    const std::string& t = p.type;
    const std::string& n = p.name;
    bool pointer = !t.empty() && t.back() == '*';
    const gen::PreWord* reads = word_for(words, Pre::READS, n);
    const gen::PreWord* writes = word_for(words, Pre::WRITES, n);
    const gen::PreWord* lanes = word_for(words, Pre::WRITES_LANES, n);
    const gen::PreWord* soa = word_for(words, Pre::WRITES_SOA, n);
    if (t == "const ImageDescriptor*") {
      if (const gen::PreWord* any = first_word(words, Pre::DESCRIPTOR_ANY))
        out.push_back(n + ": 16-byte aligned; the fields read (" + joined(any->names) + ") may hold any values");
      else if (reads_descriptor) out.push_back(n + kDescriptorItem);
    } else if (n == "base" && has_word(words, Pre::BASE)) {
      auto base = std::find_if(words.begin(), words.end(), [](auto& w) { return w.kind == Pre::BASE; });
      std::string item = base->names == std::vector<std::string>{"PIXELS"}
                             ? "base: image->pixels"
                             : "base: the address of the image's texel (0, 0, 0)";
      if (reads && fmt && fmt->bytes == 16) item += ", every texel read from it 16-byte aligned";
      out.push_back(item);
    } else if (!reads && !writes && !lanes && !soa) {
      continue;
    } else if (!pointer) {
      precondition_fault(e, "a precondition word names " + n + ", which is not a pointer");
    } else if (pointee_bytes(t) == 0) {
      // A texel of the entry's format.
      if (!fmt) precondition_fault(e, n + " is a texel, but the entry has no format");
      if (!reads && !writes) precondition_fault(e, n + " is a texel, stored whole or read");
      std::string item = n + ": " + bytes_text(fmt->bytes) + (reads ? " readable" : " writable") + ", " +
                         (fmt->bytes == 16 ? "16-byte aligned" : "any address");
      auto mask = std::find_if(words.begin(), words.end(), [](auto& w) { return w.kind == Pre::MASK; });
      if (reads && mask != words.end()) item += ", not read where " + mask->names.front() + " is 0";
      out.push_back(item);
    } else if (reads) {
      int size = pointee_bytes(t);
      out.push_back(n + ": " + bytes_text(size) + " readable, " + std::to_string(std::min(size, 32)) + "-byte aligned");
    } else if (vector_bytes(t.substr(0, t.size() - 1)) > 0 && e.group) {
      // Channel vectors of a group: whole-vector stores are aligned to the
      // vector, at most to 32 bytes (a 16-lane one is two halves); lane
      // stores to 4.
      int size = pointee_bytes(t);
      bool whole = writes || (soa && fmt && fmt->soa_vector_scheme);
      out.push_back(n + ": " + bytes_text(size) + " writable, " + (whole ? std::to_string(std::min(size, 32)) : "4") +
                    "-byte aligned");
    } else if (vector_bytes(t.substr(0, t.size() - 1)) > 0) {
      if (!writes) precondition_fault(e, n + " is one vector, stored whole");
      int size = pointee_bytes(t);
      out.push_back(n + ": " + std::to_string(std::min(size, 32)) + "-byte aligned, " + std::to_string(size) +
                    " writable bytes");
    } else {
      if (!writes) precondition_fault(e, n + " is one value, stored whole");
      int size = pointee_bytes(t);
      out.push_back(n + ": " + std::to_string(size) + " writable bytes, " + std::to_string(size) + "-byte aligned");
    }
  }
  for (const gen::PreWord& w : words)
    if (w.kind == Pre::INSIDE) {
      if (e.group) {
        std::string lanes;
        for (const std::string& n : w.names) lanes += (lanes.empty() ? "" : ", ") + n + "_i";
        out.push_back("every (" + lanes + ") inside the image");
      } else {
        std::string names;
        for (size_t i = 0; i < w.names.size(); ++i)
          names += (i == 0 ? "" : i + 1 == w.names.size() ? " and " : ", ") + w.names[i];
        out.push_back(names + " inside the image on every axis whose pitch is not 0");
      }
    }
  bool has_image = std::any_of(e.param_list.begin(), e.param_list.end(),
                               [](const gen::Param& p) { return p.type == "const ImageDescriptor*"; });
  if (has_word(words, Pre::LACKING_AXES) && has_image)
    out.push_back("pitch 0 in the lanes of the axes the image lacks (a NONE translation of 0.0 gives a lower corner "
                  "of -1 there, and lanes x, y and z of both corners enter the address)");
  if (has_word(words, Pre::UNLIMITED))
    out.push_back("the result is not limited to the image: a CLAMP read, or coordinates known to be inside");
  return out;
}

// Text wrapped into lines of at most width characters, at spaces.
std::string wrapped(const std::string& text, size_t width) {
  std::string out, line;
  size_t at = 0;
  while (at < text.size()) {
    size_t space = text.find(' ', at);
    std::string word = text.substr(at, space == std::string::npos ? std::string::npos : space - at);
    at = space == std::string::npos ? text.size() : space + 1;
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return out + line;
}

// Names joined as "a", "a and b", "a, b and c".
std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i)
    out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return out;
}

// The variant that tells the entries carrying a row word from the other
// entries of its family ("NO_CLAMP: "), or "" when every entry carries it.
std::string word_qualifier(const gen::PreWord& w, const std::vector<const Entry*>& entries) {
  auto carries = [&](const Entry* e) {
    return std::any_of(e->pre.begin(), e->pre.end(), [&](const gen::PreWord& x) {
      return x.kind == w.kind && x.names == w.names;
    });
  };
  if (std::all_of(entries.begin(), entries.end(), carries)) return "";
  for (std::string gen::Variant::*field : {&gen::Variant::border, &gen::Variant::mode, &gen::Variant::normalized}) {
    // The carriers' values of the field, and the names of carriers without one.
    std::vector<std::string> values, names;
    for (const Entry* e : entries) {
      if (!carries(e)) continue;
      const std::string& v = e->variant.*field;
      std::vector<std::string>& list = v.empty() ? names : values;
      const std::string item =
          !v.empty() ? v : e->group ? replace_all(e->name, "soa" + std::to_string(e->group) + "_", "soa<N>_") : e->name;
      if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
    }
    bool apart = !values.empty() && std::none_of(entries.begin(), entries.end(), [&](const Entry* e) {
      return !carries(e) && std::find(values.begin(), values.end(), e->variant.*field) != values.end();
    });
    if (!apart) continue;
    std::string text;
    for (const std::string& v : values)
      text += (text.empty() ? "" : "/") + (field == &gen::Variant::normalized ? (v == "TRUE" ? "normalized" : "unnormalized") : v);
    for (const std::string& n : names) text += ", " + n;
    return text + ": ";
  }
  std::vector<std::string> names;
  for (const Entry* e : entries) {
    std::string name = e->group ? replace_all(e->name, "soa" + std::to_string(e->group) + "_", "soa<N>_") : e->name;
    if (carries(e) && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return joined(names) + ": ";
}

// The formats of a family's entries whose texels have 16 bytes, or those
// of its SoA VECTOR scheme.
std::vector<std::string> family_formats(const std::vector<const Entry*>& entries, bool (*pick)(const Format&)) {
  std::vector<std::string> out;
  for (const Entry* e : entries)
    if (e->fmt && pick(*e->fmt) && std::find(out.begin(), out.end(), e->fmt->name) == out.end())
      out.push_back(e->fmt->name);
  return out;
}

// One word as the header's family comment states it.
std::string word_prose(const gen::PreWord& w, const std::vector<const Entry*>& entries) {
  using gen::Pre;
  std::vector<std::string> wide = family_formats(entries, [](const Format& f) { return f.bytes == 16; });
  // The SoA VECTOR scheme concerns the group reads only.
  bool group = std::any_of(entries.begin(), entries.end(), [](const Entry* e) { return e->group != 0; });
  std::vector<std::string> vector;
  if (group) vector = family_formats(entries, [](const Format& f) { return f.soa_vector_scheme; });
  // The pointee of the first parameter the word names.
  int pointee = 0;
  bool pointer_slot = false;
  for (const Entry* e : entries)
    for (const gen::Param& p : e->param_list)
      if (!pointee && !w.names.empty() && Tables::names_param(w.names.front(), p.name) && p.type.back() == '*') {
        pointee = pointee_bytes(p.type);
        pointer_slot = pointer_pointee(p.type);
      }
  std::string names = joined(w.names);
  std::string texel_alignment =
      wide.empty() ? "any address" : "16-byte aligned for " + joined(wide) + ", any address otherwise";
  bool texel = !w.names.empty() && (w.names.front() == "texel");
  switch (w.kind) {
    case Pre::DESCRIPTOR: return "image: 16-byte aligned and filled; its " + joined(w.names) + " read";
    case Pre::DESCRIPTOR_ANY:
      return "image: 16-byte aligned; its " + joined(w.names) + " read, whatever values they hold";
    case Pre::READS:
      if (w.names == std::vector<std::string>{"base"})
        return wide.empty() ? "" : "base: every texel read 16-byte aligned for " + joined(wide);
      return names + (texel ? ": the texel readable, " + texel_alignment : ": readable");
    case Pre::WRITES:
      if (texel) return names + ": the texel writable, " + texel_alignment;
      if (group && w.names.size() > 1)
        return names + ": 4*N writable bytes each, aligned to the vector (16 bytes for N=4, 32 for N=8 and 16)";
      // The headers serve every target alike, so a pointer slot is stated without its width.
      if (pointer_slot)
        return names + (w.names.size() > 1 || group ? " (each): " : ": ") +
               "a writable pointer-sized slot, aligned to its size";
      return names + (w.names.size() > 1 || group ? " (each): " : ": ") + std::to_string(pointee) +
             " writable bytes, " + std::to_string(std::min(pointee, 32)) + "-byte aligned";
    case Pre::WRITES_LANES: return names + ": 4*N writable bytes each, 4-byte aligned";
    case Pre::WRITES_SOA:
      return names + ": 4*N writable bytes each, " +
             (vector.empty() ? std::string("4-byte aligned")
                             : "aligned to the vector (16 bytes for N=4, 32 for N=8 and 16) for " + joined(vector) +
                                   ", 4-byte aligned otherwise");
    case Pre::BASE:
      return w.names == std::vector<std::string>{"PIXELS"} ? "base == image->pixels" : "base: texel (0, 0, 0)";
    case Pre::MASK:
      return "the texels of the lanes whose " + names + " is 0 are never read, all others may be";
    case Pre::INSIDE:
      if (group) {
        std::string lanes;
        for (const std::string& n : w.names) lanes += (lanes.empty() ? "" : ", ") + n + "_i";
        return "every (" + lanes + ") of the group inside the image";
      }
      return names + " inside the image on every axis whose pitch is not 0";
    case Pre::TESTED: {
      std::string fields = vector.empty() ? "size and boundsMask"
                                          : "size and boundsMask (maxCoord for " + joined(vector) + ")";
      return names + " may lie outside: the bounds test reads " + fields;
    }
    case Pre::LACKING_AXES:
      return "pitch 0 in the lanes of the axes the image lacks: lanes x, y and z of both corners enter the "
             "address, and a NONE translation of 0.0 gives a lower corner of -1 there, so otherwise a 1D or 2D "
             "read addresses a row or slice before the image";
    case Pre::UNLIMITED: return "the result is not limited to the image: pair it with in-range coordinates or CLAMP reads";
    case Pre::NOTHING: return "";
  }
  return "";
}

// The family comment's preconditions: each word of the family and of its
// rows once, a row word under the variant that carries it, or "" when the
// family assumes nothing.
std::string family_preconditions(const gen::Family& f, const std::vector<const Entry*>& entries) {
  std::vector<std::string> items;
  auto add = [&](const std::string& item) {
    if (!item.empty() && std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
  };
  for (const gen::PreWord& w : f.pre) add(word_prose(w, entries));
  for (const Entry* e : entries)
    for (const gen::PreWord& w : e->pre) {
      std::string prose = word_prose(w, entries);
      if (!prose.empty()) add(word_qualifier(w, entries) + prose);
    }
  if (items.empty()) return "";
  std::string text = "Preconditions: ";
  for (size_t i = 0; i < items.size(); ++i) text += items[i] + (i + 1 < items.size() ? "; " : ".");
  return wrapped(text, 100);
}

// The header's "Common preconditions": what the words of more than one
// family ask alike (the descriptor, 16-byte texels and stored int4 slots,
// the coordinates of reads), each from the rows that carry it.
std::string common_preconditions(const Tables& t) {
  using gen::Pre;
  std::set<std::string> descriptor_families, texel_families, coordinate_families;
  std::vector<std::string> any_fields, inside_borders, tested_borders;
  std::map<std::string, std::vector<std::string>> slots;  // pointee type -> entries storing one whole
  auto add = [](std::vector<std::string>& list, const std::string& item) {
    if (!item.empty() && std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
  };
  for (auto& [family, entries] : grouped(t))
    for (const Entry* e : entries) {
      const std::vector<gen::PreWord> words = precondition_words(*e, *family);
      if (has_word(words, Pre::DESCRIPTOR_ANY)) add(any_fields, e->c_name);
      else if (has_word(words, Pre::DESCRIPTOR)) descriptor_families.insert(family->key);
      for (const gen::Param& p : e->param_list) {
        bool texel = pointee_bytes(p.type) == 0 && p.type.back() == '*';
        if ((word_for(words, Pre::READS, p.name) || word_for(words, Pre::WRITES, p.name)) && e->fmt &&
            (texel || p.name == "base"))
          texel_families.insert(family->key);
        if (!e->group && word_for(words, Pre::WRITES, p.name) && vector_bytes(p.type.substr(0, p.type.size() - 1)))
          add(slots[p.type.substr(0, p.type.size() - 1)], e->c_name);
        if (e->variant.border.empty()) continue;
        for (auto [kind, borders] : {std::pair{Pre::INSIDE, &inside_borders}, std::pair{Pre::TESTED, &tested_borders}})
          if (word_for(words, kind, p.name)) {
            add(*borders, e->variant.border);
            coordinate_families.insert(family->key);
          }
      }
    }
  std::vector<std::string> items;
  if (descriptor_families.size() > 1) {
    std::string item = "the descriptor is 16-byte aligned and filled as types.h describes";
    if (!any_fields.empty()) item += " (" + joined(any_fields) + ": 16-byte aligned, any field values)";
    items.push_back(item);
  }
  if (texel_families.size() > 1) {
    // The 16-byte formats by channel order: "RGBA with FLOAT, SIGNED_INT32".
    std::vector<std::string> orders;
    std::map<std::string, std::vector<std::string>> types;
    for (const Format& f : kFormats)
      if (f.bytes == 16) add(orders, f.order), add(types[f.order], f.type);
    std::string wide;
    for (const std::string& o : orders) {
      std::string list;
      for (const std::string& ty : types[o]) list += (list.empty() ? "" : ", ") + ty;
      wide += (wide.empty() ? "" : "; ") + o + " with " + list;
    }
    std::string item = "16-byte texels (" + wide + ")";
    for (auto& [type, names] : slots) {
      // The entries as their names' common beginning: "trans_coord_float_float_*".
      std::string prefix = names.front();
      for (const std::string& n : names)
        prefix.resize(std::mismatch(prefix.begin(), prefix.end(), n.begin(), n.end()).first - prefix.begin());
      item += " and the " + type + " output slots of the " + (names.size() > 1 ? prefix + "*" : prefix) + " entries";
    }
    items.push_back(item + " are 16-byte aligned; other texels may lie at any address");
  }
  if (coordinate_families.size() > 1 && !inside_borders.empty() && !tested_borders.empty())
    items.push_back(joined(inside_borders) + " reads are given coordinates inside the image; " +
                    joined(tested_borders) + " reads test the lanes boundsMask selects and return the border colour");
  std::string out = " * No entry validates its arguments. Common preconditions:\n";
  for (size_t i = 0; i < items.size(); ++i) {
    std::string lines = wrapped(items[i] + (i + 1 < items.size() ? ";" : "."), 72);
    std::string item = " *  - ";
    for (char c : lines) item += c == '\n' ? std::string("\n *    ") : std::string(1, c);
    out += item + "\n";
  }
  return out;
}

const char* kSchemaVersion = "2";

// The targets the library is built for: the descriptor's layout on each, and
// for the one whose calling form the entries' locations describe, the
// call's rules.
void print_targets_json() {
  std::printf("  \"targets\": {\n");
  std::printf("    \"i386-unknown-linux-gnu\": {\"pointer_bytes\": 4, \"locations\": true, \"descriptor\": %s,\n"
              "      \"call\": %s},\n",
              gen::json_descriptor_layout(4).c_str(), gen::kI386CallRules);
  std::printf("    \"x86_64-linux-gnu\": {\"pointer_bytes\": 8, \"locations\": false, \"descriptor\": %s}\n  },\n",
              gen::json_descriptor_layout(8).c_str());
}

// The format table: each row's order and type (with their OpenCL enum
// values), texel bytes (pitch.x), stored channels, colour class, border, and
// the families that have an entry for it.
void print_formats_json(const Tables& t) {
  std::printf("  \"formats\": [\n");
  for (size_t i = 0; i < kFormats.size(); ++i) {
    const Format& f = kFormats[i];
    std::vector<std::string> families;
    for (const Entry& e : t.entries)
      if (e.fmt == &f && std::find(families.begin(), families.end(), e.family) == families.end())
        families.push_back(e.family);
    std::string list;
    for (const std::string& family : families) list += (list.empty() ? "" : ", ") + json(family);
    std::printf("    {\"name\": %s, \"index\": %zu, \"order\": %s, \"type\": %s, \"texel_bytes\": %d, "
                "\"channels\": %d, \"class\": %s, \"linear\": %s, \"value\": %s, \"soa\": %s, "
                "\"cl_channel_order\": {\"name\": %s, \"value\": %d}, \"cl_channel_type\": {\"name\": %s, \"value\": %d}, "
                "\"families\": [%s]}%s\n",
                json(f.name).c_str(), i, json(f.order).c_str(), json(f.type).c_str(), f.bytes, f.channels,
                json(f.cls).c_str(), f.linear ? "true" : "false", f.value ? "true" : "false", f.soa ? "true" : "false",
                json("CL_" + f.order).c_str(), gen::cl_channel_order(f.order), json("CL_" + f.type).c_str(),
                gen::cl_channel_type(f.type), list.c_str(), i + 1 < kFormats.size() ? "," : "");
  }
  std::printf("  ],\n");
}

// The stack pointer's alignment at the call of an entry: 16, or the
// largest stack slot's alignment where that is more.
int stack_alignment(const std::vector<std::vector<Part>>& locations) {
  int align = 16;
  for (auto& parts : locations)
    for (const Part& p : parts)
      if (p.reg.empty()) align = std::max(align, p.align);
  return align;
}

// ---- The register promise and the vector support routines: what the
// header and manifest say of them, and the rows their definitions expand.

// Whether an entry makes texelkit.h's promise about the vector registers on
// return: every entry of a scalar family (part SCALAR), and of the fallbacks
// those that stand in for one (outside a group, taking an image descriptor).
bool promises_registers(const Entry& e, const gen::Family& f) {
  if (f.part == gen::SCALAR) return true;
  if (f.part != gen::FALLBACK || e.group) return false;
  return std::any_of(e.param_list.begin(), e.param_list.end(),
                     [](const gen::Param& p) { return p.type == "const ImageDescriptor*"; });
}

// The header's paragraph on the vector registers at return, naming the
// families whose entries make the promise (promises_registers) and those
// whose entries do not.
std::string register_promise_prose(const Tables& t) {
  std::vector<std::string> every, some, none;
  for (auto& [family, entries] : grouped(t)) {
    if (entries.empty()) continue;
    size_t promised = std::count_if(entries.begin(), entries.end(),
                                    [&, f = family](const Entry* e) { return promises_registers(*e, *f); });
    (promised == entries.size() ? every : promised ? some : none).push_back(family->key);
  }
  std::string covered = joined(every);
  if (!some.empty())
    covered += ", and the entries of " + joined(some) + " outside a group that take an image descriptor";
  std::string text =
      "Vector registers on return. The scalar entries (every entry of the families " + covered +
      "; register_promise in texelkit.json) return with each of ymm0..ymm7 that does not carry the result (xmm0 for a "
      "vector result) holding either all 256 bits it held at the call or zero in all 256 bits, set by a zero idiom "
      "that depends on nothing. None is left holding the end of the entry's loads, blend or conversion, so an "
      "instruction of the caller that writes only part of a register (vcvtsi2ss, vroundss, ...) never waits for the "
      "call's work, whichever register the caller's compiler picks for it. The same holds in the checked library. "
      "The other entries" + (none.empty() ? std::string() : " (the families " + joined(none) +
      (some.empty() ? std::string() : ", and the rest of " + joined(some)) + ")") + " promise nothing of this.";
  return comment_lines(wrapped(text, 88));
}

// A routine's lanes in the manifest.
std::string json_lanes(const gen::Lanes& l) {
  return "{\"lane\": " + json(l.lane) + ", \"lanes\": " + std::to_string(l.count) + ", \"travel\": " +
         json(l.travel) + "}";
}
std::string json_routine(const gen::Routine& r) {
  return "{\"operation\": " + json(r.operation) + ", \"source\": " + json_lanes(r.source) +
         ", \"result\": " + json_lanes(r.result) + "}";
}

// tk_routine_rows.def: one row per vector support routine, from its
// TK_ROUTINE word, for the definitions (vecsupport/) to expand by operation.
void print_routine_rows(const Tables& t) {
  std::printf(
      "// tk_routine_rows.def: one row per vector support routine (generated by texelkit-gen\n"
      "// from the rows' TK_ROUTINE words; do not edit):\n"
      "//\n"
      "//   TK_ROUTINE_ROW(FAMILY, NAME, OPERATION, FROM_LANE, FROM_BITS, FROM_LANES, FROM_TRAVEL,\n"
      "//                  TO_LANE, TO_BITS, TO_LANES, TO_TRAVEL, RESULT, PARAMS)\n"
      "//\n"
      "// FROM_* are the source's lanes, TO_* the result's: lane type, its bits, how many lanes\n"
      "// carry values and how they travel (vector, scalar, scalars, pointers). RESULT is the\n"
      "// C result type (none for three scalars, which C cannot declare), PARAMS the\n"
      "// parenthesized C parameter list. Rows come in the export tables' order.\n"
      "//\n"
      "// Without a TK_ROUTINE_ROW of its own, a row goes to TK_ROUTINE_<OPERATION>(NAME, ...),\n"
      "// nothing for an operation the includer leaves undefined. Every macro is undefined at\n"
      "// the end, so the file can be included again.\n"
      "#ifndef TK_ROUTINE_ROW\n#define TK_ROUTINE_ROW(FAMILY, NAME, OPERATION, ...) TK_ROUTINE_##OPERATION(NAME, __VA_ARGS__)\n"
      "#endif\n");
  std::vector<std::string> operations;
  for (const Entry& e : t.entries)
    if (!e.routine.operation.empty() &&
        std::find(operations.begin(), operations.end(), e.routine.operation) == operations.end())
      operations.push_back(e.routine.operation);
  for (const std::string& op : operations)
    std::printf("#ifndef TK_ROUTINE_%s\n#define TK_ROUTINE_%s(...)\n#endif\n", op.c_str(), op.c_str());
  std::printf("\n");
  for (const Entry& e : t.entries) {
    const gen::Routine& r = e.routine;
    if (r.operation.empty()) continue;
    std::printf("TK_ROUTINE_ROW(%s, %s, %s, %s, %d, %d, %s, %s, %d, %d, %s, %s, (%s))\n", e.family.c_str(),
                e.c_name.c_str(), r.operation.c_str(), r.source.lane.c_str(), r.source.bits(), r.source.count,
                r.source.travel.c_str(), r.result.lane.c_str(), r.result.bits(), r.result.count,
                r.result.travel.c_str(), e.result.empty() ? "none" : c_types(e.result).c_str(),
                c_types(e.params).c_str());
  }
  std::printf("\n#undef TK_ROUTINE_ROW\n");
  for (const std::string& op : operations) std::printf("#undef TK_ROUTINE_%s\n", op.c_str());
}

void print_manifest(const Tables& t) {
  std::printf("{\n  \"schema_version\": %s,\n  \"library\": \"texelkit\",\n", kSchemaVersion);
  std::printf("  \"version\": {\"major\": %d, \"minor\": %d, \"patch\": %d, \"string\": %s},\n", TK_VERSION_MAJOR,
              TK_VERSION_MINOR, TK_VERSION_PATCH, json(TK_VERSION_STRING).c_str());
  std::printf("  \"soname\": \"libtexelkit.so.%d\",\n", TK_VERSION_MAJOR);
  print_targets_json();
  print_formats_json(t);
  std::printf("  \"entries\": [\n");
  bool first = true;
  for (auto& [family, entries] : grouped(t)) {
    for (const Entry* e : entries) {
      const gen::Variant& v = e->variant;
      const std::string& format = e->format;
      std::string group = e->group ? std::to_string(e->group) : "";
      std::printf("%s    {\"key\": %s, \"name\": %s, \"symbol\": %s, \"c_name\": %s, \"family\": %s", first ? "" : ",\n",
                  json(e->c_name).c_str(), json(e->name).c_str(), json(e->symbol).c_str(),
                  json(e->c_name).c_str(), json(family->key).c_str());
      first = false;
      std::printf(", \"format\": %s", json(format).c_str());
      std::printf(", \"variant\": {\"group\": %s, \"filter\": %s, \"border\": %s, \"mode\": %s, "
                  "\"normalized\": %s, \"image\": %s}",
                  json(group).c_str(), json(v.filter).c_str(), json(v.border).c_str(), json(v.mode).c_str(),
                  json(v.normalized).c_str(), json(v.image_access).c_str());
      if (!e->routine.operation.empty()) std::printf(", \"routine\": %s", json_routine(e->routine).c_str());
      std::printf(", \"register_promise\": %s", promises_registers(*e, *family) ? "true" : "false");
      std::printf(", \"params\": [");
      const char* sep = "";
      auto locations = param_locations(*e);
      size_t i = 0;
      for (const gen::Param& p : e->param_list) {
        std::string cl = cl_param(p, *e);
        std::printf("%s{\"name\": %s, \"type\": %s, \"cl_type\": %s, \"type_data\": %s, \"location\": %s}", sep,
                    json(p.name).c_str(), json(p.type).c_str(), json(cl.substr(0, cl.rfind(' '))).c_str(),
                    gen::json_type(gen::entry_type_data(*e, p.type)).c_str(), json_parts(locations[i++]).c_str());
        sep = ", ";
      }
      std::string result_type = e->result.empty() ? "uint32_t[3]" : e->result;
      std::printf("], \"result\": {\"type\": %s, \"cl_type\": %s, \"type_data\": %s, \"location\": %s}",
                  json(result_type).c_str(), json(cl_scalar_types(result_type)).c_str(),
                  gen::json_type(gen::entry_type_data(*e, result_type)).c_str(), json_parts(result_location(*e)).c_str());
      std::printf(", \"llvm_signature\": %s, \"stack_alignment\": %d", json(gen::ir_signature(*e)).c_str(),
                  stack_alignment(locations));
      std::printf(", \"clang_only\": %s", has_wide_vector_value(*e) ? "true" : "false");
      std::printf(", \"c_prototype\": %s, \"cl_prototype\": %s",
                  e->result.empty() ? "null" : json(c_prototype(*e)).c_str(),
                  e->result.empty() ? "null" : json(cl_declaration(*e)).c_str());
      std::printf(", \"preconditions\": [");
      sep = "";
      for (const std::string& p : preconditions(*e, *family)) {
        std::printf("%s%s", sep, json(p).c_str());
        sep = ", ";
      }
      std::printf("], \"calling\": %s}", json(calling_note(*e)).c_str());
    }
  }
  std::printf("\n  ],\n  \"data\": [\n");
  for (size_t i = 0; i < t.data.size(); ++i)
    std::printf("    {\"name\": %s, \"type\": %s, \"size\": %d, \"align\": %d}%s\n", json(t.data[i].name).c_str(),
                json(t.data[i].ctype).c_str(), t.data[i].size, t.data[i].align, i + 1 < t.data.size() ? "," : "");
  std::printf("  ],\n");
  print_sampler_map_json(t);
  std::printf("}\n");
}

// texelkit/runtime.h: what a runtime does around the entries, as inline C
// outside the exported names: fill a descriptor by the sampler map's rule
// (gen/samplers.h), and find the translation and read entries of a sampler
// word (the map's rows), as function pointers.
const char* kRuntimePrologue = R"(/* texelkit/runtime.h: what a runtime does around the entries, header-only (static inline C99
 * and C++; nothing here is exported by the library):
 *  - texelkit_fill_descriptor fills the fields of an ImageDescriptor the library reads, for an
 *    image of 1, 2 or 3 dimensions, as the sampler map (share/doc/texelkit/sampler-map.md) and
 *    texelkit/types.h require: the axes the image lacks get size 1, maxCoord 0, sizeF 1.0 and
 *    pitch 0, boundsMask selects exactly the image's axes, pixels is the base;
 *  - texelkit_sampler_entries finds the translation and read entries that serve an OpenCL
 *    sampler word on an image of a format and dimension (the sampler map's rows), as function
 *    pointers, or refuses a combination that has none;
 *  - texelkit_format_from_cl maps an OpenCL channel order and data type to a format.
 * Each returns TEXELKIT_OK (0) or a negative TEXELKIT_E_ code.
 * Generated by texelkit-gen from the format table and the sampler map; do not edit.
 */
#ifndef TEXELKIT_RUNTIME_H
#define TEXELKIT_RUNTIME_H

#include <stddef.h>
#include <stdint.h>

#include "texelkit/texelkit.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  TEXELKIT_OK = 0,
  TEXELKIT_E_FORMAT = -1,     /* not a format of the table (or no format has that OpenCL order and type) */
  TEXELKIT_E_DIMENSIONS = -2, /* dimensions not 1, 2 or 3; a group size not 0, @GROUP_SIZES_OR@ */
  TEXELKIT_E_EXTENT = -3,     /* an axis of the image below 1 or above 16777216 (sizeF holds it exactly),
                               * or an axis it lacks given as other than 0 or 1 */
  TEXELKIT_E_PITCH = -4,      /* a row pitch below width x texel bytes or not a multiple of the texel
                               * bytes, a slice pitch below row pitch x height or not a multiple of the
                               * row pitch, or a pitch above INT32_MAX */
  TEXELKIT_E_POINTER = -5,    /* a null descriptor, base or result, a descriptor not 16-byte aligned, or
                               * the base of a format with 16-byte texels not 16-byte aligned */
  TEXELKIT_E_SAMPLER = -6,    /* bits outside the sampler word's fields, an addressing value that names
                               * no mode, or no filter or both */
  TEXELKIT_E_NO_ENTRY = -7    /* no entries serve the combination: REPEAT or MIRRORED_REPEAT with
                               * unnormalized coordinates, linear filtering of a format without linear
                               * reads or with integer coordinates, integer coordinates with normalized
                               * ones or a wrapping mode, a group read other than a 2D integer NONE or
                               * CLAMP read of a format with group reads (16 work-items: clang only).
                               * A runtime that must bind something binds the fallback entries (see the
                               * sampler map), which return zeros. */
};
)";

// "TEXELKIT_READ_GROUP4, TEXELKIT_READ_GROUP8, ...": the read kinds of the group sizes.
std::string read_group_kinds() {
  std::string out;
  for (int n : gen::group_sizes()) out += (out.empty() ? " " : ", ") + std::string("TEXELKIT_READ_GROUP") + std::to_string(n);
  return out;
}
// " && group != 4 && group != 8 ...": a group size that is none of them.
std::string group_size_tests() {
  std::string out;
  for (int n : gen::group_sizes()) out += " && group != " + std::to_string(n);
  return out;
}

void print_runtime_header(const Tables& t) {
  std::printf("%s", replace_all(kRuntimePrologue, "@GROUP_SIZES_OR@", gen::group_size_list("or")).c_str());
  // The formats.
  std::printf("\n/* The formats, in the order of texelkit/formats.def. */\ntypedef enum TexelkitFormat {\n");
  for (const Format& f : kFormats) std::printf("  TEXELKIT_FORMAT_%s,\n", f.name.c_str());
  std::printf("  TEXELKIT_FORMAT_COUNT\n} TexelkitFormat;\n\n");
  std::printf("/* Bytes per texel of a format (what pitch.x holds), 0 for a value that is no format. */\n"
              "static inline int texelkit_format_texel_bytes(int format) {\n  switch (format) {\n");
  for (const Format& f : kFormats) std::printf("    case TEXELKIT_FORMAT_%s: return %d;\n", f.name.c_str(), f.bytes);
  std::printf("    default: return 0;\n  }\n}\n\n");
  std::printf("/* The format of an OpenCL channel order and data type (cl_image_format's two fields), or\n"
              " * TEXELKIT_E_FORMAT. */\n"
              "static inline int texelkit_format_from_cl(uint32_t channel_order, uint32_t channel_data_type) {\n");
  for (const Format& f : kFormats)
    std::printf("  if (channel_order == 0x%X && channel_data_type == 0x%X) return TEXELKIT_FORMAT_%s;\n",
                gen::cl_channel_order(f.order), gen::cl_channel_type(f.type), f.name.c_str());
  std::printf("  return TEXELKIT_E_FORMAT;\n}\n\n");

  // The descriptor, lane by lane from the sampler map's rule.
  std::printf(
      "/* Fills the fields of *descriptor the library reads (pixels, maxCoord, size, pitch, sizeF,\n"
      " * boundsMask; the runtime's own bytes stay as they are) for an image of the format with dimensions\n"
      " * 1, 2 or 3. width, height and depth are its extents: an axis the image lacks is given as 0 or 1.\n"
      " * row_pitch and slice_pitch are bytes, 0 for tightly packed (width x texel bytes, row pitch x\n"
      " * height); an axis the image lacks takes no pitch (the argument is ignored, pitch 0 is stored).\n"
      " * base is the address of texel (0, 0, 0); 16-byte texels must be 16-byte aligned, so their base is.\n"
      " * A refused fill writes nothing. */\n"
      "static inline int texelkit_fill_descriptor(ImageDescriptor* descriptor, int format, int dimensions,\n"
      "                                           size_t width, size_t height, size_t depth,\n"
      "                                           size_t row_pitch, size_t slice_pitch, const void* base) {\n"
      "  const size_t most = (size_t)1 << 24;\n"
      "  int32_t texel_bytes = texelkit_format_texel_bytes(format), row_bytes, slice_bytes;\n"
      "  int32_t w = (int32_t)width, h = (int32_t)height, d = (int32_t)depth;\n"
      "  if (texel_bytes == 0) return TEXELKIT_E_FORMAT;\n"
      "  if (!descriptor || !base || ((uintptr_t)descriptor & 15) != 0 || (texel_bytes == 16 && ((uintptr_t)base & 15) != 0))\n"
      "    return TEXELKIT_E_POINTER;\n"
      "  if (dimensions < 1 || dimensions > 3) return TEXELKIT_E_DIMENSIONS;\n"
      "  if (width < 1 || width > most || (dimensions >= 2 ? height < 1 || height > most : height > 1) ||\n"
      "      (dimensions == 3 ? depth < 1 || depth > most : depth > 1))\n"
      "    return TEXELKIT_E_EXTENT;\n"
      "  if (dimensions < 2) row_pitch = 0;\n"
      "  if (dimensions < 3) slice_pitch = 0;\n"
      "  if (row_pitch == 0 && dimensions >= 2) row_pitch = width * (size_t)texel_bytes;\n"
      "  if (slice_pitch == 0 && dimensions == 3) slice_pitch = row_pitch * height;\n"
      "  if ((dimensions >= 2 && (row_pitch < width * (size_t)texel_bytes || row_pitch %% (size_t)texel_bytes != 0)) ||\n"
      "      (dimensions == 3 && (slice_pitch < row_pitch * height || slice_pitch %% row_pitch != 0)) ||\n"
      "      row_pitch > INT32_MAX || slice_pitch > INT32_MAX)\n"
      "    return TEXELKIT_E_PITCH;\n"
      "  row_bytes = (int32_t)row_pitch;\n"
      "  slice_bytes = (int32_t)slice_pitch;\n"
      "  (void)w, (void)h, (void)d, (void)row_bytes, (void)slice_bytes;\n"
      "  descriptor->pixels = base;\n"
      "  switch (dimensions) {\n");
  // The rule's quantities as the function's variables.
  auto lane_expression = [](const gen::DescriptorLane& l, bool as_float) {
    static const std::map<std::string, std::string> variables = {
        {"width", "w"}, {"height", "h"}, {"depth", "d"}, {"texel_bytes", "texel_bytes"},
        {"row_bytes", "row_bytes"}, {"slice_bytes", "slice_bytes"}};
    if (l.of.empty()) return as_float ? l.constant + "f" : l.constant;
    std::string v = variables.at(l.of) + (l.add ? " - " + std::to_string(-l.add) : "");
    return as_float ? "(float)" + v : v;
  };
  for (int dim = 1; dim <= 3; ++dim) {
    std::printf("    case %d: {\n", dim);
    for (const char* field : {"maxCoord", "size", "pitch", "sizeF"}) {
      bool is_float = std::string(field) == "sizeF";
      std::string lanes;
      for (int lane = 0; lane < 4; ++lane)
        lanes += (lane ? ", " : "") + lane_expression(gen::descriptor_lane(field, lane, dim), is_float);
      std::printf("      %s %s = {%s};\n      descriptor->%s = %s;\n", is_float ? "tk_float4" : "tk_int4", field,
                  lanes.c_str(), field, field);
    }
    std::printf("      descriptor->boundsMask = 0x%04X;\n      break;\n    }\n", gen::descriptor_bounds_mask(dim));
  }
  std::printf("  }\n  return TEXELKIT_OK;\n}\n\n");

  // The entries of a sampler.
  std::printf(
      "/* The entries of one sampler on one image, as texelkit_sampler_entries finds them: the\n"
      " * translation (none: the coordinate goes to the read as it is), then the read, each under the\n"
      " * member of its union that its kind names, with the entries' names. */\n"
      "enum { TEXELKIT_TRANSLATE_NONE, TEXELKIT_TRANSLATE_NEAREST, TEXELKIT_TRANSLATE_LINEAR, TEXELKIT_TRANSLATE_INTEGER };\n"
      "enum { TEXELKIT_READ_NEAREST_FLOAT, TEXELKIT_READ_NEAREST_INT, TEXELKIT_READ_NEAREST_UINT, TEXELKIT_READ_LINEAR,\n"
      "      %s };\n"
      "typedef struct TexelkitSamplerEntries {\n"
      "  int translate_kind;\n"
      "  union {\n"
      "    tk_int4 (*nearest)(tk_float4 coord, const ImageDescriptor* image);\n"
      "    tk_float4 (*linear)(tk_float4 coord, const ImageDescriptor* image, tk_int4* out0, tk_int4* out1);\n"
      "    tk_int4 (*integer)(tk_int4 coord, const ImageDescriptor* image);\n"
      "  } translate;\n"
      "  const char* translate_name; /* NULL for none */\n"
      "  int read_kind;\n"
      "  union {\n"
      "    tk_float4 (*nearest_float)(tk_int4 coord, const ImageDescriptor* image, const void* base);\n"
      "    tk_int4 (*nearest_int)(tk_int4 coord, const ImageDescriptor* image, const void* base);\n"
      "    tk_uint4 (*nearest_uint)(tk_int4 coord, const ImageDescriptor* image, const void* base);\n"
      "    tk_float4 (*linear)(tk_int4 coord0, tk_int4 coord1, tk_float4 weights, const ImageDescriptor* image,\n"
      "                        const void* base);\n",
      read_group_kinds().c_str());
  // One member per group size; a group of more than 8 lanes has vectors
  // wider than 256 bits, which only clang passes in the entries' form.
  for (int n : gen::group_sizes()) {
    std::string N = std::to_string(n), pad(N.size() - 1, ' ');
    if (n > 8) std::printf("#if defined(__clang__)\n");
    std::printf("    void (*group%s)(const ImageDescriptor* image, tk_int%s x, tk_int%s y, const void* base, tk_uint%s* outR,\n"
                "                   %stk_uint%s* outG, tk_uint%s* outB, tk_uint%s* outA);\n",
                N.c_str(), N.c_str(), N.c_str(), N.c_str(), pad.c_str(), N.c_str(), N.c_str(), N.c_str());
    if (n > 8) std::printf("#endif\n");
  }
  std::printf(
      "  } read;\n"
      "  const char* read_name;\n"
      "} TexelkitSamplerEntries;\n\n");
  // One function per read the rows name: the entry of each format that has it.
  std::vector<gen::SamplerRow> rows = checked_sampler_rows(t);
  // A read's export row once, in the order the map first names it.
  std::vector<const gen::SamplerRow*> reads;
  auto read_index = [&](const gen::SamplerRow& r) {
    size_t i = 0;
    while (i < reads.size() && reads[i]->read->row != r.read->row) ++i;
    return i;
  };
  for (const gen::SamplerRow& r : rows)
    if (read_index(r) == reads.size()) reads.push_back(&r);
  for (size_t i = 0; i < reads.size(); ++i) {
    bool wide = reads[i]->read->group > 8;
    if (wide) std::printf("#if defined(__clang__)\n");
    std::printf("/* %s */\nstatic inline int texelkit_read_%zu_(int format, TexelkitSamplerEntries* out) {\n"
                "  switch (format) {\n", replace_all(reads[i]->read->row_name, "%F", "<FORMAT>").c_str(), i);
    for (const Format& f : kFormats) {
      const Entry* e = read_entry(t, *reads[i], f);
      if (!e) continue;
      std::string kind, member;
      if (e->family == "read_linear") kind = "LINEAR", member = "linear";
      else if (e->group) kind = "GROUP" + std::to_string(e->group), member = "group" + std::to_string(e->group);
      else if (e->result == "float4") kind = "NEAREST_FLOAT", member = "nearest_float";
      else if (e->result == "int4") kind = "NEAREST_INT", member = "nearest_int";
      else kind = "NEAREST_UINT", member = "nearest_uint";
      std::printf("    case TEXELKIT_FORMAT_%s: out->read_kind = TEXELKIT_READ_%s; out->read.%s = %s; "
                  "out->read_name = \"%s\"; return TEXELKIT_OK;\n",
                  f.name.c_str(), kind.c_str(), member.c_str(), e->c_name.c_str(), e->c_name.c_str());
    }
    std::printf("    default: return TEXELKIT_E_NO_ENTRY;\n  }\n}\n");
    if (wide) std::printf("#endif\n");
  }
  std::printf(
      "\n/* Finds the entries that serve an image read with the OpenCL sampler word sampler (the CLK_ bits\n"
      " * of addressing mode, filter and normalization) and float coordinates, or with integer ones\n"
      " * (integer_coordinates not 0; also the reads without a sampler, given as CLK_ADDRESS_NONE |\n"
      " * CLK_FILTER_NEAREST), on an image of the format with dimensions 1, 2 or 3; group %s for\n"
      " * the group read of that many work-items, 0 for one. */\n"
      "static inline int texelkit_sampler_entries(uint32_t sampler, int integer_coordinates, int format, int dimensions,\n"
      "                                           int group, TexelkitSamplerEntries* out) {\n"
      "  uint32_t addressing = sampler & 0x%X, filter = sampler & 0x%X, normalized = sampler & 0x%X;\n"
      "  if (!out) return TEXELKIT_E_POINTER;\n"
      "  if (texelkit_format_texel_bytes(format) == 0) return TEXELKIT_E_FORMAT;\n"
      "  if (dimensions < 1 || dimensions > 3 || (group != 0%s))\n"
      "    return TEXELKIT_E_DIMENSIONS;\n"
      "  if ((sampler & ~0x%Xu) != 0",
      gen::group_size_list("or").c_str(), gen::sampler_field_mask("addressing"), gen::sampler_field_mask("filter"),
      gen::sampler_field_mask("normalized"), group_size_tests().c_str(),
      gen::sampler_field_mask("addressing") | gen::sampler_field_mask("filter") | gen::sampler_field_mask("normalized"));
  // Every field's value names one of its words.
  for (const char* field : {"addressing", "filter"}) {
    std::string test;
    for (const gen::SamplerWord& w : gen::sampler_words())
      if (w.field == std::string(field)) test += (test.empty() ? "" : " && ") + std::string(field) + " != 0x" +
                                                  [&] { char b[16]; std::snprintf(b, sizeof b, "%X", w.value); return std::string(b); }();
    std::printf(" ||\n      (%s)", test.c_str());
  }
  std::printf(")\n    return TEXELKIT_E_SAMPLER;\n  out->translate_kind = TEXELKIT_TRANSLATE_NONE;\n"
              "  out->translate.nearest = 0;\n  out->translate_name = 0;\n");
  auto word_value = [](const std::string& field, const std::string& means) {
    for (const gen::SamplerWord& w : gen::sampler_words())
      if (w.field == field && w.means == means) return w.value;
    std::fprintf(stderr, "texelkit-gen: no sampler word for %s %s\n", field.c_str(), means.c_str());
    std::exit(1);
  };
  for (const gen::SamplerRow& r : rows) {
    size_t read = read_index(r);
    std::string coordinates = r.coordinates == "integer" ? "integer_coordinates && normalized == 0x0"
                              : "!integer_coordinates && normalized == 0x" +
                                    std::string(r.coordinates == "normalized" ? "1" : "0");
    bool wide = r.group > 8;
    if (wide) std::printf("#if defined(__clang__)\n");
    std::printf("  if (addressing == 0x%X && filter == 0x%X && %s && dimensions == %d && group == %d) {\n",
                word_value("addressing", r.addressing), word_value("filter", r.filter), coordinates.c_str(), r.dim,
                r.group);
    if (r.translation) {
      const Entry* e = r.translation;
      std::string kind = e->family == "translate_linear" ? "LINEAR"
                         : e->param_list.front().type == "int4" ? "INTEGER" : "NEAREST";
      std::string member = kind == "LINEAR" ? "linear" : kind == "INTEGER" ? "integer" : "nearest";
      std::printf("    out->translate_kind = TEXELKIT_TRANSLATE_%s;\n    out->translate.%s = %s;\n"
                  "    out->translate_name = \"%s\";\n",
                  kind.c_str(), member.c_str(), e->c_name.c_str(), e->c_name.c_str());
    }
    std::printf("    return texelkit_read_%zu_(format, out);\n  }\n", read);
    if (wide) std::printf("#endif\n");
  }
  std::printf("  return TEXELKIT_E_NO_ENTRY;\n}\n\n#ifdef __cplusplus\n}\n#endif\n\n#endif /* TEXELKIT_RUNTIME_H */\n");
}

// ---- The entry rows: one X-macro row per entry, for the code that defines
// or calls entries by their rows' words instead of spelling their names.

// Where each entry's row goes: the entries of one format together, in the
// format table's order (the entries of no format first), within a format by
// group size, then in the export tables' order. Each entry source defines
// its entries in this order (a format's variants side by side), so the
// order of the definitions, and with it the library's code layout, is the
// one the sources have always had.
std::vector<const Entry*> entry_row_order(const Tables& t) {
  auto format_index = [](const Entry& e) {
    for (size_t i = 0; i < kFormats.size(); ++i)
      if (kFormats[i].name == e.format) return int(i);
    return -1;
  };
  std::vector<const Entry*> order;
  for (const Entry& e : t.entries) order.push_back(&e);
  std::stable_sort(order.begin(), order.end(), [&](const Entry* a, const Entry* b) {
    int fa = format_index(*a), fb = format_index(*b);
    return fa != fb ? fa < fb : a->group < b->group;
  });
  return order;
}

// A row's columns after FAMILY: NAME, ORDER, TYPE, CLASS, GROUP, then form
// (FORM, or the body word), FILTER, BORDER, MODE, NORMALIZED, ACCESS; none in
// each the entry lacks.
std::string entry_row_columns(const Entry& e, const std::string& form) {
  auto word = [](const std::string& w) { return w.empty() ? std::string("none") : w; };
  const Format* f = e.fmt;
  std::string out = e.c_name;
  for (const std::string& column :
       {f ? f->order : "", f ? f->type : "", f ? f->cls : "", e.group ? std::to_string(e.group) : "", form,
        e.variant.filter, e.variant.border, e.variant.mode, e.variant.normalized, e.variant.image_access})
    out += ", " + word(column);
  return out;
}

void print_entry_rows(const Tables& t) {
  std::printf(
      "// tk_entry_rows.def: one row per exported entry (generated by texelkit-gen from\n"
      "// the export tables; do not edit). Code that defines or calls entries expands\n"
      "// these rows instead of spelling or pasting entry names:\n"
      "//\n"
      "//   TK_ENTRY_ROW(FAMILY, NAME, ORDER, TYPE, CLASS, GROUP, FORM, FILTER, BORDER, MODE, NORMALIZED, ACCESS)\n"
      "//\n"
      "// NAME is the C name (an image overload's NAME_<access>; the definition of\n"
      "// one is TK_KERNEL_NAME(NAME), which the header gives its mangled symbol);\n"
      "// ORDER and TYPE the tokens of the entry's formats.def row, CLASS that row's\n"
      "// colour class (float4, int4 or uint4); GROUP its group size; FORM the row's\n"
      "// TK_FORM word (which definition of the family's source makes it); then its\n"
      "// variant words. Any column an entry lacks is none.\n"
      "// Rows come one format at a time in the format table's order (entries of no\n"
      "// format first), within a format by group size, then in the export tables'\n"
      "// order: the order the sources define them in.\n"
      "//\n"
      "// Without a TK_ENTRY_ROW of its own, a row goes to TK_ROW_<FAMILY>(NAME, ...),\n"
      "// nothing for a family the includer leaves undefined. Every macro is\n"
      "// undefined at the end, so the file can be included again.\n"
      "#ifndef TK_ENTRY_ROW\n#define TK_ENTRY_ROW(FAMILY, ...) TK_ROW_##FAMILY(__VA_ARGS__)\n#endif\n"
      "#define TK_KERNEL_NAME(NAME) __texelkit_##NAME\n");
  for (const gen::Family& f : t.families)
    std::printf("#ifndef TK_ROW_%s\n#define TK_ROW_%s(...)\n#endif\n", f.key.c_str(), f.key.c_str());
  std::printf("\n");
  for (const Entry* e : entry_row_order(t))
    std::printf("TK_ENTRY_ROW(%s, %s)\n", e->family.c_str(), entry_row_columns(*e, e->form).c_str());
  std::printf("\n#undef TK_ENTRY_ROW\n#undef TK_KERNEL_NAME\n");
  for (const gen::Family& f : t.families) std::printf("#undef TK_ROW_%s\n", f.key.c_str());
}

// ---- The entry bodies: the rows of each TK_BODY word, for an entry source
// that defines those entries in a place of its choosing (an entry written
// once by hand, with no pass over all of its family's rows).

void print_entry_bodies(const Tables& t) {
  std::printf(
      "// tk_entry_bodies.h: the export rows by TK_BODY word (generated by texelkit-gen\n"
      "// from the export tables; do not edit). An entry source defines the entries of\n"
      "// one body where it wants them with\n"
      "//\n"
      "//   TK_DEFINE_BODY(FAMILY, WORD, MACRO)\n"
      "//\n"
      "// which expands MACRO(NAME, ORDER, TYPE, CLASS, GROUP, WORD, FILTER, BORDER, MODE,\n"
      "// NORMALIZED, ACCESS) once for each row of FAMILY whose TK_BODY word is WORD, in\n"
      "// the order of tk_entry_rows.def, the columns as there. A WORD that no row of\n"
      "// FAMILY carries stops the compilation with one line.\n"
      "//\n"
      "// TK_DATA_ROWS(MACRO) expands MACRO(NAME, ELEMENT, EXTENT, ALIGN, KIND, VALUE...)\n"
      "// for each data object in the tables' order: its C type as the element type and\n"
      "// the declarator's array part (empty for none: [8]), and its row's value word:\n"
      "// BITS (the 32-bit patterns of its float lanes), VALUES (its lanes' values) or\n"
      "// ALIAS (the library's own symbol whose bytes it is).\n"
      "#ifndef TK_ENTRY_BODIES_H\n#define TK_ENTRY_BODIES_H\n\n"
      "#define TK_BODY_SECOND_(A, B, ...) B\n"
      "#define TK_BODY_SECOND(...) TK_BODY_SECOND_(__VA_ARGS__)\n"
      "#define TK_BODY_ROWS_(FAMILY, WORD) TK_BODY_SECOND(TK_BODY_HAS_##FAMILY##_##WORD, TK_BODY_WITHOUT_ROWS_, ~)\n"
      "#define TK_DEFINE_BODY(FAMILY, WORD, MACRO) TK_BODY_ROWS_(FAMILY, WORD)(FAMILY, WORD, MACRO)\n"
      "#define TK_BODY_WITHOUT_ROWS_(FAMILY, WORD, MACRO) \\\n"
      "  static_assert(false, \"no export row of family \" #FAMILY \" has TK_BODY(\" #WORD \")\");\n");
  std::vector<std::pair<std::string, std::string>> bodies;  // (family, word), in the order first met
  std::vector<const Entry*> order = entry_row_order(t);
  for (const Entry* e : order)
    if (!e->body.empty() && std::find(bodies.begin(), bodies.end(), std::make_pair(e->family, e->body)) == bodies.end())
      bodies.push_back({e->family, e->body});
  for (const auto& [family, body] : bodies) {
    std::string key = family + "_" + body;
    std::printf("\n#define TK_BODY_HAS_%s ~, TK_BODY_ROWS_%s\n#define TK_BODY_ROWS_%s(FAMILY, WORD, MACRO)", key.c_str(),
                key.c_str(), key.c_str());
    for (const Entry* e : order)
      if (e->family == family && e->body == body) std::printf(" \\\n  MACRO(%s)", entry_row_columns(*e, body).c_str());
    std::printf("\n");
  }
  // The data objects: the C type as element type and array part ("" for none).
  std::printf("\n#define TK_DATA_ROWS(MACRO)");
  for (const gen::Data& d : t.data) {
    size_t bracket = std::min(d.ctype.find('['), d.ctype.size());
    std::string element = d.ctype.substr(0, bracket), extent = d.ctype.substr(bracket);
    std::printf(" \\\n  MACRO(%s, %s, %s, %d, %s, %s)", d.name.c_str(), element.c_str(), extent.c_str(), d.align,
                d.kind.c_str(), d.value.c_str());
  }
  std::printf("\n\n#endif  // TK_ENTRY_BODIES_H\n");
}

// Writes one output to standard output; false for an unknown one.
// A file's whole text ("" when it cannot be read).
std::string file_text(const std::string& path) {
  std::string text;
  if (std::FILE* in = std::fopen(path.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
    std::fclose(in);
  }
  return text;
}
bool same_text(const std::string& a, const std::string& b) {
  std::FILE* probe = std::fopen(b.c_str(), "r");
  if (!probe) return false;
  std::fclose(probe);
  return file_text(a) == file_text(b);
}

// texelkit/formats.def: the format table with every column, the derived
// ones included, for consumers that walk the formats with their own
// TK_FORMAT macro. Orders of a single format share a block.
void print_format_table() {
  std::printf(
      "// The format table: the single source of truth for every per-format entry.\n"
      "// Generated by texelkit-gen from frame/formats.def, frame/orders.def and frame/types.def.\n"
      "//\n"
      "// TK_FORMAT(ORDER, TYPE, BYTES, CLASS, BORDER, LINEAR, VALUE, SOA)\n"
      "//   ORDER, TYPE  channel order and channel data type (the name is ORDER_TYPE)\n"
      "//   BYTES        texel size in bytes (what the runtime puts in pitch.x)\n"
      "//   CLASS        colour class of a read: float4, int4 or uint4\n"
      "//   BORDER       border colour of CLAMP reads: the BorderColor<BORDER> object\n"
      "//   LINEAR       1 when the format has linear reads (float class)\n"
      "//   VALUE        1 when the format has a single-channel load_value entry\n"
      "//   SOA          1 when the format has structure-of-arrays reads and writes\n"
      "//\n"
      "// Every format has load_pixel, write_sample and the two nearest reads.\n"
      "// Include this file after defining TK_FORMAT; it undefines it again.\n");
  auto rows_of = [](const std::string& order) {
    return std::count_if(kFormats.begin(), kFormats.end(), [&](const Format& f) { return f.order == order; });
  };
  for (size_t i = 0; i < kFormats.size(); ++i) {
    const Format& f = kFormats[i];
    if (i == 0 || (f.order != kFormats[i - 1].order && !(rows_of(f.order) == 1 && rows_of(kFormats[i - 1].order) == 1)))
      std::printf("\n");
    std::printf("TK_FORMAT(%s, %s, %d, %s, %s, %d, %d, %d)\n", f.order.c_str(), f.type.c_str(), f.bytes, f.cls.c_str(),
                f.border.c_str(), f.linear, f.value, f.soa);
  }
  std::printf("\n#undef TK_FORMAT\n");
}

// The manifest's schema: the template (gen/texelkit.schema.json.in) with
// the families of the export rows in place of its marker.
void print_schema(const Tables& t, const std::string& template_path) {
  const std::string marker = "[\"texelkit-gen: the families of the export rows\"]";
  std::FILE* in = std::fopen(template_path.c_str(), "r");
  if (!in) {
    std::fprintf(stderr, "texelkit-gen: cannot read the schema template '%s'\n", template_path.c_str());
    std::exit(1);
  }
  std::fclose(in);
  std::string text = file_text(template_path);
  size_t at = text.find(marker);
  if (at == std::string::npos) {
    std::fprintf(stderr, "texelkit-gen: the schema template lacks %s\n", marker.c_str());
    std::exit(1);
  }
  size_t line_start = text.rfind('\n', at) + 1;
  std::string indent(at - line_start + 1, ' ');
  std::string list = "[", line = text.substr(line_start, at - line_start) + "[";
  bool first = true;
  for (auto& [family, entries] : grouped(t)) {
    std::string item = json(family->key) + ",";
    if (!first && line.size() + 1 + item.size() > 118) {
      list += "\n" + indent;
      line = indent;
    } else if (!first) {
      list += " ";
      line += " ";
    }
    list += item;
    line += item;
    first = false;
  }
  list.back() = ']';
  text.replace(at, marker.size(), list);
  std::fputs(text.c_str(), stdout);
}

// The descriptor fields an entry's words say it reads, as the checked
// library counts them (checked/checks.h: maxCoord 1, size 2, sizeF 4,
// boundsMask 8), 0 when its results are defined for any field values, or
// -1 when it reads no descriptor (or has none).
int checked_reads(const Entry& e, const std::vector<gen::PreWord>& words) {
  using gen::Pre;
  if (std::none_of(e.param_list.begin(), e.param_list.end(),
                   [](const gen::Param& p) { return p.type == "const ImageDescriptor*"; }))
    return -1;
  if (has_word(words, Pre::DESCRIPTOR_ANY)) return 0;
  int reads = -1;
  for (const gen::PreWord& w : words) {
    if (w.kind == Pre::DESCRIPTOR) {
      reads = std::max(reads, 0);
      for (const std::string& f : w.names)
        reads |= f == "maxCoord" ? 1 : f == "size" ? 2 : f == "sizeF" ? 4 : f == "boundsMask" ? 8 : 0;
    }
    if (w.kind == Pre::TESTED)
      reads = std::max(reads, 0) | (e.group && e.fmt && e.fmt->soa_vector_scheme ? 1 : 2 | 8);
  }
  return reads;
}

// The checked library's plan for one entry (checked/checks.h: Plan), from
// its precondition words: what each parameter is checked for, and how the
// texels it reads through coordinates are found. A word the checks cannot
// test stops the generator.
std::string checked_plan(const Entry& e, const gen::Family& family) {
  using gen::Pre;
  const std::vector<gen::PreWord> words = precondition_words(e, family);
  auto fault = [&](const std::string& what) {
    std::fprintf(stderr, "texelkit-gen: %s: the checked library cannot check %s\n", e.c_name.c_str(), what.c_str());
    std::exit(1);
  };
  const Format* fmt = e.fmt;
  bool reads_base = word_for(words, Pre::READS, "base") &&
                    std::any_of(e.param_list.begin(), e.param_list.end(), [](auto& p) { return p.name == "base"; });
  bool vector_scheme = e.group && fmt && fmt->soa_vector_scheme;
  std::vector<std::string> coords;  // the coordinate parameters of the texels read
  bool tested = false;
  std::string params;
  for (const gen::Param& p : e.param_list) {
    const std::string& t = p.type;
    const std::string& n = p.name;
    const bool pointer = !t.empty() && t.back() == '*';
    const bool reads = word_for(words, Pre::READS, n), writes = word_for(words, Pre::WRITES, n);
    const bool lanes = word_for(words, Pre::WRITES_LANES, n), soa = word_for(words, Pre::WRITES_SOA, n);
    const bool inside = word_for(words, Pre::INSIDE, n), bounds = word_for(words, Pre::TESTED, n);
    const bool channel_vector = pointer && e.group && vector_bytes(t.substr(0, t.size() - 1)) > 0;
    std::string role = "unchecked", align = "0";
    if (t == "const ImageDescriptor*") {
      role = "image";
    } else if (n == "base" && (reads || writes)) {
      if (writes) fault("stores through base");
      role = "base";
    } else if ((inside || bounds) && reads_base) {
      if (e.group && (n == "x" || n == "y")) role = n;
      else if (!e.group && t == "int4") role = "coord";
      else fault("the coordinate " + n + " (" + t + ")");
      coords.push_back(n);
      tested = bounds;
    } else if (word_for(words, Pre::MASK, n)) {
      if (!e.group) fault("TK_MASK(" + n + ") on an entry of no group");
      role = "mask";
    } else if (!reads && !writes && !lanes && !soa) {
    } else if (!pointer) {
      fault(n + ", which is not a pointer");
    } else if (pointee_bytes(t) == 0) {
      if (!fmt) fault("the texel " + n + " of an entry without a format");
      role = "texel";
    } else if (channel_vector) {
      int size = pointee_bytes(t);
      bool whole = writes || (soa && vector_scheme);
      if (reads) fault("the channel " + n + ", which is read");
      role = "channel";
      align = whole ? std::to_string(std::min(size, 32)) : "4";
    } else if (lanes || soa) {
      fault(n + ", stored by lanes but no group's channel");
    } else {
      role = "pointee";
      align = pointer_pointee(t) ? "alignof(void*)" : std::to_string(std::min(pointee_bytes(t), 32));
    }
    params += std::string(params.empty() ? "" : ", ") + "{Role::" + role + ", " + align + ", \"" + n + "\"}";
  }
  if (e.param_list.size() > 24) fault("more than 24 parameters");
  std::string texels = "none";
  int dim = 0;
  if (reads_base && checked_reads(e, words) < 0) fault("texels read through coordinates, without a descriptor word");
  if (reads_base) {
    const std::string& filter = e.variant.filter;
    if (e.group) {
      if (coords != std::vector<std::string>{"x", "y"}) fault("a group read whose coordinates are not x and y");
      texels = vector_scheme ? "vector" : "items";
      // The per-work-item scheme reads from the descriptor's pixels, which TK_BASE(PIXELS) makes base.
      const gen::PreWord* base = first_word(words, Pre::BASE);
      if (!vector_scheme && !(base && base->names == std::vector<std::string>{"PIXELS"}))
        fault("a per-work-item group read whose base is not the descriptor's pixels");
    } else if (coords.size() == 2 && filter.rfind("LINEAR", 0) == 0 && filter.size() == 8) {
      texels = "corners";
      dim = filter[6] - '0';
    } else if (coords.size() == 1) {
      texels = "nearest";
    } else {
      fault("base read through " + std::to_string(coords.size()) + " coordinates");
    }
  }
  char head[160];
  std::snprintf(head, sizeof head, "{%d, Texels::%s, %d, %s, %s, %d, %zu, {", checked_reads(e, words),
                texels.c_str(), dim, tested ? "true" : "false", fmt && fmt->bytes == 16 ? "true" : "false", e.group,
                e.param_list.size());
  return head + params + "}}";
}

// tk_precondition_words.h: the checked library's plan of every entry, from
// the rows' precondition words, under the entry's row name.
void print_checked_words(const Tables& t) {
  std::printf(
      "// What the checked library checks of each entry, from the precondition words of the export\n"
      "// rows (checked/checks.h: Plan). Generated by texelkit-gen; do not edit.\n#pragma once\n\n"
      "namespace tk::checked::plans {\n\n");
  for (auto& [family, entries] : grouped(t))
    for (const Entry* e : entries)
      std::printf("inline constexpr Plan %s = %s;\n", e->c_name.c_str(), checked_plan(*e, *family).c_str());
  std::printf("\n}  // namespace tk::checked::plans\n");
}

std::string schema_template;  // the --write list's schema-template=PATH


// Every output, by the name a command line gives it; emit and the usage line
// both read this list. The schema is written from its template, so only in a
// --write list that names one.
struct Output {
  const char* name;
  bool (*print)(const Tables& t);
};
const Output kOutputs[] = {
    {"names", [](const Tables& t) { for (auto& n : names(t)) std::printf("%s\n", n.c_str()); return true; }},
    {"data",
     [](const Tables& t) {
       for (auto& d : t.data) std::printf("%s %d %d\n", d.name.c_str(), d.size, d.align);
       return true;
     }},
    {"version-script",
     [](const Tables& t) {
       std::printf("{\n  global:\n");
       for (auto& n : names(t)) std::printf("    %s;\n", n.c_str());
       std::printf("  local: *;\n};\n");
       return true;
     }},
    {"header", [](const Tables& t) { return print_header(t), true; }},
    {"cl-header", [](const Tables& t) { return print_cl_header(t), true; }},
    {"cl-calls", [](const Tables& t) { return print_cl_calls(t), true; }},
    {"manifest", [](const Tables& t) { return print_manifest(t), true; }},
    {"sampler-map", [](const Tables& t) { return print_sampler_map_md(t), true; }},
    {"runtime-header", [](const Tables& t) { return print_runtime_header(t), true; }},
    {"checked-words", [](const Tables& t) { return print_checked_words(t), true; }},
    {"formats-def", [](const Tables&) { return print_format_table(), true; }},
    {"schema", [](const Tables& t) { return !schema_template.empty() && (print_schema(t, schema_template), true); }},
    {"entry-rows", [](const Tables& t) { return print_entry_rows(t), true; }},
    {"routine-rows", [](const Tables& t) { return print_routine_rows(t), true; }},
    {"entry-bodies", [](const Tables& t) { return print_entry_bodies(t), true; }},
};

bool emit(const Tables& t, const std::string& what) {
  for (const Output& o : kOutputs)
    if (what == o.name && o.print(t)) return true;
  std::fprintf(stderr, "texelkit-gen: unknown output '%s'\n", what.c_str());
  return false;
}

}  // namespace

// texelkit-gen OUTPUT prints one output; texelkit-gen --write OUTPUT=PATH...
// reads the rows once and writes every output named to its file.
int main(int argc, char** argv) {
  std::string outputs;
  for (const Output& o : kOutputs) outputs += (outputs.empty() ? "" : "|") + std::string(o.name);
  const std::string usage_text = "usage: texelkit-gen " + outputs +
                                 "\n       texelkit-gen --write [schema-template=PATH schema=PATH] OUTPUT=PATH...\n";
  const char* usage = usage_text.c_str();
  if (argc < 2 || (argc > 2 && std::strcmp(argv[1], "--write") != 0)) {
    std::fputs(usage, stderr);
    return 2;
  }
  Tables t;
  if (argc == 2) return emit(t, argv[1]) ? 0 : 2;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    size_t eq = arg.find('=');
    if (eq == std::string::npos) {
      std::fputs(usage, stderr);
      return 2;
    }
    std::string path = arg.substr(eq + 1);
    if (arg.substr(0, eq) == "schema-template") {
      schema_template = path;
      continue;
    }
    // Written beside the file, which is replaced only when the text
    // differs: a file left as it was rebuilds nothing that includes it.
    std::string fresh = path + ".new";
    if (!std::freopen(fresh.c_str(), "w", stdout)) {
      std::fprintf(stderr, "texelkit-gen: cannot write %s\n", path.c_str());
      return 1;
    }
    if (!emit(t, arg.substr(0, eq))) return 2;
    if (std::fflush(stdout) != 0) {
      std::fprintf(stderr, "texelkit-gen: cannot write %s\n", path.c_str());
      return 1;
    }
    if (same_text(fresh, path) ? std::remove(fresh.c_str()) != 0 : std::rename(fresh.c_str(), path.c_str()) != 0) {
      std::fprintf(stderr, "texelkit-gen: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
