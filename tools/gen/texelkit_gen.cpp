// texelkit-gen: turns the format table and the export rows of every
// subsystem into the files derived from them:
//   names           every exported symbol, one per line, sorted
//   data            "name size alignment" per exported data object
//   version-script  the linker version script (exactly these names global)
//   header          the public C header declaring every entry and object
//   cl-header       the OpenCL C header: every entry as a kernel calls it
//   manifest        JSON description of every entry and data object
//   cl-calls        OpenCL C source calling every entry once through the
//                   OpenCL C header (the test that its declarations link)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "frame/export.h"  // TK_WHEN, used by the rows
#include "tools/gen/families.h"

// The library version, from the build's project version.
#if !defined(TK_VERSION_MAJOR) || !defined(TK_VERSION_MINOR) || !defined(TK_VERSION_PATCH)
#error "texelkit-gen is built with TK_VERSION_MAJOR, TK_VERSION_MINOR and TK_VERSION_PATCH"
#endif
#define TK_STRINGIFY_(x) #x
#define TK_STRINGIFY(x) TK_STRINGIFY_(x)
#define TK_VERSION_STRING TK_STRINGIFY(TK_VERSION_MAJOR) "." TK_STRINGIFY(TK_VERSION_MINOR) "." TK_STRINGIFY(TK_VERSION_PATCH)

