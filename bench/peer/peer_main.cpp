// texelkit-peer-pocl: the workloads of bench/workloads/workloads.h on an
// OpenCL CPU runtime (PoCL), through the public OpenCL API only. A 64-bit host
// program. Runs on one compute unit (device fission, checked by the process's
// CPU time against wall time), then on 2, 4 ... and all compute units for the
// scaling comparison; the outputs of the whole device are compared with the
// dumps of texelkit-workloads (--compare DIR). Prints the same TSV rows, a
// `rep` row for every repetition of the first device. --only runs some of the
// workloads, --single only on one compute unit, --whole only on the whole
// device (no scaling ladder), --local WxH with that local size only.
#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "../options.h"
#include "../workloads/workloads.h"
#include "kernels.h"

namespace {

// Measures the throughput of the workloads on the first OpenCL CPU device found and checks the
// images they produce. main() fills the source texels once, then opens one device per step of a
// ladder of unit counts; for each selected workload a Run holds the images and kernel, and
// time_workload() times repeated passes over it. The first step picks the local size that later
// steps reuse, so the ladder order matters. Outputs are compared on the root device. Failed OpenCL
// checks exit with status 2, a mismatch with 3 after all steps.
struct Options {
  int size = 2048;
  int reps = 7;
  int scaling_reps = 5;
  int max_cus = 0;  // scaling ladder 1, 2, 4 ... below this, then the whole device; 0: every unit
  bool single = false;  // one compute unit only, no scaling ladder
  bool whole = false;   // the whole device only, no scaling ladder
  std::string local;    // "WxH": the only local size tried on one unit
  std::string compare_dir, tsv_path;
  std::vector<bool> only;  // per workload: run it
};

[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "texelkit-peer-pocl: %s\n", message.c_str());
  std::exit(2);
}

void check(cl_int err, const char* what) {
  if (err != CL_SUCCESS) die(std::string(what) + " failed with OpenCL error " + std::to_string(err));
}

// The parser keeps references to o and only, so both must outlive options.parse(). Range checks
// come after it, when every argument has been applied. A number that does not parse becomes 0
// through atoi, so "--reps abc" ends in the message that --reps must be positive.
Options parse(int argc, char** argv) {
  Options o;
  std::string only;
  bench_options::Parser options(
      "texelkit-peer-pocl",
      "usage: texelkit-peer-pocl [--size N] [--reps R] [--max-cus C] [--smoke] [--compare DIR] [--tsv FILE]\n"
      "       [--only W1,W2,...] [--single | --whole] [--local WxH]\n");
  options.number("--size", o.size);
  options.number("--reps", o.reps);
  options.number("--max-cus", o.max_cus);
  // Takes effect at its place on the command line: "--smoke --reps 3" runs 3 repetitions, "--reps
  // 3 --smoke" runs 1.
  options.action("--smoke", [&] { o.size = 64, o.reps = 1, o.scaling_reps = 1; });
  options.value("--compare", o.compare_dir);
  options.value("--tsv", o.tsv_path);
  options.value("--only", only);
  options.flag("--single", o.single);
  options.flag("--whole", o.whole);
  options.value("--local", o.local);
  options.parse(argc, argv);
  bench_options::check_size(options, o.size);
  if (o.reps < 1) options.fail("--reps must be positive");
  if (o.single && o.whole) options.fail("--single and --whole exclude each other");
  if (!wl::select_workloads(only, o.only)) options.fail("--only: unknown workload in " + only);
  return o;
}

// None yields the zero pair, which is no usable format; Run therefore tests in.source for None
// before it asks for a source format.
cl_image_format cl_format(wl::Texel t) {
  switch (t) {
    case wl::Texel::Uint8x4: return {CL_RGBA, CL_UNSIGNED_INT8};
    case wl::Texel::Unorm8x4: return {CL_RGBA, CL_UNORM_INT8};
    case wl::Texel::Floatx4: return {CL_RGBA, CL_FLOAT};
    case wl::Texel::Float1: return {CL_R, CL_FLOAT};
    case wl::Texel::Halfx4: return {CL_RGBA, CL_HALF_FLOAT};
    case wl::Texel::None: break;
  }
  return {0, 0};
}

