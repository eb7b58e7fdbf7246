// The workloads of bench/workloads/workloads.h as OpenCL C kernels, built by
// texelkit-peer-pocl at run time.
#pragma once

// Holds the device side of the comparison as one string, which open_device() compiles anew for
// each device it opens. Every work-item computes the one output pixel at its global id, so the
// kernels share no data between work-items and need no barriers, whatever local size the host
// picks. Run sets the arguments by position: the source image if there is one, then the output,
// then m; w6 has no source, so its output is argument 0. w1 takes m without reading it, so Run can
// set it for every kernel alike. w5 uses the mapped y as depth too.
static const char kKernelSource[] = R"CL(
// m holds the coordinate mapping (x scale, x offset, y scale, y offset); no
// contraction, so the coordinates are the bits texelkit-workloads computes.
#pragma OPENCL FP_CONTRACT OFF

constant sampler_t s_copy = CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_NEAREST;
constant sampler_t s_repeat = CLK_NORMALIZED_COORDS_TRUE | CLK_ADDRESS_REPEAT | CLK_FILTER_NEAREST;
constant sampler_t s_linear = CLK_NORMALIZED_COORDS_TRUE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_LINEAR;
constant sampler_t s_border = CLK_NORMALIZED_COORDS_TRUE | CLK_ADDRESS_CLAMP | CLK_FILTER_NEAREST;

float2 coord(int2 p, float4 m) { return (float2)((float)p.x * m.x + m.y, (float)p.y * m.z + m.w); }

kernel void w1(read_only image2d_t src, write_only image2d_t dst, float4 m) {
  int2 p = (int2)(get_global_id(0), get_global_id(1));
  write_imageui(dst, p, read_imageui(src, s_copy, p));
}

kernel void w2(read_only image2d_t src, write_only image2d_t dst, float4 m) {
  int2 p = (int2)(get_global_id(0), get_global_id(1));
  write_imagef(dst, p, read_imagef(src, s_repeat, coord(p, m)));
}

kernel void w3(read_only image2d_t src, write_only image2d_t dst, float4 m) {
  int2 p = (int2)(get_global_id(0), get_global_id(1));
  write_imagef(dst, p, read_imagef(src, s_linear, coord(p, m)));
}

kernel void w5(read_only image3d_t src, write_only image2d_t dst, float4 m) {
  int2 p = (int2)(get_global_id(0), get_global_id(1));
  float2 c = coord(p, m);
  write_imagef(dst, p, read_imagef(src, s_linear, (float4)(c.x, c.y, c.y, 0.0f)));
}

// m.x = 1.25 / size, m.y = 1 / size: the colour texelkit-workloads computes for W6.
kernel void w6(write_only image2d_t dst, float4 m) {
  int2 p = (int2)(get_global_id(0), get_global_id(1));
  write_imagef(dst, p, (float4)((float)p.x * m.x - 0.125f, (float)p.y * m.y, 0.5f, 1.0f));
}

kernel void w7(read_only image2d_t src, write_only image2d_t dst, float4 m) {
  int2 p = (int2)(get_global_id(0), get_global_id(1));
  write_imagef(dst, p, read_imagef(src, s_border, coord(p, m)));
}
)CL";
