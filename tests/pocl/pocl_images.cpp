// Image reads and writes on PoCL's CPU device, stock and through a
// texelkit-pocl overlay.
//
//   pocl_images --run FILE           run every case on the OpenCL platform the
//                                    process gets (OCL_ICD_VENDORS selects it),
//                                    write the results to FILE
//   pocl_images --check STOCK OVERLAY [--table]
//                                    compare the two runs: for every format
//                                    texelkit has, the overlay's results equal
//                                    the x86-64 library's entries called for
//                                    the same inputs (the sampler map's
//                                    entries, looked up by name) and lie within
//                                    the OpenCL tolerances of this file's own
//                                    per-lane reference; for every other format
//                                    the overlay gives what stock PoCL gives.
//                                    --table prints where stock PoCL's bits
//                                    differ from texelkit's, by cause.
//
// The cases: every image type (1D, 1D buffer, 1D array, 2D, 2D array, 3D),
// every format PoCL supports for it, every sampler (addressing x filter x
// normalized), passed as a kernel argument and as a constant sampler of the
// kernel, float and integer coordinates, reads without a sampler, and writes.
// Many coordinates per launch; one kernel per image type and form, the
// colour class chosen by an argument, so PoCL compiles few kernels.
#define CL_TARGET_OPENCL_VERSION 300
#include <CL/cl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "texelkit/texelkit.h"

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "pocl_images: %s\n", what.c_str());
  std::exit(2);
}
void ok(cl_int e, const char* what) {
  if (e != CL_SUCCESS) fail(std::string(what) + " failed: " + std::to_string(e));
}

// ---- formats ----------------------------------------------------------------

enum Cls { kFloat = 0, kInt = 1, kUint = 2 };
struct Fmt {
  std::string name;  // ORDER_TYPE as texelkit spells it (or as cl.h does, for the others)
  cl_channel_order order;
  cl_channel_type type;
  bool texelkit;
  bool linear;
};

const char* order_name(cl_channel_order o) {
  switch (o) {
#define O(x) case CL_##x: return #x;
    O(R) O(A) O(RG) O(RA) O(RGB) O(RGBA) O(BGRA) O(ARGB) O(INTENSITY) O(LUMINANCE) O(Rx) O(RGx) O(RGBx)
    O(DEPTH) O(DEPTH_STENCIL) O(sRGB) O(sRGBx) O(sRGBA) O(sBGRA) O(ABGR)
#undef O
  }
  return "ORDER?";
}
const char* type_name(cl_channel_type t) {
  switch (t) {
#define T(x) case CL_##x: return #x;
    T(SNORM_INT8) T(SNORM_INT16) T(UNORM_INT8) T(UNORM_INT16) T(UNORM_SHORT_565) T(UNORM_SHORT_555)
    T(UNORM_INT_101010) T(SIGNED_INT8) T(SIGNED_INT16) T(SIGNED_INT32) T(UNSIGNED_INT8) T(UNSIGNED_INT16)
    T(UNSIGNED_INT32) T(HALF_FLOAT) T(FLOAT) T(UNORM_INT24) T(UNORM_INT_101010_2)
#undef T
  }
  return "TYPE?";
}

Cls cls_of(cl_channel_type t) {
  switch (t) {
    case CL_SIGNED_INT8: case CL_SIGNED_INT16: case CL_SIGNED_INT32: return kInt;
    case CL_UNSIGNED_INT8: case CL_UNSIGNED_INT16: case CL_UNSIGNED_INT32: return kUint;
    default: return kFloat;
  }
}
int channel_bytes(cl_channel_type t) {
  switch (t) {
    case CL_SNORM_INT8: case CL_UNORM_INT8: case CL_SIGNED_INT8: case CL_UNSIGNED_INT8: return 1;
    case CL_SIGNED_INT32: case CL_UNSIGNED_INT32: case CL_FLOAT: return 4;
    case CL_UNORM_SHORT_565: case CL_UNORM_SHORT_555: case CL_UNORM_INT_101010: return 0;  // packed
    default: return 2;
  }
}
int channels_of(cl_channel_order o) {
  switch (o) {
    case CL_RG: case CL_RA: case CL_RGx: return 2;
    case CL_RGB: case CL_sRGB: return 3;
    case CL_RGBA: case CL_BGRA: case CL_ARGB: case CL_ABGR: case CL_sRGBA: case CL_sBGRA: case CL_RGBx:
    case CL_sRGBx: return 4;
    default: return 1;
  }
}
int texel_bytes(const Fmt& f) {
  int b = channel_bytes(f.type);
  return b ? b * channels_of(f.order) : (f.type == CL_UNORM_INT_101010 ? 4 : 2);
}

