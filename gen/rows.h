// The generator's view of the tables: every format of frame/formats.def, and
// every family, entry and data object of the folders' exports.def rows. Each
// entry keeps what its row states (family, format, group size, variant
// words, parameters), so nothing downstream reads it back out of the name.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "frame/export.h"         // TK_WHEN, used by the rows
#include "frame/format_traits.h"  // the derived columns of the format rows

namespace gen {

// One format row with its derived columns.
struct Format {
  std::string name;          // ORDER_TYPE
  std::string order, type;   // the channel order and data type the name joins
  std::string cls, border;   // colour class (float4, int4, uint4) and border colour
  int bytes;                 // texel bytes
  int channels;              // stored channels
  bool linear, value, soa;
  bool soa_vector_scheme;    // SoA reads gather whole texels from base (SOA column VECTOR)
};

inline const char* class_name(tk::ColourClass c) {
  return c == tk::ColourClass::uint4 ? "uint4" : c == tk::ColourClass::int4 ? "int4" : "float4";
}
inline const char* border_name(tk::Border b) {
  static const char* const names[] = {"AlphaFloat", "AlphaInt", "AlphaUint", "NoAlphaFloat",
                                      "NoAlphaInt", "NoAlphaUint", "DepthFloat"};
  return names[static_cast<int>(b)];
}

inline const std::vector<Format>& formats() {
  static const std::vector<Format> f = [] {
    std::vector<Format> rows;
    auto row = [&](const char* order, const char* type, tk::Order o, tk::Type t, bool value, tk::SoaScheme soa) {
      rows.push_back({std::string(order) + "_" + type, order, type, class_name(tk::colour_class(t)),
                      border_name(tk::border_of(o, t)), tk::texel_bytes(o, t), tk::channel_count(o),
                      tk::has_linear_reads(t), value, soa != tk::SoaScheme::NONE, soa == tk::SoaScheme::VECTOR});
    };
#define TK_FORMAT_ROW(O, T, VAL, SOA) row(#O, #T, tk::Order::O, tk::Type::T, VAL, tk::SoaScheme::SOA);
#include "frame/formats.def"
    return rows;
  }();
  return f;
}

// The group sizes of the SoA rows (soa/group_sizes.def), smallest first.
inline const std::vector<int>& group_sizes() {
  static const std::vector<int> sizes = {
#define TK_GROUP_SIZE(N) N,
#include "soa/group_sizes.def"
  };
  return sizes;
}

// "4, 8 or 16": the group sizes as prose, the last joined by `last`.
inline std::string group_size_list(const char* last) {
  std::string out;
  const std::vector<int>& sizes = group_sizes();
  for (size_t i = 0; i < sizes.size(); ++i)
    out += (i == 0 ? "" : i + 1 == sizes.size() ? std::string(" ") + last + " " : ", ") + std::to_string(sizes[i]);
  return out;
}

// Where the headers place a family: scalar entries, SoA group entries, the
// fallbacks, then the vector-support helpers.
enum Part { SCALAR, GROUP, FALLBACK, HELPER };

// A precondition word of a row: what an entry reads, writes or assumes,
// naming the parameters it is about (see primitives/exports.def).
enum class Pre {
  DESCRIPTOR,    // the descriptor fields the entry reads (the descriptor itself: 16-byte aligned, filled)
  DESCRIPTOR_ANY,  // the descriptor fields the entry reads, defined for any values (16-byte aligned only)
  READS,         // pointers the entry reads through: a texel of the row's format, or the pointee
  WRITES,        // pointers the entry stores through, the whole pointee at once
  WRITES_LANES,  // vector pointers stored one 32-bit lane at a time
  WRITES_SOA,    // channel vectors stored as the format's SoA scheme stores them
  BASE,          // what base is: ORIGIN (texel (0, 0, 0)) or PIXELS (the descriptor's pixels)
  MASK,          // the mask whose lanes of 0 are never read (the texels of the other lanes may be)
  INSIDE,        // coordinates that must lie inside the image
  TESTED,        // coordinates the entry's bounds test takes (they may lie outside)
  LACKING_AXES,  // pitch 0 in the lanes of the axes the image lacks
  UNLIMITED,     // the result is not limited to the image
  NOTHING,       // the entry reads no memory and assumes nothing of its arguments
};

struct PreWord {
  Pre kind;
  std::vector<std::string> names;  // parameter names (a name also covers its numbered per-work-item forms)
};

struct Family {
  std::string key;
  Part part;
  std::string title;
  std::string about;         // what the family does, one or two sentences
  std::vector<PreWord> pre;  // the preconditions every entry of the family has (by its parameters)
};

// The variant words of an entry, as the manifest lists them ("" where the
// entry has no such word).
struct Variant {
  std::string filter, border, mode, normalized, image_access;
};

// The lanes of one side of a vector support routine (TK_ROUTINE): the lane
// type as the manifest spells it (int8 .. uint64, float32, float64; bit for
// a mask's one-bit lanes), how many lanes carry values, and how they travel:
// vector (one carrier), scalar (every lane in one scalar), scalars (one
// 32-bit scalar per lane) or pointers (one pointer per lane, stored through).
struct Lanes {
  std::string lane;
  int count = 0;
  std::string travel;
  int bits() const {
    if (lane == "bit") return 1;
    size_t digits = lane.find_first_of("0123456789");
    return digits == std::string::npos ? 0 : std::stoi(lane.substr(digits));
  }
};

// What a vector support routine does: its operation and the lanes of its
// source and result, the row's TK_ROUTINE word.
struct Routine {
  std::string operation;
  Lanes source, result;
};

// One word of a row: the variant field it sets, a mark, or a precondition.
struct Word {
  enum Kind { FIELD, FORMAT, MANGLED, IMAGE, PRECONDITION, FORM, ROUTINE, BODY } kind;
  std::string Variant::*field;
  std::string value;
  Pre pre = Pre::NOTHING;
  Routine routine = {};
};

struct Param {
  std::string type, name;
};


// The comma-separated items of a list, without the spaces around them.
inline std::vector<std::string> split_list(const std::string& list) {
  std::vector<std::string> out;
  for (size_t at = 0; at < list.size();) {
    size_t comma = std::min(list.find(',', at), list.size());
    size_t a = list.find_first_not_of(' ', at), b = list.find_last_not_of(' ', comma - 1);
    if (a < comma && b != std::string::npos && b >= a) out.push_back(list.substr(a, b - a + 1));
    at = comma + 1;
  }
  return out;
}

// "int4 coord, const ImageDescriptor* image" -> {int4, coord}, {const ImageDescriptor*, image}:
// each comma-separated item is a type followed by the parameter's name.
inline std::vector<Param> split_params(const std::string& list) {
  std::vector<Param> out;
  for (const std::string& item : split_list(list)) {
    size_t name = item.find_last_of(" *") + 1;
    size_t type_end = item.find_last_not_of(' ', name - 1) + 1;
    out.push_back({item.substr(0, type_end), item.substr(name)});
  }
  return out;
}

struct Entry {
  std::string family;  // the row's family key
  std::string name;    // the name a kernel or C caller calls (unmangled)
  std::string c_name;  // the C header's name (the name, with the image access of an overload)
  std::string symbol;  // the exported symbol (the name, or its mangling)
  std::string result, params;
  std::vector<Param> param_list;
  std::string format;          // the format of a per-format row, or of TK_OF_FORMAT ("" otherwise)
  const Format* fmt = nullptr;  // that format's row
  int group = 0;                // N of a per-group-size row (0 otherwise)
  Variant variant;
  bool mangled = false;
  std::vector<PreWord> pre;  // the row's own precondition words (the family's come first, see preconditions)
  std::string form;  // TK_FORM: which definition of its family's source makes it ("" when written by hand)
  Routine routine;   // TK_ROUTINE: a vector support routine's operation and lanes (operation "" otherwise)
  std::string body;  // TK_BODY: which body of its source defines it in its own place ("" for none)
  int row = -1;          // the export row (and group size) that made it: the entries of one row share it
  std::string row_name;  // that row's NAME as written, %F standing for the format
};

struct Data {
  std::string name, ctype;
  int size, align;
  std::string kind, value;  // the value word (TK_BITS, TK_VALUES, TK_ALIAS) and what it lists
};

// The Itanium name a kernel's call of an overloadable function gets from
// clang with address spaces mangled by number (-ffake-address-space-map
// -faddress-space-map-mangling=yes), for the parameter types of the rows as
// texelkit_cl.h declares them: the descriptor is the kernel's image
// (ocl_image2d_<access>), intN/uintN are vectors (Dv<N>_i/_j), a pointer's
// pointee is private (address space 0, spelled as nothing but a substitution
// candidate of its own) and a pointer slot's pointee is a generic pointer
// (U3AS4).
class Mangler {
 public:
  explicit Mangler(std::string image_access) : access_(std::move(image_access)) {}

