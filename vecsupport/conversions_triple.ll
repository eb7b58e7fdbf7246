; The 3-lane conversions whose result is three 8- or 16-bit lanes: they return
; three scalars (EAX, EDX, ECX), lane 0 first, which C cannot declare. Only a
; scalar result's low lane bits count; truncations keep the bits above them.
; The module names no target: the build compiles it for the library's (i386,
; or x86-64, where the same three registers carry the result).

define internal <3 x i32> @lanes(i32 %x0, i32 %x1, i32 %x2) alwaysinline {
  %v0 = insertelement <3 x i32> undef, i32 %x0, i32 0
  %v1 = insertelement <3 x i32> %v0, i32 %x1, i32 1
  %v2 = insertelement <3 x i32> %v1, i32 %x2, i32 2
  ret <3 x i32> %v2
}

define internal { i32, i32, i32 } @scalars(<3 x i32> %v) alwaysinline {
  %x0 = extractelement <3 x i32> %v, i32 0
  %x1 = extractelement <3 x i32> %v, i32 1
  %x2 = extractelement <3 x i32> %v, i32 2
  %r0 = insertvalue { i32, i32, i32 } undef, i32 %x0, 0
  %r1 = insertvalue { i32, i32, i32 } %r0, i32 %x1, 1
  %r2 = insertvalue { i32, i32, i32 } %r1, i32 %x2, 2
  ret { i32, i32, i32 } %r2
}

define dso_local { i32, i32, i32 } @__ocl_zext_v3i8_v3i16(i32 %x0, i32 %x1, i32 %x2) {
  %v = call <3 x i32> @lanes(i32 %x0, i32 %x1, i32 %x2)
  %n = trunc <3 x i32> %v to <3 x i8>
  %w = zext <3 x i8> %n to <3 x i32>
  %r = call { i32, i32, i32 } @scalars(<3 x i32> %w)
  ret { i32, i32, i32 } %r
}

define dso_local { i32, i32, i32 } @__ocl_sext_v3i8_v3i16(i32 %x0, i32 %x1, i32 %x2) {
  %v = call <3 x i32> @lanes(i32 %x0, i32 %x1, i32 %x2)
  %n = trunc <3 x i32> %v to <3 x i8>
  %w = sext <3 x i8> %n to <3 x i32>
  %r = call { i32, i32, i32 } @scalars(<3 x i32> %w)
  ret { i32, i32, i32 } %r
}

; Same carrier in and out: the arguments come back unchanged.
define dso_local { i32, i32, i32 } @__ocl_trunc_v3i16_v3i8(i32 %x0, i32 %x1, i32 %x2) {
  %v = call <3 x i32> @lanes(i32 %x0, i32 %x1, i32 %x2)
  %r = call { i32, i32, i32 } @scalars(<3 x i32> %v)
  ret { i32, i32, i32 } %r
}

; Lanes 0-2 of 32-bit containers, whole: to 8 and to 16 bits alike.
define dso_local { i32, i32, i32 } @__ocl_trunc_v3i32_v3i8(<4 x i32> %x) {
  %v = shufflevector <4 x i32> %x, <4 x i32> undef, <3 x i32> <i32 0, i32 1, i32 2>
  %r = call { i32, i32, i32 } @scalars(<3 x i32> %v)
  ret { i32, i32, i32 } %r
}
@__ocl_trunc_v3i32_v3i16 = dso_local alias { i32, i32, i32 } (<4 x i32>), { i32, i32, i32 } (<4 x i32>)* @__ocl_trunc_v3i32_v3i8

; The low 32 bits of lanes 0-2 of 64-bit containers: to 8 and to 16 bits alike.
define dso_local { i32, i32, i32 } @__ocl_trunc_v3i64_v3i8(<4 x i64> %x) {
  %t = trunc <4 x i64> %x to <4 x i32>
  %v = shufflevector <4 x i32> %t, <4 x i32> undef, <3 x i32> <i32 0, i32 1, i32 2>
  %r = call { i32, i32, i32 } @scalars(<3 x i32> %v)
  ret { i32, i32, i32 } %r
}
@__ocl_trunc_v3i64_v3i16 = dso_local alias { i32, i32, i32 } (<4 x i64>), { i32, i32, i32 } (<4 x i64>)* @__ocl_trunc_v3i64_v3i8
