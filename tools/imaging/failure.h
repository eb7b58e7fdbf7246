// The error every tool reports: a message for stderr and the exit code.
#pragma once

#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

namespace tkimg {

enum ExitCode { kExitOk = 0, kExitFailure = 1, kExitUsage = 2 };

struct Failure : std::runtime_error {
  int code;
  Failure(int exit_code, const std::string& message) : std::runtime_error(message), code(exit_code) {}
};

// Bad command line: exit code 2.
inline Failure usage_error(const std::string& message) { return Failure(kExitUsage, message); }
// Unreadable input, unwritable output and the like: exit code 1.
inline Failure io_error(const std::string& message) { return Failure(kExitFailure, message); }

// What --version prints: the tool's name and the project version.
inline void print_version(const char* tool, const char* version) { std::printf("%s (texelkit) %s\n", tool, version); }

// Runs a tool's body and turns its failures into a message on stderr and
// the exit code: body() returns the exit code of a successful run.
template <class Body>
int run_tool(const char* tool, Body body) {
  try {
    return body();
  } catch (const Failure& failure) {
    std::fprintf(stderr, "%s: %s\n", tool, failure.what());
    if (failure.code == kExitUsage) std::fprintf(stderr, "try '%s --help'\n", tool);
    return failure.code;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: out of memory\n", tool);
    return kExitFailure;
  }
}

}  // namespace tkimg