  std::string function(const std::string& name, const std::vector<Param>& params) {
    std::string out = "_Z" + std::to_string(name.size()) + name;
    for (const Param& p : params) out += type(p.type);
    return params.empty() ? out + "v" : out;
  }

 private:
  std::string access_;
  std::vector<std::string> candidates_;  // substitution candidates, by their full mangling

  static bool is_pointer(const std::string& t) { return !t.empty() && t.back() == '*'; }
  static std::string pointee(const std::string& t) {
    std::string p = t.substr(0, t.size() - 1);
    while (!p.empty() && p.back() == ' ') p.pop_back();
    return p;
  }
  static std::string space(const std::string& pointee_type) { return is_pointer(pointee_type) ? "U3AS4" : ""; }

  static void fail(const std::string& t) {
    std::fprintf(stderr, "texelkit-gen: no kernel mangling for parameter type '%s'\n", t.c_str());
    std::exit(1);
  }

  // The mangling of t with no substitutions; it identifies a candidate.
  std::string full(const std::string& t) const {
    if (t == "const ImageDescriptor*") return std::to_string(12 + access_.size()) + "ocl_image2d_" + access_;
    if (t == "void") return "v";
    if (is_pointer(t)) return "P" + qualified_full(pointee(t));
    for (const char* prefix : {"uint", "int"}) {
      std::string lanes = t.rfind(prefix, 0) == 0 ? t.substr(std::strlen(prefix)) : "";
      if (!lanes.empty() && lanes.find_first_not_of("0123456789") == std::string::npos)
        return "Dv" + lanes + "_" + (prefix[0] == 'u' ? "j" : "i");
    }
    fail(t);
    return "";
  }
  // The pointee of a pointer with its address space; private (0) keeps the
  // spelling but is another candidate, told apart here by "AS0".
  std::string qualified_full(const std::string& t) const {
    return (is_pointer(t) ? "U3AS4" : "AS0") + full(t);
  }

