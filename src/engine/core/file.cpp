/*
 * Gives table, memo and index files Windows-like behaviour on POSIX. File names are found
 * regardless of letter case, errno values become the DOS-style numbers of the code table, a
 * whole-file flock taken at open makes a file either shared or exclusive, and record locks are
 * nested open-file-description byte-range locks. Each TxbFile operation sets FLastError and passes
 * it to CheckError, which raises through the error hook. An open file is listed in a process-wide
 * TxbFileColl that is created on first use. At exit, that registry closes any files still open
 * without raising. Files are used by constructing, then Open or CreateNew, then reading, writing
 * and locking, then Close or destruction.
 */
#include "engine/core/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "engine/core/errors.h"

namespace orvane {
namespace {

// Created by the first successful Open or by Instance, and deleted by ShutdownRegistry at exit.
TxbFileColl* gRegistry = nullptr;

// Registered with atexit when the registry is created. It closes every listed descriptor through
// ShutdownClose, which never raises, and then frees the registry.
void ShutdownRegistry() {
  if (!gRegistry) return;
  gRegistry->Shutdown();
  delete gRegistry;
  gRegistry = nullptr;
}

// Case folding covers ASCII letters only. "CUST.DBF" equals "cust.dbf", but bytes above 127 must
// match exactly.
bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Windows reports a missing folder on the way as "path not found" (3) and a missing file as
// "file not found" (2); POSIX says ENOENT for both.
int OpenErrorCode(int err, const std::string& path) {
  if (err == ENOENT) {
    // For example, "/no/such/t.dbf" with /no/such missing gives 3, while "/data/t.dbf" in an
    // existing /data gives 2. A bare name has no parent and gives 2.
    std::string parent = std::filesystem::path(path).parent_path().string();
    if (!parent.empty() && !DirectoryExists(parent)) return kErrPathNotFound;
    return kErrFileNotFound;
  }
  return MapErrno(err, 100);
}

// A file whose mode has no write bit for anyone is read-only for every user, root included,
// as the read-only attribute is on Windows.
bool IsReadOnlyFile(const struct stat& st) {
  // 0222 selects the write bits of owner, group and others. Mode 0444 is read-only; 0644 is not.
  return (st.st_mode & 0222) == 0;
}

}  // namespace

// Translates errno into the numbers the code table knows, so messages read like their Windows
// counterparts. 0 stays 0, meaning no error. Anything unlisted becomes fallback, which callers set
// to 100 for reads, 101 for writes or 33 for locks.
int MapErrno(int err, int fallback) {
  switch (err) {
    case 0:
      return 0;
    case ENOENT:
      return kErrFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kErrPathNotFound;
    case EMFILE:
    case ENFILE:
      return kErrTooManyFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EBADF:
      return kErrAccessDenied;
    case EWOULDBLOCK:
      return kErrSharingViolation;
    case EEXIST:
      return 183;
    case EROFS:
      return 150;
    case EIO:
      return 162;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return 101;
    default:
      return fallback;
  }
}

// A relative name is joined to the current folder, and stays relative if that folder cannot be
// read. Normalising is purely textual and does not resolve links. For example, "data/../t.dbf" in
// /home/u gives "/home/u/t.dbf". A trailing slash is dropped except on "/".
std::string ExpandFileName(const std::string& name) {
  std::filesystem::path p(name);
  if (p.is_relative()) {
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (!ec) p = cwd / p;
  }
  std::string out = p.lexically_normal().string();
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// True for anything stat can reach through links, folders included.
bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// When both paths exist, identity is decided by device and inode, so a hard link or symlink
// matches its target. Otherwise the expanded names are compared as text. An empty name never
// matches.
bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return ExpandFileName(a) == ExpandFileName(b);
}

// Only the last component is matched without regard to case; folder names must already be spelled
// right. The first matching directory entry wins. When nothing matches, the path comes back
// unchanged.
std::string FindFileNoCase(const std::string& path) {
  if (FileExists(path)) return path;
  std::filesystem::path p(path);
  std::string dir = p.parent_path().string();
  std::string name = p.filename().string();
  if (name.empty()) return path;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return path;
  std::string found;
  while (struct dirent* e = ::readdir(d)) {
    if (EqualNoCase(e->d_name, name)) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  if (found.empty()) return path;
  return (p.parent_path() / found).string();
}

// Gives ext the case style of the table name. For example, "CUST.DBF" with ".cdx" gives ".CDX",
// and "cust.dbf" gives ".cdx". A mixed style such as "Cust.Dbf" leaves ext as passed.
std::string CompanionExtension(const std::string& tablePath, const std::string& ext) {
  std::filesystem::path p(tablePath);
  // The case style of the table's extension, else of its stem.
  std::string style = p.extension().string();
  if (style.size() <= 1) style = p.stem().string();
  bool hasLower =
      std::any_of(style.begin(), style.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  bool hasUpper =
      std::any_of(style.begin(), style.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  std::string e = ext;
  for (char& c : e) {
    if (hasLower && !hasUpper && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (hasUpper && !hasLower && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return e;
}

// Returns an existing companion file under whatever case it has. Failing that, it returns the name
// to create, cased to match the table.
std::string CompanionFileName(const std::string& tablePath, const std::string& ext) {
  std::filesystem::path p(tablePath);
  std::string stem = p.stem().string();
  std::string wanted = (p.parent_path() / (stem + ext)).string();
  std::string found = FindFileNoCase(wanted);
  if (FileExists(found)) return found;
  return (p.parent_path() / (stem + CompanionExtension(tablePath, ext))).string();
}

// ASCII only; other bytes are kept.
std::string UpperPath(const std::string& path) {
  std::string out = path;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

// ---------------------------------------------------------------------------------------------

TxbFile::TxbFile(const std::string& fileName, bool shared, bool readWrite)
    : FShared(shared), FReadWrite(readWrite) {
  // The name is made absolute and case-resolved once here. FExisted records whether the file was
  // there at construction.
  SetPath(FindFileNoCase(ExpandFileName(fileName)));
  FExisted = FileExists(FPath);
}

// Close is a no-op on a file that is already closed.
TxbFile::~TxbFile() {
  Close();
}

// Both fields hold the same path. FFileName is the detail that CheckError puts into error
// messages.
void TxbFile::SetPath(const std::string& path) {
  FPath = path;
  FFileName = path;
}

// Setting the count to 1 makes the single Unlock call release the OS region lock, however deeply
// it was nested. Closing the descriptor also drops the flock taken in Open, since the descriptor
// is opened with O_CLOEXEC and never duplicated.
bool TxbFile::Close() {
  if (FClosed) return true;
  if (FLockCount > 0) {
    FLockCount = 1;
    (void)Unlock();
  }
  FLastError = 0;
  if (gRegistry) gRegistry->Remove(this);
  ::close(FHandle);
  FHandle = -1;
  FClosed = true;
  FPosition = 0;
  FLockCount = 0;
  return true;
}

void TxbFile::RaiseError(int code, int location, const std::string& detail) {
  orvane::RaiseError(code, location, detail);
}

// Zero means success. errno is cleared so the raise cannot leave a stale value for the handler.
void TxbFile::CheckError(int code, int location) {
  if (code == 0) return;
  errno = 0;
  RaiseError(code, location, FFileName);
  // An overriding RaiseError must not return; if it does, the failure still stops the caller.
  orvane::RaiseError(code, location, FFileName);
}

// Reopens a file that is already open. Each check below runs only if the earlier ones passed. On
// any failure the descriptor is closed, the object stays closed and unregistered, and the error is
// raised at the end.
void TxbFile::Open() {
  FLastError = 0;
  if (!FClosed) Close();
  // The case of a file may have changed since construction (created by another program).
  SetPath(FindFileNoCase(FPath));
  // O_NONBLOCK: opening a FIFO would wait for a writer. Only regular files are tables, memos
  // and indexes; a FIFO, a device or a folder is refused as access denied.
  int fd = ::open(FPath.c_str(), (FReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    FLastError = OpenErrorCode(errno, FPath);
  } else {
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      FLastError = MapErrno(errno, 100);
    } else if (!S_ISREG(st.st_mode)) {
      FLastError = kErrAccessDenied;
    } else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
      FLastError = MapErrno(errno, 100);
    } else if (FReadWrite && IsReadOnlyFile(st)) {
      FLastError = kErrAccessDenied;
    } else if (::flock(fd, (FShared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
      FLastError = errno == EWOULDBLOCK ? kErrSharingViolation : MapErrno(errno, 100);
    }
    if (FLastError != 0) ::close(fd);
  }
  if (FLastError == 0) {
    FHandle = fd;
    FPosition = 0;
    FClosed = false;
    FLockCount = 0;
    FDirty = false;
    if (!gRegistry) {
      gRegistry = new TxbFileColl();
      std::atexit(ShutdownRegistry);
    }
    gRegistry->Add(this);
  }
  CheckError(FLastError, kLocOpen);
}

// Refuses an existing folder, device or read-only file with 5. The file is emptied only after an
// exclusive flock succeeds. It is then closed and reopened through Open with the configured
// sharing and mode.
void TxbFile::CreateNew() {
  FLastError = 0;
  if (!FClosed) Close();
  SetPath(FindFileNoCase(FPath));
  struct stat st;
  if (::stat(FPath.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || IsReadOnlyFile(st))) {
    FLastError = kErrAccessDenied;
  } else {
    int fd = ::open(FPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
      FLastError = OpenErrorCode(errno, FPath);
    } else {
      // Never empty a file that another program holds open.
      if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        FLastError = errno == EWOULDBLOCK ? kErrSharingViolation : MapErrno(errno, 101);
      else if (::ftruncate(fd, 0) != 0)
        FLastError = MapErrno(errno, 101);
      ::close(fd);
    }
  }
  CheckError(FLastError, kLocCreate);
  FExisted = true;
  Open();
}

// Positional reads, so no seek state is shared. The loop retries EINTR and stops at end of file. A
// short read is not raised: FLastError becomes 221 only after CheckError. For example, ReadAt(90,
// buf, 32) on a 100-byte file returns 10 with FLastError 221, and FPosition 122.
int64_t TxbFile::ReadAt(int64_t offset, void* buffer, int64_t count) {
  FLastError = 0;
  FBytesDone = 0;
  if (FClosed) {
    FLastError = 103;
  } else if (offset < 0 || count < 0) {
    FLastError = 100;
  } else {
    auto* p = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
      ssize_t n = ::pread(FHandle, p + done, static_cast<size_t>(count - done), offset + done);
      if (n < 0) {
        if (errno == EINTR) continue;
        FLastError = MapErrno(errno, 100);
        break;
      }
      if (n == 0) break;
      done += n;
    }
    FBytesDone = done;
    if (FLastError == 0) FPosition = offset + count;
  }
  CheckError(FLastError, kLocRead);
  if (FBytesDone < count) FLastError = kErrShortRead;
  return FBytesDone;
}

// A pwrite that writes nothing is treated as error 101, so the loop cannot spin. Writing through a
// read-only handle gives 5, and a closed file gives 103.
void TxbFile::WriteAt(int64_t offset, const void* buffer, int64_t count) {
  FLastError = 0;
  FBytesDone = 0;
  if (FClosed) {
    FLastError = 103;
  } else if (!FReadWrite) {
    FLastError = kErrAccessDenied;
  } else if (offset < 0 || count < 0) {
    FLastError = 101;
  } else {
    const auto* p = static_cast<const uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
      ssize_t n = ::pwrite(FHandle, p + done, static_cast<size_t>(count - done), offset + done);
      if (n < 0) {
        if (errno == EINTR) continue;
        FLastError = MapErrno(errno, 101);
        break;
      }
      if (n == 0) {
        FLastError = 101;
        break;
      }
      done += n;
    }
    FBytesDone = done;
    if (FLastError == 0) {
      FPosition = offset + count;
      FDirty = true;
    }
  }
  CheckError(FLastError, kLocWrite);
}

// Never raises. Returns {-1, -1} when the file is closed or fstat fails. Otherwise it returns the
// size and the modification time in nanoseconds, and two stamps differ when either has changed.
std::pair<int64_t, int64_t> TxbFile::ChangeStamp() const noexcept {
  struct stat st;
  if (FClosed || ::fstat(FHandle, &st) != 0) return {-1, -1};
  return {st.st_size, static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

int64_t TxbFile::GetFileSize() {
  FLastError = 0;
  struct stat st;
  int64_t size = 0;
  if (FClosed)
    FLastError = 103;
  else if (::fstat(FHandle, &st) != 0)
    FLastError = MapErrno(errno, 100);
  else
    size = st.st_size;
  CheckError(FLastError, kLocSize);
  return size;
}

// EINVAL means the descriptor cannot be synced and is not an error. Closed or read-only files skip
// the sync. FDirty is cleared before any error is raised.
void TxbFile::Flush() {
  FLastError = 0;
  if (!FClosed && FReadWrite && ::fdatasync(FHandle) != 0 && errno != EINVAL)
    FLastError = MapErrno(errno, 101);
  FDirty = false;
  CheckError(FLastError, kLocFlush);
}

// A shared file may be cut only while this handle holds the whole-file lock from LockWholeFile;
// see CanTruncate.
void TxbFile::Truncate(int64_t size) {
  FLastError = 0;
  if (FClosed)
    FLastError = 103;
  else if (!FReadWrite || !CanTruncate() || size < 0)
    FLastError = kErrAccessDenied;
  else if (::ftruncate(FHandle, size) != 0)
    FLastError = MapErrno(errno, 101);
  CheckError(FLastError, kLocTruncate);
}

// An exclusive file can always be cut. A shared one needs at least one held lock level on exactly
// offset 0 and kWholeFileLength.
bool TxbFile::CanTruncate() const {
  if (!FShared) return true;
  return FLockCount > 0 && FLockOffset == 0 && FLockLength == kWholeFileLength;
}

// Closes first, which drops every lock. Then it renames and reopens under the new name, or under
// the old one when the rename failed.
bool TxbFile::Rename(const std::string& newName) {
  FLastError = 0;
  Close();
  std::string target = ExpandFileName(newName);
  bool ok = false;
  // Windows refuses to rename onto an existing file; POSIX rename would replace it silently.
  if (::renameat2(AT_FDCWD, FPath.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    ok = true;
  } else if (errno == EINVAL || errno == ENOSYS) {
    if (FileExists(target)) {
      errno = EEXIST;
    } else if (::rename(FPath.c_str(), target.c_str()) == 0) {
      ok = true;
    }
  }
  if (ok)
    SetPath(target);
  else
    FLastError = OpenErrorCode(errno, target);
  // Saved because Open resets FLastError to 0.
  int renameError = FLastError;
  Open();
  CheckError(renameError, kLocRename);
  return ok;
}

// Uses open-file-description locks, which belong to the descriptor and not the process. Two
// TxbFile objects on one file in the same process therefore exclude each other. The call never
// waits, and a conflict gives 33. l_pid must be 0 for this lock kind.
bool TxbFile::OsLock(int64_t offset, int64_t length, bool lock) {
  struct flock fl {};
  fl.l_type = static_cast<short>(lock ? (FReadWrite ? F_WRLCK : F_RDLCK) : F_UNLCK);
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = length;
  fl.l_pid = 0;
  if (::fcntl(FHandle, F_OFD_SETLK, &fl) == 0) return true;
  FLastError = (errno == EAGAIN || errno == EACCES) ? kErrLockViolation : MapErrno(errno, 33);
  return false;
}

// Exclusive files only count levels, because their flock already keeps others out. Shared files
// take the OS lock on the first level and count repeats of the same region. For example,
// LockRegion(10, 5) twice gives count 2, and LockRegion(20, 5) then fails with 33. If the OS lock
// fails, the count stays 0.
bool TxbFile::LockRegion(int64_t offset, int64_t length) {
  FLastError = 0;
  if (FClosed) {
    FLastError = 103;
  } else if (!FShared) {
    ++FLockCount;
    FLockOffset = offset;
    FLockLength = length;
  } else if (FLockCount <= 0) {
    FLockOffset = offset;
    FLockLength = length;
    if (OsLock(offset, length, true)) FLockCount = 1;
  } else if (offset == FLockOffset && length == FLockLength) {
    ++FLockCount;
  } else {
    FLastError = kErrLockViolation;
  }
  return FLastError == 0;
}

// An exclusive file returns true without taking a level, so no matching Unlock is needed.
bool TxbFile::LockWholeFile() {
  if (!FShared) return true;
  return LockRegion(0, kWholeFileLength);
}

// Releases the OS lock only on the last level of a shared file. With no level held it returns true
// and does nothing. If the release fails, the count is kept.
bool TxbFile::Unlock() {
  FLastError = 0;
  if (FLockCount > 0) {
    if (FShared && FLockCount == 1 && !FClosed) OsLock(FLockOffset, FLockLength, false);
    if (FLastError == 0) --FLockCount;
  }
  return FLastError == 0;
}

// Default does nothing.
void TxbFile::Progress(int, int64_t, int64_t) {}

// Exit-time close. It never raises and does not touch the registry, because Shutdown clears the
// list itself. Destructors that run later find FClosed set and return.
void TxbFile::ShutdownClose() noexcept {
  if (FClosed) return;
  if (FLockCount > 0 && FShared) OsLock(FLockOffset, FLockLength, false);
  FLockCount = 0;
  ::close(FHandle);
  FHandle = -1;
  FClosed = true;
  FPosition = 0;
}

// ---------------------------------------------------------------------------------------------

TxbFileColl& TxbFileColl::Instance() {
  if (!gRegistry) {
    gRegistry = new TxbFileColl();
    std::atexit(ShutdownRegistry);
  }
  return *gRegistry;
}

// Reports whether the registry exists, without creating it.
bool TxbFileColl::Exists() {
  return gRegistry != nullptr;
}

// No duplicate check. Open closes, and so unlists, a file before listing it again, so each open
// file appears once.
void TxbFileColl::Add(TxbFile* file) {
  FItems.push_back(file);
}

// Removes the first match; a file that is not listed is ignored.
void TxbFileColl::Remove(TxbFile* file) {
  auto it = std::find(FItems.begin(), FItems.end(), file);
  if (it != FItems.end()) FItems.erase(it);
}

// Only descriptors are closed here; the TxbFile objects remain owned by their users.
void TxbFileColl::Shutdown() noexcept {
  for (TxbFile* f : FItems) f->ShutdownClose();
  FItems.clear();
}

}  // namespace orvane
