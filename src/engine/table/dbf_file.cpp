#include "engine/table/dbf_file.h"

#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>

#include "engine/core/bytes.h"
#include "engine/core/code_page.h"
#include "engine/core/errors.h"
#include "engine/core/text.h"
#include "engine/table/language_driver.h"
#include "engine/table/memo_file.h"
#include "engine/table/table_cipher.h"
#include "engine/table/well_formed.h"

namespace orvane {
namespace {

constexpr int kHeaderSize = 32;
constexpr int kDescSize = 32;
constexpr int kDesc7Size = 48;
constexpr int kDesc7Start = 68;
constexpr size_t kDesc7NameSize = 32;
constexpr int kDesc7AutoValue = 42;
constexpr int kBacklinkSize = 263;
constexpr uint8_t kEofByte = 0x1A;

// ".DBF" is added to a name without extension; surrounding blanks are dropped.
std::string TableFileName(const std::string& name) {
  size_t b = name.find_first_not_of(" \t");
  size_t e = name.find_last_not_of(" \t");
  std::string trimmed = b == std::string::npos ? std::string() : name.substr(b, e - b + 1);
  if (!std::filesystem::path(trimmed).has_extension()) trimmed += ".DBF";
  return trimmed;
}

// dBase level 7 type letters as the value types of the same values elsewhere.
char Level7ValueType(char fileType) {
  switch (fileType) {
    case 'O':
      return 'B';
    case '+':
      return 'I';
    case '@':
      return 'T';
    default:
      return fileType;
  }
}

std::string Extension(const std::string& name) {
  return UpperPath(std::filesystem::path(name).extension().string());
}

}  // namespace

TxbDbfFile::TxbDbfFile(const std::string& fileName, bool shared, bool readWrite,
                       const std::string& password)
    : TxbFile(TableFileName(fileName), shared, readWrite), FReadKey(password), FWriteKey(password) {
  SetLockScheme(0);
  Open();
  ReadHeader();
  const int64_t size = GetFileSize();
  std::vector<uint8_t> area = ReadDescriptorArea(size);
  // Some writers leave a non-zero byte 15 in tables that are not encrypted (seen in Visual
  // FoxPro tables). Scrambled descriptors practically never add up to the record length, so
  // descriptors that do are plain whatever byte 15 says.
  if (FEncrypted && DescriptorsAddUp(ParseDescriptors(area))) FEncrypted = false;
  if (FEncrypted && password.empty()) RaiseEncryptionMsg(TxbMsg::NoPassword, FileName());
  if (!FEncrypted && !password.empty()) RaiseEncryptionMsg(TxbMsg::PasswordForPlain, FileName());
  if (FEncrypted) {
    const size_t scrambled = area.size() - 1 - static_cast<size_t>(FBacklinkSize);
    Crypt(FReadKey, area.data(), area.data(), scrambled, false);
  }
  FFields = ParseDescriptors(area);
  if (FEncrypted &&
      !(DescriptorsAddUp(FFields) &&
        DescriptorsWellFormed(&area[(IsDBase7() ? kDesc7Start : kHeaderSize) - kHeaderSize],
                              FFields.size(), FVersion)))
    RaiseEncryptionMsg(TxbMsg::BadPassword, FileName());
  if (FBacklinkSize > 0) {
    FBacklinkOffset = FHeaderLength - kBacklinkSize;
    FBacklink.assign(area.end() - kBacklinkSize, area.end());
  }
  CheckRecordLayout(ApplyLongCharacterFieldRule(FFields, FRecordLength));
  AssignNullFlagBits();
  LocateCompanions();
  FRecordCount = MeasureRecordCount(size);
  if (FEncrypted) CheckRecordSample();
  size_t bufferLength = static_cast<size_t>(FRecordLength);
  for (const TxbFieldDesc& f : FFields)
    bufferLength = std::max(bufferLength, static_cast<size_t>(f.Offset + f.Length));
  FRecord.assign(bufferLength + 1, ' ');
  FRecord[bufferLength] = kEofByte;
  FOldRecord = FRecord;
  FWork.assign(bufferLength + 1, 0);
  FChangeFlags.assign(FFields.size() + 1, false);
  FRecNo = 0;
  FEof = false;
  FBof = true;
  FState = TxbTableState::Browsing;
  FUseDeleted = true;
  Notify(TxbNotify::TableOpened, 0);
  int cp = CodePage();
  UseCodePage(cp != 0 ? cp : DetectCodePage());
}

TxbDbfFile::~TxbDbfFile() {
  try {
    if (!Closed() && FHeaderDirty && !FTableLocked) WriteHeader();
  } catch (const ExbEngineError&) {
    // A destructor must not throw; the header stays as it was on disk.
  }
}

bool TxbDbfFile::IsSupportedVersion(uint8_t v) {
  switch (v) {
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x07:
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x43:
    case 0x63:
    case 0x83:
    case 0x8B:
    case 0x8C:
    case 0x8E:
    case 0xCB:
    case 0xF5:
    case 0xFB:
      return true;
    default:
      return false;
  }
}

bool TxbDbfFile::IsVisualFoxPro() const {
  return FVersion == 0x30 || FVersion == 0x31 || FVersion == 0x32;
}

bool TxbDbfFile::IsFoxPro() const {
  return IsVisualFoxPro() || FVersion == 0xF5 || FVersion == 0xFB;
}

bool TxbDbfFile::IsDBase4() const {
  switch (FVersion) {
    case 0x04:
    case 0x05:
    case 0x43:
    case 0x63:
    case 0x8B:
    case 0x8C:
    case 0x8E:
    case 0xCB:
      return true;
    default:
      return false;
  }
}

bool TxbDbfFile::IsInDatabase() const {
  return IsVisualFoxPro() && !FBacklink.empty() && FBacklink[0] != 0;
}

void TxbDbfFile::HeaderInvalid(const std::string& why) {
  orvane::RaiseError(kErrHeaderInvalid, kLocReadHeader, FileName() + " (" + why + ")");
}

const TxbFieldDesc* TxbDbfFile::FieldDesc(int n) const {
  if (n < 1 || n > static_cast<int>(FFields.size())) return nullptr;
  return &FFields[static_cast<size_t>(n - 1)];
}

void TxbDbfFile::ReadHeader() {
  int64_t got = ReadAt(0, FHeader.data(), kHeaderSize);
  if (got < kHeaderSize) HeaderInvalid("file is shorter than a header");
  FVersion = FHeader[0];
  if (!IsSupportedVersion(FVersion))
    orvane::RaiseError(kErrHeaderInvalid, kLocReadHeader, FileName());
  // FoxBASE tables are stored back as dBase III tables.
  if (FVersion == 0x02 || FVersion == 0xFB) FHeader[0] = 0x03;
  FHeaderRecordCount = static_cast<int>(std::min<uint32_t>(GetLE32(&FHeader[4]), 0x7FFFFFFF));
  FHeaderLength = GetLE16(&FHeader[8]);
  FRecordLength = GetLE16(&FHeader[10]);
  FLastStamp = GetLE32(&FHeader[16]);
  FEncrypted = FHeader[15] != 0;
  if (FVersion == 0x02 && (FHeaderLength < kHeaderSize + 1 || FRecordLength == 0))
    HeaderInvalid("dBase II tables are not supported");
}

// The bytes from offset 32 to the header length: descriptors, terminator, VFP backlink.
std::vector<uint8_t> TxbDbfFile::ReadDescriptorArea(int64_t fileSize) {
  const int start = IsDBase7() ? kDesc7Start : kHeaderSize;
  if (FHeaderLength < start + 1) HeaderInvalid("header length too small");
  if (FHeaderLength > fileSize) HeaderInvalid("header length beyond the end of the file");
  if (FRecordLength == 0) HeaderInvalid("record length is 0");
  std::vector<uint8_t> area(static_cast<size_t>(FHeaderLength - kHeaderSize));
  if (ReadAt(kHeaderSize, area.data(), static_cast<int64_t>(area.size())) <
      static_cast<int64_t>(area.size()))
    HeaderInvalid("header is cut short");
  FBacklinkSize = IsVisualFoxPro() ? VfpBacklinkSize(area) : 0;
  return area;
}

// Visual FoxPro puts a 263-byte backlink after the terminator, but some writers of VFP tables
// leave it out. It is there when the terminator leaves room for it, or, without a terminator,
// when the header is long enough.
int TxbDbfFile::VfpBacklinkSize(const std::vector<uint8_t>& area) const {
  for (size_t p = 0; p < area.size(); p += kDescSize) {
    if (area[p] == 0x0D) return area.size() - (p + 1) >= kBacklinkSize ? kBacklinkSize : 0;
  }
  return area.size() >= 1 + kBacklinkSize ? kBacklinkSize : 0;
}

std::vector<TxbFieldDesc> TxbDbfFile::ParseDescriptors(const std::vector<uint8_t>& area) const {
  const bool level7 = IsDBase7();
  const size_t start = static_cast<size_t>((level7 ? kDesc7Start : kHeaderSize) - kHeaderSize);
  const size_t size = level7 ? kDesc7Size : kDescSize;
  const size_t backlink = static_cast<size_t>(FBacklinkSize);
  if (area.size() < start + backlink) return {};
  const size_t maxCount = (area.size() - start - backlink) / size;
  std::vector<TxbFieldDesc> fields;
  int offset = 1;
  for (size_t i = 0; i < maxCount; ++i) {
    const uint8_t* d = &area[start + i * size];
    if (d[0] == 0x0D || d[0] == 0x0A) break;
    TxbFieldDesc f;
    size_t nameLength = 0;
    if (level7) {
      std::memcpy(f.Raw.data(), d, 10);
      f.Raw[11] = d[32];
      f.Raw[16] = d[33];
      f.Raw[17] = d[34];
      while (nameLength < kDesc7NameSize && d[nameLength] != 0) ++nameLength;
    } else {
      std::memcpy(f.Raw.data(), d, kDescSize);
      std::memset(&f.Raw[12], 0, 4);
      std::memset(&f.Raw[26], 0, 2);
      while (nameLength < 11 && d[nameLength] != 0) ++nameLength;
    }
    std::string name(reinterpret_cast<const char*>(d), nameLength);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (LooksOem(name)) {
      std::string ansi(name.size(), '\0');
      OemToAnsi(reinterpret_cast<const uint8_t*>(name.data()),
                reinterpret_cast<uint8_t*>(ansi.data()), name.size());
      name = ansi;
    }
    f.Name = name;
    f.FileType = static_cast<char>(f.Raw[11]);
    f.Type = level7 ? Level7ValueType(f.FileType) : f.FileType;
    if (IsVisualFoxPro() && f.Type == 'V') f.Type = 'C';
    f.Raw[11] = static_cast<uint8_t>(f.Type);
    f.Decimals = f.Raw[17];
    f.Length = f.Raw[16];
    if (f.Type == 'C') {
      f.Length += 256 * f.Raw[17];
      f.Decimals = 0;
    }
    f.Flags = IsVisualFoxPro() ? f.Raw[18] : 0;
    f.Number = static_cast<int>(i + 1);
    f.Offset = offset;
    offset += f.Length;
    PutLE32(&f.Raw[12], static_cast<uint32_t>(f.Offset));
    PutLE16(&f.Raw[26], static_cast<uint16_t>(f.Number));
    fields.push_back(std::move(f));
  }
  return fields;
}

// Decrypts the records one at a time; the first that is not well-formed means the key is not
// the table's (well_formed.h).
bool TxbDbfFile::StoredRecordWellFormed(int recNo) {
  std::vector<uint8_t> rec(static_cast<size_t>(FRecordLength));
  const int64_t got = ReadAt(FHeaderLength + static_cast<int64_t>(recNo - 1) * FRecordLength,
                             rec.data(), FRecordLength);
  SetLastError(0);
  if (got < FRecordLength) return true;  // a last record cut short is read as blanks
  Crypt(FReadKey, rec.data(), rec.data(), rec.size(), false);
  return RecordWellFormed(rec.data(), rec.size(), FFields, FVersion);
}

void TxbDbfFile::CheckRecordSample() {
  constexpr int kSampleSize = 256;
  for (int n : SampleRecordNumbers(FRecordCount, kSampleSize))
    if (!StoredRecordWellFormed(n)) RaiseEncryptionMsg(TxbMsg::BadPassword, FileName());
}

bool TxbDbfFile::DescriptorsAddUp(const std::vector<TxbFieldDesc>& fields) const {
  int sum = 1;
  for (const TxbFieldDesc& f : fields) sum += f.Length;
  return sum == FRecordLength;
}

int ApplyLongCharacterFieldRule(std::vector<TxbFieldDesc>& fields, int recordLength) {
  int sum = 1;
  int lowSum = 1;
  for (const TxbFieldDesc& f : fields) {
    sum += f.Type == 'C' ? f.Raw[16] + 256 * f.Raw[17] : f.Length;
    lowSum += f.Type == 'C' ? f.Raw[16] : f.Length;
  }
  const bool highBytesCount = sum == recordLength || lowSum != recordLength;
  int offset = 1;
  for (TxbFieldDesc& f : fields) {
    if (f.Type == 'C') f.Length = f.Raw[16] + (highBytesCount ? 256 * f.Raw[17] : 0);
    f.Offset = offset;
    offset += f.Length;
    PutLE32(&f.Raw[12], static_cast<uint32_t>(f.Offset));
  }
  return offset;
}

// The record length must be explained by the fields (after the long character field rule).
// Other writers leave a few unused bytes at the end of the record or let the last field reach
// past it (read as spaces there). A record length that is none of these (a damaged header or
// descriptor) would show every record shifted into garbage: the table is refused.
void TxbDbfFile::CheckRecordLayout(int needed) {
  if (needed == FRecordLength) return;
  constexpr int kMaxUnusedBytes = 255;
  const bool fieldOutside = !FFields.empty() && FFields.back().Offset >= FRecordLength;
  if (fieldOutside || FRecordLength - needed > kMaxUnusedBytes)
    HeaderInvalid("record length " + std::to_string(FRecordLength) +
                  " does not match the fields, which need " + std::to_string(needed));
}

int TxbDbfFile::MeasureRecordCount(int64_t fileSize) {
  int64_t count = (fileSize - FHeaderLength) / FRecordLength;
  if (count > 0x7FFFFFFF) count = 0x7FFFFFFF;
  // Some writers pad the end with 0x1A bytes; a "record" starting with one is padding.
  while (count > FHeaderRecordCount && count > 0) {
    uint8_t flag = 0;
    ReadAt(FHeaderLength + (count - 1) * FRecordLength, &flag, 1);
    if (FEncrypted) Crypt(FReadKey, &flag, &flag, 1, false);
    if (flag != kEofByte) break;
    --count;
  }
  SetLastError(0);
  return static_cast<int>(count);
}

// Whether a field keeps its contents in the memo file: M, G, the Visual FoxPro blob W, and
// B unless it is the 8-byte double of Visual FoxPro and dBase level 7.
bool TxbDbfFile::HasMemoFields() const {
  return std::any_of(FFields.begin(), FFields.end(), [](const TxbFieldDesc& f) {
    return f.Type == 'M' || f.Type == 'G' || f.Type == 'W' || (f.Type == 'B' && f.Length != 8);
  });
}

// The memo file is the one the version byte names, but only when the table has memo fields:
// tables whose memo field was dropped by another program keep a memo version byte and need no
// memo file, and writers of Visual FoxPro tables often leave out the memo flag (byte 28 bit 1)
// while the memo file lies beside the table.
void TxbDbfFile::LocateCompanions() {
  switch (FVersion) {
    case 0x30:
    case 0x31:
    case 0x32:
    case 0xF5:
      FMemoKind = 1;
      break;
    case 0x83:
    case 0x8B:
    case 0x8C:
    case 0x8E:
    case 0xCB:
      FMemoKind = 2;
      break;
    default:
      FMemoKind = 0;
  }
  if (!HasMemoFields()) FMemoKind = 0;
  FMemoFileName.clear();
  FMemoMissing = false;
  if (FMemoKind != 0) {
    FMemoFileName = CompanionFileName(Path(), FMemoKind == 1 ? ".FPT" : ".DBT");
    FMemoMissing = !FileExists(FMemoFileName);
  }

  FIndexKind = 0;
  FProductionIndexName.clear();
  FProductionIndexPath.clear();
  FProductionIndexMissing = false;
  if (!(FHeader[28] & 1)) return;
  std::string ext;
  if (IsVisualFoxPro() || FVersion == 0xF5)
    ext = ".CDX";
  else if (IsDBase4())
    ext = ".MDX";
  else {
    std::string mdx = CompanionFileName(Path(), ".MDX");
    ext = FileExists(mdx) ? ".MDX" : ".CDX";
  }
  FProductionIndexPath = CompanionFileName(Path(), ext);
  FProductionIndexName = std::filesystem::path(FProductionIndexPath).filename().string();
  FProductionIndexMissing = !FileExists(FProductionIndexPath);
  SetIndexKind(FProductionIndexName);
}

void TxbDbfFile::SetIndexKind(const std::string& indexFileName) {
  if (IsVisualFoxPro()) {
    FIndexKind = 1;
  } else if (IsDBase4()) {
    FIndexKind = 3;
  } else if (!indexFileName.empty()) {
    std::string ext = Extension(indexFileName);
    FIndexKind = ext == ".CDX"   ? 1
                 : ext == ".MDX" ? 3
                 : ext == ".IDX" ? 2
                 : ext == ".NDX" ? 4
                 : ext == ".NTX" ? 5
                                 : 6;
  } else {
    FIndexKind = IsFoxPro() ? 1 : 0;
  }
}

void TxbDbfFile::SetProductionFlag(bool on) {
  if (ProductionFlag() == on) return;
  FHeader[28] = static_cast<uint8_t>(on ? (FHeader[28] | 1) : (FHeader[28] & ~1));
  FHeaderDirty = true;
  WriteHeader();
}

// --- code page --------------------------------------------------------------------------------

int TxbDbfFile::CodePage() const {
  return CodePageOfDriver(FHeader[29]);
}

// Only the mark changes: the date of the last update, the counters and the flags stay as the
// program that wrote them left them, as FoxPro's own code-page tool does.
void TxbDbfFile::SetLanguageDriver(uint8_t driver) {
  if (driver == FHeader[29]) return;
  WriteAt(29, &driver, 1);
  FHeader[29] = driver;
  Flush();
  UseCodePage(CodePageOfDriver(driver));
}

void TxbDbfFile::SetCodePage(int codePage) {
  SetLanguageDriver(DriverOfCodePage(codePage, IsDBase4()));
}

void TxbDbfFile::UseCodePage(int codePage) {
  FCodePageInUse = codePage;
  FOemText = IsOemCodePage(codePage);
}

int TxbDbfFile::DetectCodePage() {
  // CA-Visual Objects marks tables with ANSI text with version 0x07.
  const int fallback = IsVisualFoxPro() || FVersion == 0x07 ? AnsiCodePage() : OemCodePage();
  std::vector<int> fields;
  for (const TxbFieldDesc& f : FFields) {
    if (f.Type != 'C') continue;
    if (IsVisualFoxPro() && (f.Flags & 0x05)) continue;
    fields.push_back(f.Number);
  }
  if (fields.empty() || FRecordCount == 0) return fallback;
  try {
    for (bool firstLetter : {false, true}) {
      int verdict = DetectPass(firstLetter, fields);
      if (verdict == 1) return OemCodePage();
      if (verdict == 2) return AnsiCodePage();
    }
  } catch (const ExbEngineError&) {
    orvane::RaiseError(kErrCodePage, -7, MsgText(TxbMsg::CodePageUnknown));
  }
  return fallback;
}

// One pass over up to 32 live records from the middle of the table (then the last and the first
// record): the first field that tests as OEM (1) or ANSI (2) decides.
int TxbDbfFile::DetectPass(bool firstLetter, const std::vector<int>& fields) {
  auto test = [&](const uint8_t* rec) {
    if (rec[0] != ' ') return 3;
    for (int number : fields) {
      const TxbFieldDesc& f = FFields[static_cast<size_t>(number - 1)];
      int end = std::min(f.Offset + f.Length, FRecordLength);
      if (end <= f.Offset) continue;
      const uint8_t* text = rec + f.Offset;
      const size_t n = static_cast<size_t>(end - f.Offset);
      int r = firstLetter ? FirstLetterTest(text, n) : RunTest(text, n);
      if (r == 1 || r == 2) return r;
    }
    return 3;
  };
  std::vector<uint8_t> rec(static_cast<size_t>(FRecordLength));
  auto readRec = [&](int n) {
    if (ReadAt(FHeaderLength + static_cast<int64_t>(n - 1) * FRecordLength, rec.data(),
               FRecordLength) < FRecordLength)
      return false;
    if (FEncrypted) Crypt(FReadKey, rec.data(), rec.data(), rec.size(), false);
    return true;
  };
  int start = FRecordCount < 35 ? 1 : (FRecordCount - 32) / 2 + 1;
  int live = 0;
  for (int n = start; n <= FRecordCount && live < 32; ++n) {
    if (!readRec(n)) break;
    if (rec[0] != ' ') continue;
    ++live;
    int r = test(rec.data());
    if (r != 3) return r;
  }
  if (FRecordCount > 34) {
    for (int n : {FRecordCount, 1}) {
      if (!readRec(n)) continue;
      int r = test(rec.data());
      if (r != 3) return r;
    }
  }
  SetLastError(0);
  return 3;
}

// --- header upkeep ------------------------------------------------------------------------------

uint32_t TxbDbfFile::ChangeStamp() const {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  struct tm local;
  time_t secs = tv.tv_sec;
  localtime_r(&secs, &local);
  uint32_t ms = static_cast<uint32_t>(tv.tv_usec / 1000);
  return ((static_cast<uint32_t>(local.tm_hour) * 64 + static_cast<uint32_t>(local.tm_min)) * 64 +
          static_cast<uint32_t>(local.tm_sec)) *
             1024 +
         ms;
}

void TxbDbfFile::RefreshHeader() {
  if (!Shared()) {
    FChangedByOthers = false;
    return;
  }
  std::array<uint8_t, 32> fresh{};
  if (ReadAt(0, fresh.data(), kHeaderSize) < kHeaderSize) HeaderInvalid("header is cut short");
  int count = MeasureRecordCount(GetFileSize());
  uint32_t stamp = GetLE32(&fresh[16]);
  if (count != FRecordCount || stamp != FLastStamp) FChangedByOthers = true;
  FLastStamp = stamp;
  FRecordCount = count;
  // Keep our own view of the flavour byte (FoxBASE is written back as dBase III).
  std::memcpy(&FHeader[1], &fresh[1], kHeaderSize - 1);
}

void TxbDbfFile::WriteHeader() {
  if (!ReadWrite() || !FHeaderDirty || FTableLocked) return;
  uint32_t stamp = ChangeStamp();
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  FHeader[1] = static_cast<uint8_t>(local.tm_year % 100);
  FHeader[2] = static_cast<uint8_t>(local.tm_mon + 1);
  FHeader[3] = static_cast<uint8_t>(local.tm_mday);
  PutLE32(&FHeader[4], static_cast<uint32_t>(FRecordCount));
  if (IsVisualFoxPro()) {
    FHeader[28] = static_cast<uint8_t>((FHeader[28] & ~2) | (FMemoKind != 0 ? 2 : 0));
    if (!FBacklink.empty())
      WriteAt(FBacklinkOffset, FBacklink.data(), static_cast<int64_t>(FBacklink.size()));
  } else {
    PutLE32(&FHeader[16], stamp);
    FHeader[15] = FEncrypted ? 1 : 0;
    PutLE32(&FHeader[20], 0);
    FLastStamp = stamp;
  }
  WriteAt(0, FHeader.data(), kHeaderSize);
  FHeaderDirty = false;
}

bool TxbDbfFile::Close() {
  if (!Closed()) WriteHeader();  // writes only a changed header
  return TxbFile::Close();
}

void TxbDbfFile::Flush() {
  if (!Closed()) WriteHeader();
  TxbFile::Flush();
  if (FMemo) FMemo->Flush();
  Notify(TxbNotify::AfterFlush, FRecNo);
}

bool TxbDbfFile::Rename(const std::string& newName) {
  TxbMemo* memo = FMemoKind != 0 && !FMemoMissing ? MemoFile() : nullptr;
  const std::string oldPath = Path();
  TxbFile::Rename(TableFileName(newName));
  // A memo file that cannot follow takes the table back to its old name: a table never stays
  // paired with another table's memo file, or without its own.
  struct TMoveBack {
    TxbDbfFile& Table;
    std::string OldPath;
    bool Done = false;
    ~TMoveBack() {
      if (Done) return;
      try {
        Table.TxbFile::Rename(OldPath);
      } catch (const ExbEngineError&) {
        // The error that stopped the rename is the one reported.
      }
    }
  } moveBack{*this, oldPath};
  if (memo) memo->RenameTo(Path());
  moveBack.Done = true;
  LocateCompanions();
  return true;
}

void TxbDbfFile::ReleaseMemoFile() {
  FMemo.reset();
}

TxbMemo* TxbDbfFile::MemoFile() {
  if (!FMemo && FMemoKind != 0) {
    FMemo = TxbMemo::Create(this, FVersion, Shared(), ReadWrite(), FReadKey, Path());
    if (FMemo) {
      FMemo->SetKeys(FReadKey, FWriteKey);
      FMemo->SetLockScheme(FLockScheme);
      FMemo->SetReadWindow(FCacheOn);
    }
  }
  return FMemo.get();
}

// --- records ------------------------------------------------------------------------------------

void TxbDbfFile::Notify(TxbNotify event, int) {
  if ((event == TxbNotify::AfterRead || event == TxbNotify::AfterWrite)) {
    FRecordChanged = false;
    if (FState != TxbTableState::Reencrypting) FState = TxbTableState::Browsing;
  }
}

void TxbDbfFile::ReadRecordBytes(int recNo) {
  int64_t offset = FHeaderLength + static_cast<int64_t>(recNo - 1) * FRecordLength;
  int64_t got = FCacheOn ? ReadThroughCache(offset) : ReadAt(offset, FRecord.data(), FRecordLength);
  if (got < FRecordLength) SetLastError(0);
  if (FEncrypted) Crypt(FReadKey, FRecord.data(), FRecord.data(), static_cast<size_t>(got), false);
  // A last record cut short reads as spaces where bytes are missing; so do fields that reach
  // past the record length.
  std::fill(FRecord.begin() + got, FRecord.end() - 1, ' ');
}

int64_t TxbDbfFile::ReadThroughCache(int64_t offset) {
  if (FCacheStart < 0 || offset < FCacheStart || offset + FRecordLength > FCacheEnd) {
    // A read that carries on where the window ended (a walk, with or without gaps) doubles the
    // window up to its largest size; any other read starts again with the smallest, so that a
    // jump does not read megabytes it will not use.
    const bool onward = FCacheStart >= 0 && offset >= FCacheStart &&
                        offset < FCacheEnd + static_cast<int64_t>(FCacheWindow);
    FCacheWindow = onward ? std::min(FCacheWindow * 2, CacheWindowLimit()) : CacheWindowFloor();
    if (FCache.size() < FCacheWindow) FCache.resize(FCacheWindow);
    FCacheStart = offset;
    FCacheEnd = offset + ReadAt(offset, FCache.data(), static_cast<int64_t>(FCacheWindow));
    SetLastError(0);
  }
  int64_t available = std::min<int64_t>(FRecordLength, FCacheEnd - offset);
  if (available <= 0) return 0;
  std::copy_n(FCache.begin() + (offset - FCacheStart), available, FRecord.begin());
  return available;
}

size_t TxbDbfFile::CacheWindowFloor() const {
  return static_cast<size_t>(std::max<int64_t>(1, kReadAheadFloor / FRecordLength) * FRecordLength);
}

size_t TxbDbfFile::CacheWindowLimit() const {
  return static_cast<size_t>(std::max<int64_t>(1, kReadAheadLimit / FRecordLength) * FRecordLength);
}

void TxbDbfFile::SetReadCache(bool on) {
  on = on && FCacheAllowed;
  if (on == FCacheOn) return;
  FCacheOn = on;
  FCacheStart = -1;
  FCacheEnd = -1;
  FCacheWindow = 0;
  FCache.clear();
  FCache.shrink_to_fit();
  if (FMemo) FMemo->SetReadWindow(on);
}

void TxbDbfFile::AllowReadCache(bool allowed) {
  FCacheAllowed = allowed;
  if (!allowed) SetReadCache(false);
}

void TxbDbfFile::GoTo(int position) {
  if (FRecordCount == 0) RefreshHeader();
  if (FRecordCount == 0) {
    FEof = FBof = true;
    return;
  }
  if (position == 0) return;
  FEof = FBof = false;
  int target;
  switch (position) {
    case kPosCurrent:
      target = FRecNo;
      break;
    case kPosLast:
      target = FRecordCount;
      break;
    case kPosFirst:
      target = 1;
      break;
    case kPosPrior:
      if (FRecNo <= 1) {
        FBof = true;
        return;
      }
      target = FRecNo - 1;
      break;
    case kPosNext:
      target = FRecNo + 1;
      break;
    default:
      if (position < 0) orvane::RaiseError(kErrBeyondEof, kLocGoTo, FileName());
      target = position;
  }
  if (target < 1) target = 1;
  if (target > FRecordCount) {
    RefreshHeader();
    if (target > FRecordCount + 1) orvane::RaiseError(kErrBeyondEof, kLocGoTo, FileName());
    if (target > FRecordCount) {
      FEof = true;
      return;
    }
  }
  Notify(TxbNotify::BeforeRead, target);
  ReadRecordBytes(target);
  FRecNo = target;
  Notify(TxbNotify::AfterRead, target);
  FOldRecord = FRecord;
  std::fill(FChangeFlags.begin(), FChangeFlags.end(), false);
}

void TxbDbfFile::WriteRecordBytes(int64_t offset, bool withEof) {
  const size_t n = static_cast<size_t>(FRecordLength);
  if (FEncrypted)
    Crypt(FWriteKey, FRecord.data(), FWork.data(), n, true);
  else
    std::copy_n(FRecord.begin(), n, FWork.begin());
  FWork[n] = kEofByte;
  WriteAt(offset, FWork.data(), static_cast<int64_t>(n + (withEof ? 1 : 0)));
  // Keep the cached copy of the written bytes current.
  if (FCacheOn && FCacheStart >= 0) {
    int64_t from = std::max(offset, FCacheStart);
    int64_t to = std::min(offset + static_cast<int64_t>(n), FCacheEnd);
    if (from < to)
      std::copy_n(FWork.begin() + (from - offset), to - from,
                  FCache.begin() + (from - FCacheStart));
  }
}

void TxbDbfFile::AppendRecord() {
  if (!LockAppend()) orvane::RaiseError(LastError(), kLocWrite, FileName());
  {
    TxbTableUnlock unlock(*this);
    Notify(TxbNotify::BeforeWrite, 0);
    FRecordChanged = true;
    FHeaderDirty = true;
    RefreshHeader();
    FRecord[0] = ' ';
    TakeAutoIncrements();
    int64_t offset = FHeaderLength + static_cast<int64_t>(FRecordCount) * FRecordLength;
    WriteRecordBytes(offset, true);
    ++FRecordCount;
    FRecNo = FRecordCount;
    // Nobody else reads a table open exclusively: its header (record count, date) is written
    // at the next flush or close instead of after every one of a run of appends.
    if (Shared() || FAutoFlush) WriteHeader();
  }
  FEof = FBof = false;
  Notify(TxbNotify::AfterWrite, 0);
  if (FAutoFlush) Flush();
  FOldRecord = FRecord;
}

void TxbDbfFile::AssignNullFlagBits() {
  FNullFlagsField = 0;
  if (!IsVisualFoxPro()) return;
  int next = 0;
  for (TxbFieldDesc& f : FFields) {
    if ((f.Flags & 0x01) != 0) {
      if (f.FileType == '0' && FNullFlagsField == 0) FNullFlagsField = f.Number;
      continue;
    }
    if (f.FileType == 'V' || f.FileType == 'Q') f.VarLengthBit = next++;
    if ((f.Flags & 0x02) != 0) f.NullBit = next++;
  }
  // Bits the _NullFlags field cannot hold belong to no field.
  const TxbFieldDesc* flags = FieldDesc(FNullFlagsField);
  const int capacity = flags == nullptr ? 0 : 8 * flags->Length;
  for (TxbFieldDesc& f : FFields) {
    if (f.NullBit >= capacity) f.NullBit = -1;
    if (f.VarLengthBit >= capacity) f.VarLengthBit = -1;
  }
}

int64_t TxbDbfFile::DescriptorOffset(int n) const {
  if (IsDBase7()) return kDesc7Start + static_cast<int64_t>(n - 1) * kDesc7Size;
  return kHeaderSize + static_cast<int64_t>(n - 1) * kDescSize;
}

// A dBase level 7 autoincrement field takes the next value its descriptor holds, read afresh
// under the append lock so that processes sharing the table never hand out a value twice.
void TxbDbfFile::TakeAutoIncrements() {
  if (!IsDBase7()) return;
  for (const TxbFieldDesc& f : FFields) {
    if (f.FileType != '+' || f.Length < 4) continue;
    const int64_t at = DescriptorOffset(f.Number) + kDesc7AutoValue;
    uint8_t next[4] = {0, 0, 0, 0};
    if (ReadAt(at, next, 4) < 4) HeaderInvalid("autoincrement descriptor is cut short");
    const uint32_t value = GetLE32(next);
    PutBE32(&FRecord[static_cast<size_t>(f.Offset)], value ^ 0x80000000U);
    FChangeFlags[static_cast<size_t>(f.Number)] = true;
    PutLE32(next, value + 1);
    WriteAt(at, next, 4);
  }
}

void TxbDbfFile::WriteRecord(int recNo) {
  Notify(TxbNotify::BeforeWrite, recNo);
  if (recNo > FRecordCount || recNo <= 0 || FState == TxbTableState::Appending) {
    AppendRecord();
    return;
  }
  // A record that does not decrypt to a well-formed one is not overwritten: the key in use
  // would scramble it for good. While the password changes, records are rewritten under the
  // new key on purpose.
  if (FEncrypted && FState != TxbTableState::Reencrypting && !StoredRecordWellFormed(recNo))
    RaiseEncryptionMsg(TxbMsg::BadPassword, FileName());
  FHeaderDirty = true;
  WriteRecordBytes(FHeaderLength + static_cast<int64_t>(recNo - 1) * FRecordLength, false);
  FRecNo = recNo;
  FRecordWritten = true;
  RefreshHeader();
  WriteHeader();
  Notify(TxbNotify::AfterWrite, recNo);
  if (FAutoFlush) Flush();
  FOldRecord = FRecord;
}

// --- locks --------------------------------------------------------------------------------------

void TxbDbfFile::SetLockScheme(uint8_t scheme) {
  FLockScheme = scheme;
  if (FMemo) FMemo->SetLockScheme(scheme);
  switch (scheme) {
    case 0:
    case 3:
      FAppendLockOffset = 0x7FFFFFFE;
      FTableLockOffset = 0x40000000;
      FTableLockLength = 0x3FFFFFFF;
      FRecordLocksEnabled = true;
      break;
    case 1:
      FAppendLockOffset = 0xEFFFFFFF;
      FTableLockOffset = 0x40000000;
      FTableLockLength = 0xB0000000;
      FRecordLocksEnabled = true;
      break;
    case 2:
      FAppendLockOffset = 1000000000;
      FTableLockOffset = 1000000000;
      FTableLockLength = 1000000000;
      FRecordLocksEnabled = true;
      break;
    default:
      // No record locks; append and table locks keep the previous scheme's offsets.
      FRecordLocksEnabled = false;
  }
}

int64_t TxbDbfFile::RecordLockOffset(int recNo) {
  switch (FLockScheme) {
    case 1:
      return 0xEFFFFFFELL - recNo;
    case 2:
      return 1000000000LL + recNo;
    default:
      if (UsesFoxRecordLocks()) return 0x7FFFFFFELL - recNo;
      return 0x40000000LL + FHeaderLength + static_cast<int64_t>(recNo - 1) * FRecordLength;
  }
}

bool TxbDbfFile::LockByRule(int64_t offset, int64_t length, bool tableLock) {
  if (FTableLocked) {
    AddLockRef();
    return true;
  }
  if (!LockRegion(offset, length)) return false;
  if (tableLock) {
    FTableLocked = true;
    RefreshHeader();
  }
  return true;
}

bool TxbDbfFile::LockRecord() {
  if (!FRecordLocksEnabled) return false;
  return LockByRule(RecordLockOffset(FRecNo), 1, false);
}

bool TxbDbfFile::LockAppend() {
  return RetryShortLock([this] { return LockByRule(FAppendLockOffset, 1, false); });
}

bool TxbDbfFile::RetryShortLock(const std::function<bool()>& lock) {
  for (int attempt = 1;; ++attempt) {
    if (lock()) return true;
    if (attempt >= kShortLockAttempts) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kShortLockPauseMs));
  }
}

