// The library's exported names, read from its dynamic symbol table with nm,
// for the export checks.
#pragma once

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

// The shared objects' names: the x86-64 form's say their target.
#if defined(__x86_64__)
#define TK_TARGET_SUFFIX "-x86_64"
#else
#define TK_TARGET_SUFFIX ""
#endif

namespace tktest {

// Everything `command` prints on standard output.
inline std::string command_output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// The defined dynamic symbols of the library at TK_LIBRARY_PATH, less those
// every shared object defines that are not the library's own.
inline std::set<std::string> library_exports() {
  static const std::set<std::string> standard = {"_init", "_fini", "_edata", "_end", "__bss_start"};
  std::set<std::string> s;
  std::istringstream in(command_output("nm -D --defined-only " TK_LIBRARY_PATH));
  for (std::string line; std::getline(in, line);) {
    std::istringstream f(line);
    std::string addr, kind, name;
    f >> addr >> kind >> name;
    if (!name.empty() && !standard.count(name)) s.insert(name);
  }
  return s;
}

}  // namespace tktest
