#pragma once
// Test helper: the counters of this process in /proc/self/io, for tests that show a walk or a
// build costs system calls per megabyte rather than per record.

#include <fstream>
#include <string>

namespace orvane::test {

// The value of key ("syscr:" read calls, "syscw:" write calls) so far; -1 when the kernel does
// not count it.
inline long long ProcessIoCount(const std::string& key) {
  std::ifstream io("/proc/self/io");
  std::string name;
  long long value = 0;
  while (io >> name >> value)
    if (name == key) return value;
  return -1;
}

}  // namespace orvane::test
