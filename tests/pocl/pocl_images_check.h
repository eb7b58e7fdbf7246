// The comparison half of pocl_images: the x86-64 library's bits for each
// case (its entries looked up by name, called as docs/sampler-map.md says),
// a per-lane reference of the OpenCL sampling and conversion rules with
// their tolerances, and the table of where stock PoCL's bits differ.
#pragma once

namespace {

// ---- the library, by entry name ----------------------------------------------

void* entry(const std::string& name) {
  // RTLD_DEFAULT searches what the process already has loaded, so the library must be linked in or
  // loaded before the first lookup. Callers cast and call the result unchecked, which relies on
  // fail not returning.
  void* p = dlsym(RTLD_DEFAULT, name.c_str());
  if (!p) fail("the x86-64 library has no " + name);
  return p;
}
using Nearest = tk_int4 (*)(tk_float4, const ImageDescriptor*);
using Linear = tk_float4 (*)(tk_float4, const ImageDescriptor*, tk_int4*, tk_int4*);
using ReadN = tk_uint4 (*)(tk_int4, const ImageDescriptor*, const void*);
using ReadL = tk_uint4 (*)(tk_int4, tk_int4, tk_float4, const ImageDescriptor*, const void*);
using Project = tk_int4 (*)(tk_int4, const ImageDescriptor*);
using Write = void (*)(tk_uint4, void*);

// Indexed by Sampler::addr. Entries 0 and 2 share NONE, so those two modes call the same
// translation entry and differ only in how the reference treats a texel outside.
const char* kModeWord[] = {"NONE", "CLAMP_TO_EDGE", "NONE", "REPEAT", "MIRRORED_REPEAT"};

// The descriptor of one layer, as the sampler map's descriptor table says.
void describe(const Kind& k, const Fmt& f, ImageDescriptor* d) {
  std::memset(d, 0, sizeof *d);
  int tb = texel_bytes(f);
  int size[3] = {k.w, k.axes >= 2 ? k.h : 1, k.axes >= 3 ? k.d : 1};
  for (int a = 0; a < 4; ++a) {
    int s = a < 3 ? size[a] : 1;
    // Axes the kind lacks get size 1 and maxCoord 0. An 8 by 4 two-axis image gives size {8, 4, 1,
    // 1} and maxCoord {7, 3, 0, 0}.
    d->size[a] = s, d->maxCoord[a] = s - 1, d->sizeF[a] = float(s);
  }
  // Byte steps along x, y and z. With 8 by 4 texels of 4 bytes the pitch is {4, 32, 0, 0}, which
  // puts texel (3, 2) at 12 + 64 = 76. An axis not in use has step 0.
  d->pitch = tk_int4{tb, k.axes >= 2 ? k.w * tb : 0, k.axes >= 3 ? k.w * k.h * tb : 0, 0};
  // Four mask bits for each axis in use, x in the lowest four.
  d->boundsMask = k.axes == 1 ? 0x000Fu : k.axes == 2 ? 0x00FFu : 0x0FFFu;
}
// Multiplies k.h and k.d whatever k.axes says, so a kind with fewer axes must hold 1 there or the
// layers would be spaced wrongly. The size_t cast comes first so that the whole product is
// computed in that width.
size_t layer_bytes(const Kind& k, const Fmt& f) { return size_t(k.w) * k.h * k.d * texel_bytes(f); }

// What texelkit's entries give for one read case.
tk_uint4 library_read(const char* form, const Kind& k, const Fmt& f, const Sampler* s, const std::vector<uint8_t>& img,
                      const float* fc, const int32_t* ic) {
  ImageDescriptor d;
  describe(k, f, &d);
  int layer = 0;
  if (k.array) {
    // Rounds to the nearest layer, ties to even, then clamps: 2.5 picks layer 2 and 3.5 picks
    // layer 4. fmax drops a NaN in favour of 0 and fmin caps infinity, so the conversion to int is
    // always in range. reference_read must use the same rule.
    if (fc) layer = int(std::fmin(std::fmax(std::rint(fc[k.axes]), 0.0f), float(k.layers - 1)));
    else layer = std::clamp(ic[k.axes], 0, k.layers - 1);
  }
  // The entries get the address of a single layer and a descriptor without layers; choosing the
  // layer is the caller's work.
  const uint8_t* base = img.data() + size_t(layer) * layer_bytes(k, f);
  if (fc) {
    tk_float4 c = {0, 0, 0, 0};
    // Copies the image axes only. The layer coordinate at fc[k.axes] is left out, so that lane
    // stays 0 like the other unused ones.
    for (int a = 0; a < k.axes; ++a) c[a] = fc[a];
    std::string norm = s->normalized ? "TRUE" : "FALSE";
    // Only kEdge takes the NO_CLAMP readers; repeat and mirrored repeat go through the CLAMP ones
    // as well.
    bool clamp = s->addr != kEdge;
    std::string read_variant = clamp ? "CLAMP_" : "NO_CLAMP_";
    if (s->linear) {
      tk_int4 c0, c1;
      // The translation returns the blend weights and stores the two corner coordinates in c0 and
      // c1, which the reader then takes together. The reader's name carries the axis count here,
      // while the nearest reader's does not.
      tk_float4 w = reinterpret_cast<Linear>(entry(std::string("trans_coord_float_float_") + kModeWord[s->addr] + "_" +
                                                   norm + "_LINEAR"))(c, &d, &c0, &c1);
      return reinterpret_cast<ReadL>(entry("read_sample_LINEAR" + std::to_string(k.axes) + "D_" + read_variant +
                                           f.name))(c0, c1, w, &d, base);
    }
    tk_int4 t = reinterpret_cast<Nearest>(
        entry(std::string("trans_coord_float_") + kModeWord[s->addr] + "_" + norm + "_NEAREST"))(c, &d);
    return reinterpret_cast<ReadN>(entry("read_sample_NEAREST_" + read_variant + f.name))(t, &d, base);
  }
  tk_int4 c = {0, 0, 0, 0};
  for (int a = 0; a < k.axes; ++a) c[a] = ic[a];
  // Integer coordinates skip the float translation. For kEdge, ProjectToEdgeInt moves them first
  // and the NO_CLAMP reader follows; every other mode, and a null sampler, passes the coordinate
  // untouched to the CLAMP reader.
  if (s && s->addr == kEdge)
    return reinterpret_cast<ReadN>(entry("read_sample_NEAREST_NO_CLAMP_" + f.name))(
        reinterpret_cast<Project>(entry("ProjectToEdgeInt"))(c, &d), &d, base);
  (void)form;
  return reinterpret_cast<ReadN>(entry("read_sample_NEAREST_CLAMP_" + f.name))(c, &d, base);
}

// ---- the per-lane reference ---------------------------------------------------

double half_value(uint16_t h) {
  int e = (h >> 10) & 0x1F, m = h & 0x3FF;
  // Exponent 0 means a subnormal in steps of 2^-24, exponent 31 infinity or NaN; otherwise the
  // hidden bit is added. For 0x3C00, e is 15 and m is 0, so the value is 1024 * 2^-10 = 1.
  double v = e == 0 ? std::ldexp(double(m), -24) : e == 31 ? (m ? NAN : INFINITY) : std::ldexp(double(m | 0x400), e - 25);
  return (h & 0x8000) ? -v : v;
}
// Decided by the channel order alone, since the type of an sRGB format is an ordinary normalized
// one; code that switches on the type has to ask this first.
bool is_srgb(const Fmt& f) { return f.order == CL_sRGBA || f.order == CL_sBGRA; }

// One texel as four lanes (float formats: the value; integer formats: the integer).
void decode_ref(const Fmt& f, const uint8_t* t, double* out) {
  int n = channels_of(f.order), cb = channel_bytes(f.type);
  double c[4];
  for (int k = 0; k < n; ++k) {
    // Zeroed because only cb bytes are copied over it: on little-endian x86 they land in the low
    // end, and the narrowing casts below then restore the sign.
    uint32_t raw = 0;
    std::memcpy(&raw, t + k * cb, size_t(cb));
    switch (f.type) {
      case CL_UNORM_INT8: c[k] = raw / 255.0; break;
      case CL_UNORM_INT16: c[k] = raw / 65535.0; break;
      // The most negative code lies just below the range: 0x80 is -128 / 127, about -1.008, and is
      // raised to -1, so both -128 and -127 decode to -1. The 16-bit case works the same way.
      case CL_SNORM_INT8: c[k] = std::fmax(-1.0, int8_t(raw) / 127.0); break;
      case CL_SNORM_INT16: c[k] = std::fmax(-1.0, int16_t(raw) / 32767.0); break;
      case CL_HALF_FLOAT: c[k] = half_value(uint16_t(raw)); break;
      case CL_FLOAT: { float x; std::memcpy(&x, &raw, 4); c[k] = x; break; }
      case CL_SIGNED_INT8: c[k] = int8_t(raw); break;
      case CL_SIGNED_INT16: c[k] = int16_t(raw); break;
      case CL_SIGNED_INT32: c[k] = int32_t(raw); break;
      default: c[k] = raw;
    }
    // Runs in memory order, before the lanes are rearranged. Alpha is channel 3 in both sRGB
    // orders, so k < 3 keeps it linear. Code 128 is 0.502 and becomes about 0.216.
    if (is_srgb(f) && k < 3) c[k] = c[k] <= 0.04045 ? c[k] / 12.92 : std::pow((c[k] + 0.055) / 1.055, 2.4);
  }
  double one = 1.0;
  switch (f.order) {
    case CL_R: out[0] = c[0], out[1] = 0, out[2] = 0, out[3] = one; break;
    case CL_RG: out[0] = c[0], out[1] = c[1], out[2] = 0, out[3] = one; break;
    // Memory holds blue, green, red, alpha, so channels 0 and 2 trade places. stored_lane applies
    // the same swap for writes, and the two must agree.
    case CL_BGRA: case CL_sBGRA: out[0] = c[2], out[1] = c[1], out[2] = c[0], out[3] = c[3]; break;
    case CL_A: out[0] = 0, out[1] = 0, out[2] = 0, out[3] = c[0]; break;
    case CL_INTENSITY: out[0] = out[1] = out[2] = out[3] = c[0]; break;
    case CL_LUMINANCE: out[0] = out[1] = out[2] = c[0], out[3] = one; break;
    // Reads all four channels, so an order that lands here must store four; c is not initialized
    // beyond the channels decoded above.
    default: for (int k = 0; k < 4; ++k) out[k] = c[k];
  }
}
// The colour used for a texel outside the image: zeros, with alpha 1 for the orders that store no
// alpha. Integer formats get the integer 1. CL_A and CL_INTENSITY do carry alpha, so their border
// is zero throughout.
void border_ref(const Fmt& f, double* out) {
  bool opaque = f.order == CL_R || f.order == CL_RG || f.order == CL_LUMINANCE;
  out[0] = out[1] = out[2] = 0, out[3] = opaque ? 1 : 0;
}

// The texel indices and weight along one axis, by the OpenCL addressing rules
// (single-precision coordinate arithmetic, as the rules are written).
struct AxisRef {
  // Lower and upper texel, equal for nearest sampling. They can lie outside 0..n-1, so the flags
  // below must be checked before either is used as an index.
  int i0, i1;
  // Weight of i1; i0 gets 1 - a.
  double a;
  bool outside0, outside1;
};
// Needs a finite x, because the floor is converted to int; reference_read turns away other
// coordinates first. Repeat and mirror scale by n whatever s.normalized says, so they treat x as
// normalized.
AxisRef axis_ref(const Sampler& s, float x, int n) {
  AxisRef r{};
  float u;
  // Repeat keeps the fraction; mirror measures the distance to the nearest even integer, so x =
  // 1.25 has m = 2 and u = 0.75 n, running backwards through the image.
  if (s.addr == kRepeat) u = (x - std::floor(x)) * float(n);
  else if (s.addr == kMirror) { float m = 2.0f * std::rint(0.5f * x); u = std::fabs(x - m) * float(n); }
  else u = s.normalized ? x * float(n) : x;
  if (!s.linear) {
    int i = int(std::floor(u));
    // Rounding can bring u up to n itself: for x = -1e-9 the fraction rounds to 1.0f, giving i =
    // n, which wraps to texel 0. Mirror reaches n at x = 1 and stays on the last texel instead.
    if (s.addr == kRepeat && i > n - 1) i -= n;
    if (s.addr == kMirror) i = std::min(i, n - 1);
    if (s.addr == kEdge) i = std::clamp(i, 0, n - 1);
    r.i0 = r.i1 = i, r.a = 0;
  } else {
    // Texel centres lie at half integers, hence the shift. With u = 0.25, v is -0.25, i0 is -1,
    // the weight is 0.75 and i1 is 0. In an image 8 wide, repeat turns i0 into 7, mirror and edge
    // turn it into 0, and the other modes leave it outside.
    float v = u - 0.5f;
    int i0 = int(std::floor(v));
    r.a = double(v - std::floor(v));
    int i1 = i0 + 1;
    if (s.addr == kRepeat) { if (i0 < 0) i0 += n; if (i1 > n - 1) i1 -= n; }
    if (s.addr == kMirror) { i0 = std::max(i0, 0); i1 = std::min(i1, n - 1); }
    if (s.addr == kEdge) { i0 = std::clamp(i0, 0, n - 1); i1 = std::clamp(i1, 0, n - 1); }
    r.i0 = i0, r.i1 = i1;
  }
  // Must follow the wraps and clamps, after which only the modes without one can still have an
  // index outside.
  r.outside0 = r.i0 < 0 || r.i0 >= n, r.outside1 = r.i1 < 0 || r.i1 >= n;
  return r;
}

struct Ref {
  // Doubles hold every 32-bit integer exactly, so integer formats lose nothing here.
  double v[4];
  double scale;  // the largest magnitude among the texels blended (for the linear tolerance)
  bool defined;  // false where OpenCL leaves the result open
};
Ref reference_read(const Kind& k, const Fmt& f, const Sampler& s, const std::vector<uint8_t>& img, const float* fc) {
  Ref r{{0, 0, 0, 0}, 0, true};
  // Must come before axis_ref, whose int conversions are undefined for NaN and infinity.
  if (!finite4(fc, coord_lanes(k))) return r.defined = false, r;
  int size[3] = {k.w, k.axes >= 2 ? k.h : 1, k.axes >= 3 ? k.d : 1};
  AxisRef ax[3];
  // Axes the kind lacks sit at index 0 and never count as outside.
  for (int a = 0; a < 3; ++a) ax[a] = a < k.axes ? axis_ref(s, fc[a], size[a]) : AxisRef{0, 0, 0.0, false, false};
  int layer = k.array ? int(std::fmin(std::fmax(std::rint(fc[k.axes]), 0.0f), float(k.layers - 1))) : 0;
  const uint8_t* base = img.data() + size_t(layer) * layer_bytes(k, f);
  int tb = texel_bytes(f);
  // Bit a of corner selects i1 instead of i0 on axis a. Nearest sampling uses corner 0 alone, with
  // weight 1; two-axis linear sampling uses corners 0 to 3, the others being dropped by the zero
  // weight.
  for (int corner = 0; corner < 8; ++corner) {
    double w = 1;
    int idx[3];
    bool outside = false;
    for (int a = 0; a < 3; ++a) {
      bool hi = (corner >> a) & 1;
      // The break leaves idx partly unset, which is fine only because the zero weight skips the
      // corner before idx is read.
      if (a >= k.axes || !s.linear) { if (hi) { w = 0; break; } idx[a] = ax[a].i0; outside |= ax[a].outside0; continue; }
      w *= hi ? ax[a].a : 1 - ax[a].a;
      idx[a] = hi ? ax[a].i1 : ax[a].i0;
      outside |= hi ? ax[a].outside1 : ax[a].outside0;
    }
    // Also skips linear corners of weight 0. At u = 0.5 the weight of i1 is 0, so even if i1 lies
    // outside it neither leaves the result open, nor adds a border colour, nor raises scale.
    if (w == 0) continue;
    double t[4];
    if (outside) {
      if (s.addr == kNone) return r.defined = false, r;  // no defined colour outside
      border_ref(f, t);
    } else {
      decode_ref(f, base + (size_t(idx[2]) * size[1] * size[0] + size_t(idx[1]) * size[0] + idx[0]) * tb, t);
    }
    for (int l = 0; l < 4; ++l) r.v[l] += w * t[l], r.scale = std::max(r.scale, std::fabs(t[l]));
  }
  return r;
}
Ref reference_int_read(const Kind& k, const Fmt& f, const Sampler* s, const std::vector<uint8_t>& img, const int32_t* ic) {
  Ref r{{0, 0, 0, 0}, 0, true};
  int size[3] = {k.w, k.axes >= 2 ? k.h : 1, k.axes >= 3 ? k.d : 1}, idx[3] = {0, 0, 0};
  bool outside = false;
  for (int a = 0; a < k.axes; ++a) {
    idx[a] = ic[a];
    // Only kEdge moves a coordinate. In the other modes one outside gives the border colour, or an
    // open result for kNone and for a read without a sampler.
    if (s && s->addr == kEdge) idx[a] = std::clamp(idx[a], 0, size[a] - 1);
    outside |= idx[a] < 0 || idx[a] >= size[a];
  }
  int layer = k.array ? std::clamp(ic[k.axes], 0, k.layers - 1) : 0;
  // Not an early return: the clamped layer is still read and v filled in, but check skips the
  // comparison because defined is false.
  if (k.array && (ic[k.axes] < 0 || ic[k.axes] >= k.layers)) r.defined = false;  // layer outside: open
  if (outside) {
    if (!s || s->addr == kNone) return r.defined = false, r;
    border_ref(f, r.v);
    return r;
  }
  const uint8_t* base = img.data() + size_t(layer) * layer_bytes(k, f);
  decode_ref(f, base + (size_t(idx[2]) * size[1] * size[0] + size_t(idx[1]) * size[0] + idx[0]) * texel_bytes(f), r.v);
  return r;
}

// Within tolerance: integers exactly; nearest float reads to a few units in
// the last place (the conversions are exact to within rounding; sRGB's curve
// within 2^-20); linear reads within 2^-8 of the blended texels' magnitude
// (OpenCL leaves the weights' precision to the implementation).
bool within(const Fmt& f, const Sampler* s, const Ref& r, const uint32_t* got, std::string* why) {
  for (int l = 0; l < 4; ++l) {
    double g;
    if (cls_of(f.type) == kInt) g = int32_t(got[l]);
    else if (cls_of(f.type) == kUint) g = got[l];
    else { float x; std::memcpy(&x, &got[l], 4); g = x; }
    // With a largest blended magnitude of 1, a linear read may be off by 1/256 + 1e-7; the added
    // term keeps the tolerance above 0 when all the texels are 0. A nearest read of magnitude up
    // to 1 gets 4e-7, growing in proportion beyond that.
    double tol = cls_of(f.type) != kFloat ? 0
                 : (s && s->linear) ? std::ldexp(std::max(r.scale, 1e-30), -8) + 1e-7
                 : is_srgb(f) ? std::ldexp(1.0, -20)
                 : 4e-7 * std::max(1.0, std::fabs(r.v[l]));
    // Negated so that a NaN difference is a miss; a plain greater-than would let a NaN result
    // pass. Stops at the first lane that is off, the only one why describes.
    if (!(std::fabs(g - r.v[l]) <= tol)) {
      char b[200];
      std::snprintf(b, sizeof b, "lane %d: %.9g, the reference %.9g (tolerance %.3g)", l, g, r.v[l], tol);
      *why = b;
      return false;
    }
  }
  return true;
}

// The stored value of one channel by the OpenCL conversion rules; the
// tolerance is one code for the normalized and sRGB types, exact otherwise.
// NaN colours are left out (texelkit stores its device's NaN rule).
bool encode_ref(const Fmt& f, int mem_channel, uint32_t lane_bits, int64_t* code) {
  float x;
  std::memcpy(&x, &lane_bits, 4);
  int32_t i = int32_t(lane_bits);
  // False means there is no code to compare against, and the callers skip the channel without
  // counting it.
  if (cls_of(f.type) == kFloat && std::isnan(x)) return false;
  // Clamping before scaling also takes care of infinities. Halves round to even in the default
  // mode: 0.5 * 255 = 127.5 becomes 128. For SNORM_INT8, -0.4 * 127 = -50.8 becomes -51.
  auto norm = [&](double v, double lo, double hi, double scale) {
    return int64_t(std::nearbyint(std::clamp(v, lo, hi) * scale));
  };
  // The alpha of an sRGB format fails this test and takes the plain normalized conversion in the
  // switch.
  if (is_srgb(f) && mem_channel < 3) {
    double c = std::clamp(double(x), 0.0, 1.0);
    c = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    *code = int64_t(std::nearbyint(c * 255));
    return true;
  }
  switch (f.type) {
    case CL_UNORM_INT8: *code = norm(x, 0, 1, 255); return true;
    case CL_UNORM_INT16: *code = norm(x, 0, 1, 65535); return true;
    case CL_SNORM_INT8: *code = norm(x, -1, 1, 127); return true;
    case CL_SNORM_INT16: *code = norm(x, -1, 1, 32767); return true;
    case CL_HALF_FLOAT: {
      // 65520 is halfway between the largest half, 65504, and 65536, so from there on the result
      // depends on how overflow is rounded.
      if (std::isinf(x) || std::fabs(x) >= 65520.0f) return false;  // overflow: left to the rounding rule
      // binary16 by hand: 11 significant bits, nearest even; subnormals in steps of 2^-24.
      double v = std::fabs(double(x));
      uint16_t sign = std::signbit(x) ? 0x8000 : 0;
      // The code is the number of 2^-24 steps. Rounding up to 1024 gives 0x0400, the smallest
      // normal half, without special treatment.
      if (v < std::ldexp(1.0, -14)) {
        *code = sign | uint16_t(std::nearbyint(std::ldexp(v, 24)));
      } else {
        int e;
        std::frexp(v, &e);
        // frexp leaves v = f * 2^e with f in [0.5, 1), so the true exponent is e - 1. For 1.5, e
        // is 1 and m is 1536, giving 15 << 10 plus 512 = 0x3E00. When m rounds up to 2048, the
        // addition carries into the exponent: 1.9999 becomes 0x4000, which is 2.
        int64_t m = int64_t(std::nearbyint(std::ldexp(v, 11 - e)));  // [1024, 2048]
        *code = sign | uint16_t(((int64_t(e - 1 + 15)) << 10) + (m - 1024));
      }
      return true;
    }
    // Compares bits, not values, so 0 and -0 count as different.
    case CL_FLOAT: *code = lane_bits; return true;
    case CL_SIGNED_INT8: *code = std::clamp<int64_t>(i, -128, 127); return true;
    case CL_SIGNED_INT16: *code = std::clamp<int64_t>(i, -32768, 32767); return true;
    // Held as an unsigned 32-bit number, unlike the signed 8 and 16-bit codes; check widens the
    // stored bytes in the same way before subtracting.
    case CL_SIGNED_INT32: *code = uint32_t(i); return true;
    case CL_UNSIGNED_INT8: *code = std::min<uint32_t>(lane_bits, 255); return true;
    case CL_UNSIGNED_INT16: *code = std::min<uint32_t>(lane_bits, 65535); return true;
    default: *code = lane_bits; return true;
  }
}
// The colour lane each stored channel takes, in memory order.
int stored_lane(cl_channel_order o, int mem) {
  switch (o) {
    case CL_BGRA: case CL_sBGRA: { const int m[] = {2, 1, 0, 3}; return m[mem]; }
    case CL_A: return 3;
    default: return mem;
  }
}

// ---- the difference table ----------------------------------------------------

struct Tally {
  long differ = 0, total = 0;
  double max_diff = 0;
  // The first differing case met, not the one with the largest difference.
  std::string example;
};

std::string family(const Fmt& f) {
  if (cls_of(f.type) != kFloat) return cls_of(f.type) == kInt ? "signed integer" : "unsigned integer";
  // Tested before the type, which would otherwise file sRGB formats under their normalized type.
  if (is_srgb(f)) return "sRGB";
  switch (f.type) {
    case CL_UNORM_INT8: return "UNORM_INT8";
    case CL_UNORM_INT16: return "UNORM_INT16";
    case CL_SNORM_INT8: case CL_SNORM_INT16: return "SNORM";
    case CL_HALF_FLOAT: return "HALF_FLOAT";
    default: return "FLOAT";
  }
}
double lane_diff(const Fmt& f, uint32_t a, uint32_t b) {
  if (cls_of(f.type) != kFloat) return std::fabs(double(int64_t(a) - int64_t(b)));
  float x, y;
  std::memcpy(&x, &a, 4), std::memcpy(&y, &b, 4);
  // Two NaNs count as equal whatever their payloads; a NaN against a number is an infinite
  // difference.
  if (std::isnan(x) || std::isnan(y)) return (std::isnan(x) && std::isnan(y)) ? 0 : INFINITY;
  return std::fabs(double(x) - double(y));
}

// Judges the overlay's recorded bits twice, against a fresh call of the library and against the
// reference, and uses the stock bits to sort differences into table rows. Formats and samplers
// texelkit does not serve must match stock bit for bit.
int check(const std::string& stock_path, const std::string& overlay_path, bool table) {
  Results stock = load(stock_path), overlay = load(overlay_path);
  std::vector<Sampler> samplers = all_samplers();
  std::vector<Fmt> tk = texelkit_formats();
  long failures = 0, library_checked = 0, reference_checked = 0, stock_checked = 0;
  std::map<std::string, Tally> diffs;
  // Counts and carries on, so one run shows every mismatch; fail is for conditions that make the
  // run pointless. Printing stops at the cap, but the count does not.
  auto failure = [&](const std::string& what) {
    if (failures++ < 2000000) std::fprintf(stderr, "FAIL %s\n", what.c_str());
  };
  for (const Kind& k : kKinds) {
    auto lst = overlay.find(std::string("formats/") + k.name);
    if (lst == overlay.end()) fail(std::string("no format list for ") + k.name + " in " + overlay_path);
    std::string names(lst->second.begin(), lst->second.end());
    std::vector<Fmt> formats;
    // Each name must end in a newline; text after the last one is ignored.
    for (size_t p = 0, q; (q = names.find('\n', p)) != std::string::npos; p = q + 1) {
      std::string n = names.substr(p, q - p);
      auto it = std::find_if(tk.begin(), tk.end(), [&](const Fmt& t) { return t.name == n; });
      // A name texelkit does not list gets a placeholder with its flags false, which sends it down
      // the stock comparison below.
      formats.push_back(it != tk.end() ? *it : Fmt{n, 0, 0, false, false});
    }
    size_t texels = size_t(k.w) * k.h * k.d * k.layers;
    for (const Fmt& f : formats) {
      // Compares a whole result set at once, so one failure here can stand for many cases.
      auto compare_stock = [&](const std::string& kk) {
        auto a = stock.find(kk), b = overlay.find(kk);
        if (a == stock.end() || b == overlay.end()) return failure("missing " + kk);
        ++stock_checked;
        if (a->second != b->second) failure(kk + ": the overlay differs from stock PoCL (texelkit has no entry here)");
      };
      // Buffers have no sampler reads, only the "in" set. The "sc" form is listed even for
      // samplers defined_float rejects; the loop below hands those to compare_stock.
      std::vector<std::string> read_keys;
      for (const char* form : {"sa", "sc", "ia", "ic"})
        for (size_t j = 0; j < samplers.size(); ++j)
          if (!is_buffer(k) && (form[0] == 's' ? form[1] == 'c' || defined_float(samplers[j]) : defined_int(samplers[j])))
            read_keys.push_back(key(form, k, f, int(j)));
      read_keys.push_back(key("in", k, f, -1));
      if (!f.texelkit) {
        for (auto& kk : read_keys) compare_stock(kk);
        compare_stock(key("w", k, f, -1));
        continue;
      }
      // Has to reproduce the image the recorded runs read, since the library and the reference
      // both sample this copy.
      std::vector<uint8_t> img = image_bytes(f, texels, 17u);
      for (const std::string& kk : read_keys) {
        const char* form = kk.substr(0, 2) == "in" ? "in" : kk.c_str();
        // The sampler index is whatever follows the last slash of the key, so this depends on the
        // format key() writes. The "in" reads have no sampler and use -1.
        int j = kk.substr(0, 2) == "in" ? -1 : std::stoi(kk.substr(kk.rfind('/') + 1));
        const Sampler* s = j < 0 ? nullptr : &samplers[size_t(j)];
        bool floats = kk[0] == 's';
        // Nothing to ask texelkit for here: the sampler is outside defined_float, or it is linear
        // on a format that cannot be filtered.
        if (s && floats && (!defined_float(*s) || (s->linear && !f.linear))) { compare_stock(kk); continue; }
        auto a = overlay.find(kk), st = stock.find(kk);
        if (a == overlay.end() || st == stock.end()) { failure("missing " + kk); continue; }
        std::vector<float> fcs = floats ? float_coords(k, *s) : std::vector<float>();
        std::vector<int32_t> ics = floats ? std::vector<int32_t>() : int_coords(k, kk.substr(0, 2) == "in");
        int n = coord_lanes(k);
        for (int i = 0; i < kCases; ++i) {
          float fc[4] = {0, 0, 0, 0};
          int32_t ic[4] = {0, 0, 0, 0};
          if (floats) for (int l = 0; l < n; ++l) fc[l] = fcs[size_t(i) * n + l];
          else for (int l = 0; l < n; ++l) ic[l] = ics[size_t(i) * n + l];
          tk_uint4 lib = library_read(form, k, f, s, img, floats ? fc : nullptr, floats ? nullptr : ic);
          // Each case takes four consecutive 32-bit words, one per lane.
          const uint32_t* got = &a->second[size_t(i) * 4];
          const uint32_t* old = &st->second[size_t(i) * 4];
          char where[160];
          std::snprintf(where, sizeof where, "%s case %d (%g,%g,%g,%g | %d,%d,%d)", kk.c_str(), i, fc[0], fc[1], fc[2],
                        fc[3], ic[0], ic[1], ic[2]);
          ++library_checked;
          for (int l = 0; l < 4; ++l)
            if (got[l] != lib[l]) {
              char b[120];
              std::snprintf(b, sizeof b, ": lane %d is 0x%08x, the library gives 0x%08x", l, got[l], lib[l]);
              failure(where + std::string(b));
              break;
            }
          // Runs even when the overlay matches the library, so an error the two share still shows.
          Ref ref = floats ? reference_read(k, f, *s, img, fc) : reference_int_read(k, f, s, img, ic);
          if (ref.defined) {
            ++reference_checked;
            std::string why;
            if (!within(f, floats ? s : nullptr, ref, got, &why)) failure(where + (": " + why));
          }
          // Where stock PoCL's bits differ, and why: where the case lies, and
          // whether PoCL's result meets the OpenCL rule (then the two differ
          // in rounding), misses it (and how), or OpenCL leaves it open.
          if (std::memcmp(old, got, 16) == 0) continue;
          bool outside_any = false;
          for (int ax = 0; ax < k.axes; ++ax) {
            int size = ax == 0 ? k.w : ax == 1 ? k.h : k.d;
            // Brings the coordinate to texels before the range test, whose negated form also
            // catches NaN. A normalized repeat at 1.25 therefore counts as outside the image
            // although it wraps to a texel.
            float u = floats ? (s->normalized ? fc[ax] * size : fc[ax]) : float(ic[ax]);
            outside_any |= !(u >= 0 && u < size);
          }
          std::string where_kind = floats && !finite4(fc, n) ? "NaN or infinite coordinate"
                                   : outside_any ? (s && s->addr == kClamp ? "outside the image, CLAMP (border)"
                                                                           : "outside the image, " + std::string(s ? kModeWord[s->addr] : "no sampler"))
                                   : s && s->linear ? "linear filtering inside the image"
                                                    : "nearest read inside the image";
          std::string why;
          if (!ref.defined) {
            why = "OpenCL leaves the result open; texelkit: its device's rule";
          } else {
            std::string ignored;
            // PoCL's red, green and blue within the rule, only its alpha off?
            uint32_t fixed_alpha[4] = {old[0], old[1], old[2], got[3]};
            // Stock's colour with the overlay's alpha put in: if that passes where stock alone
            // fails, alpha is the only thing wrong.
            bool rgb_equal = within(f, floats ? s : nullptr, ref, fixed_alpha, &ignored);
            bool no_alpha = f.order == CL_R || f.order == CL_RG || f.order == CL_LUMINANCE;
            // Exact ties only: at 2.5 the distance to the floor is 0.5, and rint picks layer 2.
            bool layer_tie = k.array && floats && std::fabs(fc[k.axes] - std::floor(fc[k.axes])) == 0.5f;
            bool stock_ok = within(f, floats ? s : nullptr, ref, old, &ignored);
            // The first reason that fits wins, so the specific causes must stay ahead of the
            // general miss at the end.
            why = stock_ok ? "both within the OpenCL tolerance: rounding"
                  : layer_tie ? "array layer coordinate n + 0.5: texelkit takes rint (even), PoCL the layer above"
                  : f.type == CL_HALF_FLOAT ? "PoCL's result is not the stored half value"
                  : k.array && s && s->normalized
                      ? "array, normalized sampler: PoCL normalizes the layer coordinate too (OpenCL: never)"
                  : rgb_equal && no_alpha ? "alpha of an order without alpha: PoCL 0 or a blend with 0, OpenCL 1"
                                          : "PoCL misses the OpenCL rule";
          }
          // The bars separate the table's columns and are split on again when printing, so none of
          // the three parts may contain one. The map's ordering also sets the order of the rows.
          Tally& t = diffs[where_kind + "|" + family(f) + "|" + why];
          ++t.differ;
          for (int l = 0; l < 4; ++l) t.max_diff = std::max(t.max_diff, lane_diff(f, old[l], got[l]));
          if (t.example.empty()) {
            char b[240];
            std::snprintf(b, sizeof b, "%s: PoCL %08x %08x %08x %08x, texelkit %08x %08x %08x %08x", where, old[0],
                          old[1], old[2], old[3], got[0], got[1], got[2], got[3]);
            t.example = b;
          }
        }
      }
      // Writes: the library's encoder on a zeroed texel for each written one.
      std::string wk = key("w", k, f, -1);
      auto a = overlay.find(wk), st = stock.find(wk);
      if (a == overlay.end() || st == stock.end()) { failure("missing " + wk); continue; }
      const uint8_t* got = reinterpret_cast<const uint8_t*>(a->second.data());
      const uint8_t* old = reinterpret_cast<const uint8_t*>(st->second.data());
      int tb = texel_bytes(f);
      std::vector<uint8_t> expect(texels * tb, 0);
      Write w = reinterpret_cast<Write>(entry("write_sample_" + f.name));
      for (int i = 0; i < write_cases(k); ++i) {
        uint32_t col[4];
        colour_bits(cls_of(f.type), uint32_t(i), col);
        // Sixteen bytes hold the largest texel, four 4-byte channels; only the first tb bytes are
        // compared.
        alignas(16) uint8_t texel[16] = {};
        w(tk_uint4{col[0], col[1], col[2], col[3]}, texel);
        std::memcpy(&expect[size_t(i) * tb], texel, size_t(tb));
        ++library_checked;
        char where[120];
        std::snprintf(where, sizeof where, "%s texel %d (colour %08x %08x %08x %08x)", wk.c_str(), i, col[0], col[1], col[2], col[3]);
        if (std::memcmp(&got[size_t(i) * tb], texel, size_t(tb)) != 0) failure(where + std::string(": not the library's bytes"));
        int cb = channel_bytes(f.type);
        bool nan_colour = false, out_of_range = false;
        for (int m = 0; m < channels_of(f.order); ++m) {
          int64_t code;
          uint32_t lane = col[stored_lane(f.order, m)];
          float x;
          std::memcpy(&x, &lane, 4);
          nan_colour |= cls_of(f.type) == kFloat && std::isnan(x);
          // Only chooses the row's heading. NaN counts as out of range, and half and float formats
          // are held to 0..1 like the unsigned normalized ones.
          out_of_range |= cls_of(f.type) == kFloat && !(x >= (f.type == CL_SNORM_INT8 || f.type == CL_SNORM_INT16 ? -1.0f : 0.0f) && x <= 1.0f);
          // Must stay below the two flags: a NaN colour has no code to compare, yet still has to
          // be marked for the table.
          if (!encode_ref(f, m, lane, &code)) continue;
          uint64_t stored = 0;
          std::memcpy(&stored, &got[size_t(i) * tb + m * cb], size_t(cb));
          // Widens the stored bytes the way encode_ref numbers its codes. SNORM_INT8 byte 0xCD
          // must become -51, not 205, or the difference below would be meaningless.
          int64_t s = (f.type == CL_SNORM_INT8) ? int8_t(stored) : (f.type == CL_SNORM_INT16) ? int16_t(stored) : int64_t(stored);
          if (cls_of(f.type) == kInt) s = cb == 1 ? int8_t(stored) : cb == 2 ? int16_t(stored) : int64_t(uint32_t(stored));
          int64_t slack = (f.type == CL_FLOAT || cls_of(f.type) != kFloat) ? 0 : 1;
          ++reference_checked;
          if (std::llabs(s - code) > slack) {
            char b[120];
            std::snprintf(b, sizeof b, ": channel %d stores %lld, the reference %lld", m, (long long)s, (long long)code);
            failure(where + std::string(b));
          }
        }
        if (std::memcmp(&old[size_t(i) * tb], texel, size_t(tb)) != 0) {
          // PoCL's bytes against the same conversion rule.
          bool stock_ok = true;
          for (int m = 0; m < channels_of(f.order); ++m) {
            int64_t code;
            if (!encode_ref(f, m, col[stored_lane(f.order, m)], &code)) continue;
            uint64_t stored = 0;
            std::memcpy(&stored, &old[size_t(i) * tb + m * cb], size_t(cb));
            int64_t s = cls_of(f.type) == kUint ? int64_t(stored)
                        : cb == 1 ? int8_t(stored) : cb == 2 ? (f.type == CL_HALF_FLOAT || f.type == CL_UNORM_INT16 ? int64_t(stored) : int16_t(stored))
                                  : int64_t(uint32_t(stored));
            // The line above sign-extends single bytes, which would turn an unsigned code of 200
            // into -56; this puts the plain value back.
            if (f.type == CL_UNORM_INT8 || (is_srgb(f))) s = int64_t(stored);
            stock_ok &= std::llabs(s - code) <= ((f.type == CL_FLOAT || cls_of(f.type) != kFloat) ? 0 : 1);
          }
          // NaN comes first because its channels were skipped in the loop above, which would leave
          // stock_ok true and label the case as rounding.
          std::string why = nan_colour ? "NaN colour: OpenCL leaves the code open; texelkit: its device's rule"
                            : stock_ok ? "both within the OpenCL tolerance: rounding"
                            : f.type == CL_HALF_FLOAT ? "PoCL does not store the half value" : "PoCL misses the OpenCL rule";
          Tally& t = diffs[std::string(out_of_range ? "write, colour out of range" : "write, colour in range") + "|" + family(f) + "|" + why];
          ++t.differ;
          if (t.example.empty()) {
            char b[200];
            int o = 0;
            o += std::snprintf(b + o, sizeof b - o, "%s: PoCL", where);
            for (int x = 0; x < tb && o < 150; ++x) o += std::snprintf(b + o, sizeof b - o, " %02x", old[size_t(i) * tb + x]);
            o += std::snprintf(b + o, sizeof b - o, ", texelkit");
            for (int x = 0; x < tb && o < 190; ++x) o += std::snprintf(b + o, sizeof b - o, " %02x", texel[x]);
            t.example = b;
          }
        }
      }
      // Only the first write_cases(k) texels are written, so the rest must still hold the zeros
      // the image started with. One failure is enough for the whole tail.
      for (size_t x = size_t(write_cases(k)) * tb; x < expect.size(); ++x)
        if (got[x] != 0) { failure(wk + ": a texel no work-item wrote changed"); break; }
    }
  }
  std::printf("pocl_images: %ld results checked against the x86-64 library, %ld against the reference, "
              "%ld result sets against stock PoCL; %ld failures\n",
              library_checked, reference_checked, stock_checked, failures);
  if (table) {
    std::printf("\n| Where | Formats | Why | Cases that differ | Largest difference | Example |\n|---|---|---|--:|--:|---|\n");
    for (auto& [row, t] : diffs) {
      if (!t.differ) continue;
      std::string r = row;
      // Swaps the separators for a control character before splitting the row into its three
      // columns.
      for (char& c : r) if (c == '|') c = '\x01';
      std::string a = r.substr(0, r.find('\x01')), rest = r.substr(r.find('\x01') + 1);
      std::string b = rest.substr(0, rest.find('\x01')), c = rest.substr(rest.find('\x01') + 1);
      std::printf("| %s | %s | %s | %ld | %.3g | %s |\n", a.c_str(), b.c_str(), c.c_str(), t.differ, t.max_diff,
                  t.example.c_str());
    }
  }
  // Differences from stock that only fill the table do not affect the result; just the counted
  // failures do.
  return failures ? 1 : 0;
}

}  // namespace