namespace {

struct Format {
  std::string name, cls;
  int bytes;
  bool linear, value, soa;
};

const std::vector<Format> kFormats = {
#define TK_FORMAT(O, T, BYTES, CLS, BORDER, LIN, VAL, SOA) {#O "_" #T, #CLS, BYTES, LIN, VAL, SOA},
#include "frame/formats.def"
};

struct Entry {
  std::string symbol, c_name, result, params;
};

struct Data {
  std::string name, ctype;
  int size, align;
};

enum Filter { ALL, LINEAR, VALUE, SOA };

bool selects(Filter f, const Format& fmt) {
  switch (f) {
    case LINEAR: return fmt.linear;
    case VALUE: return fmt.value;
    case SOA: return fmt.soa;
    default: return true;
  }
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

struct Tables {
  std::vector<Entry> entries;
  std::vector<Data> data;

  void family(Filter f, const std::string& name, const std::string& result, const std::string& params) {
    for (const Format& fmt : kFormats) {
      if (!selects(f, fmt)) continue;
      auto sub = [&](const std::string& s) { return replace_all(replace_all(s, "%F", fmt.name), "%C", fmt.cls); };
      entries.push_back({sub(name), sub(name), sub(result), sub(params)});
    }
  }
  // The family once per group size N: %N is N, %I and %U the int and uint
  // vectors of N lanes, %P the N texel pointer parameters.
  void soa_family(Filter f, const std::string& name, const std::string& result, const std::string& params) {
    for (int n : {4, 8, 16}) {
      std::string N = std::to_string(n), pointers;
      for (int i = 0; i < n; ++i) pointers += (i ? ", void* texel" : "void* texel") + std::to_string(i);
      auto sub = [&](std::string s) {
        s = replace_all(s, "%N", N);
        s = replace_all(s, "%I", "int" + N);
        s = replace_all(s, "%U", "uint" + N);
        return replace_all(s, "%P", pointers);
      };
      family(f, sub(name), sub(result), sub(params));
    }
  }
  void entry(const char* name, const char* result, const char* params) {
    entries.push_back({name, name, result, params});
  }
  void symbol(const char* symbol, const char* name, const char* result, const char* params) {
    entries.push_back({symbol, name, result, params});
  }
  void datum(const char* name, const char* ctype, int size, int align) {
    data.push_back({name, ctype, size, align});
  }

  Tables() {
#define TK_FAMILY(F, N, R, P) family(F, N, R, P);
#define TK_SOA_FAMILY(F, N, R, P) soa_family(F, N, R, P);
#define TK_ENTRY(N, R, P) entry(N, R, P);
#define TK_SYMBOL(S, N, R, P) symbol(S, N, R, P);
#define TK_DATA(N, T, S, A) datum(N, T, S, A);
#include "frame/exports.def"
#include "coords/exports.def"
#include "codecs/exports.def"
#include "sampling/exports.def"
#include "soa/exports.def"
#include "vecsupport/exports.def"
  }

  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (auto& e : entries) all.push_back(e.symbol);
    for (auto& d : data) all.push_back(d.name);
    std::sort(all.begin(), all.end());
    return all;
  }
};

// Vector type names of the rows, as the C header spells them.
std::string c_types(std::string s) {
  static const std::regex vec(
      R"(\b(u?int(4|8|16)|float(4|8|16)|char16|short(8|16)|long(2|4|8|16)|double(2|4|8|16))\b)");
  return std::regex_replace(s, vec, "tk_$1");
}

std::string c_declarator(const std::string& ctype, const std::string& name) {
  size_t bracket = ctype.find('[');
  if (bracket == std::string::npos) return c_types(ctype) + " " + name;
  return c_types(ctype.substr(0, bracket)) + " " + name + ctype.substr(bracket);
}

bool mangled(const Entry& e) { return e.symbol != e.c_name; }

// Whether a 16-lane vector travels by value (see TK_CLANG_CALLING_FORM).
bool has_16_lane_value(const Entry& e) {
  static const std::regex wide(R"(\b(u?int16|float16)\b(?!\s*\*))");
  return std::regex_search(e.result, wide) || std::regex_search(e.params, wide);
}

// Entries grouped by family, in family order, each group in row order.
std::vector<std::pair<const gen::Family*, std::vector<const Entry*>>> grouped(const Tables& t) {
  std::vector<std::pair<const gen::Family*, std::vector<const Entry*>>> groups;
  for (const gen::Family& f : gen::families()) groups.push_back({&f, {}});
  for (const Entry& e : t.entries) {
    const gen::Family* f = gen::family_of(gen::base_name(e.symbol));
    if (!f) {
      std::fprintf(stderr, "texelkit-gen: %s belongs to no family (tools/gen/families.h)\n", e.symbol.c_str());
      std::exit(1);
    }
    for (auto& g : groups)
      if (g.first == f) g.second.push_back(&e);
  }
  return groups;
}

// " * " before every line of a multi-line text.
std::string comment_lines(const std::string& text) {
  std::string out = " * ";
  for (char c : text) out += c == '\n' ? std::string("\n * ") : std::string(1, c);
  return out;
}

void print_family_comment(const gen::Family& f) {
  std::printf("\n/* %s\n%s\n", f.title, comment_lines(f.about).c_str());
  if (*f.preconditions) std::printf("%s\n", comment_lines(std::string("Preconditions: ") + f.preconditions).c_str());
  std::printf(" */\n");
}

// Every declarable entry, family by family under the family's comment, as
// print_declaration spells it; rows without a C spelling are left out.
template <class Print>
void print_declarations(const Tables& t, Print print_declaration) {
  for (auto& [family, entries] : grouped(t)) {
    if (entries.empty()) continue;
    print_family_comment(*family);
    for (const Entry* e : entries)
      if (!e->result.empty()) print_declaration(*e);
  }
}

const char* kDataComment =
    "Read-only data objects: border colours, conversion constants, bit masks and the sRGB\n"
    "decoding table (entry i: the linear value of sRGB byte i). 16-byte objects are 16-byte\n"
    "aligned, the table 64-byte aligned, scalars aligned to their size.";

void print_header(const Tables& t) {
  std::printf(
      "/* texelkit: every exported entry point and data object, grouped by family.\n"
      " * Generated by texelkit-gen from the format table and export rows; do not edit.\n"
      " *\n"
      " * Usable from C99 and C++ (clang or GCC, i386 with AVX2). Vectors are the tk_ types of\n"
      " * types.h, passed and returned by value in xmm/ymm registers; a 16-lane vector travels as\n"
      " * two 256-bit halves, and vector parts after the third go to stack slots aligned to their\n"
      " * size (16 or 32 bytes).\n"
      " * texelkit.json describes the same entries for tools.\n"
      " *\n"
      " * No entry validates its arguments. Common preconditions:\n"
      " *  - the descriptor is 16-byte aligned and filled as types.h describes;\n"
      " *  - 16-byte texels (RGBA with FLOAT, SIGNED_INT32, UNSIGNED_INT32) and the\n"
      " *    int4 output slots of the trans_coord_float_float_* entries are\n"
      " *    16-byte aligned; other texels may lie at any address;\n"
      " *  - NO_CLAMP reads are given coordinates inside the image; CLAMP reads\n"
      " *    test the lanes boundsMask selects and return the border colour.\n"
      " */\n"
      "#ifndef TEXELKIT_TEXELKIT_H\n#define TEXELKIT_TEXELKIT_H\n\n"
      "#include \"texelkit/types.h\"\n\n"
      "/* The library's version (semantic versioning: the major number changes with any\n"
      " * incompatible change of names, parameters, results, calling forms, descriptor\n"
      " * offsets or results' bits; the minor number with additions; the patch number\n"
      " * with fixes). It is also the shared object's version, libtexelkit.so.MAJOR.MINOR.PATCH. */\n"
      "#define TEXELKIT_VERSION_MAJOR %d\n#define TEXELKIT_VERSION_MINOR %d\n#define TEXELKIT_VERSION_PATCH %d\n"
      "#define TEXELKIT_VERSION_STRING \"%s\"\n\n"
      "#ifdef __cplusplus\nextern \"C\" {\n#endif\n",
      TK_VERSION_MAJOR, TK_VERSION_MINOR, TK_VERSION_PATCH, TK_VERSION_STRING);
  print_declarations(t, [](const Entry& e) {
    std::string params = e.params.empty() ? "void" : c_types(e.params);
    std::string label = mangled(e) ? " __asm__(\"" + e.symbol + "\")" : "";
    std::printf("%s %s(%s)%s%s;\n", c_types(e.result).c_str(), e.c_name.c_str(), params.c_str(), label.c_str(),
                has_16_lane_value(e) ? " TK_CLANG_CALLING_FORM" : "");
  });
  std::printf("\n/* %s\n */\n", comment_lines(kDataComment).c_str() + 3);
  for (const Data& d : t.data) std::printf("extern const %s;\n", c_declarator(d.ctype, d.name).c_str());
  std::printf("\n#ifdef __cplusplus\n}\n#endif\n\n#endif /* TEXELKIT_TEXELKIT_H */\n");
}

// A row's C type as OpenCL C spells it. Vector types keep their names (they
// are the kernel language's own); fixed-width integers become its scalars.
std::string cl_scalar_types(std::string s) {
  static const std::vector<std::pair<std::regex, std::string>> scalars = {
      {std::regex(R"(\buint8_t\b)"), "uchar"},  {std::regex(R"(\bint8_t\b)"), "char"},
      {std::regex(R"(\buint16_t\b)"), "ushort"}, {std::regex(R"(\bint16_t\b)"), "short"},
      {std::regex(R"(\buint32_t\b)"), "uint"},  {std::regex(R"(\bint32_t\b)"), "int"},
      {std::regex(R"(\buint64_t\b)"), "ulong"}, {std::regex(R"(\bint64_t\b)"), "long"}};
  for (auto& [from, to] : scalars) s = std::regex_replace(s, from, to);
  return s;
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
      return access.at(gen::variant_of(e.symbol).image_access) + " image2d_t " + p.name;
    if (type.size() > 2 && type.compare(type.size() - 2, 2, "**") == 0)
      return "__private " + type.substr(0, type.size() - 1) + " __generic* " + p.name;
    if (type.back() == '*') return "__private " + type + " " + p.name;
  }
  return type + " " + p.name;
}

