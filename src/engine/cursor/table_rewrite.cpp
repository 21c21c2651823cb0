// TxbTableRewrite: new versions of a table's files in a work folder, committed all together.

#include "engine/cursor/table_rewrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/core/errors.h"
#include "engine/core/file.h"
#include "engine/core/text.h"

namespace orvane {

namespace {

constexpr const char* kWorkSuffix = ".orvane-work";
constexpr const char* kLockName = "LOCK";
constexpr const char* kCommitName = "COMMIT";
constexpr const char* kCommitTemp = "COMMIT.tmp";
constexpr const char* kCommitEnd = "end";

TxbRewriteHook gHook = nullptr;

void CallHook(int step) {
  if (gHook != nullptr) gHook(step);
}

[[noreturn]] void RaiseErrno(int location, const std::string& path) {
  RaiseError(MapErrno(errno, location == kLocRead ? 100 : 101), location, path);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// fsync of a file or a folder; folders of file systems that cannot sync them are let pass.
void SyncPath(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) RaiseErrno(kLocFlush, path);
  const int rc = ::fsync(fd);
  const int err = errno;
  ::close(fd);
  if (rc != 0 && err != EINVAL && err != EROFS) {
    errno = err;
    RaiseErrno(kLocFlush, path);
  }
}

std::string FolderOfPath(const std::string& path) {
  return std::filesystem::path(path).parent_path().string();
}

std::string NameOfPath(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// Removes the files of a flat folder and the folder; errors are ignored (a folder that stays
// behind is removed by the next recovery).
void RemoveFlatFolder(const std::string& folder) noexcept {
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (struct dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      ::unlink((folder + "/" + name).c_str());
    }
    ::closedir(dir);
  }
  ::rmdir(folder.c_str());
}

// The pairs of a whole commit record; false when the record is absent or cut short.
bool ReadCommitRecord(const std::string& folder,
                      std::vector<std::pair<std::string, std::string>>& files) {
  std::ifstream in(folder + "/" + kCommitName, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (line == kCommitEnd) return true;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) return false;
    files.emplace_back(line.substr(0, tab), line.substr(tab + 1));
  }
  return false;
}

// Step 3: every new file still in the folder goes over its original.
void ApplyCommit(const std::string& folder,
                 const std::vector<std::pair<std::string, std::string>>& files) {
  std::set<std::string> folders;
  for (const auto& [name, target] : files) {
    const std::string source = folder + "/" + name;
    if (!FileExists(source)) continue;
    if (::rename(source.c_str(), target.c_str()) != 0) RaiseErrno(kLocRename, target);
    folders.insert(FolderOfPath(target));
    CallHook(3);
  }
  for (const std::string& f : folders) SyncPath(f);
}

}  // namespace

std::string RewriteFolderOf(const std::string& tablePath) {
  return tablePath + kWorkSuffix;
}

void SetRewriteHook(TxbRewriteHook hook) {
  gHook = hook;
}

TxbTableRewrite::TxbTableRewrite(const std::string& tablePath)
    : FFolder(RewriteFolderOf(tablePath)) {
  if (IsFolder(FFolder)) {
    // The table is open here without sharing, so no other process is rewriting it; a folder
    // left by a crash after its commit record would have been finished when the table opened.
    std::vector<std::pair<std::string, std::string>> pending;
    if (ReadCommitRecord(FFolder, pending))
      RaiseError(kErrAccessDenied, kLocCreate,
                 FFolder + " (an interrupted rewrite; reopen the table)");
    RemoveFlatFolder(FFolder);
  }
  if (::mkdir(FFolder.c_str(), 0777) != 0) RaiseErrno(kLocCreate, FFolder);
  const std::string lock = FFolder + "/" + kLockName;
  FLockHandle = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (FLockHandle < 0 || ::flock(FLockHandle, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    RemoveFolder();
    errno = err;
    RaiseErrno(kLocCreate, lock);
  }
}

TxbTableRewrite::~TxbTableRewrite() {
  // Before the commit record the originals are untouched and the new files go. After it, a
  // folder that is still here holds files that recovery must still move: it stays.
  if (!FCommitted) {
    RemoveFolder();
  } else if (FLockHandle >= 0) {
    ::close(FLockHandle);
    FLockHandle = -1;
  }
}

void TxbTableRewrite::RemoveFolder() noexcept {
  RemoveFlatFolder(FFolder);
  if (FLockHandle >= 0) ::close(FLockHandle);
  FLockHandle = -1;
}

std::string TxbTableRewrite::Add(const std::string& target) {
  const std::string name = NameOfPath(target);
  for (const auto& file : FFiles)
    if (UpperText(file.first) == UpperText(name)) RaiseError(183, kLocCreate, FFolder + "/" + name);
  FFiles.emplace_back(name, target);
  return FFolder + "/" + name;
}

std::string TxbTableRewrite::Scratch(const std::string& name) const {
  return FFolder + "/" + name;
}

void TxbTableRewrite::Commit() {
  for (const auto& file : FFiles) SyncPath(FFolder + "/" + file.first);
  SyncPath(FFolder);
  CallHook(1);

  std::ostringstream record;
  for (const auto& [name, target] : FFiles) record << name << '\t' << target << '\n';
  record << kCommitEnd << '\n';
  const std::string text = record.str();
  const std::string temp = FFolder + "/" + kCommitTemp;
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) RaiseErrno(kLocCreate, temp);
  const ssize_t n = ::write(fd, text.data(), text.size());
  if (n != static_cast<ssize_t>(text.size())) {
    const int err = n < 0 ? errno : ENOSPC;
    ::close(fd);
    errno = err;
    RaiseErrno(kLocWrite, temp);
  }
  if (::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    errno = err;
    RaiseErrno(kLocFlush, temp);
  }
  ::close(fd);
  const std::string commit = FFolder + "/" + kCommitName;
  if (::rename(temp.c_str(), commit.c_str()) != 0) RaiseErrno(kLocRename, commit);
  SyncPath(FFolder);
  FCommitted = true;
  CallHook(2);

  ApplyCommit(FFolder, FFiles);
  RemoveFolder();
}

void RecoverTableRewrite(const std::string& fileName) {
  const size_t begin = fileName.find_first_not_of(" \t");
  if (begin == std::string::npos) return;
  std::string name = fileName.substr(begin, fileName.find_last_not_of(" \t") - begin + 1);
  if (!std::filesystem::path(name).has_extension()) name += ".DBF";
  const std::string path = FindFileNoCase(ExpandFileName(name));
  const std::string folder = RewriteFolderOf(path);
  if (!IsFolder(folder)) return;
  const std::string lock = folder + "/" + kLockName;
  const int fd = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
  if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return;  // the rewrite is still running in another process
  }
  struct TxbCloser {
    int Fd;
    ~TxbCloser() {
      if (Fd >= 0) ::close(Fd);
    }
  } closer{fd};
  std::vector<std::pair<std::string, std::string>> files;
  if (ReadCommitRecord(folder, files)) ApplyCommit(folder, files);
  RemoveFlatFolder(folder);
}

}  // namespace orvane