// texelkit's formats, from its format table.
std::vector<Fmt> texelkit_formats() {
  std::vector<Fmt> v;
#define TK_FORMAT(O, T, B, CLASS, BORDER, LINEAR, ...) v.push_back({#O "_" #T, CL_##O, CL_##T, true, LINEAR != 0});
#include "texelkit/formats.def"
  return v;
}

// ---- image types, samplers, cases -------------------------------------------

struct Kind {
  const char* name;       // OpenCL C type
  cl_mem_object_type cl;  // host object type
  int axes;               // spatial axes
  bool array;
  int w, h, d, layers;
};
const Kind kKinds[] = {
    {"image1d_t", CL_MEM_OBJECT_IMAGE1D, 1, false, 13, 1, 1, 1},
    {"image1d_buffer_t", CL_MEM_OBJECT_IMAGE1D_BUFFER, 1, false, 11, 1, 1, 1},
    {"image1d_array_t", CL_MEM_OBJECT_IMAGE1D_ARRAY, 1, true, 9, 1, 1, 3},
    {"image2d_t", CL_MEM_OBJECT_IMAGE2D, 2, false, 7, 5, 1, 1},
    {"image2d_array_t", CL_MEM_OBJECT_IMAGE2D_ARRAY, 2, true, 5, 4, 1, 3},
    {"image3d_t", CL_MEM_OBJECT_IMAGE3D, 3, false, 5, 4, 3, 1},
};
bool is_buffer(const Kind& k) { return k.cl == CL_MEM_OBJECT_IMAGE1D_BUFFER; }
// Coordinate lanes the kernel passes: 1, 2 or 4.
int coord_lanes(const Kind& k) {
  int n = k.axes + (k.array ? 1 : 0);
  return n == 1 ? 1 : n == 2 ? 2 : 4;
}

// The sampler word bits as OpenCL C's CLK_* (and the host's CL_* enums).
const char* kAddrNames[] = {"CLK_ADDRESS_NONE", "CLK_ADDRESS_CLAMP_TO_EDGE", "CLK_ADDRESS_CLAMP",
                            "CLK_ADDRESS_REPEAT", "CLK_ADDRESS_MIRRORED_REPEAT"};
const cl_addressing_mode kAddrCl[] = {CL_ADDRESS_NONE, CL_ADDRESS_CLAMP_TO_EDGE, CL_ADDRESS_CLAMP,
                                      CL_ADDRESS_REPEAT, CL_ADDRESS_MIRRORED_REPEAT};
enum Addr { kNone, kEdge, kClamp, kRepeat, kMirror };
struct Sampler {
  Addr addr;
  bool linear, normalized;
};
std::vector<Sampler> all_samplers() {
  std::vector<Sampler> v;
  for (int a = 0; a < 5; ++a)
    for (int l = 0; l < 2; ++l)
      for (int n = 0; n < 2; ++n) v.push_back({Addr(a), l != 0, n != 0});
  return v;
}
std::string sampler_text(const Sampler& s) {
  return std::string(s.normalized ? "CLK_NORMALIZED_COORDS_TRUE" : "CLK_NORMALIZED_COORDS_FALSE") + " | " +
         kAddrNames[s.addr] + " | " + (s.linear ? "CLK_FILTER_LINEAR" : "CLK_FILTER_NEAREST");
}
// Samplers whose result OpenCL defines for float coordinates (unnormalized
// REPEAT and MIRRORED_REPEAT are not), and for integer coordinates
// (unnormalized nearest, no REPEAT or MIRRORED_REPEAT).
bool defined_float(const Sampler& s) { return s.normalized || (s.addr != kRepeat && s.addr != kMirror); }
bool defined_int(const Sampler& s) { return !s.normalized && !s.linear && s.addr <= kClamp; }

