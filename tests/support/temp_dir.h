#pragma once
// Test helpers: a temporary folder removed at the end of the test, whole-file reads and writes,
// and the location of the shared compatibility corpus.

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return FPath; }
  std::string File(const std::string& name) const { return FPath + "/" + name; }

 private:
  std::string FPath;
};

using Bytes = std::vector<uint8_t>;

void WriteFileBytes(const std::string& path, const Bytes& bytes);
void WriteFileText(const std::string& path, const std::string& text);
Bytes ReadFileBytes(const std::string& path);
std::string ReadFileText(const std::string& path);

// The corpus folder, or an empty string when it is not there (tests then skip).
std::string CorpusDir();

// Runs a shell command, returns its exit status; stdout goes to *out when given.
int RunCommand(const std::string& command, std::string* out = nullptr);

}  // namespace orvane::test
