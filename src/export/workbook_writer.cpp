/*
 * Holds two helpers the workbook writers share: cutting cell text to the cell limit counted in
 * UTF-16 units, and a temporary file beside the target that replaces the target only on Commit.
 */
#include "export/workbook_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dataset/db_types.h"
#include "engine/core/unicode.h"
#include "export/export_values.h"

namespace orvane {

std::string_view CutCellText(std::string_view text) {
  // Past the shortcut, characters from U+10000 count as two units, and pos stops before the
  // character that would exceed the limit.
  if (text.size() <= kMaxCellChars) return text;  // never more units than bytes
  size_t units = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t next = pos;
    units += NextUtf8Char(text, next) >= 0x10000 ? 2 : 1;
    if (units > kMaxCellChars) break;
    pos = next;
  }
  return text.substr(0, pos);
}

TSiblingTempFile::TSiblingTempFile(const std::string& target) : FTarget(target) {
  std::string name =
      std::string(FolderPart(target)) + "." + std::string(FileNamePart(target)) + ".XXXXXX";
  const int handle = ::mkstemp(name.data());
  if (handle < 0) DatabaseError("Cannot create file \"" + target + "\". " + std::strerror(errno));
  // mkstemp makes the file private; the workbook gets the permissions of a new file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(handle, 0666 & ~mask);
  ::close(handle);
  FName = std::move(name);
}

TSiblingTempFile::~TSiblingTempFile() {
  if (!FCommitted) ::unlink(FName.c_str());
}

void TSiblingTempFile::Commit() {
  if (std::rename(FName.c_str(), FTarget.c_str()) != 0)
    DatabaseError("Cannot write file \"" + FTarget + "\". " + std::strerror(errno));
  FCommitted = true;
}

}  // namespace orvane