constexpr int kCases = 64;  // coordinates per launch

uint32_t mix(uint32_t x) {
  x ^= x >> 16, x *= 0x7feb352du, x ^= x >> 15, x *= 0x846ca68bu, x ^= x >> 16;
  return x;
}

// Unnormalized coordinates along an axis of n texels: edges, texel centres
// and boundaries, ties, outside, and the non-finite values.
float axis_value(uint32_t i, int n, uint32_t salt) {
  const float special[] = {-1.5f, -0.5f, -0.25f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, float(n) / 2 + 0.3f,
                           float(n) - 1, float(n) - 0.5f, float(n) - 0.25f, float(n), float(n) + 0.5f,
                           float(n) + 2.7f, -float(n) - 0.6f, 2.0f * n + 0.4f, NAN, INFINITY, -INFINITY, 1e9f,
                           -1e9f};
  uint32_t r = mix(i * 2654435761u + salt);
  if (r % 3 == 0) return special[(r >> 8) % (sizeof special / sizeof special[0])];
  return -1.0f + float((r >> 8) % 10000) / 10000.0f * float(n + 2);  // in [-1, n + 1)
}
float layer_value(uint32_t i, int layers, uint32_t salt) {
  const float v[] = {-1.0f, 0.0f, 0.49f, 0.5f, 1.5f, 2.5f, float(layers - 1), float(layers) + 3, NAN, 1.0f, 2.0f};
  return v[mix(i * 40503u + salt) % (sizeof v / sizeof v[0])];
}
bool finite4(const float* c, int n) {
  for (int k = 0; k < n; ++k)
    if (!std::isfinite(c[k])) return false;
  return true;
}

// The float coordinates of case i (lanes as the kernel takes them).
void float_coord(const Kind& k, const Sampler& s, uint32_t i, float* c) {
  int size[3] = {k.w, k.h, k.d};
  for (int a = 0; a < 4; ++a) c[a] = 0.0f;
  for (int a = 0; a < k.axes; ++a) {
    float u = axis_value(i, size[a], 977u * a + 13u);
    c[a] = s.normalized ? u / float(size[a]) : u;
  }
  if (k.array) c[k.axes] = layer_value(i, k.layers, 7u);
}
void int_coord(const Kind& k, uint32_t i, int32_t* c, bool inside_only) {
  int size[3] = {k.w, k.h, k.d};
  for (int a = 0; a < 4; ++a) c[a] = 0;
  for (int a = 0; a < k.axes; ++a) {
    uint32_t r = mix(i * 7919u + 31u * a + 5u);
    c[a] = inside_only ? int32_t(r % uint32_t(size[a])) : int32_t(r % uint32_t(size[a] + 4)) - 2;
  }
  if (k.array) {
    uint32_t r = mix(i * 104729u + 3u);
    c[k.axes] = inside_only ? int32_t(r % uint32_t(k.layers)) : int32_t(r % uint32_t(k.layers + 2)) - 1;
  }
}

