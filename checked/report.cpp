// Failure report of the checked library.
#include "checked/report.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace tk::checked {

namespace {

// " (caller <module>+0x<offset>)": the first return address on the stack
// outside this library, which is the entry's caller, as an offset into its
// module; minus 1, so that it lies inside the call instruction and
// `addr2line -e <module> <offset>` names the calling line.
void describe_caller(char* text, size_t size) {
  text[0] = '\0';
  void* frames[64];
  int count = backtrace(frames, 64);
  Dl_info self;
  if (!dladdr(reinterpret_cast<void*>(&describe_caller), &self)) return;
  for (int i = 1; i < count; ++i) {
    Dl_info info;
    if (!dladdr(frames[i], &info) || info.dli_fbase == self.dli_fbase) continue;
    uintptr_t offset = uintptr_t(frames[i]) - 1 - uintptr_t(info.dli_fbase);
    char path[256];
    const char* module = info.dli_fname;
    if (!module || module[0] != '/') {
      // The main program (named as it was started, or not at all): its path.
      ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
      path[n > 0 ? n : 0] = '\0';
      module = path;
    }
    snprintf(text, size, " (caller %s+0x%lx)", module, static_cast<unsigned long>(offset));
    return;
  }
}

}  // namespace

void fail(const char* entry, const char* format, ...) {
  char line[768];
  int used = snprintf(line, sizeof line, "texelkit-checked: %s: ", entry);
  va_list args;
  va_start(args, format);
  used += vsnprintf(line + used, sizeof line - used, format, args);
  va_end(args);
  if (used > int(sizeof line) - 2) used = int(sizeof line) - 2;
  describe_caller(line + used, sizeof line - used - 1);
  size_t length = 0;
  while (line[length]) ++length;
  line[length++] = '\n';
  // One write, so that the line is not interleaved with other output.
  ssize_t written = write(STDERR_FILENO, line, length);
  (void)written;
  abort();
}

Label::Label(const char* argument, int item) {
  if (item < 0) snprintf(text, sizeof text, "%s", argument);
  else snprintf(text, sizeof text, "work-item %d %s", item, argument);
}

}  // namespace tk::checked
