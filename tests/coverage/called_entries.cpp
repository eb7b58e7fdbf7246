// Preloaded ahead of the library a test program calls, this notes which of
// its entries the program called: every entry's symbol is a trampoline here
// (trampolines.S, made from the manifest) that notes the call and continues
// into the library's entry, found at start-up as the next definition of the
// same symbol. Registers, flags and stack reach the entry as the caller left
// them, so the program's own checks see the entry's behaviour unchanged. At
// exit the symbols of the entries called are appended to the file named by
// TEXELKIT_CALLED_ENTRIES.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
extern volatile uint8_t tkcov_called[];
extern void* tkcov_entries[];
extern const uint32_t tkcov_count;
extern const char tkcov_names[];
}

namespace {

void report() {
  const char* path = std::getenv("TEXELKIT_CALLED_ENTRIES");
  if (!path || !*path) return;
  FILE* out = std::fopen(path, "a");
  if (!out) return;
  const char* name = tkcov_names;
  for (uint32_t i = 0; i < tkcov_count; ++i, name += std::strlen(name) + 1)
    if (tkcov_called[i]) std::fprintf(out, "%s\n", name);
  std::fclose(out);
}

__attribute__((constructor)) void find_entries() {
  const char* name = tkcov_names;
  for (uint32_t i = 0; i < tkcov_count; ++i, name += std::strlen(name) + 1) {
    tkcov_entries[i] = dlsym(RTLD_NEXT, name);
    if (!tkcov_entries[i]) {
      std::fprintf(stderr, "called_entries: no entry %s after this library\n", name);
      std::abort();
    }
  }
  std::atexit(report);
}

}  // namespace
