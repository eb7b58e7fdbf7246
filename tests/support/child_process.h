// Runs a call in a forked child and collects what it wrote to standard
// error and how it ended; and tells whether the entries this program calls
// are the checked library's.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <regex>
#include <string>

namespace tktest {

struct ChildResult {
  bool aborted;     // ended by SIGABRT
  int exit_status;  // when it returned: 0, or 1 after a test failure in the child
  std::string stderr_text;
};

inline ChildResult run_in_child(const std::function<void()>& call) {
  int pipe_fd[2];
  if (pipe(pipe_fd) != 0) return {false, -1, "pipe failed"};
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fd[0]);
    dup2(pipe_fd[1], STDERR_FILENO);
    call();
    fflush(nullptr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  close(pipe_fd[1]);
  std::string text;
  char chunk[256];
  for (ssize_t n; (n = read(pipe_fd[0], chunk, sizeof chunk)) > 0;) text.append(chunk, size_t(n));
  close(pipe_fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  bool aborted = WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT;
  return {aborted, WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

// What part of a test writes to standard error, the part run in a child
// process: the checked library warns once per entry and process, so the
// warnings of a part run there appear however often the test has run in this
// process. The checked library's mode variable is unset there (warnings on).
// The child's test failures fail the test (their messages are
// printed by the child).
inline std::string stderr_of(const std::function<void()>& part) {
  ChildResult result = run_in_child([&] {
    unsetenv("TEXELKIT_CHECKED");  // the checked library's default: warnings on
    part();
  });
  EXPECT_EQ(result.exit_status, 0) << "the part run in a child failed or ended by a signal; its standard error:\n"
                                   << result.stderr_text;
  return result.stderr_text;
}

// Whether the entries this program calls are the checked library's
// (libtexelkit-checked.so preloaded over the release library, or linked in
// its place): the module that defines an entry's symbol.
inline bool checked_library() {
  Dl_info info;
  void* entry = dlsym(RTLD_DEFAULT, "isOutOfBoundsInt");
  return entry && dladdr(entry, &info) && info.dli_fname && strstr(info.dli_fname, "libtexelkit-checked");
}

// The checked library's lines in text with their " (caller <module>+0x<offset>)"
// endings removed; every caller must lie in this program (the test's call).
inline std::string without_callers(const std::string& text) {
  char self[512];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  const std::string program(self, n > 0 ? size_t(n) : 0);
  static const std::regex caller(R"( \(caller (.+)\+0x[0-9a-f]+\)$)");
  std::string out, line;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? text.size() : end + 1;
    std::smatch m;
    if (std::regex_search(line, m, caller)) {
      EXPECT_EQ(m[1].str(), program) << line;
      line = line.substr(0, size_t(m.position(0)));
    }
    out += line + "\n";
  }
  return out;
}

}  // namespace tktest
