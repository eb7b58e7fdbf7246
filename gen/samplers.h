// The sampler map: for every OpenCL sampler (addressing mode, filter,
// normalized or unnormalized float coordinates, or integer coordinates) on
// an image of 1, 2 or 3 dimensions, the translation entry and the read
// entry a compiled kernel calls, in that order. Built from the sampler
// combinations that have translations (coords/samplers.def). Each row keeps
// references to the export rows of its entries, found by their family and
// variant words (never by a name put together); a sampler whose words match
// no row, or more than one, stops the generator.
#pragma once

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gen/rows.h"  // group_sizes(), Tables

namespace gen {

struct SamplerRow {
  std::string addressing;    // CLK_ADDRESS_<addressing>
  std::string filter;        // CLK_FILTER_<filter>: NEAREST or LINEAR
  std::string coordinates;   // normalized, unnormalized (float) or integer
  int dim;                   // 1, 2 or 3
  int group;                 // 0: one work-item; 4, 8 or 16: a SoA group of work-items
  const Entry* translation;  // the first entry (nullptr when the coordinate goes to the read as it is)
  const Entry* read;         // the second: an entry of the read's export row (row, row_name with %F)
  std::string formats;       // which formats have the read: all, linear (float class) or soa
  std::string why;           // why the read is the CLAMP or the NO_CLAMP variant
};

// The translation modes and normalizations with entries.
inline const std::set<std::pair<std::string, std::string>>& translated_samplers() {
  static const std::set<std::pair<std::string, std::string>> s = {
#define TK_SAMPLER(MODE, NORM) {#MODE, #NORM},
#include "coords/samplers.def"
  };
  return s;
}

inline const char* read_reason(const std::string& addressing) {
  if (addressing == "CLAMP") return "coordinates outside the image read as the border colour";
  if (addressing == "CLAMP_TO_EDGE") return "the translation limits every coordinate to [0, maxCoord]";
  if (addressing == "NONE")
    return "coordinates outside the image have no defined colour; the CLAMP read keeps them from "
           "touching memory (NO_CLAMP only where every coordinate is known to be inside)";
  return "finite coordinates wrap into the image; NaN and infinite ones translate outside it, where the "
         "CLAMP read gives the border colour instead of reading memory (NO_CLAMP only where coordinates "
         "are known to be finite)";
}

// The entry of the one export row whose entries match: the first of that
// row's entries (a per-format row has one per format). No match, or entries
// of two rows, stops the generator, naming the sampler's entry.
template <class Match>
const Entry* one_row(const Tables& t, const std::string& what, Match match) {
  const Entry* found = nullptr;
  for (const Entry& e : t.entries) {
    if (!match(e)) continue;
    if (found && found->row != e.row) {
      std::fprintf(stderr, "texelkit-gen: the sampler map's %s matches two export rows (%s, %s)\n", what.c_str(),
                   found->row_name.c_str(), e.row_name.c_str());
      std::exit(1);
    }
    if (!found) found = &e;
  }
  if (!found) {
    std::fprintf(stderr, "texelkit-gen: the sampler map's %s matches no export row\n", what.c_str());
    std::exit(1);
  }
  return found;
}

inline std::vector<SamplerRow> sampler_rows(const Tables& t) {
  // The translations: by family, addressing mode and normalization; a
  // nearest one returns the coordinate (its storing twin returns weights),
  // the integer one (CLAMP_TO_EDGE only) takes an integer coordinate.
  auto nearest = [&](const std::string& mode, const std::string& norm) {
    return one_row(t, "nearest translation " + mode + " " + norm, [&](const Entry& e) {
      return e.family == "translate_nearest" && e.variant.mode == mode && e.variant.normalized == norm &&
             e.result == "int4";
    });
  };
  auto linear = [&](const std::string& mode, const std::string& norm) {
    return one_row(t, "linear translation " + mode + " " + norm, [&](const Entry& e) {
      return e.family == "translate_linear" && e.variant.mode == mode && e.variant.normalized == norm;
    });
  };
  const Entry* integer = one_row(t, "integer translation", [&](const Entry& e) {
    return e.family == "translate_nearest" && !e.param_list.empty() && e.param_list.front().type == "int4";
  });
  // The reads: by family, filter word, border word and group size.
  auto read = [&](const char* family, const std::string& filter, const std::string& border, int group) {
    return one_row(t, std::string(family) + " " + filter + " " + border + " read", [&](const Entry& e) {
      return e.family == family && e.variant.filter == filter && e.variant.border == border && e.group == group;
    });
  };
  std::vector<SamplerRow> rows;
  for (std::string addressing : {"NONE", "CLAMP", "CLAMP_TO_EDGE", "REPEAT", "MIRRORED_REPEAT"}) {
    // CLK_ADDRESS_CLAMP is a NONE translation followed by the bounds-testing read.
    std::string mode = addressing == "CLAMP" ? "NONE" : addressing;
    std::string border = addressing == "CLAMP_TO_EDGE" ? "NO_CLAMP" : "CLAMP";
    for (std::string norm : {"FALSE", "TRUE"}) {
      if (!translated_samplers().count({mode, norm})) continue;
      std::string coordinates = norm == "TRUE" ? "normalized" : "unnormalized";
      for (int dim = 1; dim <= 3; ++dim) {
        rows.push_back({addressing, "NEAREST", coordinates, dim, 0, nearest(mode, norm),
                        read("read_nearest", "NEAREST", border, 0), "all", read_reason(addressing)});
        rows.push_back({addressing, "LINEAR", coordinates, dim, 0, linear(mode, norm),
                        read("read_linear", "LINEAR" + std::to_string(dim) + "D", border, 0), "linear",
                        read_reason(addressing)});
      }
    }
  }
  // Integer coordinates (and reads without a sampler, which behave as NONE):
  // unnormalized nearest samplers of the three modes that allow them.
  for (std::string addressing : {"NONE", "CLAMP", "CLAMP_TO_EDGE"}) {
    std::string border = addressing == "CLAMP_TO_EDGE" ? "NO_CLAMP" : "CLAMP";
    const Entry* translation = addressing == "CLAMP_TO_EDGE" ? integer : nullptr;
    for (int dim = 1; dim <= 3; ++dim)
      rows.push_back({addressing, "NEAREST", "integer", dim, 0, translation, read("read_nearest", "NEAREST", border, 0),
                      "all", read_reason(addressing)});
  }
  // Work-item groups: 2D integer-coordinate reads of the formats with SoA reads.
  for (std::string addressing : {"NONE", "CLAMP"})
    for (int n : group_sizes())
      rows.push_back({addressing, "NEAREST", "integer", 2, n, nullptr, read("soa_read", "NEAREST", "CLAMP", n), "soa",
                      read_reason(addressing)});
  return rows;
}

// The entries a runtime binds where a sampler has no defined result (the
// fallback family's zero translations and reads), found by their words and
// parameters as the map's own entries are.
struct SamplerFallbacks {
  const Entry *translation_nearest, *translation_linear, *read_float, *read_int;
};
inline SamplerFallbacks sampler_fallbacks(const Tables& t) {
  auto takes_base = [](const Entry& e) {
    for (const Param& p : e.param_list)
      if (p.name == "base") return true;
    return false;
  };
  auto fallback = [&](const char* what, const std::string& mode, bool read, const char* result) {
    return one_row(t, std::string("fallback ") + what, [&](const Entry& e) {
      return e.family == "fallback" && e.variant.mode == mode && e.group == 0 && takes_base(e) == read &&
             e.result == result;
    });
  };
  return {fallback("nearest translation", "UNDEFINED", false, "int4"),
          fallback("linear translation", "UNDEFINED", false, "float4"), fallback("float read", "", true, "float4"),
          fallback("integer read", "", true, "int4")};
}

// A row's unique key: addressing,filter,coordinates,<dim>D[,soa<N>].
inline std::string sampler_key(const SamplerRow& r) {
  std::string key = r.addressing + "," + r.filter + "," + r.coordinates + "," + std::to_string(r.dim) + "D";
  if (r.group) key += ",soa" + std::to_string(r.group);
  return key;
}

// The bits of an OpenCL sampler word (the values of OpenCL C's CLK_ macros):
// one addressing mode, one filter and the coordinates' normalization.
struct SamplerWord {
  const char* name;  // CLK_<name>
  unsigned value;
  const char* field;  // addressing, filter or normalized
  const char* means;  // the row's addressing or filter, or TRUE/FALSE
};
inline const std::vector<SamplerWord>& sampler_words() {
  static const std::vector<SamplerWord> words = {
      {"CLK_NORMALIZED_COORDS_FALSE", 0x0, "normalized", "FALSE"},
      {"CLK_NORMALIZED_COORDS_TRUE", 0x1, "normalized", "TRUE"},
      {"CLK_ADDRESS_NONE", 0x0, "addressing", "NONE"},
      {"CLK_ADDRESS_CLAMP_TO_EDGE", 0x2, "addressing", "CLAMP_TO_EDGE"},
      {"CLK_ADDRESS_CLAMP", 0x4, "addressing", "CLAMP"},
      {"CLK_ADDRESS_REPEAT", 0x6, "addressing", "REPEAT"},
      {"CLK_ADDRESS_MIRRORED_REPEAT", 0x8, "addressing", "MIRRORED_REPEAT"},
      {"CLK_FILTER_NEAREST", 0x10, "filter", "NEAREST"},
      {"CLK_FILTER_LINEAR", 0x20, "filter", "LINEAR"}};
  return words;
}
// The bits each field of the word occupies.
inline unsigned sampler_field_mask(const std::string& field) {
  return field == "normalized" ? 0x1 : field == "addressing" ? 0xE : 0x30;
}

// The formats a sampler row's read exists for, by the row's format class.
struct FormatClass {
  const char *key, *about;
};
inline const std::vector<FormatClass>& format_classes() {
  static const std::vector<FormatClass> classes = {
      {"all", "every format"},
      {"linear", "the formats with linear reads: the float class (LINEAR column of formats.def)"},
      {"soa", "the formats with group reads and writes (SOA column of formats.def: the unsigned-integer formats)"}};
  return classes;
}
template <class Format>
bool in_format_class(const std::string& cls, const Format& f) {
  return cls == "all" || (cls == "linear" && f.linear) || (cls == "soa" && f.soa);
}

// What the runtime stores in the descriptor of an image of dim dimensions,
// lane by lane: lane i < dim is the image's axis i (its extent, its pitch,
// the kernel's coordinate); every other lane is an axis of one texel with
// pitch 0 (size 1, maxCoord 0, sizeF 1.0, coordinate 0). boundsMask
// selects exactly the image's axes.
struct DescriptorLane {
  std::string of;        // the image's quantity ("" for a constant)
  int add;               // added to it
  std::string constant;  // the constant, as JSON spells it
};
inline const char* const kDescriptorFields[] = {"size", "maxCoord", "sizeF", "pitch", "coordinate"};
inline DescriptorLane descriptor_lane(const std::string& field, int lane, int dim) {
  static const char* const extents[] = {"width", "height", "depth"};
  static const char* const pitches[] = {"texel_bytes", "row_bytes", "slice_bytes"};
  bool present = lane < dim;
  if (field == "size") return present ? DescriptorLane{extents[lane], 0, ""} : DescriptorLane{"", 0, "1"};
  if (field == "maxCoord") return present ? DescriptorLane{extents[lane], -1, ""} : DescriptorLane{"", 0, "0"};
  if (field == "sizeF") return present ? DescriptorLane{extents[lane], 0, ""} : DescriptorLane{"", 0, "1.0"};
  if (field == "pitch") return present ? DescriptorLane{pitches[lane], 0, ""} : DescriptorLane{"", 0, "0"};
  return present ? DescriptorLane{"kernel", 0, ""} : DescriptorLane{"", 0, "0"};  // coordinate
}
inline unsigned descriptor_bounds_mask(int dim) { return (1u << (4 * dim)) - 1; }

// The same as text: "(width - 1, height - 1, 0, 0)", "0x00FF", "x and y from the kernel; z and w 0".
inline std::string descriptor_text(const std::string& field, int dim) {
  if (field == "boundsMask") {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%04X", descriptor_bounds_mask(dim));
    return hex;
  }
  if (field == "coordinate") {
    static const char* const axes[] = {"x", "y", "z", "w"};
    auto join = [](int from, int to) {
      std::string out;
      for (int i = from; i < to; ++i) out += std::string(i == from ? "" : i + 1 == to ? " and " : ", ") + axes[i];
      return out;
    };
    return join(0, dim) + " from the kernel; " + join(dim, 4) + " 0";
  }
  std::string out = "(";
  for (int lane = 0; lane < 4; ++lane) {
    DescriptorLane l = descriptor_lane(field, lane, dim);
    std::string of = l.of;
    std::replace(of.begin(), of.end(), '_', ' ');
    out += std::string(lane ? ", " : "") + (l.of.empty() ? l.constant : of + (l.add ? " - 1" : ""));
  }
  return out + ")";
}

}  // namespace gen