// Texel bytes of an image: random, but finite values in the float formats
// (and no more than half the code range of the 16-bit half floats).
std::vector<uint8_t> image_bytes(const Fmt& f, size_t texels, uint32_t salt) {
  int tb = texel_bytes(f), cb = channel_bytes(f.type);
  std::vector<uint8_t> v(texels * tb);
  for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(mix(uint32_t(i) * 31u + salt) >> 5);
  if (f.type == CL_FLOAT)
    for (size_t i = 0; i + 4 <= v.size(); i += 4) {
      float x = (float(mix(uint32_t(i) + salt) % 40001u) - 20000.0f) / 10000.0f;
      std::memcpy(&v[i], &x, 4);
    }
  if (f.type == CL_HALF_FLOAT)
    for (size_t i = 0; i + 2 <= v.size(); i += 2) v[i + 1] &= 0xBB;  // exponent below 0x1F
  (void)cb;
  return v;
}

// Colours of write case i, as the kernel passes them (bits): in range, out of
// range, ties of the 8-bit codes, the non-finite values.
void colour_bits(Cls c, uint32_t i, uint32_t* out) {
  for (int lane = 0; lane < 4; ++lane) {
    uint32_t r = mix(i * 73u + lane * 19u + 1u);
    if (c == kFloat) {
      const float special[] = {NAN, INFINITY, -INFINITY, -0.5f, 1.5f, 0.5f / 255, 1.5f / 255, 254.5f / 255,
                               -1.0f, -1.2f, 65504.0f, 1e-8f, -0.0f, 0.5f};
      float x = r % 4 == 0 ? special[(r >> 4) % 14] : float(r >> 8) / float(1u << 24) * 1.25f - 0.125f;
      std::memcpy(&out[lane], &x, 4);
    } else if (c == kInt) {
      const int32_t special[] = {-129, 128, -32769, 32768, INT32_MIN, INT32_MAX, -1, 0};
      out[lane] = uint32_t(r % 4 == 0 ? special[(r >> 4) % 8] : int32_t(r >> 16) - 32768);
    } else {
      const uint32_t special[] = {255, 256, 65535, 65536, 0xFFFFFFFFu, 0};
      out[lane] = r % 4 == 0 ? special[(r >> 4) % 6] : (r >> 12);
    }
  }
}

// ---- the kernels ------------------------------------------------------------

std::string coord_type(const Kind& k, bool f) {
  int n = coord_lanes(k);
  return std::string(f ? "float" : "int") + (n == 1 ? "" : std::to_string(n));
}

// Per image type: sa (float coordinates, sampler argument), sc (float, the
// constant sampler `which`), ia / ic (integer coordinates), in (no sampler),
// w (writes). `cls` picks read_imagef, read_imagei or read_imageui.
std::string kernel_source() {
  std::string s = "#pragma OPENCL FP_CONTRACT OFF\n";
  std::vector<Sampler> samplers = all_samplers();
  for (size_t i = 0; i < samplers.size(); ++i)
    s += "constant sampler_t S" + std::to_string(i) + " = " + sampler_text(samplers[i]) + ";\n";
  auto reads = [&](const std::string& args) {
    return "  if (cls == 0) out[base + i] = as_uint4(read_imagef(" + args + "));\n"
           "  else if (cls == 1) out[base + i] = as_uint4(read_imagei(" + args + "));\n"
           "  else out[base + i] = read_imageui(" + args + ");\n";
  };
  for (const Kind& k : kKinds) {
    std::string t = k.name, tag = t.substr(0, t.size() - 2);
    std::string fc = coord_type(k, true), ic = coord_type(k, false);
    std::string head = "  int i = get_global_id(0);\n";
    if (!is_buffer(k)) {
      s += "kernel void sa_" + tag + "(read_only " + t + " img, sampler_t smp, int cls, int base, global const " + fc +
           "* coords, global uint4* out) {\n" + head + reads("img, smp, coords[i]") + "}\n";
      s += "kernel void ia_" + tag + "(read_only " + t + " img, sampler_t smp, int cls, int base, global const " + ic +
           "* coords, global uint4* out) {\n" + head + reads("img, smp, coords[i]") + "}\n";
      for (const char* form : {"sc", "ic"}) {
        bool f = form[0] == 's';
        s += std::string("kernel void ") + form + "_" + tag + "(read_only " + t +
             " img, int which, int cls, int base, global const " + (f ? fc : ic) +
             "* coords, global uint4* out) {\n" + head + "  switch (which) {\n";
        for (size_t j = 0; j < samplers.size(); ++j) {
          if (f ? false : !defined_int(samplers[j])) continue;
          s += "  case " + std::to_string(j) + ":\n" + reads("img, S" + std::to_string(j) + ", coords[i]") + "  break;\n";
        }
        s += "  }\n}\n";
      }
    }
    s += "kernel void in_" + tag + "(read_only " + t + " img, int cls, int base, global const " + ic +
         "* coords, global uint4* out) {\n" + head + reads("img, coords[i]") + "}\n";
    s += "kernel void w_" + tag + "(write_only " + t + " img, int cls, int n, global const " + ic +
         "* coords, global const uint4* colours) {\n" + head + "  if (i >= n) return;\n" +
         "  if (cls == 0) write_imagef(img, coords[i], as_float4(colours[i]));\n"
         "  else if (cls == 1) write_imagei(img, coords[i], as_int4(colours[i]));\n"
         "  else write_imageui(img, coords[i], colours[i]);\n}\n";
  }
  return s;
}

