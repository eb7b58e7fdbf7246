// The error every tool reports: a message for stderr and the exit code.
#pragma once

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

}  // namespace tkimg