// Workloads that share a kernel differ in what the host supplies, such as image formats and
// mapping. Any id without a case gets w7, so a new workload needs its own case here.
const char* kernel_name(int id) {
  switch (id) {
    case wl::W1: return "w1";
    case wl::W2: return "w2";
    case wl::W3: case wl::W4: return "w3";
    case wl::W5: return "w5";
    case wl::W6a: case wl::W6b: return "w6";
    default: return "w7";
  }
}

// Seconds on the given clock, meaningful only as a difference of two readings. The process CPU
// clock adds up the time of all threads, so two busy threads advance it about twice as fast as
// CLOCK_MONOTONIC.
double now(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

struct Stats { double median, min, max; };
// Sorts its own copy, so the caller's rates stay in run order. Needs at least one rate. An even
// count averages the two middle values: {10, 30, 20, 40} gives median 25, min 10, max 40.
Stats stats(std::vector<double> rate) {
  std::sort(rate.begin(), rate.end());
  size_t n = rate.size();
  return {n % 2 ? rate[n / 2] : 0.5 * (rate[n / 2 - 1] + rate[n / 2]), rate.front(), rate.back()};
}

// A device (the root device or a sub-device) with its context, queue and the
// built program.
struct Device {
  cl_device_id id;
  cl_context context;
  cl_command_queue queue;
  cl_program program;
  int units;
};

// Context, queue and program belong to one device, so every ladder step compiles the kernels
// again. The caller ends with close_device().
Device open_device(cl_device_id id, int units) {
  Device d{id, nullptr, nullptr, nullptr, units};
  cl_int err;
  d.context = clCreateContext(nullptr, 1, &id, nullptr, nullptr, &err);
  check(err, "clCreateContext");
  d.queue = clCreateCommandQueue(d.context, id, 0, &err);
  check(err, "clCreateCommandQueue");
  const char* source = kKernelSource;
  d.program = clCreateProgramWithSource(d.context, 1, &source, nullptr, &err);
  check(err, "clCreateProgramWithSource");
  // Tested by hand instead of through check(), so that the compiler's log reaches the user and not
  // just an error number.
  if (clBuildProgram(d.program, 1, &id, "", nullptr, nullptr) != CL_SUCCESS) {
    size_t n = 0;
    // The first query gives the length of the log, the second fills a string of that length.
    clGetProgramBuildInfo(d.program, id, CL_PROGRAM_BUILD_LOG, 0, nullptr, &n);
    std::string log(n, '\0');
    clGetProgramBuildInfo(d.program, id, CL_PROGRAM_BUILD_LOG, n, &log[0], nullptr);
    die("kernel build failed:\n" + log);
  }
  return d;
}

// Leaves d.id alone: main() still compares it with the root afterwards and releases it if it is a
// sub-device.
void close_device(Device& d) {
  clReleaseProgram(d.program);
  clReleaseCommandQueue(d.queue);
  clReleaseContext(d.context);
}

// A sub-device of `units` compute units by CL_DEVICE_PARTITION_BY_COUNTS.
cl_device_id sub_device(cl_device_id root, int units) {
  // Two terminators are needed: LIST_END closes the list of counts, the 0 closes the property
  // list. One count in the list means one sub-device, which fits the single output slot passed
  // below.
  cl_device_partition_property props[] = {CL_DEVICE_PARTITION_BY_COUNTS, units,
                                          CL_DEVICE_PARTITION_BY_COUNTS_LIST_END, 0};
  cl_device_id sub;
  cl_uint n = 0;
  check(clCreateSubDevices(root, props, 1, &sub, &n), "clCreateSubDevices(BY_COUNTS)");
  return sub;
}

// One workload's images and kernel on a device.
struct Run {
  // src stays null for a workload without a source; the argument setup and the destructor both
  // test it. Run owns these handles and has the default copy, so pass it by reference: a copy
  // would release them twice.
  cl_mem src = nullptr, dst = nullptr;
  cl_kernel kernel = nullptr;
  // The output is square, one work-item per pixel; read_back() takes its region from here too.
  size_t global[2];

  Run(const Device& d, int id, int size, const std::vector<uint8_t>& source) {
    const wl::Info& in = wl::info(id);
    cl_int err;
    if (in.source != wl::Texel::None) {
      wl::Extent e = wl::source_extent(id, size);
      cl_image_format f = cl_format(in.source);
      // Zeroed so that the pitches are 0, which tells OpenCL that the host rows and slices are
      // tightly packed.
      cl_image_desc desc{};
      // The image type must match the kernel's parameter: w5 declares image3d_t and so needs a
      // depth above 1, the other kernels with a source declare image2d_t.
      desc.image_type = e.d > 1 ? CL_MEM_OBJECT_IMAGE3D : CL_MEM_OBJECT_IMAGE2D;
      desc.image_width = size_t(e.w), desc.image_height = size_t(e.h), desc.image_depth = size_t(e.d);
      // The texels are copied during this call, so the same source vector serves every later step.
      // The const_cast is there because the API takes a plain void*; with COPY_HOST_PTR the data
      // is just read.
      src = clCreateImage(d.context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, &f, &desc,
                          const_cast<uint8_t*>(source.data()), &err);
      check(err, "clCreateImage(source)");
    }
    cl_image_format f = cl_format(in.output);
    cl_image_desc desc{};
    desc.image_type = CL_MEM_OBJECT_IMAGE2D;
    desc.image_width = desc.image_height = size_t(size);
    dst = clCreateImage(d.context, CL_MEM_WRITE_ONLY, &f, &desc, nullptr, &err);
    check(err, "clCreateImage(output)");
    kernel = clCreateKernel(d.program, kernel_name(id), &err);
    check(err, "clCreateKernel");
    wl::Mapping m = wl::mapping(id, size);
    // Exact, since check_size() admits powers of two only.
    float inv = 1.0f / float(size);
    cl_float4 arg = {{m.x.scale, m.x.offset, m.y.scale, m.y.offset}};
    // w6 computes a colour instead of a coordinate, so the mapping is replaced. At size 64 m.x is
    // 0.01953125: pixel 0 gets red -0.125 and pixel 63 gets 1.10546875, so red leaves 0..1 at both
    // ends.
    if (id == wl::W6a || id == wl::W6b) arg = {{1.25f * inv, inv, 0.0f, 0.0f}};
    // Counts positions, because they shift: with a source the output is argument 1 and m is 2,
    // without one they are 0 and 1.
    int a = 0;
    if (src) check(clSetKernelArg(kernel, a++, sizeof src, &src), "clSetKernelArg");
    check(clSetKernelArg(kernel, a++, sizeof dst, &dst), "clSetKernelArg");
    check(clSetKernelArg(kernel, a++, sizeof arg, &arg), "clSetKernelArg");
    global[0] = global[1] = size_t(size);
  }
  ~Run() {
    clReleaseKernel(kernel);
    if (src) clReleaseMemObject(src);
    clReleaseMemObject(dst);
  }

  // Seconds of one enqueue, finished; local == nullptr lets the runtime pick.
  double pass(cl_command_queue q, const size_t* local) {
    // Drains the queue first, so that earlier work is not charged to this pass.
    check(clFinish(q), "clFinish");
    double start = now(CLOCK_MONOTONIC);
    check(clEnqueueNDRangeKernel(q, kernel, 2, nullptr, global, local, 0, nullptr, nullptr), "clEnqueueNDRangeKernel");
    // The enqueue may return before the kernel has run; without this wait the time would cover
    // little more than the submission.
    check(clFinish(q), "clFinish");
    return now(CLOCK_MONOTONIC) - start;
  }

  // texel_bytes must be that of the output format, or the buffer will not match what the runtime
  // writes. The read blocks, and pitches of 0 pack the rows, so the bytes can be compared one for
  // one with a dump.
  std::vector<uint8_t> read_back(cl_command_queue q, size_t texel_bytes) {
    std::vector<uint8_t> out(global[0] * global[1] * texel_bytes);
    size_t origin[3] = {0, 0, 0}, region[3] = {global[0], global[1], 1};
    check(clEnqueueReadImage(q, dst, CL_TRUE, origin, region, 0, 0, out.data(), 0, nullptr, nullptr),
          "clEnqueueReadImage");
    return out;
  }
};

// The local sizes tried on one compute unit; the best median is kept.
struct Local { size_t x, y; };
// {0, 0} stands for a null local size, where the runtime chooses.
const Local kLocals[] = {{0, 0}, {8, 8}, {16, 16}, {64, 4}, {256, 1}};

// Rates are in Mpixels/s. cpu and wall are seconds over all repetitions of the kept local size,
// without its warm-up; rate lists the repetitions in run order.
struct Timed { Stats s; Local local; double cpu, wall; std::vector<double> rate; };

Timed time_workload(const Device& d, Run& run, int size, int reps, const std::vector<Local>& locals) {
  // A median of 0 lets the first size measured win; on a tie the earlier one stays, as the test
  // below is strict.
  Timed best{{0, 0, 0}, {0, 0}, 0, 0, {}};
  for (const Local& l : locals) {
    // OpenCL 1.2 wants the global size divisible by the local size. At size 64 the entry 256x1 is
    // skipped, as 64 % 256 is 64. Testing l.x first keeps {0, 0} away from a division by zero.
    if (l.x && (size % l.x || size % l.y)) continue;
    size_t local[2] = {l.x, l.y};
    const size_t* lp = l.x ? local : nullptr;
    run.pass(d.queue, lp);  // warm-up: also compiles the work-group function
    std::vector<double> rate;
    // Read after the warm-up, so that compile time enters neither clock.
    double cpu0 = now(CLOCK_PROCESS_CPUTIME_ID), wall0 = now(CLOCK_MONOTONIC);
    // Megapixels over seconds: size 2048 is 4.194 Mpixels, so a pass of 0.01 s counts as 419.4.
    for (int r = 0; r < reps; ++r) rate.push_back(double(size) * size / 1e6 / run.pass(d.queue, lp));
    double cpu = now(CLOCK_PROCESS_CPUTIME_ID) - cpu0, wall = now(CLOCK_MONOTONIC) - wall0;
    Stats s = stats(rate);
    if (s.median > best.s.median) best = {s, l, cpu, wall, rate};
  }
  return best;
}

// Exponent 0 is zero or a subnormal, man * 2^-24; exponent 31 is infinity, or NaN if man is not 0.
// Otherwise the implicit bit 1024 is added: 0xC000 has exponent 16 and man 0, so 1024 * 2^-9 = 2,
// and the sign bit makes it -2.
float half_to_float(uint16_t h) {
  int exp = (h >> 10) & 31, man = h & 1023;
  float v = exp == 0 ? std::ldexp(float(man), -24) : exp == 31 ? (man ? NAN : INFINITY)
                                                             : std::ldexp(float(man | 1024), exp - 25);
  return h & 0x8000 ? -v : v;
}

// Compares PoCL's output with texelkit's dump: 8-bit unsigned exactly, 8-bit
// normalized within 1 code, float within 1e-5 + 1e-4 relative, half within
// 1e-3 relative. Returns false (and says so loudly) on a mismatch.
bool compare(int id, const std::vector<uint8_t>& peer, const std::string& dir, std::FILE* tsv) {
  const wl::Info& in = wl::info(id);
  std::ifstream f(wl::dump_path(dir, id), std::ios::binary);
  // A file that cannot be opened reads as empty, so a missing dump and one of the wrong size both
  // end in the size test below. That test also lets the loops index both buffers by one count.
  std::vector<uint8_t> ours((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (ours.size() != peer.size()) {
    std::fprintf(stderr, "*** MISMATCH %s: no texelkit dump of %zu bytes at %s\n", in.name, peer.size(),
                 wl::dump_path(dir, id).c_str());
    return false;
  }
  double worst = 0;
  size_t bad = 0, values = 0;
  auto note = [&](double a, double b, double tol) {
    double diff = std::fabs(a - b);
    // Written as a negation so that a NaN difference counts as bad; diff > tol would let it pass.
    // Once worst is NaN it stays NaN, since no later difference compares greater.
    if (!(diff <= tol)) ++bad;
    if (diff > worst || std::isnan(diff)) worst = diff;
    ++values;
  };
  if (in.output == wl::Texel::Floatx4 || in.output == wl::Texel::Float1) {
    const float* a = reinterpret_cast<const float*>(ours.data());
    const float* b = reinterpret_cast<const float*>(peer.data());
    // The tolerance follows texelkit's value: for 2.0 it is 1e-5 + 2e-4 = 2.1e-4.
    for (size_t i = 0; i < ours.size() / 4; ++i) note(a[i], b[i], 1e-5 + 1e-4 * std::fabs(a[i]));
  } else if (in.output == wl::Texel::Halfx4) {
    const uint16_t* a = reinterpret_cast<const uint16_t*>(ours.data());
    const uint16_t* b = reinterpret_cast<const uint16_t*>(peer.data());
    for (size_t i = 0; i < ours.size() / 2; ++i) {
      float x = half_to_float(a[i]);
      // Relative above magnitude 1 and absolute below it: 4.0 allows 4e-3, while 0.01 still allows
      // 1e-3.
      note(x, half_to_float(b[i]), 1e-3 * std::max(1.0f, std::fabs(x)));
    }
  } else {
    // Differences here, and so the printed maximum, are in integer codes.
    double tol = in.output == wl::Texel::Uint8x4 ? 0 : 1;
    for (size_t i = 0; i < ours.size(); ++i) note(ours[i], peer[i], tol);
  }
  if (bad)
    std::fprintf(stderr, "*** MISMATCH %s: %zu of %zu values differ from texelkit beyond tolerance (worst %g)\n",
                 in.name, bad, values, worst);
  std::printf("%-6s output vs texelkit: %s, max abs difference %g\n", in.name, bad ? "MISMATCH" : "agrees", worst);
  if (tsv) std::fprintf(tsv, "info\tcompare\t%s\t%s\t%g\t%zu\n", in.name, bad ? "MISMATCH" : "agrees", worst, bad);
  return bad == 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o = parse(argc, argv);
  // Line buffering shows each result as it is measured even when stdout is a pipe or a file. It
  // has to be set before the first output to the stream.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::FILE* tsv = o.tsv_path.empty() ? nullptr : std::fopen(o.tsv_path.c_str(), "w");
  if (!o.tsv_path.empty() && !tsv) die("cannot write " + o.tsv_path);

  cl_platform_id platforms[8];
  cl_uint np = 0;
  check(clGetPlatformIDs(8, platforms, &np), "clGetPlatformIDs");
  cl_device_id root = nullptr;
  // Takes the first CPU device of the first platform that has one; a platform without one reports
  // an error, which just moves the search on.
  for (cl_uint p = 0; p < np && !root; ++p)
    if (clGetDeviceIDs(platforms[p], CL_DEVICE_TYPE_CPU, 1, &root, nullptr) != CL_SUCCESS) root = nullptr;
  if (!root) die("no OpenCL CPU device");
  char name[256] = {}, version[256] = {};
  cl_uint units = 0;
  clGetDeviceInfo(root, CL_DEVICE_NAME, sizeof name, name, nullptr);
  clGetDeviceInfo(root, CL_DEVICE_VERSION, sizeof version, version, nullptr);
  clGetDeviceInfo(root, CL_DEVICE_MAX_COMPUTE_UNITS, sizeof units, &units, nullptr);
  std::printf("device: %s, %s, %u compute units\n", name, version, units);
  if (tsv) std::fprintf(tsv, "info\tdevice\t%s (%s)\ninfo\tcompute_units\t%u\n", name, version, units);

  int max_cus = o.max_cus > 0 ? std::min<int>(o.max_cus, int(units)) : int(units);
  std::vector<int> ladder = {1};
  // With 6 units the ladder is 1, 2, 4, 6. With 8 units and --max-cus 4 it is 1, 2, 8: the limit
  // itself is left out and the whole device still closes the ladder.
  for (int n = 2; n < max_cus && !o.single; n *= 2) ladder.push_back(n);
  if (units > 1 && !o.single) ladder.push_back(int(units));
  if (o.whole) ladder = {int(units)};

  std::vector<Local> one_unit_locals(std::begin(kLocals), std::end(kLocals));
  if (!o.local.empty()) {
    Local l{0, 0};
    // Both sides must be zero or neither: 0x0 leaves the choice to the runtime, 8x0 is refused.
    if (std::sscanf(o.local.c_str(), "%zux%zu", &l.x, &l.y) != 2 || !l.x != !l.y) die("--local wants WxH, e.g. 16x16 or 0x0");
    one_unit_locals = {l};
  }

  std::vector<std::vector<uint8_t>> sources(wl::kCount);
  for (int id = 0; id < wl::kCount; ++id) {
    const wl::Info& in = wl::info(id);
    wl::Extent e = wl::source_extent(id, o.size);
    size_t count = size_t(e.w) * e.h * e.d;
    sources[id].resize(count * wl::texel_bytes(in.source));
    // A count of 0 leaves the vector empty, and there is nothing to fill.
    if (count) wl::fill_source(in.source, sources[id].data(), count);
  }

  // Stays true when nothing is compared: without --compare, or with --single on a device of
  // several units, where no step uses the root.
  bool agree = true;
  std::vector<Local> best_local(wl::kCount, Local{0, 0});
  for (int n : ladder) {
    // The last step of a full ladder uses the root itself, not a partition of all units; the
    // comparison below relies on that.
    Device d = open_device(n == int(units) ? root : sub_device(root, n), n);
    for (int id = 0; id < wl::kCount; ++id) {
      if (id == wl::W1soa || !o.only[id]) continue;  // the runtime vectorizes W1 itself: its W1 is the peer of W1soa
      const wl::Info& in = wl::info(id);
      Run run(d, id, o.size, sources[id]);
      // Ladder entries are distinct, so this holds for one step: the one that tries the local
      // sizes with the full repetitions and writes the rep rows.
      bool first = n == ladder.front();
      std::vector<Local> locals = first ? one_unit_locals : std::vector<Local>{best_local[id]};
      Timed t = time_workload(d, run, o.size, first ? o.reps : o.scaling_reps, locals);
      if (first) {
        best_local[id] = t.local;
        if (tsv) {
          std::fprintf(tsv, "info\tlocal\t%s\t%zux%zu\n", in.name, t.local.x, t.local.y);
          for (double r : t.rate) std::fprintf(tsv, "rep\tpocl\t%s\t%d\t%.2f\n", in.name, n, r);
        }
      }
      if (n == 1) {
        // Near 1 when one core did the work; two busy cores would give about 2. The verdict is
        // printed and does not change the exit status.
        double ratio = t.cpu / t.wall;
        bool one_core = ratio > 0.8 && ratio < 1.25;
        std::printf("%-6s %9.1f %9.1f %9.1f Mpixels/s  local %zux%zu  cpu/wall %.2f%s\n", in.name, t.s.median,
                    t.s.min, t.s.max, t.local.x, t.local.y, ratio, one_core ? " (one core)" : " (NOT one core)");
        if (tsv) {
          std::fprintf(tsv, "single\tpocl\t%s\t1\t%.2f\t%.2f\t%.2f\ninfo\tcpu_wall\t%s\t%.3f\n", in.name,
                       t.s.median, t.s.min, t.s.max, in.name, ratio);
        }
      }
      // Read back on the root device: reads of images on a sub-device's
      // context abort inside the runtime (an assertion on the device index).
      if (d.id == root && !o.compare_dir.empty())
        agree &= compare(id, run.read_back(d.queue, wl::texel_bytes(in.output)), o.compare_dir, tsv);
      if (n != 1) std::printf("%-6s %9.1f Mpixels/s on %d compute units\n", in.name, t.s.median, n);
      if (tsv) std::fprintf(tsv, "scaling\tpocl\t%s\t%d\t%.2f\t%.2f\t%.2f\n", in.name, n, t.s.median, t.s.min, t.s.max);
    }
    close_device(d);
    // By now each Run and the context are released, so this drops the reference that sub_device()
    // returned. The root was not created here and is not released.
    if (d.id != root) clReleaseDevice(d.id);
  }
  if (tsv) std::fclose(tsv);
  if (!agree) std::fprintf(stderr, "*** texelkit-peer-pocl: OUTPUTS DIFFER from texelkit (see MISMATCH lines above)\n");
  return agree ? 0 : 3;
}
