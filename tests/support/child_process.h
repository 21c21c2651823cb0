#pragma once
// Runs a function in a forked child and returns its exit status (or -1 when it crashed). Used
// to check what another process sees of share modes and byte-range locks.

#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <functional>

namespace orvane::test {

inline int RunInChild(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    int rc = 100;
    try {
      rc = body();
    } catch (...) {
      rc = 101;
    }
    _exit(rc);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace orvane::test
