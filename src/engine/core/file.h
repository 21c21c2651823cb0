#pragma once
// TxbFile: the engine's only way to touch a file on disk. Table, memo and index files derive
// from it. It owns one POSIX descriptor and offers positioned reads and writes, flush, truncate,
// rename and one nestable byte-range lock that never waits.
//
// Share modes between cooperating processes: a shared open takes flock(LOCK_SH), an exclusive
// open flock(LOCK_EX), both non-blocking; a conflict is error 32 (sharing violation). Byte-range
// locks are open-file-description locks (F_OFD_SETLK): they belong to this object's descriptor,
// as locks belong to a handle on Windows, so a second object on the same file conflicts with the
// first even inside one process. A conflict is error 33. On a read-only descriptor the lock is a
// read lock (POSIX refuses write locks there); it still conflicts with every writer's lock.
//
// Errors: every failing operation raises ExbTableError through RaiseError(code, location,
// FileName) with the Windows error number the message table names (errno is mapped) and the
// location of the operation (1101 read, 1102 write, 1105 size, 1106 rename, 1107 open,
// 1108 create, 1109 truncate, 1111 flush). Lock and Unlock never raise: they return false and
// leave the code in LastError.
//
// Names: FileName is the full path as it is, letter case kept (on Linux another case names
// another file), for messages; I/O uses the same path (Path). Linux names are case-sensitive while
// xBase programs are not: when the exact name does not exist, a file of the same folder whose name
// matches without case is used.
//
// States: constructed (closed) -> Open/CreateNew -> open (listed in the registry) -> Close ->
// closed. A failed Open leaves the object closed. Close releases an outstanding lock at once.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

// Location numbers of the file operations, reported with their errors.
inline constexpr int kLocRead = 1101;
inline constexpr int kLocWrite = 1102;
inline constexpr int kLocSize = 1105;
inline constexpr int kLocRename = 1106;
inline constexpr int kLocOpen = 1107;
inline constexpr int kLocCreate = 1108;
inline constexpr int kLocTruncate = 1109;
inline constexpr int kLocFlush = 1111;

class TxbFile {
 public:
  // Does not open the file. Requires nothing; relative names are expanded against the current
  // directory.
  TxbFile(const std::string& fileName, bool shared, bool readWrite);
  virtual ~TxbFile();
  TxbFile(const TxbFile&) = delete;
  TxbFile& operator=(const TxbFile&) = delete;

  virtual bool Close();
  // Hands the error to the engine's error hook; never returns normally.
  virtual void RaiseError(int code, int location, const std::string& detail);
  virtual int64_t GetFileSize();
  // The size and the last change time (nanoseconds) of the open file, for telling whether
  // another program wrote it between two looks; {-1, -1} when it cannot be had. Never raises.
  std::pair<int64_t, int64_t> ChangeStamp() const noexcept;
  virtual void Flush();
  [[nodiscard]] virtual bool LockWholeFile();
  [[nodiscard]] virtual bool LockRegion(int64_t offset, int64_t length);
  // Reads up to count bytes; fewer at end of file set LastError to 221 without raising.
  virtual int64_t ReadAt(int64_t offset, void* buffer, int64_t count);
  virtual bool Rename(const std::string& newName);
  virtual void Open();
  // Creates the file (emptying an existing one) and opens it with this object's modes.
  virtual void CreateNew();
  virtual void Progress(int phase, int64_t position, int64_t total);
  // Allowed when ReadWrite and CanTruncate; otherwise raises code 5 at 1109.
  virtual void Truncate(int64_t size);
  [[nodiscard]] virtual bool Unlock();
  virtual void WriteAt(int64_t offset, const void* buffer, int64_t count);

  void CheckError(int code, int location);
  bool CanTruncate() const;
  void AddLockRef() { ++FLockCount; }

  const std::string& FileName() const { return FFileName; }
  const std::string& Path() const { return FPath; }
  int LastError() const { return FLastError; }
  void SetLastError(int code) { FLastError = code; }
  bool Existed() const { return FExisted; }
  bool Shared() const { return FShared; }
  bool ReadWrite() const { return FReadWrite; }
  bool Closed() const { return FClosed; }
  bool Dirty() const { return FDirty; }
  int LockCount() const { return FLockCount; }
  void SetLockCount(int count) { FLockCount = count; }
  int64_t Position() const { return FPosition; }
  int64_t BytesDone() const { return FBytesDone; }
  int64_t LockOffset() const { return FLockOffset; }
  int64_t LockLength() const { return FLockLength; }

  // Region of the whole-file lock.
  static constexpr int64_t kWholeFileLength = 0x7FFFFFFF;

 protected:
  int Handle() const { return FHandle; }

 private:
  friend class TxbFileColl;
  bool OsLock(int64_t offset, int64_t length, bool lock);
  void ShutdownClose() noexcept;
  void SetPath(const std::string& path);

  int FHandle = -1;
  int FLastError = 0;
  bool FExisted = false;
  std::string FFileName;
  std::string FPath;
  int64_t FPosition = 0;
  bool FShared;
  bool FReadWrite;
  int64_t FBytesDone = 0;
  int FLockCount = 0;
  bool FClosed = true;
  int64_t FLockOffset = 0;
  int64_t FLockLength = 0;
  bool FDirty = false;
};

// Releases one level of a file's byte-range lock when the scope ends, also when an exception
// passes. Construct it right after a lock call that succeeded. A failed unlock leaves its code
// in the file's LastError; destructors cannot report more.
class TxbFileUnlock {
 public:
  explicit TxbFileUnlock(TxbFile& file) : FFile(file) {}
  ~TxbFileUnlock() { (void)FFile.Unlock(); }
  TxbFileUnlock(const TxbFileUnlock&) = delete;
  TxbFileUnlock& operator=(const TxbFileUnlock&) = delete;

 private:
  TxbFile& FFile;
};

// The process-wide list of open file objects. It does not own them; at program end it releases
// every outstanding lock and closes every descriptor, even of objects that were leaked.
class TxbFileColl {
 public:
  static TxbFileColl& Instance();
  static bool Exists();
  int Count() const { return static_cast<int>(FItems.size()); }
  // Releases locks and closes handles of every listed file, then empties the list.
  void Shutdown() noexcept;

 private:
  friend class TxbFile;
  TxbFileColl() = default;
  void Add(TxbFile* file);
  void Remove(TxbFile* file);
  std::vector<TxbFile*> FItems;
};

// Maps an errno value to the Windows error number that the message table uses.
int MapErrno(int err, int fallback);

// The full path for a name: relative names are expanded against the current directory and
// "." and ".." are resolved lexically.
std::string ExpandFileName(const std::string& name);

// The existing path whose last component equals that of `path` without regard to case, or
// `path` itself when it exists or nothing matches.
std::string FindFileNoCase(const std::string& path);

// The path of a companion file (memo, index) of `tablePath` with extension `ext` (".FPT"): an
// existing file that matches without case, else a new name in the case style of the table's
// own file name (table.dbf -> table.fpt, TABLE.DBF -> TABLE.FPT).
std::string CompanionFileName(const std::string& tablePath, const std::string& ext);
// ext (".CDX") in the case style of the table's file name: ".cdx" for table.dbf, ".CDX" for
// TABLE.DBF (other Linux programs look for that name); as given for mixed case.
std::string CompanionExtension(const std::string& tablePath, const std::string& ext);

// ASCII upper-casing of a path (for comparing names without case).
std::string UpperPath(const std::string& path);

bool FileExists(const std::string& path);

// True when both names lead to the same file: the same inode when both exist (links and other
// spellings of a path included), else the same expanded path.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace orvane