// ---- results files ----------------------------------------------------------

using Results = std::map<std::string, std::vector<uint32_t>>;

void save(const std::string& path, const Results& r) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) fail("cannot write " + path);
  for (auto& [k, v] : r) {
    uint32_t n = uint32_t(k.size()), m = uint32_t(v.size());
    std::fwrite(&n, 4, 1, f), std::fwrite(k.data(), 1, n, f);
    std::fwrite(&m, 4, 1, f), std::fwrite(v.data(), 4, m, f);
  }
  std::fclose(f);
}
Results load(const std::string& path) {
  Results r;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) fail("cannot read " + path);
  uint32_t n, m;
  while (std::fread(&n, 4, 1, f) == 1) {
    std::string k(n, '\0');
    if (std::fread(&k[0], 1, n, f) != n || std::fread(&m, 4, 1, f) != 1) fail("truncated " + path);
    std::vector<uint32_t> v(m);
    if (std::fread(v.data(), 4, m, f) != m) fail("truncated " + path);
    r[k] = std::move(v);
  }
  std::fclose(f);
  return r;
}

// Keys: form/kind/format/sampler index (or -) ; the format list is stored too.
std::string key(const char* form, const Kind& k, const Fmt& f, int sampler) {
  return std::string(form) + "/" + k.name + "/" + f.name + "/" + (sampler < 0 ? "-" : std::to_string(sampler));
}

// ---- running on the device --------------------------------------------------

struct Device {
  cl_context ctx;
  cl_command_queue q;
  cl_device_id dev;
  cl_program prog;
  std::map<std::string, cl_kernel> kernels;
  cl_kernel kernel(const std::string& name) {
    auto it = kernels.find(name);
    if (it != kernels.end()) return it->second;
    cl_int e;
    cl_kernel k = clCreateKernel(prog, name.c_str(), &e);
    ok(e, ("clCreateKernel " + name).c_str());
    return kernels[name] = k;
  }
};

std::vector<Fmt> device_formats(Device& d, const Kind& k) {
  cl_uint n = 0;
  ok(clGetSupportedImageFormats(d.ctx, CL_MEM_READ_WRITE, k.cl, 0, nullptr, &n), "clGetSupportedImageFormats");
  std::vector<cl_image_format> v(n);
  ok(clGetSupportedImageFormats(d.ctx, CL_MEM_READ_WRITE, k.cl, n, v.data(), nullptr), "clGetSupportedImageFormats");
  std::vector<Fmt> tk = texelkit_formats(), out;
  for (auto& f : v) {
    auto it = std::find_if(tk.begin(), tk.end(),
                           [&](const Fmt& t) { return t.order == f.image_channel_order && t.type == f.image_channel_data_type; });
    if (it != tk.end()) out.push_back(*it);
    else out.push_back({std::string(order_name(f.image_channel_order)) + "_" + type_name(f.image_channel_data_type),
                        f.image_channel_order, f.image_channel_data_type, false, false});
  }
  return out;
}

