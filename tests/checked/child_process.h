// Runs a call in a forked child and collects what it wrote to standard
// error and how it ended.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace tktest {

struct ChildResult {
  bool aborted;     // ended by SIGABRT
  int exit_status;  // when it returned: 0
  std::string stderr_text;
};

inline ChildResult run_in_child(const std::function<void()>& call) {
  int pipe_fd[2];
  if (pipe(pipe_fd) != 0) return {false, -1, "pipe failed"};
  pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fd[0]);
    dup2(pipe_fd[1], STDERR_FILENO);
    call();
    _exit(0);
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

}  // namespace tktest
