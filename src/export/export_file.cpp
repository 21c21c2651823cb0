/*
 * Buffers a writer's output and writes it to a POSIX file descriptor, turning UTF-16LE into UTF-8
 * on the way when the file is opened for UTF-8. Write, WriteUtf16 and Reserve/Commit fill FBuffer.
 * Once it holds kBufferSize bytes, Flush waits for the previous write, converts the buffer, swaps
 * it with FWriting and starts WriteAll on a helper thread, so the next buffer fills while the last
 * one is written. Close waits, converts with last set, writes the rest synchronously and, in the
 * append modes, cuts the file at the current offset.
 */
#include "export/export_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "dataset/db_types.h"
#include "engine/core/bytes.h"
#include "engine/core/text.h"
#include "engine/core/unicode.h"

namespace orvane {
namespace {

// The flush threshold; Reserve grows the buffer to at least 1.25 times this, so a Commit that goes
// a little past it seldom has to reallocate.
constexpr size_t kBufferSize = 1 << 20;

// Low byte first: U+00E9 gives the bytes E9 00.
void PutUnit(std::string& out, char16_t unit) {
  out += static_cast<char>(unit & 0xFF);
  out += static_cast<char>(unit >> 8);
}

}  // namespace

void AppendUtf16Le(std::string& out, std::string_view utf8) {
  size_t pos = 0;
  while (pos < utf8.size()) {
    // A run of ASCII characters is widened in one pass.
    const size_t end = pos + AsciiPrefix(utf8.data() + pos, utf8.size() - pos);
    // Each ASCII byte becomes its own value followed by a zero byte.
    if (end > pos) {
      const size_t base = out.size();
      out.resize(base + 2 * (end - pos));
      char* unit = out.data() + base;
      for (size_t i = pos; i < end; ++i, unit += 2) {
        unit[0] = utf8[i];
        unit[1] = '\0';
      }
      pos = end;
      continue;
    }
    const char32_t c = NextUtf8Char(utf8, pos);
    // Code points from U+10000 become a surrogate pair: U+1F600 gives v = 0xF600, high 0xD800 +
    // 0x3D = 0xD83D, low 0xDC00 + 0x200 = 0xDE00.
    if (c >= 0x10000) {
      const char32_t v = c - 0x10000;
      PutUnit(out, static_cast<char16_t>(0xD800 + (v >> 10)));
      PutUnit(out, static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      PutUnit(out, static_cast<char16_t>(c));
    }
  }
}

std::string Utf16Le(std::string_view utf8) {
  std::string out;
  // Twice the UTF-8 length is always enough: one-, two- and three-byte sequences give one unit,
  // and four-byte sequences give two.
  out.reserve(utf8.size() * 2);
  AppendUtf16Le(out, utf8);
  return out;
}

TExportFile::TExportFile(std::string fileName, TExportFileMode mode, std::string_view tail,
                         TTextEncoding encoding)
    : FFileName(std::move(fileName)), FUtf8(encoding == TTextEncoding::Utf8) {
  // The old file's removal result is ignored, so a missing file is no error; the new file is then
  // created from scratch.
  if (mode == TExportFileMode::Create) {
    ::unlink(FFileName.c_str());
    FHandle = ::open(FFileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (FHandle < 0) Fail("Cannot create file", errno);
    return;
  }
  FHandle = ::open(FFileName.c_str(), O_RDWR | O_CLOEXEC);
  if (FHandle < 0) Fail("Cannot open file", errno);
  // Both append modes truncate on Close, because AppendBefore may write fewer bytes than the tail
  // it starts over.
  FTruncateOnClose = true;
  const off_t size = ::lseek(FHandle, 0, SEEK_END);
  if (size < 0) Fail("Cannot open file", errno);
  FAtStart = size == 0;
  if (mode == TExportFileMode::AppendAtEnd) return;

  // The tail arrives as UTF-16LE; for a UTF-8 file it is converted with last set, so nothing stays
  // in FPending16, and the result is compared with the bytes on disk.
  std::string tailBytes(tail);
  if (FUtf8) {
    TBuffer converted;
    converted.Data = std::make_unique<char[]>(tail.size() + 1);
    converted.Capacity = tail.size() + 1;
    std::memcpy(converted.Data.get(), tail.data(), tail.size());
    converted.Size = tail.size();
    ToUtf8(converted, true);
    tailBytes.assign(converted.Data.get(), converted.Size);
  }
  tail = tailBytes;
  std::string found(tail.size(), '\0');
  // The tail must be the file's last bytes; a 10-byte tail in a 4-byte file gives start -6, and
  // the file is refused.
  const off_t start = size - static_cast<off_t>(tail.size());
  const bool fits = start >= 0 && ::pread(FHandle, found.data(), found.size(), start) ==
                                      static_cast<ssize_t>(found.size());
  if (!fits || found != tail) {
    ::close(FHandle);
    FHandle = -1;
    DatabaseError("Cannot append to \"" + FFileName +
                  "\": the file does not end as this export ends its files");
  }
  // Writing resumes where the tail starts, so new output overwrites it.
  if (::lseek(FHandle, start, SEEK_SET) < 0) Fail("Cannot open file", errno);
}

TExportFile::~TExportFile() {
  // wait rather than get, so the helper's exception is not rethrown from a destructor.
  if (FPending.valid()) FPending.wait();  // its failure is of no use any more
  if (FHandle >= 0) ::close(FHandle);
}

void TExportFile::Fail(const char* what, int error) const {
  DatabaseError(std::string(what) + " \"" + FFileName + "\". " + std::strerror(error));
}

char* TExportFile::Reserve(size_t size) {
  // Growing copies the unflushed bytes; Size 1,000 with size 3 MiB gives capacity 3 MiB + 1,000.
  if (FBuffer.Capacity - FBuffer.Size < size) {
    const size_t capacity = std::max(FBuffer.Size + size, kBufferSize + kBufferSize / 4);
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (FBuffer.Size > 0) std::memcpy(data.get(), FBuffer.Data.get(), FBuffer.Size);
    FBuffer.Data = std::move(data);
    FBuffer.Capacity = capacity;
  }
  return FBuffer.Data.get() + FBuffer.Size;
}

void TExportFile::Commit(const char* end) {
  FBuffer.Size = static_cast<size_t>(end - FBuffer.Data.get());
  // A flush empties the buffer, so a pointer from Reserve is useless after Commit.
  if (FBuffer.Size >= kBufferSize) Flush();
}

void TExportFile::Write(std::string_view bytes) {
  char* room = Reserve(bytes.size());
  // Before any allocation, Reserve(0) answers a null pointer, which memcpy must not get even for
  // zero bytes.
  if (!bytes.empty()) std::memcpy(room, bytes.data(), bytes.size());
  Commit(room + bytes.size());
}

void TExportFile::WriteUtf16(std::string_view utf8) {
  FScratch.clear();
  AppendUtf16Le(FScratch, utf8);
  Write(FScratch);
}

void TExportFile::WriteAll(const TBuffer& bytes) const {
  size_t done = 0;
  while (done < bytes.Size) {
    const ssize_t n = ::write(FHandle, bytes.Data.get() + done, bytes.Size - done);
    // A write interrupted by a signal is retried; a zero-byte write sets no errno, so ENOSPC is
    // reported.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail("Cannot write file", n < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(n);
  }
}

void TExportFile::AwaitWrite() {
  // get rethrows the helper's exception and leaves FPending invalid, so a later call returns at
  // once.
  if (FPending.valid()) FPending.get();
}

void TExportFile::ToUtf8(TBuffer& buffer, bool last) {
  std::string& out = FUtf8Scratch;
  out.clear();
  // Bytes held from the previous buffer are joined in front of the fresh ones; without any, the
  // buffer is read in place.
  std::string_view held(FPending16);
  const std::string_view fresh(buffer.Data.get(), buffer.Size);
  std::string joined;
  if (!held.empty()) {
    joined.assign(held);
    joined.append(fresh);
  }
  const std::string_view bytes = held.empty() ? fresh : std::string_view(joined);
  size_t i = 0;
  auto unitAt = [&](size_t at) {
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[at]) |
                                 static_cast<unsigned char>(bytes[at + 1]) << 8);
  };
  out.reserve(bytes.size() / 2 + 8);
  while (i + 1 < bytes.size()) {
    // A run of ASCII units (most text) goes across without decoding.
    size_t run = i;
    // Four units at a time: each below 0x80.
    while (run + 8 <= bytes.size() &&
           (GetLE64(reinterpret_cast<const uint8_t*>(bytes.data() + run)) &
            0xFF80FF80FF80FF80ull) == 0)
      run += 8;
    while (run + 1 < bytes.size() && bytes[run + 1] == 0 &&
           static_cast<unsigned char>(bytes[run]) < 0x80)
      run += 2;
    if (run > i) {
      const size_t at = out.size();
      out.resize(at + (run - i) / 2);
      // An ASCII unit keeps only its low byte.
      for (size_t k = i; k < run; k += 2) out[at + (k - i) / 2] = bytes[k];
      FAtStart = false;
      i = run;
      continue;
    }
    char32_t c = unitAt(i);
    size_t used = 2;
    if (c >= 0xD800 && c <= 0xDBFF) {
      // Fewer than four bytes left: the high surrogate waits in FPending16; on the last buffer,
      // low is 0 and it becomes U+FFFD.
      if (i + 3 >= bytes.size() && !last) break;  // the low surrogate comes with the next buffer
      const char16_t low = i + 3 < bytes.size() ? unitAt(i + 2) : 0;
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        used = 4;
      } else {
        // Only the high unit is used, so the following unit is decoded on its own.
        c = 0xFFFD;
      }
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    // U+FEFF is dropped only as the file's first character.
    if (!(FAtStart && c == 0xFEFF)) AppendUtf8(out, c);
    FAtStart = false;
    i += used;
  }
  // A trailing odd byte or waiting surrogate is carried over; on the last buffer it is discarded.
  FPending16.assign(bytes.substr(i));
  if (last) FPending16.clear();
  // ASCII halves in size, but a unit from U+0800 up grows from two to three bytes, so the buffer
  // may need more room.
  if (buffer.Capacity < out.size()) {
    buffer.Data = std::make_unique_for_overwrite<char[]>(out.size());
    buffer.Capacity = out.size();
  }
  if (!out.empty()) std::memcpy(buffer.Data.get(), out.data(), out.size());
  buffer.Size = out.size();
}

void TExportFile::Flush() {
  AwaitWrite();
  if (FUtf8) ToUtf8(FBuffer, false);
  // The helper only reads FWriting, and Flush touches FWriting only after AwaitWrite; the former
  // FWriting's storage becomes the new fill buffer.
  std::swap(FWriting, FBuffer);
  FBuffer.Size = 0;
  try {
    FPending = std::async(std::launch::async, [this] { WriteAll(FWriting); });
  } catch (const std::system_error&) {
    // std::async raises system_error when it cannot start a thread.
    WriteAll(FWriting);  // no thread to be had: written here and now
  }
}

void TExportFile::Close() {
  if (FHandle < 0) return;
  AwaitWrite();
  if (FUtf8) ToUtf8(FBuffer, true);
  WriteAll(FBuffer);
  FBuffer.Size = 0;
  if (FTruncateOnClose) {
    // The offset is the end of what was written; ftruncate drops whatever old bytes lie beyond it.
    const off_t end = ::lseek(FHandle, 0, SEEK_CUR);
    if (end < 0 || ::ftruncate(FHandle, end) != 0) Fail("Cannot write file", errno);
  }
  const int handle = FHandle;
  // The handle is cleared first, so a failing close is not repeated by the destructor.
  FHandle = -1;
  if (::close(handle) != 0) Fail("Cannot write file", errno);
}

}  // namespace orvane
