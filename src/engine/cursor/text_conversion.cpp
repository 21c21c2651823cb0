/*
 * Converts the text of a table between its OEM and ANSI code pages, the direction set by whether
 * its text is OEM. ConvertTableText edits each record through TxbDbf and closes the table.
 * PatchHeader then rewrites the driver byte, and field names where allowed, straight in the file,
 * and a second open marks the target code page.
 */
#include "engine/cursor/text_conversion.h"

#include <array>
#include <cstring>

#include "engine/core/code_page.h"
#include "engine/core/file.h"
#include "engine/cursor/dbf_wrapper.h"

namespace orvane {

namespace {

constexpr int kDescriptorSize = 32;
constexpr int kFirstDescriptor = 32;
constexpr int kNameLength = 11;

// Bytes of one code page in another, the same length (cut or space-padded) when both are
// single-byte pages.
std::string Recode(const std::string& text, int from, int to) {
  return EncodeFromUtf8(DecodeToUtf8(text, from), to);
}

// The language-driver byte and the field names of the table file, converted in place.
void PatchHeader(const std::string& path, bool wasOem, bool names) {
  TxbFile file(path, false, true);
  file.Open();
  // Byte 29 gets one of two fixed values, picked by the direction of the conversion.
  const uint8_t driver = wasOem ? 0xC9 : 0x65;
  file.WriteAt(29, &driver, 1);
  if (!names) return;
  std::array<uint8_t, kDescriptorSize> descriptor{};
  // Walks 32-byte descriptors from offset 32 until a 0x0D byte or a short read.
  for (int64_t offset = kFirstDescriptor;; offset += kDescriptorSize) {
    if (file.ReadAt(offset, descriptor.data(), kDescriptorSize) < kDescriptorSize) break;
    if (descriptor[0] == 0x0D) break;
    size_t length = 0;
    while (length < kNameLength && descriptor[length] != 0) ++length;
    if (wasOem)
      OemToAnsi(descriptor.data(), descriptor.data(), length);
    else
      AnsiToOem(descriptor.data(), descriptor.data(), length);
    file.WriteAt(offset, descriptor.data(), kNameLength);
  }
}

}  // namespace

int ConvertTableText(const std::string& tableName, const std::string& password) {
  TxbDbf table;
  table.Create(tableName, true, true, password);
  const bool wasOem = table.OemText();
  const int from = table.Handler()->CodePageInUse();
  // OEM text goes to the system ANSI page, any other to the OEM page.
  const int to = wasOem ? AnsiCodePage() : OemCodePage();
  const bool level7 = table.Handler()->IsDBase7();
  const std::string path = table.Handler()->Path();
  for (; !table.Eof(); table.Next()) {
    table.Edit();
    for (int n = 1; n <= table.FieldCount(); ++n) {
      const char type = table.FieldType(n);
      if (type == 'C') {
        table.SetRaw(n, Recode(table.GetRaw(n), from, to));
      } else if (type == 'M' && !table.IsSystemField(n) && !table.IsBinaryField(n)) {
        int64_t size = table.MemoLength(n);
        if (size <= 0) continue;
        // The text is cut back to size and then at its first NUL, so a 10-byte memo with a NUL at
        // byte 4 converts only 4 bytes.
        std::string memo(static_cast<size_t>(size + 128), '\0');
        table.ReadMemo(n, memo.data(), size);
        memo.resize(static_cast<size_t>(size));
        const size_t nul = memo.find('\0');
        if (nul != std::string::npos) memo.resize(nul);
        const std::string converted = Recode(memo, from, to);
        table.WriteMemo(n, converted.data(), static_cast<int64_t>(converted.size()));
      }
    }
    table.Post();
  }
  table.Close();
  // Names of encrypted or level 7 descriptors are not where the patch looks for them.
  if (AnsiCodePage() == 1251) PatchHeader(path, wasOem, !level7 && password.empty());
  // Reopened after the header patch to record the target code page.
  TxbDbf marked;
  marked.Create(path, false, true, password);
  marked.SetCodePage(to);
  return to;
}

}  // namespace orvane
