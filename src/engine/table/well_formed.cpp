#include "engine/table/well_formed.h"

#include <algorithm>
#include <cstring>

#include "engine/core/bytes.h"

namespace orvane {
namespace {

bool IsVfp(uint8_t version) {
  return version == 0x30 || version == 0x31 || version == 0x32;
}

bool IsLevel7(uint8_t version) {
  return version == 0x04 || version == 0x8C;
}

// Type letters are stored in capitals; digits ('0' for VFP null flags), '+' and '@' are the
// others writers use.
bool TypeLetterWellFormed(uint8_t type) {
  return (type >= 'A' && type <= 'Z') || (type >= '0' && type <= '9') || type == '+' || type == '@';
}

// Field names hold printable bytes up to the first NUL, start with a non-blank, and are padded
// with NULs.
bool NameWellFormed(const uint8_t* name, size_t size) {
  if (name[0] <= ' ' || name[0] == 0x7F) return false;
  size_t n = 1;
  while (n < size && name[n] != 0) {
    if (name[n] < ' ' || name[n] == 0x7F) return false;
    ++n;
  }
  return std::all_of(name + n, name + size, [](uint8_t b) { return b == 0; });
}

bool LengthWellFormed(char type, int length, int decimals) {
  switch (type) {
    case 'N':
    case 'F':
      return length <= 64 && decimals <= std::max(length, 1);
    case 'D':
      return length == 8 || length == 10;
    case 'L':
      return length == 1;
    case 'I':
      return length == 4;
    case 'Y':
    case 'T':
      return length == 8;
    case 'M':
    case 'G':
    case 'P':
      return length == 4 || length == 10;
    case 'B':
      return length == 8 || length == 10;
    default:
      return true;
  }
}

// The layout of one descriptor form (dbf_file.h).
struct TDescForm {
  size_t Size;
  size_t NameSize;
  size_t Type;
  size_t Length;
  size_t Decimals;
};
constexpr TDescForm kForm32{32, 11, 11, 16, 17};
constexpr TDescForm kForm48{48, 32, 32, 33, 34};

// What the writers of each flavour put in the bytes after the decimals. 32-byte form:
//   12..15 zero or the field's offset in the record (FoxPro writes it)
//   18     VFP field flags (0x01 system, 0x02 nullable, 0x04 binary, 0x08 auto-increment)
//   19..23 VFP auto-increment next value and step; elsewhere 20 is a work area (0 or 1)
//   31     production index flag (0 or 1) outside VFP; every other byte zero.
// 48-byte form (dBase level 7): 37 production index flag, 40..43 auto-increment next value,
// every other byte after the decimals zero.
bool ReservedByteFine(const uint8_t* d, size_t i, bool vfp, bool level7, uint32_t offset) {
  if (level7) {
    if (i == 37) return d[i] <= 1;
    return (i >= 40 && i <= 43) || d[i] == 0;
  }
  if (i >= 12 && i <= 15) {
    const uint32_t stored = GetLE32(d + 12);
    return stored == 0 || stored == offset;
  }
  if (i == 18) return vfp ? (d[i] & ~0x0F) == 0 : d[i] == 0;
  if (i >= 19 && i <= 23 && vfp) return true;
  if (i == 20 || (i == 31 && !vfp)) return d[i] <= 1;
  return d[i] == 0;
}

int FieldLength(const uint8_t* d, const TDescForm& form) {
  const int low = d[form.Length];
  return d[form.Type] == 'C' ? low + 256 * d[form.Decimals] : low;
}

bool Blank(const uint8_t* p, size_t n) {
  return std::all_of(p, p + n, [](uint8_t b) { return b == ' ' || b == 0; });
}

bool DateWellFormed(const uint8_t* p, size_t n) {
  if (Blank(p, n)) return true;
  // yyyymmdd, or the 10-byte forms some writers use (yyyy-mm-dd, yyyy/mm/dd)
  return std::all_of(p, p + n, [](uint8_t b) {
    return (b >= '0' && b <= '9') || b == '-' || b == '/' || b == '.' || b == ' ';
  });
}

// Some writers store logicals as digits.
bool LogicalWellFormed(uint8_t b) {
  return (b != 0 && std::strchr("TtFfYyNn? ", b) != nullptr) || (b >= '0' && b <= '9');
}

// Text is padded with blanks or with NULs; a NUL followed by anything but NULs is a blank
// turned into NUL by a wrong key (bit 0x20). Not checked in binary columns and in Visual FoxPro 9
// tables, whose varchar columns end in NULs and a length byte.
bool TextWellFormed(const uint8_t* p, size_t n) {
  const uint8_t* nul = std::find(p, p + n, uint8_t{0});
  return std::all_of(nul, p + n, [](uint8_t b) { return b == 0; });
}

bool NumberWellFormed(const uint8_t* p, size_t n) {
  return std::all_of(p, p + n, [](uint8_t b) {
    return (b >= '0' && b <= '9') || b == ' ' || b == 0 || b == '-' || b == '+' || b == '.' ||
           b == ',' || b == 'e' || b == 'E' || b == '*';
  });
}

}  // namespace

bool DescriptorsWellFormed(const uint8_t* first, size_t fieldCount, uint8_t version) {
  const bool level7 = IsLevel7(version);
  const TDescForm& form = level7 ? kForm48 : kForm32;
  uint32_t offset = 1;
  for (size_t n = 0; n < fieldCount; ++n) {
    const uint8_t* d = first + n * form.Size;
    const char type = static_cast<char>(d[form.Type]);
    const int length = FieldLength(d, form);
    if (!NameWellFormed(d, form.NameSize) || !TypeLetterWellFormed(d[form.Type]) ||
        !LengthWellFormed(type, length, type == 'C' ? 0 : d[form.Decimals]))
      return false;
    for (size_t i = form.Decimals + 1; i < form.Size; ++i)
      if (!ReservedByteFine(d, i, IsVfp(version), level7, offset)) return false;
    if (!level7 && !ReservedByteFine(d, 12, IsVfp(version), false, offset)) return false;
    offset += static_cast<uint32_t>(length);
  }
  return true;
}

void NormalizeDescriptors(uint8_t* first, size_t fieldCount, uint8_t version) {
  const bool level7 = IsLevel7(version);
  const TDescForm& form = level7 ? kForm48 : kForm32;
  uint32_t offset = 1;
  for (size_t n = 0; n < fieldCount; ++n) {
    uint8_t* d = first + n * form.Size;
    uint8_t* nul = std::find(d, d + form.NameSize, uint8_t{0});
    std::fill(nul, d + form.NameSize, uint8_t{0});
    if (!level7 && !ReservedByteFine(d, 12, IsVfp(version), false, offset))
      std::fill(d + 12, d + 16, uint8_t{0});
    for (size_t i = form.Decimals + 1; i < form.Size; ++i)
      if (!ReservedByteFine(d, i, IsVfp(version), level7, offset)) d[i] = 0;
    offset += static_cast<uint32_t>(FieldLength(d, form));
  }
}

bool RecordWellFormed(const uint8_t* record, size_t recordLength,
                      const std::vector<TxbFieldDesc>& fields, uint8_t version) {
  const bool textRule = version != 0x32;
  if (recordLength == 0 || (record[0] != ' ' && record[0] != '*')) return false;
  for (const TxbFieldDesc& f : fields) {
    const size_t offset = static_cast<size_t>(f.Offset);
    if (offset + static_cast<size_t>(f.Length) > recordLength) continue;
    const uint8_t* p = record + offset;
    const size_t n = static_cast<size_t>(f.Length);
    bool ok = true;
    switch (f.Type) {
      case 'C':
        ok = !textRule || (f.Flags & 0x04) != 0 || TextWellFormed(p, n);
        break;
      case 'D':
        ok = DateWellFormed(p, n);
        break;
      case 'L':
        ok = LogicalWellFormed(p[0]);
        break;
      case 'N':
      case 'F':
        ok = NumberWellFormed(p, n);
        break;
      default:
        break;
    }
    if (!ok) return false;
  }
  return true;
}

std::vector<int> SampleRecordNumbers(int count, int limit) {
  std::vector<int> numbers;
  if (count <= 0 || limit <= 0) return numbers;
  if (count <= limit) {
    for (int n = 1; n <= count; ++n) numbers.push_back(n);
    return numbers;
  }
  for (int i = 0; i < limit; ++i)
    numbers.push_back(1 + static_cast<int>(static_cast<int64_t>(count - 1) * i / (limit - 1)));
  return numbers;
}

}  // namespace orvane
