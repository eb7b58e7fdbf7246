/* pocl_read.c: one bilinear read of an RGBA_UNORM_INT8 image on the first
 * OpenCL device, printed as the bits of the four lanes. Stock PoCL and PoCL
 * through a texelkit-pocl overlay give different bits for this read (texelkit
 * blends in its device's fixed order; see the README). */
#define CL_TARGET_OPENCL_VERSION 300
#include <CL/cl.h>
#include <stdio.h>
#include <string.h>

static const char* source =
    "constant sampler_t s = CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_LINEAR;\n"
    "kernel void k(read_only image2d_t im, float2 at, global float4* out) { *out = read_imagef(im, s, at); }\n";

int main(void) {
  cl_platform_id platform;
  cl_device_id device;
  cl_int e = clGetPlatformIDs(1, &platform, NULL);
  if (e == CL_SUCCESS) e = clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 1, &device, NULL);
  if (e != CL_SUCCESS) { fprintf(stderr, "pocl_read: no OpenCL device (%d)\n", e); return 1; }
  cl_context ctx = clCreateContext(NULL, 1, &device, NULL, NULL, &e);
  cl_command_queue q = clCreateCommandQueueWithProperties(ctx, device, NULL, &e);
  unsigned char texels[4 * 4] = {10, 200, 31, 255, 77, 3, 250, 128, 140, 90, 60, 7, 255, 0, 128, 64};
  cl_image_format format = {CL_RGBA, CL_UNORM_INT8};
  cl_image_desc desc;
  memset(&desc, 0, sizeof desc);
  desc.image_type = CL_MEM_OBJECT_IMAGE2D, desc.image_width = 4, desc.image_height = 1;
  cl_mem image = clCreateImage(ctx, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, &format, &desc, texels, &e);
  cl_mem out = clCreateBuffer(ctx, CL_MEM_WRITE_ONLY, 16, NULL, &e);
  cl_program program = clCreateProgramWithSource(ctx, 1, &source, NULL, &e);
  if (clBuildProgram(program, 1, &device, "", NULL, NULL) != CL_SUCCESS) { fprintf(stderr, "pocl_read: build failed\n"); return 1; }
  cl_kernel kernel = clCreateKernel(program, "k", &e);
  cl_float2 at = {{1.7f, 0.5f}};
  clSetKernelArg(kernel, 0, sizeof image, &image);
  clSetKernelArg(kernel, 1, sizeof at, &at);
  clSetKernelArg(kernel, 2, sizeof out, &out);
  size_t one = 1;
  e = clEnqueueNDRangeKernel(q, kernel, 1, NULL, &one, NULL, 0, NULL, NULL);
  float r[4];
  if (e == CL_SUCCESS) e = clEnqueueReadBuffer(q, out, CL_TRUE, 0, sizeof r, r, 0, NULL, NULL);
  if (e != CL_SUCCESS) { fprintf(stderr, "pocl_read: run failed (%d)\n", e); return 1; }
  unsigned bits[4];
  memcpy(bits, r, sizeof bits);
  printf("read_imagef at (1.7, 0.5): %08x %08x %08x %08x\n", bits[0], bits[1], bits[2], bits[3]);
  return 0;
}
