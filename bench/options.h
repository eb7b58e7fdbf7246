// Command-line options of the benchmark programs: each program names its
// options once (flags, values, numbers, actions) with the usage text, and
// parse() walks argv. An unknown option, or an option without its value,
// prints the message and the usage to stderr and exits with status 2;
// --help and -h print the usage to stdout and exit with 0.
//
// Header-only and plain C++17: the peer program is built by the host
// compiler without the project's include paths.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace bench_options {

class Parser {
 public:
  Parser(std::string program, std::string usage) : program_(std::move(program)), usage_(std::move(usage)) {}

  void flag(const char* name, bool& target) { add(name, false, [&target](const std::string&) { target = true; }); }
  void value(const char* name, std::string& target) {
    add(name, true, [&target](const std::string& v) { target = v; });
  }
  void number(const char* name, int& target) {
    add(name, true, [&target](const std::string& v) { target = std::atoi(v.c_str()); });
  }
  void action(const char* name, std::function<void()> run) {
    add(name, false, [run](const std::string&) { run(); });
  }

  void parse(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
      std::string arg = argv[i];
      if (arg == "--help" || arg == "-h") {
        std::fputs(usage_.c_str(), stdout);
        std::exit(0);
      }
      const Option* o = find(arg);
      if (!o) fail("unknown argument " + arg);
      if (o->takes_value && ++i == argc) fail("missing value for " + arg);
      o->apply(o->takes_value ? std::string(argv[i]) : std::string());
    }
  }

  // The program's name, the message and the usage on stderr; status 2.
  [[noreturn]] void fail(const std::string& message) const {
    std::fprintf(stderr, "%s: %s\n%s", program_.c_str(), message.c_str(), usage_.c_str());
    std::exit(2);
  }

 private:
  struct Option {
    std::string name;
    bool takes_value;
    std::function<void(const std::string&)> apply;
  };
  void add(const char* name, bool takes_value, std::function<void(const std::string&)> apply) {
    options_.push_back({name, takes_value, std::move(apply)});
  }
  const Option* find(const std::string& name) const {
    for (const Option& o : options_)
      if (o.name == name) return &o;
    return nullptr;
  }

  std::string program_, usage_;
  std::vector<Option> options_;
};

// The names in `list` (comma-separated, "" for all) as one flag per entry of
// `names`; false for a name that is none of them.
inline bool select_names(const std::string& list, const std::vector<std::string>& names, std::vector<bool>& chosen) {
  chosen.assign(names.size(), list.empty());
  for (size_t start = 0; start < list.size();) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string name = list.substr(start, end - start);
    size_t i = 0;
    while (i < names.size() && name != names[i]) ++i;
    if (i == names.size()) return false;
    chosen[i] = true;
    start = end + 1;
  }
  return true;
}

// The workload programs' output side: a power of two from 16 to 8192.
inline void check_size(const Parser& p, int size) {
  if (size < 16 || size > 8192 || (size & (size - 1))) p.fail("--size must be a power of two from 16 to 8192");
}

}  // namespace bench_options
