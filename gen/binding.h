// What a runtime needs to bind the library from the manifest alone, beside
// the entries' names and locations: every type of the rows as data (scalar,
// vector, pointer with its address space), each entry's LLVM IR signature,
// the descriptor's layout per target, the call's rules, and the format
// table with the OpenCL enum values of its orders and types.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "gen/rows.h"
#include "texelkit/types.h"

namespace gen {

// A type of the rows as data. kind: void, scalar, vector, pointer, struct
// (the descriptor) or scalars (the three 32-bit results C cannot declare).
struct TypeData {
  std::string kind, lane;  // lane: int8 ... uint64, float32, float64 (scalars and vectors)
  int lanes = 0, bytes = 0;
  int address_space = 0;   // of a pointer: the address space it points into
  bool is_const = false;   // of a pointer: its pointee is const
  std::string name;        // of a struct
  std::vector<TypeData> pointee;
};

// The address space a kernel-form entry (one that takes an image) gives a
// pointer parameter, as texelkit.h and texelkit_cl.h declare it: the image
// is global memory (1), the address slots generic (4); 0 otherwise.
inline int kernel_form_space(const std::string& type) {
  if (type == "const ImageDescriptor*") return 1;
  if (type == "void**") return 4;
  return 0;
}

inline TypeData type_data(std::string type, int space = 0) {
  auto trim = [](std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    return s;
  };
  type = trim(type);
  TypeData t;
  if (!type.empty() && type.back() == '*') {
    t.kind = "pointer";
    t.bytes = sizeof(void*);
    t.address_space = space;
    std::string pointee = trim(type.substr(0, type.size() - 1));
    if (pointee.rfind("const ", 0) == 0) {
      t.is_const = true;
      pointee = pointee.substr(6);
    }
    t.pointee.push_back(type_data(pointee));
    return t;
  }
  if (type == "void") {
    t.kind = "void";
    return t;
  }
  if (type == "ImageDescriptor") {
    t.kind = "struct";
    t.name = "ImageDescriptor";  // its layout: the target's descriptor record
    return t;
  }
  if (type == "uint32_t[3]") {
    t.kind = "scalars";
    t.lane = "uint32";
    t.lanes = 3;
    t.bytes = 12;
    return t;
  }
  static const std::map<std::string, std::pair<std::string, int>> scalars = {
      {"uint8_t", {"uint8", 1}},   {"int8_t", {"int8", 1}},   {"uint16_t", {"uint16", 2}}, {"int16_t", {"int16", 2}},
      {"uint32_t", {"uint32", 4}}, {"int32_t", {"int32", 4}}, {"uint64_t", {"uint64", 8}}, {"int64_t", {"int64", 8}},
      {"float", {"float32", 4}},   {"double", {"float64", 8}}};
  auto scalar = scalars.find(type);
  if (scalar != scalars.end()) {
    t.kind = "scalar";
    t.lane = scalar->second.first;
    t.lanes = 1;
    t.bytes = scalar->second.second;
    return t;
  }
  // Vectors <element><lanes>, the kernel language's names (int4, uint16, char16, double8, ...).
  static const std::map<std::string, std::pair<std::string, int>> elements = {
      {"char", {"int8", 1}},   {"uchar", {"uint8", 1}}, {"short", {"int16", 2}}, {"ushort", {"uint16", 2}},
      {"int", {"int32", 4}},   {"uint", {"uint32", 4}}, {"long", {"int64", 8}},  {"ulong", {"uint64", 8}},
      {"float", {"float32", 4}}, {"double", {"float64", 8}}};
  size_t digits = type.find_first_of("0123456789");
  auto element = digits == std::string::npos ? elements.end() : elements.find(type.substr(0, digits));
  if (element != elements.end() && type.find_first_not_of("0123456789", digits) == std::string::npos) {
    t.kind = "vector";
    t.lane = element->second.first;
    t.lanes = std::stoi(type.substr(digits));
    t.bytes = t.lanes * element->second.second;
    return t;
  }
  std::fprintf(stderr, "texelkit-gen: no type data for '%s'\n", type.c_str());
  std::exit(1);
}

// A parameter's or result's type in the entry's own form.
inline TypeData entry_type_data(const Entry& e, const std::string& type) {
  bool kernel_form = !e.variant.image_access.empty();
  return type_data(type, kernel_form ? kernel_form_space(type) : 0);
}

inline std::string ir_lane(const std::string& lane) {
  if (lane == "float32") return "float";
  if (lane == "float64") return "double";
  size_t digits = lane.find_first_of("0123456789");
  return "i" + lane.substr(digits);
}

// The type as LLVM 14 spells it in the library's bitcode (typed pointers).
inline std::string ir_type(const TypeData& t) {
  if (t.kind == "void") return "void";
  if (t.kind == "struct") return "%struct." + t.name;
  if (t.kind == "scalar") return ir_lane(t.lane);
  if (t.kind == "vector") return "<" + std::to_string(t.lanes) + " x " + ir_lane(t.lane) + ">";
  if (t.kind == "scalars") return "{ i32, i32, i32 }";
  const TypeData& p = t.pointee.front();
  std::string pointee = p.kind == "void" ? "i8" : ir_type(p);
  return pointee + (t.address_space ? " addrspace(" + std::to_string(t.address_space) + ")" : "") + "*";
}

// The entry's LLVM IR function type: result (params).
inline std::string ir_signature(const Entry& e) {
  std::string out = ir_type(entry_type_data(e, e.result.empty() ? "uint32_t[3]" : e.result)) + " (";
  for (size_t i = 0; i < e.param_list.size(); ++i)
    out += (i ? ", " : "") + ir_type(entry_type_data(e, e.param_list[i].type));
  return out + ")";
}

inline std::string json_string(const std::string& s) {
  std::string out = "\"";
  for (char c : s) out += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
  return out + "\"";
}

inline std::string json_type(const TypeData& t) {
  std::string out = "{\"kind\": " + json_string(t.kind);
  if (!t.lane.empty()) out += ", \"lane\": " + json_string(t.lane) + ", \"lanes\": " + std::to_string(t.lanes);
  if (t.bytes) out += ", \"bytes\": " + std::to_string(t.bytes);
  if (!t.name.empty()) out += ", \"name\": " + json_string(t.name);
  if (t.kind == "pointer")
    out += ", \"address_space\": " + std::to_string(t.address_space) + ", \"const\": " +
           (t.is_const ? "true" : "false") + ", \"pointee\": " + json_type(t.pointee.front());
  return out + "}";
}

// The descriptor's fields, as types.h lays them out for i386; a target
// with 8-byte pointers keeps every offset, pixels only grows to 8 bytes.
struct DescriptorField {
  const char* name;
  size_t offset;
  const char* lane;  // pointer, int32, uint32, float32
  int lanes;
  const char* about;
};

inline const std::vector<DescriptorField>& descriptor_fields() {
  static const std::vector<DescriptorField> fields = {
      {"pixels", offsetof(ImageDescriptor, pixels), "pointer", 1,
       "texel (0, 0, 0); read only by the per-work-item group reads"},
      {"maxCoord", offsetof(ImageDescriptor, maxCoord), "int32", 4, "size - 1 per axis"},
      {"size", offsetof(ImageDescriptor, size), "int32", 4, "texels per axis"},
      {"pitch", offsetof(ImageDescriptor, pitch), "int32", 4, "byte distance along x, y, z; lane w unused"},
      {"sizeF", offsetof(ImageDescriptor, sizeF), "float32", 4, "size as floats"},
      {"boundsMask", offsetof(ImageDescriptor, boundsMask), "uint32", 1,
       "bits 4i..4i+3 select lane i of the bounds test"}};
  return fields;
}

// size: the record's, as types.h declares it on both targets.
inline std::string json_descriptor_layout(int pointer_bytes) {
  std::string out = "{\"size\": " + std::to_string(sizeof(ImageDescriptor)) +
                    ", \"align\": " + std::to_string(alignof(ImageDescriptor)) + ", \"fields\": [";
  const char* sep = "";
  for (const DescriptorField& f : descriptor_fields()) {
    int lane_bytes = std::string(f.lane) == "pointer" ? pointer_bytes : 4;
    out += std::string(sep) + "{\"field\": " + json_string(f.name) + ", \"offset\": " + std::to_string(f.offset) +
           ", \"type\": " + json_string(f.lane) + ", \"lanes\": " + std::to_string(f.lanes) +
           ", \"bytes\": " + std::to_string(lane_bytes * f.lanes) + ", \"about\": " + json_string(f.about) + "}";
    sep = ", ";
  }
  return out + "]}";
}

// The rules of a call into the library under its i386 calling form, beside
// each entry's locations: the stack pointer is 16-byte aligned at the call
// (32 where an entry has a 32-byte stack slot: the entry's own
// stack_alignment), the caller removes the arguments, and these registers
// hold on return what they held at the call.
const char* const kI386CallRules =
    "{\"stack_alignment\": 16, \"argument_cleanup\": \"caller\", "
    "\"preserved_registers\": [\"ebx\", \"esi\", \"edi\", \"ebp\", \"esp\"], "
    "\"clobbered_registers\": [\"eax\", \"ecx\", \"edx\", \"xmm0-7\", \"ymm0-7\", \"st0-7\", \"eflags\"], "
    "\"direction_flag\": \"clear at the call and on return\", "
    "\"x87_stack\": \"empty at the call; on return it holds only a float result\"}";

// The OpenCL enum values of the table's channel orders and data types.
inline int cl_channel_order(const std::string& order) {
  static const std::map<std::string, int> values = {
      {"R", 0x10B0},         {"A", 0x10B1},         {"RG", 0x10B2},    {"RGBA", 0x10B5},  {"BGRA", 0x10B6},
      {"INTENSITY", 0x10B8}, {"LUMINANCE", 0x10B9}, {"DEPTH", 0x10BD}, {"sRGBA", 0x10C1}, {"sBGRA", 0x10C2}};
  auto v = values.find(order);
  if (v == values.end()) {
    std::fprintf(stderr, "texelkit-gen: no OpenCL channel order for %s\n", order.c_str());
    std::exit(1);
  }
  return v->second;
}
inline int cl_channel_type(const std::string& type) {
  static const std::map<std::string, int> values = {
      {"SNORM_INT8", 0x10D0},    {"SNORM_INT16", 0x10D1},    {"UNORM_INT8", 0x10D2},    {"UNORM_INT16", 0x10D3},
      {"SIGNED_INT8", 0x10D7},   {"SIGNED_INT16", 0x10D8},   {"SIGNED_INT32", 0x10D9},  {"UNSIGNED_INT8", 0x10DA},
      {"UNSIGNED_INT16", 0x10DB}, {"UNSIGNED_INT32", 0x10DC}, {"HALF_FLOAT", 0x10DD},   {"FLOAT", 0x10DE}};
  auto v = values.find(type);
  if (v == values.end()) {
    std::fprintf(stderr, "texelkit-gen: no OpenCL channel data type for %s\n", type.c_str());
    std::exit(1);
  }
  return v->second;
}

}  // namespace gen
