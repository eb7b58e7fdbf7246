// Failure and warning reports of the checked library.
#include "checked/report.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// Writes "texelkit-checked: <entry>: <head><message><tail> (caller ...)\n"
// in one write, so that the line is not interleaved with other output.
void report(const char* entry, const char* head, const char* tail, const char* format, va_list args) {
  char line[768];
  int used = snprintf(line, sizeof line, "texelkit-checked: %s: %s", entry, head);
  used += vsnprintf(line + used, sizeof line - used, format, args);
  if (used > int(sizeof line) - 2) used = int(sizeof line) - 2;
  used += snprintf(line + used, sizeof line - used - 1, "%s", tail);
  if (used > int(sizeof line) - 2) used = int(sizeof line) - 2;
  describe_caller(line + used, sizeof line - used - 1);
  size_t length = strlen(line);
  line[length++] = '\n';
  ssize_t written = write(STDERR_FILENO, line, length);
  (void)written;
}

// The entries that have warned in this process, by name: an open-addressing
// set with room for every entry, filled lock-free (a slot goes from null to
// a name once), so that concurrent calls of one entry warn once.
constexpr unsigned kWarnedSlots = 2048;
std::atomic<const char*> warned[kWarnedSlots];

// True for the first call with this entry's name in the process.
bool first_warning(const char* entry) {
  uint32_t hash = 2166136261u;
  for (const char* c = entry; *c; ++c) hash = (hash ^ uint8_t(*c)) * 16777619u;
  for (unsigned k = 0; k < kWarnedSlots; ++k) {
    std::atomic<const char*>& slot = warned[(hash + k) % kWarnedSlots];
    const char* seen = slot.load(std::memory_order_acquire);
    if (!seen && slot.compare_exchange_strong(seen, entry, std::memory_order_acq_rel)) return true;
    if (strcmp(seen, entry) == 0) return false;
  }
  return true;
}

}  // namespace

void fail(const char* entry, const char* format, ...) {
  va_list args;
  va_start(args, format);
  report(entry, "", "", format, args);
  va_end(args);
  abort();
}

void warn(const char* entry, const char* format, ...) {
  const char* mode = getenv("TEXELKIT_CHECKED");
  bool strict = mode && strcmp(mode, "strict") == 0;
  if (mode && strcmp(mode, "quiet") == 0) return;
  if (!strict && !first_warning(entry)) return;
  va_list args;
  va_start(args, format);
  report(entry, strict ? "" : "warning: ", strict ? " (TEXELKIT_CHECKED=strict)" : "", format, args);
  va_end(args);
  if (strict) abort();
}

Label::Label(const char* argument, int item) {
  if (item < 0) snprintf(text, sizeof text, "%s", argument);
  else snprintf(text, sizeof text, "work-item %d %s", item, argument);
}

}  // namespace tk::checked
