#pragma once
// TExportFile: the output file of a writer, written through a buffer of its own.
//
// Three ways to open it, one per writer mode:
//   Create        an existing file is deleted and a new one created;
//   AppendAtEnd   an existing file is opened and written after its last byte (CSV, TAB);
//   AppendBefore  an existing file must end with the given closing bytes (the footer that
//                 the same writer wrote); writing starts where they start, so that new rows
//                 replace them and the writer writes them again (HTML, XML). A file that does
//                 not end so is refused instead of being patched in the wrong place.
// Close flushes the buffer and, in the append modes, cuts the file after the last byte
// written.
//
// Writers always hand over UTF-16LE text (and its byte-order mark). A file opened for UTF-8
// turns it into UTF-8 on its way to the disk and leaves the byte-order mark out; the tail of
// AppendBefore is given in UTF-16LE as well. The destructor closes without raising; a file not
// closed by Close may lack its last buffered bytes, so writers always end with Close.
//
// A full buffer is written by a helper thread while the writer fills the next one (copying a
// large export into the file system is a good part of its time); one write at most is under
// way. Its failure is raised by the Write that hands over the next buffer, or by Close.
//
// Raises EDatabaseError with the file name and the system's reason:
//   Cannot create file "<name>". <reason>
//   Cannot open file "<name>". <reason>
//   Cannot write file "<name>". <reason>
//   Cannot append to "<name>": the file does not end as this export ends its files

#include <cstddef>
#include <future>
#include <memory>
#include <string>
#include <string_view>

#include "export/export_settings.h"

namespace orvane {

enum class TExportFileMode { Create, AppendAtEnd, AppendBefore };

class TExportFile {
 public:
  // tail: the closing bytes for AppendBefore; ignored otherwise.
  TExportFile(std::string fileName, TExportFileMode mode, std::string_view tail = {},
              TTextEncoding encoding = TTextEncoding::Utf16);
  ~TExportFile();
  TExportFile(const TExportFile&) = delete;
  TExportFile& operator=(const TExportFile&) = delete;

  const std::string& FileName() const { return FFileName; }
  void Write(std::string_view bytes);
  // Writing in place: Reserve answers room for at least size bytes at the end of the buffer;
  // the caller fills some of it and hands the end of what it wrote to Commit. Nothing else
  // may be written in between.
  char* Reserve(size_t size);
  void Commit(const char* end);
  // UTF-8 text written as UTF-16 little-endian code units.
  void WriteUtf16(std::string_view utf8);
  void Close();

 private:
  // Hands the buffer to the helper thread after the previous write has ended.
  void Flush();
  // Waits for the helper's write; raises its failure.
  void AwaitWrite();
  [[noreturn]] void Fail(const char* what, int error) const;

  // Bytes that grow without being cleared first.
  struct TBuffer {
    std::unique_ptr<char[]> Data;
    size_t Size = 0;
    size_t Capacity = 0;
  };
  void WriteAll(const TBuffer& bytes) const;
  // UTF-8 files: the UTF-16LE bytes of buffer in UTF-8; a unit cut in two, or a high surrogate
  // whose partner has not come yet, waits in FPending16 unless last is set.
  void ToUtf8(TBuffer& buffer, bool last);

  std::string FFileName;
  TBuffer FBuffer;
  TBuffer FWriting;  // the buffer the helper writes
  std::future<void> FPending;
  std::string FScratch;  // UTF-16 of WriteUtf16
  int FHandle = -1;
  bool FTruncateOnClose = false;
  bool FUtf8 = false;
  bool FAtStart = true;    // nothing written yet: a leading byte-order mark is left out
  std::string FPending16;  // UTF-16LE bytes held for the next buffer
  std::string FUtf8Scratch;
};

// Appends UTF-8 text to out as UTF-16LE code units; invalid UTF-8 becomes U+FFFD.
void AppendUtf16Le(std::string& out, std::string_view utf8);
// The UTF-16LE bytes of UTF-8 text.
std::string Utf16Le(std::string_view utf8);

}  // namespace orvane
