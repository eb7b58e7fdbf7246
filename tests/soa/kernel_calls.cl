// Calls of the structure-of-arrays entries as a vectorized kernel makes
// them: the mangled helpers declared as overloadable kernel-language
// functions, the reads and writes by their plain names. The C++ driver
// calls the functions below with pointers to its data.
#define OV __attribute__((overloadable))

#define L4(M) M(0), M(1), M(2), M(3)
#define L8(M) L4(M), M(4), M(5), M(6), M(7)
#define L16(M) L8(M), M(8), M(9), M(10), M(11), M(12), M(13), M(14), M(15)
#define SLOT_PARAM(i) private void* generic* a##i
#define SLOT_ARG(i) &s[i]
#define TEXEL_PARAM(i) private void* t##i
#define TEXEL_ARG(i) (private void*)texel[i]
#define MASKED_ARG(i) (private void*)masked[i]
#define WRITE_PARAM(i) void* t##i
#define WRITE_ARG(i) (void*)texel[i]

#define DECLARE(N, L)                                                                                      \
  int##N OV soa##N##_isInsideBoundsInt(read_only image2d_t image, int##N x, int##N y);                     \
  int##N OV soa##N##_isInsideBoundsInt(write_only image2d_t image, int##N x, int##N y);                    \
  int##N OV soa##N##_isInsideBoundsInt(read_write image2d_t image, int##N x, int##N y);                    \
  void OV soa##N##_extract_pixel_pointer_quad(read_only image2d_t image, int##N x, int##N y,              \
                                              private void* base, L(SLOT_PARAM));                         \
  void OV soa##N##_extract_pixel_pointer_quad(read_write image2d_t image, int##N x, int##N y,             \
                                              private void* base, L(SLOT_PARAM));                         \
  void OV soa##N##_load_pixel_RGBA_UNSIGNED_INT8(L(TEXEL_PARAM), private uint##N* r, private uint##N* g,   \
                                                 private uint##N* b, private uint##N* a);                 \
  void OV soa##N##_load_pixel_RGBA_UNSIGNED_INT8_oob(int##N inside, L(TEXEL_PARAM), private uint##N* r,    \
                                                     private uint##N* g, private uint##N* b,              \
                                                     private uint##N* a);                                 \
  void soa##N##_read_sample_NEAREST_CLAMP_RGBA_UNSIGNED_INT8(read_only image2d_t image, int##N x, int##N y, \
                                                            void* base, uint##N* r, uint##N* g,           \
                                                            uint##N* b, uint##N* a);                      \
  void soa##N##_read_sample_NEAREST_CLAMP_RG_UNSIGNED_INT16(read_only image2d_t image, int##N x, int##N y, \
                                                           void* base, uint##N* r, uint##N* g,            \
                                                           uint##N* b, uint##N* a);                       \
  void soa##N##_write_sample_RGBA_UNSIGNED_INT8(L(WRITE_PARAM), uint##N r, uint##N g, uint##N b, uint##N a); \
                                                                                                           \
  void cl_inside##N(read_only image2d_t ro, write_only image2d_t wo, read_write image2d_t rw,              \
                    const int##N* x, const int##N* y, int##N* out) {                                       \
    out[0] = soa##N##_isInsideBoundsInt(ro, *x, *y);                                                       \
    out[1] = soa##N##_isInsideBoundsInt(wo, *x, *y);                                                       \
    out[2] = soa##N##_isInsideBoundsInt(rw, *x, *y);                                                       \
  }                                                                                                        \
  void cl_addresses##N(read_only image2d_t ro, read_write image2d_t rw, const int##N* x, const int##N* y,   \
                       uintptr_t base, uintptr_t* out) {                                                   \
    private void* s[N];                                                                                    \
    soa##N##_extract_pixel_pointer_quad(ro, *x, *y, (private void*)base, L(SLOT_ARG));                     \
    for (int i = 0; i < N; ++i) out[i] = (uintptr_t)s[i];                                                  \
    soa##N##_extract_pixel_pointer_quad(rw, *x, *y, (private void*)base, L(SLOT_ARG));                     \
    for (int i = 0; i < N; ++i) out[N + i] = (uintptr_t)s[i];                                              \
  }                                                                                                        \
  void cl_gather##N(const int##N* inside, const uintptr_t* texel, const uintptr_t* masked, uint##N* out) { \
    uint##N r, g, b, a;                                                                                    \
    soa##N##_load_pixel_RGBA_UNSIGNED_INT8(L(TEXEL_ARG), &r, &g, &b, &a);                                  \
    out[0] = r, out[1] = g, out[2] = b, out[3] = a;                                                        \
    soa##N##_load_pixel_RGBA_UNSIGNED_INT8_oob(*inside, L(MASKED_ARG), &r, &g, &b, &a);                    \
    out[4] = r, out[5] = g, out[6] = b, out[7] = a;                                                        \
  }                                                                                                        \
  void cl_read##N(read_only image2d_t image, const int##N* x, const int##N* y, uintptr_t base,             \
                  uint##N* out) {                                                                          \
    uint##N r, g, b, a;                                                                                    \
    soa##N##_read_sample_NEAREST_CLAMP_RGBA_UNSIGNED_INT8(image, *x, *y, (void*)base, &r, &g, &b, &a);     \
    out[0] = r, out[1] = g, out[2] = b, out[3] = a;                                                        \
    soa##N##_read_sample_NEAREST_CLAMP_RG_UNSIGNED_INT16(image, *x, *y, (void*)base, &r, &g, &b, &a);      \
    out[4] = r, out[5] = g, out[6] = b, out[7] = a;                                                        \
  }                                                                                                        \
  void cl_write##N(const uintptr_t* texel, const uint##N* colour) {                                        \
    soa##N##_write_sample_RGBA_UNSIGNED_INT8(L(WRITE_ARG), colour[0], colour[1], colour[2], colour[3]);    \
  }

DECLARE(4, L4)
DECLARE(8, L8)
DECLARE(16, L16)