bool TxbDbfFile::LockTable() {
  return LockByRule(FTableLockOffset, FTableLockLength, true);
}

bool TxbDbfFile::LockAll() {
  return LockByRule(0, kWholeFileLength, true);
}

bool TxbDbfFile::UnlockTable() {
  if (LockCount() < -1) return true;
  if (!Unlock()) return false;
  if (FTableLocked && LockCount() == 0) {
    FTableLocked = false;
    WriteHeader();
  }
  FTableLocked = FTableLocked && LockCount() > 0;
  return true;
}

}  // namespace orvane

namespace orvane {

std::string TableTypeName(const TxbDbfFile& table) {
  const uint8_t v = table.Version();
  const std::string dbc = table.IsInDatabase() ? " (DBC)" : "";
  switch (v) {
    case 0:
      return "Unknown";
    case 0x30:
      return "VFP" + dbc;
    case 0x31:
      return "VFP8" + dbc;
    case 0x32:
      return "VFP9" + dbc;
    case 0xF5:
      return "FoxPro2";
    case 0xFB:
      return "FoxBase2";
    case 0x04:
    case 0x8C:
      return "Visual dBase";
    case 0x05:
      return "dBase5";
    case 0x43:
    case 0x63:
    case 0x8B:
    case 0x8E:
    case 0xCB:
      return "dBase4";
    default:
      break;
  }
  switch (table.IndexKind()) {
    case 1:
    case 2:
      return "FoxPro";
    case 3:
      return "dBase4";
    case 4:
      return "dBase3";
    case 5:
      return "Clipper";
    default:
      break;
  }
  if (v == 0x02) return "dBase2";
  if (v == 0x03 || v == 0x07 || v == 0x83) return "dBase3+";
  return table.Closed() ? "Closed" : "Unknown";
}

}  // namespace orvane