  // S_, S0_, S1_, ... S9_, SA_, ...: the seq-id of candidate i.
  static std::string reference(size_t i) {
    if (i == 0) return "S_";
    std::string digits;
    for (size_t n = i - 1;; n /= 36) {
      digits.insert(digits.begin(), "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[n % 36]);
      if (n < 36) break;
    }
    return "S" + digits + "_";
  }
  // The candidate's reference when seen before; otherwise its spelling, and
  // it becomes a candidate (after the candidates within it).
  template <class Spell>
  std::string substitute(const std::string& key, Spell spell) {
    for (size_t i = 0; i < candidates_.size(); ++i)
      if (candidates_[i] == key) return reference(i);
    std::string text = spell();
    candidates_.push_back(key);
    return text;
  }

  std::string type(const std::string& t) {
    if (t == "void") return "v";  // builtin types are never candidates
    return substitute(full(t), [&] {
      if (!is_pointer(t) || t == "const ImageDescriptor*") return full(t);
      std::string inner = pointee(t);
      return "P" + substitute(qualified_full(inner), [&] { return space(inner) + type(inner); });
    });
  }
};

// The rows of every folder's exports.def, in reading order.
struct Tables {
  std::vector<Family> families;
  std::vector<Entry> entries;
  std::vector<Data> data;
  int rows_read = 0;  // the export rows (one per group size of a group row) read so far

  static std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
      s.replace(at, from.size(), to);
    return s;
  }