std::string cl_params(const Entry& e) {
  std::string out;
  for (const gen::Param& p : gen::params_of(e.params)) out += (out.empty() ? "" : ", ") + cl_param(p, e);
  return out.empty() ? "void" : out;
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
      " * Preconditions are those of texelkit.h.\n"
      " */\n"
      "#ifndef TEXELKIT_TEXELKIT_CL_H\n#define TEXELKIT_TEXELKIT_CL_H\n\n"
      "typedef struct ImageDescriptor ImageDescriptor;\n");
  print_declarations(t, [](const Entry& e) {
    std::string result = cl_scalar_types(e.result);
    if (mangled(e))
      std::printf("%s __attribute__((overloadable)) %s(%s);\n", result.c_str(), gen::base_name(e.symbol).c_str(),
                  cl_params(e).c_str());
    else
      std::printf("%s %s(%s);\n", result.c_str(), e.c_name.c_str(), cl_params(e).c_str());
  });
  std::printf("\n#endif /* TEXELKIT_TEXELKIT_CL_H */\n");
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
    for (const gen::Param& p : gen::params_of(e.params)) args += (args.empty() ? "" : ", ") + p.name;
    std::string callee = mangled(e) ? gen::base_name(e.symbol) : e.c_name;
    std::printf("%s tk_cl_call_%d(%s) { %s%s(%s); }\n", cl_scalar_types(e.result).c_str(), i++,
                cl_params(e).c_str(), e.result == "void" ? "" : "return ", callee.c_str(), args.c_str());
  }
}

