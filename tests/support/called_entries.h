// Which entries a test program called, as the program itself saw it: each
// call site passes the entry's address through tkcov::called(...) on its way
// to the call. At exit, when TEXELKIT_CALLED_ENTRIES names a file, the
// program appends to it the symbol of every exported name (TK_EXPORTS_TXT)
// whose address, looked up like any other symbol, it called. The coverage
// test (tests/coverage) compares these reports with the manifest's entries.
// Thread-safe and lock-free: calls from many threads at once record too.
#pragma once

#include <dlfcn.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace tkcov {

class Called {
 public:
  static Called& calls() {
    static Called* c = [] {
      auto* made = new Called;  // never destroyed: calls during exit still record
      std::atexit([] { calls().report(); });
      return made;
    }();
    return *c;
  }

  void note(const void* entry) {
    const uintptr_t key = reinterpret_cast<uintptr_t>(entry);
    if (!key) return;
    for (size_t i = (key >> 4) % kSlots, probes = 0; probes < kSlots; i = (i + 1) % kSlots, ++probes) {
      uintptr_t seen = slot_[i].load(std::memory_order_relaxed);
      if (seen == key) return;
      if (seen == 0 && slot_[i].compare_exchange_strong(seen, key)) return;
      if (seen == key) return;
    }
    std::fprintf(stderr, "called_entries.h: more than %zu distinct entries\n", kSlots);
    std::abort();
  }

  bool contains(const void* entry) const {
    const uintptr_t key = reinterpret_cast<uintptr_t>(entry);
    for (size_t i = (key >> 4) % kSlots, probes = 0; probes < kSlots; i = (i + 1) % kSlots, ++probes) {
      uintptr_t seen = slot_[i].load();
      if (seen == key) return true;
      if (seen == 0) return false;
    }
    return false;
  }

 private:
  static constexpr size_t kSlots = 4096;
  std::atomic<uintptr_t> slot_[kSlots] = {};

  void report() const {
    const char* path = std::getenv("TEXELKIT_CALLED_ENTRIES");
    if (!path || !*path) return;
    std::ifstream names(TK_EXPORTS_TXT);
    std::string text, name;
    while (std::getline(names, name)) {
      void* address = dlsym(RTLD_DEFAULT, name.c_str());
      if (address && contains(address)) text += name + "\n";
    }
    if (FILE* out = std::fopen(path, "a")) {
      std::fputs(text.c_str(), out);
      std::fclose(out);
    }
  }
};

// Notes that the entry at `entry` is called; returns it for the call.
template <class F>
F called(F entry) {
  Called::calls().note(reinterpret_cast<const void*>(entry));
  return entry;
}

}  // namespace tkcov