  // The carrier table: how N lanes of W bits travel, as the rows spell the
  // type ("" for the three scalars of 3 lanes of 8 or 16 bits).
  static std::string carrier(int n, int w) {
    auto spelling = [](std::string type) { return type == "void" ? "" : replace_all(type, "tk_", ""); };
#define TK_CARRIERS(N, T8, T16, T32, T64) \
  if (n == N) return spelling(w == 8 ? #T8 : w == 16 ? #T16 : w == 32 ? #T32 : #T64);
#define TK_CARRIERS_ANY_WIDTH(N, T) \
  if (n == N) return spelling(#T);
#include "vecsupport/carriers.def"
#undef TK_CARRIERS
#undef TK_CARRIERS_ANY_WIDTH
    std::fprintf(stderr, "texelkit-gen: no carrier for %d lanes (vecsupport/carriers.def)\n", n);
    std::exit(1);
  }
  // As a result (three scalars: no C type) and as the parameter list of an argument x.
  static std::string carrier_result(int n, int w) { return carrier(n, w); }
  // How N lanes of W bits travel in their carrier: one scalar for one lane,
  // three scalars where the table gives no type, otherwise one vector.
  static std::string carrier_travel(int n, int w) {
    return n == 1 ? "scalar" : carrier(n, w).empty() ? "scalars" : "vector";
  }
  static std::string carrier_arg(int n, int w) {
    std::string c = carrier(n, w);
    return c.empty() ? "uint32_t x0, uint32_t x1, uint32_t x2" : c + " x";
  }

  // One entry of a row, its strings already substituted; an image overload
  // once per image access its words list.
  void add(const char* key, const std::string& name, const std::string& result, const std::string& params,
           const std::vector<Word>& words, const Format* format, int group, int row = -1,
           const std::string& row_name = "") {
    Entry e;
    e.family = key;
    e.name = name;
    e.row = row < 0 ? rows_read++ : row;
    e.row_name = row_name.empty() ? name : row_name;
    e.result = result;
    e.params = params;
    e.param_list = split_params(params);
    e.fmt = format;
    e.group = group;
    std::vector<std::string> accesses;
    for (const Word& w : words) {
      if (w.kind == Word::FIELD) e.variant.*w.field = w.value;
      if (w.kind == Word::FORMAT) e.fmt = format_row(w.value, name);
      if (w.kind == Word::MANGLED) e.mangled = true;
      if (w.kind == Word::FORM) e.form = w.value;
      if (w.kind == Word::ROUTINE) e.routine = w.routine;
      if (w.kind == Word::BODY) e.body = w.value;
      if (w.kind == Word::IMAGE)
        accesses = split_list(w.value);
      if (w.kind == Word::PRECONDITION) e.pre.push_back({w.pre, split_list(w.value)});
    }
    if (e.fmt) e.format = e.fmt->name;
    if (accesses.empty()) accesses.push_back("");
    for (const std::string& access : accesses) {
      Entry one = e;
      one.variant.image_access = access;
      one.c_name = access.empty() ? name : name + "_" + access;
      one.symbol = e.mangled ? Mangler(access).function(name, e.param_list) : name;
      entries.push_back(one);
    }
  }

  void family(const char* key, const char* filter, const std::string& name, const std::string& result,
              const std::string& params, const std::vector<Word>& words, int group = 0) {
    std::string f = filter;
    int row = rows_read++;
    for (const Format& fmt : formats()) {
      if ((f == "LINEAR" && !fmt.linear) || (f == "VALUE" && !fmt.value) || (f == "SOA" && !fmt.soa)) continue;
      auto sub = [&](const std::string& s) { return replace_all(replace_all(s, "%F", fmt.name), "%C", fmt.cls); };
      add(key, sub(name), sub(result), sub(params), words, &fmt, group, row, name);
    }
  }
  // A row once per group size N (group_sizes()): %N is N, %I and %U the int and uint vectors
  // of N lanes, %P the N texel pointer parameters, %A the N address slots.
  template <class Add>
  static void per_group(const std::string& name, const std::string& result, const std::string& params, Add add) {
    for (int n : group_sizes()) {
      std::string N = std::to_string(n), texels, addresses;
      for (int i = 0; i < n; ++i) {
        texels += (i ? ", void* texel" : "void* texel") + std::to_string(i);
        addresses += (i ? ", void** addr" : "void** addr") + std::to_string(i);
      }
      auto sub = [&](std::string s) {
        s = replace_all(s, "%N", N);
        s = replace_all(s, "%I", "int" + N);
        s = replace_all(s, "%U", "uint" + N);
        s = replace_all(s, "%P", texels);
        return replace_all(s, "%A", addresses);
      };
      add(sub(name), sub(result), sub(params), n);
    }
  }

  // The row of the format a TK_OF_FORMAT word names.
  static const Format* format_row(const std::string& name, const std::string& entry) {
    for (const Format& f : formats())
      if (f.name == name) return &f;
    std::fprintf(stderr, "texelkit-gen: %s names format %s, which frame/formats.def lacks\n", entry.c_str(),
                 name.c_str());
    std::exit(1);
  }

  Tables() {
    auto doc = [&](const char* key, Part part, const char* title, const char* about, const std::vector<Word>& words) {
      Family f{key, part, title, about, {}};
      for (const Word& w : words)
        if (w.kind == Word::PRECONDITION) f.pre.push_back({w.pre, split_list(w.value)});
      families.push_back(f);
    };
    auto soa_family = [&](const char* key, const char* filter, const char* name, const char* result,
                          const char* params, const std::vector<Word>& words) {
      per_group(name, result, params, [&](const std::string& n, const std::string& r, const std::string& p,
                                          int group) { family(key, filter, n, r, p, words, group); });
    };
    auto group_entry = [&](const char* key, const char* name, const char* result, const char* params,
                           const std::vector<Word>& words) {
      per_group(name, result, params, [&](const std::string& n, const std::string& r, const std::string& p,
                                          int group) { add(key, n, r, p, words, nullptr, group); });
    };
#define TK_FILTER(x) Word{Word::FIELD, &Variant::filter, #x}
#define TK_BORDER(x) Word{Word::FIELD, &Variant::border, #x}
#define TK_MODE(x) Word{Word::FIELD, &Variant::mode, #x}
#define TK_NORMALIZED(x) Word{Word::FIELD, &Variant::normalized, #x}
#define TK_OF_FORMAT(x) Word{Word::FORMAT, nullptr, #x}
#define TK_IMAGE(...) Word{Word::IMAGE, nullptr, #__VA_ARGS__}
#define TK_MANGLED Word{Word::MANGLED, nullptr, ""}
#define TK_PRE_(KIND, ...) Word{Word::PRECONDITION, nullptr, #__VA_ARGS__, Pre::KIND}
#define TK_DESCRIPTOR(...) TK_PRE_(DESCRIPTOR, __VA_ARGS__)
#define TK_DESCRIPTOR_ANY(...) TK_PRE_(DESCRIPTOR_ANY, __VA_ARGS__)
#define TK_READS(...) TK_PRE_(READS, __VA_ARGS__)
#define TK_WRITES(...) TK_PRE_(WRITES, __VA_ARGS__)
#define TK_WRITES_LANES(...) TK_PRE_(WRITES_LANES, __VA_ARGS__)
#define TK_WRITES_SOA(...) TK_PRE_(WRITES_SOA, __VA_ARGS__)
#define TK_BASE(...) TK_PRE_(BASE, __VA_ARGS__)
#define TK_MASK(...) TK_PRE_(MASK, __VA_ARGS__)
#define TK_INSIDE(...) TK_PRE_(INSIDE, __VA_ARGS__)
#define TK_TESTED(...) TK_PRE_(TESTED, __VA_ARGS__)
#define TK_LACKING_AXES(...) TK_PRE_(LACKING_AXES, __VA_ARGS__)
#define TK_UNLIMITED TK_PRE_(UNLIMITED, )
#define TK_NOTHING TK_PRE_(NOTHING, )
#define TK_FORM(x) Word{Word::FORM, nullptr, #x}
#define TK_ROUTINE(OP, FROM, TO) Word{Word::ROUTINE, nullptr, #OP, Pre::NOTHING, Routine{#OP, FROM, TO}}
#define TK_LANES(LANE, N, TRAVEL) Lanes{#LANE, N, #TRAVEL}
#define TK_CARRIER_LANES(LANE, N, W) Lanes{#LANE, N, carrier_travel(N, W)}
#define TK_BODY(x) Word{Word::BODY, nullptr, #x}
#define TK_CARRIER_RESULT(N, W) carrier_result(N, W)
#define TK_CARRIER_ARG(N, W) carrier_arg(N, W)
#define TK_FAMILY_DOC(K, PART, TITLE, ABOUT, ...) doc(#K, PART, TITLE, ABOUT, {__VA_ARGS__});
#define TK_FAMILY(K, F, N, R, P, ...) family(#K, #F, N, R, P, {__VA_ARGS__});
#define TK_SOA_FAMILY(K, F, N, R, P, ...) soa_family(#K, #F, N, R, P, {__VA_ARGS__});
#define TK_ENTRY(K, N, R, P, ...) add(#K, N, R, P, {__VA_ARGS__}, nullptr, 0);
#define TK_GROUP_ENTRY(K, N, R, P, ...) group_entry(#K, N, R, P, {__VA_ARGS__});
#define TK_BITS(...) std::make_pair(std::string("BITS"), std::string(#__VA_ARGS__))
#define TK_VALUES(...) std::make_pair(std::string("VALUES"), std::string(#__VA_ARGS__))
#define TK_ALIAS(...) std::make_pair(std::string("ALIAS"), std::string(#__VA_ARGS__))
#define TK_DATA(N, T, S, A, V) data.push_back({N, T, S, A, V.first, V.second});
    // The folders' tables in the order of TEXELKIT_SUBSYSTEMS: the order of
    // the entries in cl-calls and, within each part, of the header's families.
#ifdef TK_GEN_EXPORT_ROWS
    // A generator built on other rows (the generator's own tests).
#include TK_GEN_EXPORT_ROWS
#else
#include "tk_export_tables.h"  // written by the build from cmake/texelkit_folders.cmake
#endif
#undef TK_FILTER
#undef TK_BORDER
#undef TK_MODE
#undef TK_NORMALIZED
#undef TK_OF_FORMAT
#undef TK_IMAGE
#undef TK_MANGLED
#undef TK_PRE_
#undef TK_DESCRIPTOR
#undef TK_DESCRIPTOR_ANY
#undef TK_READS
#undef TK_WRITES
#undef TK_WRITES_LANES
#undef TK_WRITES_SOA
#undef TK_BASE
#undef TK_MASK
#undef TK_INSIDE
#undef TK_TESTED
#undef TK_LACKING_AXES
#undef TK_UNLIMITED
#undef TK_NOTHING
#undef TK_FORM
#undef TK_ROUTINE
#undef TK_LANES
#undef TK_CARRIER_LANES
#undef TK_BODY
#undef TK_CARRIER_RESULT
#undef TK_CARRIER_ARG
#undef TK_FAMILY_DOC
#undef TK_FAMILY
#undef TK_SOA_FAMILY
#undef TK_ENTRY
#undef TK_GROUP_ENTRY
#undef TK_DATA
#undef TK_BITS
#undef TK_VALUES
#undef TK_ALIAS
    check_preconditions();
    check_routines();
  }

  // Every entry of a vector-support family (part HELPER) states its
  // operation and lanes (TK_ROUTINE), and no other entry does; each side's
  // lanes travel in one of the known ways.
  void check_routines() const {
    for (const Entry& e : entries) {
      const Family* f = nullptr;
      for (const Family& candidate : families)
        if (candidate.key == e.family) f = &candidate;
      if (!f) continue;  // reported with the family rows (grouped)
      bool helper = f->part == HELPER, stated = !e.routine.operation.empty();
      if (helper != stated) {
        std::fprintf(stderr, "texelkit-gen: %s: %s\n", e.symbol.c_str(),
                     helper ? "a vector support routine without its TK_ROUTINE word"
                            : "a TK_ROUTINE word outside the vector-support families");
        std::exit(1);
      }
      for (const Lanes* l : {&e.routine.source, &e.routine.result})
        if (stated && (l->count < 1 || l->bits() == 0 ||
                       (l->travel != "vector" && l->travel != "scalar" && l->travel != "scalars" &&
                        l->travel != "pointers"))) {
          std::fprintf(stderr, "texelkit-gen: %s: TK_ROUTINE lanes '%s x %d, %s' are not a lane type, count and travel\n",
                       e.symbol.c_str(), l->lane.c_str(), l->count, l->travel.c_str());
          std::exit(1);
        }
    }
  }

  // Whether parameter name is the one a word names: the name itself, or
  // its numbered per-work-item form (texel0, addr15, ...).
  static bool names_param(const std::string& word_name, const std::string& name) {
    if (name.rfind(word_name, 0) != 0) return false;
    std::string rest = name.substr(word_name.size());
    return rest.find_first_not_of("0123456789") == std::string::npos;
  }

  // Every family states its preconditions (TK_NOTHING when there are
  // none), and every word that names a parameter names one of the family.
  void check_preconditions() const {
    for (const Family& f : families) {
      if (f.pre.empty()) {
        std::fprintf(stderr, "texelkit-gen: family %s has no precondition words (TK_FAMILY_DOC)\n", f.key.c_str());
        std::exit(1);
      }
      auto check = [&](const PreWord& w) {
        if (w.kind == Pre::DESCRIPTOR || w.kind == Pre::DESCRIPTOR_ANY || w.kind == Pre::BASE) return;
        for (const std::string& n : w.names) {
          bool found = false;
          for (const Entry& e : entries)
            for (const Param& p : e.param_list)
              found |= e.family == f.key && names_param(n, p.name);
          if (!found) {
            std::fprintf(stderr, "texelkit-gen: family %s: a precondition word names %s, which no entry has\n",
                         f.key.c_str(), n.c_str());
            std::exit(1);
          }
        }
      };
      for (const PreWord& w : f.pre) check(w);
      for (const Entry& e : entries)
        if (e.family == f.key)
          for (const PreWord& w : e.pre) check(w);
    }
  }
};

}  // namespace gen
