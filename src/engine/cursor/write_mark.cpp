// TxbWriteMark: the being-written mark beside a table (write_mark.h).

#include "engine/cursor/write_mark.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>
#include <sstream>

namespace orvane {

namespace {

constexpr const char* kMarkSuffix = ".orvane-writing";
constexpr const char* kWrite = "write";
constexpr const char* kIndex = "index";
constexpr const char* kDone = "done";
// Tries of Begin against marks that vanish between open and lock; each vanishing needs another
// writer to end in between, so a few are plenty.
constexpr int kJoinAttempts = 8;

// Whether fd is still the file at path (the mark was not removed or replaced meanwhile).
bool SameFile(int fd, const std::string& path) {
  struct stat held;
  struct stat named;
  return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  off_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
    at += n;
  }
  return text;
}

// The sessions of a mark's text that have no "done", and their index files.
TxbInterruptedWrite CutShort(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  std::vector<std::string> order;
  std::set<std::string> done;
  std::vector<std::pair<std::string, std::string>> indexes;  // session, path
  while (std::getline(lines, line)) {
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    const std::string word = line.substr(0, space);
    const std::string rest = line.substr(space + 1);
    if (word == kWrite) {
      order.push_back(rest);
    } else if (word == kDone) {
      done.insert(rest);
    } else if (word == kIndex) {
      const size_t second = rest.find(' ');
      if (second != std::string::npos)
        indexes.emplace_back(rest.substr(0, second), rest.substr(second + 1));
    }
  }
  TxbInterruptedWrite result;
  for (const std::string& session : order) result.Found = result.Found || !done.count(session);
  for (const auto& [session, path] : indexes) {
    if (done.count(session)) continue;
    if (std::find(result.Indexes.begin(), result.Indexes.end(), path) == result.Indexes.end())
      result.Indexes.push_back(path);
  }
  return result;
}

std::string NextSessionName() {
  static unsigned counter = 0;
  return std::to_string(::getpid()) + "." + std::to_string(++counter);
}

std::string IndexLine(const std::string& session, const std::string& path) {
  return std::string(kIndex) + " " + session + " " + path + "\n";
}

}  // namespace

std::string WriteMarkPathOf(const std::string& tablePath) {
  return tablePath + kMarkSuffix;
}

void TxbWriteMark::Begin(const std::string& tablePath, const std::vector<std::string>& indexPaths) {
  if (FBegun) return;
  FBegun = true;
  FPath = WriteMarkPathOf(tablePath);
  FSession = NextSessionName();
  FIndexes.clear();
  if (!Join()) return;
  std::string lines = std::string(kWrite) + " " + FSession + "\n";
  for (const std::string& path : indexPaths) {
    if (std::find(FIndexes.begin(), FIndexes.end(), path) != FIndexes.end()) continue;
    FIndexes.push_back(path);
    lines += IndexLine(FSession, path);
  }
  Append(lines);
  // The mark must outlive a crash of the whole machine as well as of this process.
  (void)::fdatasync(FHandle);
}

// Opens (or creates) the mark and takes the shared lock on the file the path still names.
bool TxbWriteMark::Join() {
  for (int attempt = 0; attempt < kJoinAttempts; ++attempt) {
    const int fd = ::open(FPath.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_SH) == 0 && SameFile(fd, FPath)) {
      FHandle = fd;
      return true;
    }
    ::close(fd);
  }
  return false;
}

void TxbWriteMark::Append(const std::string& line) {
  if (FHandle >= 0) (void)WriteAll(FHandle, line);
}

void TxbWriteMark::AddIndex(const std::string& indexPath) {
  if (!FBegun || std::find(FIndexes.begin(), FIndexes.end(), indexPath) != FIndexes.end()) return;
  FIndexes.push_back(indexPath);
  Append(IndexLine(FSession, indexPath));
}

void TxbWriteMark::End() {
  if (FHandle >= 0) {
    Append(std::string(kDone) + " " + FSession + "\n");
    // Linux drops the shared lock while it converts it: a writer waiting meanwhile wins, and
    // the mark then stays for the last one to end.
    if (::flock(FHandle, LOCK_EX | LOCK_NB) == 0 && SameFile(FHandle, FPath) &&
        !CutShort(ReadAll(FHandle)).Found)
      (void)::unlink(FPath.c_str());
  }
  Abandon();
}

void TxbWriteMark::Abandon() {
  if (FHandle >= 0) ::close(FHandle);
  FHandle = -1;
  FBegun = false;
}

TxbInterruptedWrite InspectWriteMark(const std::string& tablePath) {
  const std::string path = WriteMarkPathOf(tablePath);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  TxbInterruptedWrite result;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, path)) {
    result = CutShort(ReadAll(fd));
    if (!result.Found) (void)::unlink(path.c_str());
  }
  ::close(fd);
  return result;
}

void ReplaceWriteMark(const std::string& tablePath, const std::vector<std::string>& unchecked) {
  const std::string path = WriteMarkPathOf(tablePath);
  if (unchecked.empty()) {
    (void)::unlink(path.c_str());
    return;
  }
  const std::string session = NextSessionName();
  std::string text = std::string(kWrite) + " " + session + "\n";
  for (const std::string& index : unchecked) text += IndexLine(session, index);
  const std::string temp = path + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const bool written = WriteAll(fd, text) && ::fdatasync(fd) == 0;
  ::close(fd);
  if (!written || std::rename(temp.c_str(), path.c_str()) != 0) (void)::unlink(temp.c_str());
}

}  // namespace orvane
