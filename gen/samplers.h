// The sampler map: for every OpenCL sampler (addressing mode, filter,
// normalized or unnormalized float coordinates, or integer coordinates) on
// an image of 1, 2 or 3 dimensions, the translation entry and the read
// entry a compiled kernel calls, in that order. Built from the sampler
// combinations that have translations (coords/samplers.def); the generator
// checks every name against the export rows.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace gen {

struct SamplerRow {
  std::string addressing;   // CLK_ADDRESS_<addressing>
  std::string filter;       // CLK_FILTER_<filter>: NEAREST or LINEAR
  std::string coordinates;  // normalized, unnormalized (float) or integer
  int dim;                  // 1, 2 or 3
  int group;                // 0: one work-item; 4, 8 or 16: a SoA group of work-items
  std::string translation;  // the first entry ("" when the coordinate goes to the read as it is)
  std::string read;         // the second entry; %F stands for the format
  std::string formats;      // which formats have the read: all, linear (float class) or soa
  std::string why;          // why the read is the CLAMP or the NO_CLAMP variant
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

inline std::vector<SamplerRow> sampler_rows() {
  std::vector<SamplerRow> rows;
  for (std::string addressing : {"NONE", "CLAMP", "CLAMP_TO_EDGE", "REPEAT", "MIRRORED_REPEAT"}) {
    // CLK_ADDRESS_CLAMP is a NONE translation followed by the bounds-testing read.
    std::string mode = addressing == "CLAMP" ? "NONE" : addressing;
    std::string border = addressing == "CLAMP_TO_EDGE" ? "NO_CLAMP" : "CLAMP";
    for (std::string norm : {"FALSE", "TRUE"}) {
      if (!translated_samplers().count({mode, norm})) continue;
      std::string coordinates = norm == "TRUE" ? "normalized" : "unnormalized";
      for (int dim = 1; dim <= 3; ++dim) {
        rows.push_back({addressing, "NEAREST", coordinates, dim, 0,
                        "trans_coord_float_" + mode + "_" + norm + "_NEAREST", "read_sample_NEAREST_" + border + "_%F",
                        "all", read_reason(addressing)});
        rows.push_back({addressing, "LINEAR", coordinates, dim, 0,
                        "trans_coord_float_float_" + mode + "_" + norm + "_LINEAR",
                        "read_sample_LINEAR" + std::to_string(dim) + "D_" + border + "_%F", "linear",
                        read_reason(addressing)});
      }
    }
  }
  // Integer coordinates (and reads without a sampler, which behave as NONE):
  // unnormalized nearest samplers of the three modes that allow them.
  for (std::string addressing : {"NONE", "CLAMP", "CLAMP_TO_EDGE"}) {
    std::string border = addressing == "CLAMP_TO_EDGE" ? "NO_CLAMP" : "CLAMP";
    std::string translation = addressing == "CLAMP_TO_EDGE" ? "ProjectToEdgeInt" : "";
    for (int dim = 1; dim <= 3; ++dim)
      rows.push_back({addressing, "NEAREST", "integer", dim, 0, translation, "read_sample_NEAREST_" + border + "_%F",
                      "all", read_reason(addressing)});
  }
  // Work-item groups: 2D integer-coordinate reads of the formats with SoA reads.
  for (std::string addressing : {"NONE", "CLAMP"})
    for (int n : {4, 8, 16})
      rows.push_back({addressing, "NEAREST", "integer", 2, n, "",
                      "soa" + std::to_string(n) + "_read_sample_NEAREST_CLAMP_%F", "soa", read_reason(addressing)});
  return rows;
}

// A row's unique key: addressing,filter,coordinates,<dim>D[,soa<N>].
inline std::string sampler_key(const SamplerRow& r) {
  std::string key = r.addressing + "," + r.filter + "," + r.coordinates + "," + std::to_string(r.dim) + "D";
  if (r.group) key += ",soa" + std::to_string(r.group);
  return key;
}

// What the runtime stores in the descriptor of an image of dim dimensions.
struct DescriptorFill {
  const char *size, *maxCoord, *sizeF, *pitch, *boundsMask, *coordinate;
};

inline DescriptorFill descriptor_fill(int dim) {
  switch (dim) {
    case 1:
      return {"(width, 1, 1, 1)", "(width - 1, 0, 0, 0)", "(width, 1.0, 1.0, 1.0)", "(texel bytes, 0, 0, 0)",
              "0x000F", "x from the kernel; y, z and w 0"};
    case 2:
      return {"(width, height, 1, 1)", "(width - 1, height - 1, 0, 0)", "(width, height, 1.0, 1.0)",
              "(texel bytes, row bytes, 0, 0)", "0x00FF", "x and y from the kernel; z and w 0"};
    default:
      return {"(width, height, depth, 1)", "(width - 1, height - 1, depth - 1, 0)", "(width, height, depth, 1.0)",
              "(texel bytes, row bytes, slice bytes, 0)", "0x0FFF", "x, y and z from the kernel; w 0"};
  }
}

}  // namespace gen
