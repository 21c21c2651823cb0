// Feeds arbitrary bytes to the DBF header and descriptor reader, then reads a few records and
// every field of them. Any engine error is fine; a crash, hang or sanitizer report is not.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/core/errors.h"
#include "engine/table/fox_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/orvane-fuzz-" + std::to_string(getpid()) + ".dbf";
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return 0;
  if (::write(fd, data, size) != static_cast<ssize_t>(size)) {
    ::close(fd);
    return 0;
  }
  ::close(fd);
  try {
    orvane::TxbFoxFile t(path, true, false);
    for (int r = 1; r <= t.RecordCount() && r <= 64; ++r) {
      t.GoTo(r);
      for (int n = 1; n <= t.FieldCount(); ++n) {
        (void)t.GetDisplay(n);
        (void)t.GetNumber(n);
        (void)t.GetBytes(n);
      }
    }
    t.GoTo(orvane::kPosLast);
    t.GoTo(orvane::kPosPrior);
  } catch (const orvane::ExbEngineError&) {
  }
  return 0;
}
