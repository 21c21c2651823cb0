/*
 * Implements the helpers the test header declares. TempDir makes a unique folder under TMPDIR, or
 * /tmp, in its constructor and deletes it with everything below it in its destructor, so a test's
 * files live as long as the object. The file helpers read and write whole files in binary and
 * throw std::runtime_error when the stream fails, and the text variants go through the byte ones.
 * CorpusDir finds the corpus folder from the environment or the build default, and RunCommand
 * collects a shell command's standard output through popen.
 */
#include "support/temp_dir.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace orvane::test {

TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp replaces the six trailing X characters, so the
  // pattern must end with them.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/orvane-test-XXXXXX";
  // mkdtemp writes the generated name into its argument, so the pattern is copied into a writable,
  // NUL-terminated buffer.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  FPath = buf.data();
}

TempDir::~TempDir() {
  // Errors are collected in ec and ignored, so the destructor does not throw when the folder or an
  // entry is already gone.
  std::error_code ec;
  // Restore write bits so that read-only fixtures can be removed.
  for (auto& e : std::filesystem::recursive_directory_iterator(FPath, ec))
    chmod(e.path().c_str(), 0700);
  std::filesystem::remove_all(FPath, ec);
}

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

void WriteFileText(const std::string& path, const std::string& text) {
  WriteFileBytes(path, Bytes(text.begin(), text.end()));
}

Bytes ReadFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string ReadFileText(const std::string& path) {
  Bytes b = ReadFileBytes(path);
  return std::string(b.begin(), b.end());
}

std::string CorpusDir() {
  const char* env = getenv("ORVANE_CORPUS");
  // A non-empty ORVANE_CORPUS overrides the folder compiled in as ORVANE_CORPUS_DIR.
  std::string dir = env && *env ? env : ORVANE_CORPUS_DIR;
  std::error_code ec;
  // canonical resolves symbolic links and relative parts, so tests get an absolute path.
  if (std::filesystem::is_directory(dir, ec)) return std::filesystem::canonical(dir, ec).string();
  return std::string();
}

int RunCommand(const std::string& command, std::string* out) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  // pclose gives a wait status, and only a normal exit yields the command's exit code; a command
  // ended by a signal gives -1.
  int status = pclose(p);
  if (out) *out = std::move(text);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace orvane::test