struct Image {
  cl_mem mem = nullptr, buffer = nullptr;
};
Image make_image(Device& d, const Kind& k, const Fmt& f, const std::vector<uint8_t>* bytes) {
  cl_image_format cf = {f.order, f.type};
  cl_image_desc desc;
  std::memset(&desc, 0, sizeof desc);
  desc.image_type = k.cl;
  desc.image_width = size_t(k.w);
  desc.image_height = k.axes >= 2 ? size_t(k.h) : 0;
  desc.image_depth = k.axes >= 3 ? size_t(k.d) : 0;
  desc.image_array_size = k.array ? size_t(k.layers) : 0;
  cl_int e;
  Image im;
  size_t total = size_t(k.w) * k.h * k.d * k.layers * texel_bytes(f);
  std::vector<uint8_t> zero(total, 0);
  const void* src = bytes ? bytes->data() : zero.data();
  if (is_buffer(k)) {
    im.buffer = clCreateBuffer(d.ctx, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, total, const_cast<void*>(src), &e);
    ok(e, "clCreateBuffer (image buffer)");
    desc.buffer = im.buffer;
    im.mem = clCreateImage(d.ctx, CL_MEM_READ_WRITE, &cf, &desc, nullptr, &e);
  } else {
    im.mem = clCreateImage(d.ctx, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, &cf, &desc, const_cast<void*>(src), &e);
  }
  ok(e, ("clCreateImage " + f.name + " " + k.name).c_str());
  return im;
}
void release(Image& im) {
  clReleaseMemObject(im.mem);
  if (im.buffer) clReleaseMemObject(im.buffer);
}

cl_mem buffer_of(Device& d, const void* p, size_t bytes) {
  cl_int e;
  cl_mem m = clCreateBuffer(d.ctx, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, bytes, const_cast<void*>(p), &e);
  ok(e, "clCreateBuffer");
  return m;
}

template <class... A>
void launch(Device& d, cl_kernel kn, size_t n, A... args) {
  cl_uint i = 0;
  (ok(clSetKernelArg(kn, i++, sizeof(args), &args), "clSetKernelArg"), ...);
  size_t local = 64;
  ok(clEnqueueNDRangeKernel(d.q, kn, 1, nullptr, &n, &local, 0, nullptr, nullptr), "clEnqueueNDRangeKernel");
}

// The float and integer coordinates of a launch, packed as the kernel's type.
std::vector<float> float_coords(const Kind& k, const Sampler& s) {
  int n = coord_lanes(k);
  std::vector<float> v(kCases * (n == 1 ? 1 : n));
  for (int i = 0; i < kCases; ++i) {
    float c[4];
    float_coord(k, s, uint32_t(i), c);
    for (int a = 0; a < (n == 1 ? 1 : n); ++a) v[i * (n == 1 ? 1 : n) + a] = c[a];
  }
  return v;
}
std::vector<int32_t> int_coords(const Kind& k, bool inside_only) {
  int n = coord_lanes(k);
  std::vector<int32_t> v(kCases * n);
  for (int i = 0; i < kCases; ++i) {
    int32_t c[4];
    int_coord(k, uint32_t(i), c, inside_only);
    for (int a = 0; a < n; ++a) v[i * n + a] = c[a];
  }
  return v;
}

// Write cases: texel i of the image (in x, then y, z and layer order) for
// the first min(kCases, texels) work-items, so that each texel is written
// once; the kernel skips the others.
int write_cases(const Kind& k) { return std::min(kCases, k.w * k.h * k.d * k.layers); }
std::vector<int32_t> write_coords(const Kind& k) {
  int n = coord_lanes(k);
  std::vector<int32_t> v(size_t(kCases) * n, 0);
  for (int i = 0; i < write_cases(k); ++i) {
    int t = i, c[4] = {0, 0, 0, 0};
    c[0] = t % k.w, t /= k.w;
    if (k.axes >= 2) c[1] = t % k.h, t /= k.h;
    if (k.axes >= 3) c[2] = t % k.d, t /= k.d;
    if (k.array) c[k.axes] = t;
    for (int a = 0; a < n; ++a) v[size_t(i) * n + a] = c[a];
  }
  return v;
}