std::string json(const std::string& s) {
  std::string out = "\"";
  for (char c : s) out += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
  return out + "\"";
}

// The name's format: the longest catalogue name it ends with (or carries
// before _oob), preceded by an underscore.
std::string format_of(const std::string& name) {
  std::string best;
  for (const Format& f : kFormats)
    for (const std::string& tail : {"_" + f.name, "_" + f.name + "_oob"})
      if (name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0 &&
          f.name.size() > best.size())
        best = f.name;
  return best;
}

// Bytes of a vector type spelled <element><lanes> (int4, long16, ...), 0 for
// anything else.
int vector_bytes(const std::string& type) {
  static const std::regex vec(R"((u?char|u?short|u?int|u?long|float|double)(2|3|4|8|16))");
  std::smatch m;
  if (!std::regex_match(type, m, vec)) return 0;
  std::string element = m[1].str();
  if (element[0] == 'u') element.erase(0, 1);
  static const std::map<std::string, int> size = {{"char", 1}, {"short", 2}, {"int", 4}, {"float", 4},
                                                  {"long", 8}, {"double", 8}};
  return size.at(element) * std::stoi(m[2].str());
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
  for (const gen::Param& p : gen::params_of(e.params)) {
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

void print_manifest(const Tables& t) {
  std::printf("{\n  \"library\": \"texelkit\",\n  \"entries\": [\n");
  bool first = true;
  for (auto& [family, entries] : grouped(t)) {
    for (const Entry* e : entries) {
      gen::Variant v = gen::variant_of(e->symbol);
      std::printf("%s    {\"name\": %s, \"symbol\": %s, \"c_name\": %s, \"family\": %s", first ? "" : ",\n",
                  json(gen::base_name(e->symbol)).c_str(), json(e->symbol).c_str(), json(e->c_name).c_str(),
                  json(family->key).c_str());
      first = false;
      std::printf(", \"format\": %s", json(format_of(gen::base_name(e->symbol))).c_str());
      std::printf(", \"variant\": {\"group\": %s, \"filter\": %s, \"border\": %s, \"mode\": %s, "
                  "\"normalized\": %s, \"image\": %s}",
                  json(v.group).c_str(), json(v.filter).c_str(), json(v.border).c_str(), json(v.mode).c_str(),
                  json(v.normalized).c_str(), json(v.image_access).c_str());
      std::printf(", \"params\": [");
      const char* sep = "";
      for (const gen::Param& p : gen::params_of(e->params)) {
        std::printf("%s{\"name\": %s, \"type\": %s, \"cl_type\": %s}", sep, json(p.name).c_str(),
                    json(p.type).c_str(), json(cl_param(p, *e).substr(0, cl_param(p, *e).rfind(' '))).c_str());
        sep = ", ";
      }
      std::printf("], \"result\": %s, \"calling\": %s}", json(e->result).c_str(), json(calling_note(*e)).c_str());
    }
  }
  std::printf("\n  ],\n  \"data\": [\n");
  for (size_t i = 0; i < t.data.size(); ++i)
    std::printf("    {\"name\": %s, \"type\": %s, \"size\": %d, \"align\": %d}%s\n", json(t.data[i].name).c_str(),
                json(t.data[i].ctype).c_str(), t.data[i].size, t.data[i].align, i + 1 < t.data.size() ? "," : "");
  std::printf("  ]\n}\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: texelkit-gen names|data|version-script|header|cl-header|cl-calls|manifest\n");
    return 2;
  }
  Tables t;
  std::string what = argv[1];
  if (what == "names") {
    for (auto& n : t.names()) std::printf("%s\n", n.c_str());
  } else if (what == "data") {
    for (auto& d : t.data) std::printf("%s %d %d\n", d.name.c_str(), d.size, d.align);
  } else if (what == "version-script") {
    std::printf("{\n  global:\n");
    for (auto& n : t.names()) std::printf("    %s;\n", n.c_str());
    std::printf("  local: *;\n};\n");
  } else if (what == "header") {
    print_header(t);
  } else if (what == "cl-header") {
    print_cl_header(t);
  } else if (what == "cl-calls") {
    print_cl_calls(t);
  } else if (what == "manifest") {
    print_manifest(t);
  } else {
    std::fprintf(stderr, "texelkit-gen: unknown output '%s'\n", what.c_str());
    return 2;
  }
  return 0;
}