int run(const std::string& path) {
  Device d;
  cl_platform_id p;
  cl_int e;
  ok(clGetPlatformIDs(1, &p, nullptr), "clGetPlatformIDs");
  ok(clGetDeviceIDs(p, CL_DEVICE_TYPE_ALL, 1, &d.dev, nullptr), "clGetDeviceIDs");
  d.ctx = clCreateContext(nullptr, 1, &d.dev, nullptr, nullptr, &e);
  ok(e, "clCreateContext");
  d.q = clCreateCommandQueueWithProperties(d.ctx, d.dev, nullptr, &e);
  ok(e, "clCreateCommandQueue");
  std::string src = kernel_source();
  const char* s = src.c_str();
  d.prog = clCreateProgramWithSource(d.ctx, 1, &s, nullptr, &e);
  ok(e, "clCreateProgramWithSource");
  if (clBuildProgram(d.prog, 1, &d.dev, "-cl-std=CL3.0", nullptr, nullptr) != CL_SUCCESS) {
    char log[65536] = {};
    clGetProgramBuildInfo(d.prog, d.dev, CL_PROGRAM_BUILD_LOG, sizeof log - 1, log, nullptr);
    fail(std::string("build failed:\n") + log);
  }
  Results r;
  std::vector<Sampler> samplers = all_samplers();
  for (const Kind& k : kKinds) {
    std::string tag = std::string(k.name).substr(0, std::string(k.name).size() - 2);
    std::vector<Fmt> formats = device_formats(d, k);
    std::string list;
    for (auto& f : formats) list += f.name + "\n";
    r[std::string("formats/") + k.name] = std::vector<uint32_t>(list.begin(), list.end());
    for (const Fmt& f : formats) {
      int cls = cls_of(f.type);
      size_t texels = size_t(k.w) * k.h * k.d * k.layers;
      std::vector<uint8_t> bytes = image_bytes(f, texels, 17u);
      Image im = make_image(d, k, f, &bytes);
      // Reads: every launch writes kCases results at its base.
      std::vector<std::pair<std::string, int>> slots;
      size_t nslots = is_buffer(k) ? 1 : 2 * samplers.size() + 2 * samplers.size() + 1;
      cl_mem out = clCreateBuffer(d.ctx, CL_MEM_WRITE_ONLY, nslots * kCases * 16, nullptr, &e);
      ok(e, "clCreateBuffer");
      std::vector<cl_mem> temps;
      std::vector<cl_sampler> samplers_alive;
      int base = 0;
      auto next = [&](const std::string& kk) { slots.push_back({kk, base}); int b = base; base += kCases; return b; };
      if (!is_buffer(k)) {
        for (size_t j = 0; j < samplers.size(); ++j) {
          const Sampler& sm = samplers[j];
          std::vector<float> fcs = float_coords(k, sm);
          cl_mem fc = buffer_of(d, fcs.data(), fcs.size() * 4);
          temps.push_back(fc);
          launch(d, d.kernel("sc_" + tag), kCases, im.mem, cl_int(j), cls, next(key("sc", k, f, int(j))), fc, out);
          if (!defined_float(sm)) continue;  // no such sampler object: only the constant one
          cl_sampler_properties props[] = {CL_SAMPLER_NORMALIZED_COORDS, sm.normalized, CL_SAMPLER_ADDRESSING_MODE,
                                           kAddrCl[sm.addr], CL_SAMPLER_FILTER_MODE,
                                           cl_sampler_properties(sm.linear ? CL_FILTER_LINEAR : CL_FILTER_NEAREST), 0};
          cl_sampler smp = clCreateSamplerWithProperties(d.ctx, props, &e);
          ok(e, "clCreateSampler");
          launch(d, d.kernel("sa_" + tag), kCases, im.mem, smp, cls, next(key("sa", k, f, int(j))), fc, out);
          if (defined_int(sm)) {
            std::vector<int32_t> ics = int_coords(k, false);
            cl_mem ic = buffer_of(d, ics.data(), ics.size() * 4);
            temps.push_back(ic);
            launch(d, d.kernel("ia_" + tag), kCases, im.mem, smp, cls, next(key("ia", k, f, int(j))), ic, out);
            launch(d, d.kernel("ic_" + tag), kCases, im.mem, cl_int(j), cls, next(key("ic", k, f, int(j))), ic, out);
          }
          samplers_alive.push_back(smp);  // the enqueued launches read it when they run
        }
      }
      std::vector<int32_t> ins = int_coords(k, true);
      cl_mem in = buffer_of(d, ins.data(), ins.size() * 4);
      temps.push_back(in);
      launch(d, d.kernel("in_" + tag), kCases, im.mem, cls, next(key("in", k, f, -1)), in, out);
      std::vector<uint32_t> all(size_t(base) * 4);
      ok(clEnqueueReadBuffer(d.q, out, CL_TRUE, 0, all.size() * 4, all.data(), 0, nullptr, nullptr), "read results");
      for (auto& [kk, b] : slots) r[kk] = std::vector<uint32_t>(all.begin() + b * 4, all.begin() + (b + kCases) * 4);
      for (cl_mem m : temps) clReleaseMemObject(m);
      for (cl_sampler sm : samplers_alive) clReleaseSampler(sm);
      clReleaseMemObject(out);
      release(im);
      // Writes into a zeroed image, read back as bytes.
      Image wim = make_image(d, k, f, nullptr);
      std::vector<int32_t> wcs = write_coords(k);
      std::vector<uint32_t> cols(kCases * 4);
      for (int i = 0; i < kCases; ++i) colour_bits(Cls(cls), uint32_t(i), &cols[i * 4]);
      cl_mem wc = buffer_of(d, wcs.data(), wcs.size() * 4), cb = buffer_of(d, cols.data(), cols.size() * 4);
      launch(d, d.kernel("w_" + tag), kCases, wim.mem, cls, cl_int(write_cases(k)), wc, cb);
      size_t total = texels * texel_bytes(f);
      std::vector<uint32_t> back((total + 3) / 4, 0);
      if (is_buffer(k)) {
        ok(clEnqueueReadBuffer(d.q, wim.buffer, CL_TRUE, 0, total, back.data(), 0, nullptr, nullptr), "read buffer");
      } else {
        size_t origin[3] = {0, 0, 0};
        size_t region[3] = {size_t(k.w), size_t(k.axes >= 2 ? k.h : (k.array ? k.layers : 1)),
                            size_t(k.axes >= 3 ? k.d : (k.axes == 2 && k.array ? k.layers : 1))};
        ok(clEnqueueReadImage(d.q, wim.mem, CL_TRUE, origin, region, 0, 0, back.data(), 0, nullptr, nullptr),
           "clEnqueueReadImage");
      }
      r[key("w", k, f, -1)] = back;
      clReleaseMemObject(wc), clReleaseMemObject(cb);
      release(wim);
    }
  }
  save(path, r);
  std::printf("pocl_images: %zu result sets written to %s\n", r.size(), path.c_str());
  return 0;
}

}  // namespace

#include "pocl_images_check.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--run") == 0) return run(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "--source") == 0) return std::printf("%s", kernel_source().c_str()) < 0;
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--check") == 0)
    return check(argv[2], argv[3], argc == 5 && std::strcmp(argv[4], "--table") == 0);
  std::fprintf(stderr, "usage: pocl_images --run FILE | --check STOCK OVERLAY [--table] | --source\n");
  return 2;
}
