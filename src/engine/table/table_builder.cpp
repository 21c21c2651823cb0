// The table builders and the field renaming routines; layouts in table_builder.h.

#include "engine/table/table_builder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>

#include "engine/core/bytes.h"
#include "engine/core/errors.h"
#include "engine/core/text.h"
#include "engine/table/table_cipher.h"

namespace orvane {
namespace {

// The header and each field descriptor are 32 bytes apiece.
constexpr int kDescSize = 32;
// Size of the Visual FoxPro backlink area, placed after the descriptors' 0x0D terminator.
constexpr int kBacklinkSize = 263;
constexpr int kLocFieldDefinitions = 1299;
// Not in the code table: the message is the detail alone.
constexpr int kErrRenameField = 10000;

// ".dbf" for a name without extension, upper-case when the name has no lower-case letter.
std::string BuildFileName(const std::string& name) {
  size_t b = name.find_first_not_of(" \t");
  size_t e = name.find_last_not_of(" \t");
  std::string trimmed = b == std::string::npos ? std::string() : name.substr(b, e - b + 1);
  if (std::filesystem::path(trimmed).has_extension()) return trimmed;
  const std::string stem = std::filesystem::path(trimmed).filename().string();
  // Only the file name part decides the case: "DATA/SALES" gives "DATA/SALES.DBF", "Sales" gives
  // "Sales.dbf", and "123", which has no upper-case letter, gives "123.dbf".
  const bool upper =
      std::none_of(stem.begin(), stem.end(), [](char c) { return c >= 'a' && c <= 'z'; }) &&
      std::any_of(stem.begin(), stem.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  return trimmed + (upper ? ".DBF" : ".dbf");
}

char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

}  // namespace

// --- dBase III ---------------------------------------------------------------------------------

TxbDbfBuild::TxbDbfBuild(const std::string& fileName) : TxbDbfBuild(fileName, 0x03, 0x83) {}

// FUncaught records how many exceptions were in flight at construction, so the destructor can tell
// unwinding from a normal scope end.
TxbDbfBuild::TxbDbfBuild(const std::string& fileName, uint8_t plainVersion, uint8_t memoVersion)
    : FPlainVersion(plainVersion),
      FMemoVersion(memoVersion),
      FFileName(BuildFileName(fileName)),
      FUncaught(std::uncaught_exceptions()) {}

TxbDbfBuild::~TxbDbfBuild() {
  // A builder left behind by an exception (a field the caller refused, say) must not leave a
  // half-defined table on disk; only a builder that simply goes out of scope builds.
  if (FBuilt || !FBuildOnDestroy || std::uncaught_exceptions() > FUncaught) return;
  try {
    Build();
  } catch (const ExbEngineError&) {
    // A destructor cannot report; Build, called explicitly, raises the same error.
  }
}

std::string TxbDbfBuild::MemoFileName() const {
  return CompanionFileName(ExpandFileName(FFileName), MemoExtension());
}

std::string TxbDbfBuild::BaseName8() const {
  std::string base = UpperText(BaseName(FFileName));
  base.resize(std::min<size_t>(base.size(), 8));
  return base;
}

void TxbDbfBuild::AddField(const std::string& name, char type, int decimals, int length) {
  if (name.empty()) return;
  // Zero-filled, so a name under 10 characters is padded with zeros and unset descriptor bytes
  // stay 0.
  std::array<uint8_t, 32> d{};
  const size_t n = std::min<size_t>(name.size(), 10);
  std::memcpy(d.data(), name.data(), n);
  if (FOemText)
    OemUpperBuffer(d.data(), n);
  else
    UpperBuffer(d.data(), n);
  type = UpperAscii(type);
  d[11] = static_cast<uint8_t>(type);
  // Types not named below keep the low bytes of the caller's length and decimals.
  int lengthByte = length & 0xFF;
  int decimalsByte = decimals & 0xFF;
  switch (type) {
    case 'B':
      lengthByte = 8;
      decimalsByte = 2;
      break;
    case 'C':
      lengthByte = length & 0xFF;
      // A character field may exceed 255: length 300 stores 44 here and 1 in the decimals byte,
      // and the record grows by 44 + 256 = 300.
      decimalsByte = (length >> 8) & 0xFF;
      break;
    case 'D':
    case 'T':
      lengthByte = 8;
      decimalsByte = 0;
      break;
    case 'G':
    case 'M':
      // Memo version 0x30 (Visual FoxPro) gives memo and general fields length 4; the other
      // flavours give 10.
      lengthByte = FMemoVersion == 0x30 ? 4 : 10;
      decimalsByte = 0;
      FHasMemo = true;
      break;
    case 'I':
      lengthByte = 4;
      decimalsByte = 0;
      break;
    case 'L':
      lengthByte = 1;
      decimalsByte = 0;
      break;
    case 'Y':
      lengthByte = 8;
      decimalsByte = 4;
      break;
    default:
      break;
  }
  d[16] = static_cast<uint8_t>(lengthByte);
  d[17] = static_cast<uint8_t>(decimalsByte);
  // The offset is the record length so far, which starts at 1, so the first field gets 1 and a
  // field after a 10-byte C field gets 11.
  if (WritesDisplacement()) PutLE32(&d[12], static_cast<uint32_t>(FRecordLength));
  FRecordLength += type == 'C' ? lengthByte + 256 * decimalsByte : lengthByte;
  FFields.push_back(d);
}

namespace {

// Deletes its paths when it goes out of scope unless Keep is set; copying is disabled so the paths
// are removed at most once.
struct TRemoveUnlessKept {
  std::vector<std::string> Paths;
  bool Keep = false;
  TRemoveUnlessKept() = default;
  TRemoveUnlessKept(const TRemoveUnlessKept&) = delete;
  TRemoveUnlessKept& operator=(const TRemoveUnlessKept&) = delete;
  ~TRemoveUnlessKept() {
    if (Keep) return;
    for (const std::string& path : Paths) std::remove(path.c_str());
  }
};

}  // namespace

void TxbDbfBuild::Build() {
  // FBuilt is set before any step can raise, so a failed build is never retried, neither by a
  // second call nor by the destructor.
  if (FBuilt) return;
  FBuilt = true;
  // For two fields: 64 + 33 = 97 bytes, plus 263 for Visual FoxPro = 360.
  const int64_t headerLength = static_cast<int64_t>(kDescSize) * FieldCount() + 33 +
                               (FMemoVersion == 0x30 ? kBacklinkSize : 0);
  // The header stores both lengths in 16 bits; a table they cannot describe is not written.
  if (FRecordLength > 0xFFFF || headerLength > 0xFFFF) RaiseTableMsg(TxbMsg::FieldListInvalid);
  FTable = std::make_unique<TxbFile>(FFileName, false, true);
  // A build that fails part way (a full disk) leaves no table or memo behind: half a header
  // would be read as a damaged table, a table without its memo as one that lost its memos.
  TRemoveUnlessKept written;
  // Registered before creation, so a write that fails part way removes the partly written table.
  written.Paths.push_back(FTable->Path());
  FTable->CreateNew();
  WriteTable();
  FTable->Close();
  if (FHasMemo) {
    // The memo path goes in before WriteMemoFile so a half-written memo is removed along with the
    // table.
    written.Paths.push_back(FindFileNoCase(ExpandFileName(MemoFileName())));
    WriteMemoFile();
  }
  // From here on the new files stay even if removing stale companions raises.
  written.Keep = true;
  std::vector<std::string> keep = {FTable->Path()};
  if (FHasMemo) keep.push_back(FindFileNoCase(ExpandFileName(MemoFileName())));
  // Written over an old table: its memo file and production index go with it.
  RemoveStaleCompanions(FTable->Path(), keep);
}

void TxbDbfBuild::WriteTable() {
  FHeader.fill(0);
  FHeader[0] = Version();
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  // tm_year counts years since 1900; modulo 100 leaves the two-digit year stored in byte 1.
  FHeader[1] = static_cast<uint8_t>(local.tm_year % 100);
  FHeader[2] = static_cast<uint8_t>(local.tm_mon + 1);
  FHeader[3] = static_cast<uint8_t>(local.tm_mday);
  // 32 header bytes, 32 per descriptor and 1 for the 0x0D terminator; Visual FoxPro rewrites this
  // field afterwards.
  PutLE16(&FHeader[8], static_cast<uint16_t>(kDescSize * FieldCount() + 33));
  PutLE16(&FHeader[10], static_cast<uint16_t>(FRecordLength));
  std::vector<uint8_t> bytes(FHeader.begin(), FHeader.end());
  for (const std::array<uint8_t, 32>& d : FFields) bytes.insert(bytes.end(), d.begin(), d.end());
  bytes.push_back(0x0D);
  // Visual FoxPro's WriteTable overwrites this byte with the start of its backlink.
  bytes.push_back(0x1A);
  FTable->WriteAt(0, bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TxbDbfBuild::WriteMemoBytes(const std::vector<uint8_t>& bytes) {
  TxbFile memo(MemoFileName(), false, true);
  memo.CreateNew();
  memo.WriteAt(0, bytes.data(), static_cast<int64_t>(bytes.size()));
  memo.Close();
}

void TxbDbfBuild::WriteMemoFile() {
  std::vector<uint8_t> bytes(513, 0);
  bytes[0] = 1;
  const std::string base = BaseName8();
  // BaseName8 returns at most 8 characters, so the name fits in bytes 8..15.
  std::memcpy(&bytes[8], base.data(), base.size());
  bytes[512] = 0x1A;
  WriteMemoBytes(bytes);
}

// --- dBase IV, FoxPro, Visual FoxPro -----------------------------------------------------------

TxbDB4Build::TxbDB4Build(const std::string& fileName) : TxbDbfBuild(fileName, 0x03, 0x8B) {}

void TxbDB4Build::WriteMemoFile() {
  std::vector<uint8_t> bytes(24, 0);
  bytes[0] = 1;
  const std::string base = BaseName8();
  std::memcpy(&bytes[8], base.data(), base.size());
  bytes[18] = 0x02;
  bytes[19] = 0x01;
  PutLE16(&bytes[20], 512);
  WriteMemoBytes(bytes);
}

TxbDBFoxBuild::TxbDBFoxBuild(const std::string& fileName) : TxbDbfBuild(fileName, 0x03, 0xF5) {}

TxbDBFoxBuild::TxbDBFoxBuild(const std::string& fileName, uint8_t plainVersion, uint8_t memoVersion)
    : TxbDbfBuild(fileName, plainVersion, memoVersion) {}

void TxbDBFoxBuild::WriteMemoFile() {
  std::vector<uint8_t> bytes(512, 0);
  // Next free block 8 at block size 64 puts the first free block at 8 x 64 = 512, just past this
  // header.
  PutBE32(&bytes[0], 8);
  PutBE16(&bytes[6], 64);
  WriteMemoBytes(bytes);
}

TxbDBVFPBuild::TxbDBVFPBuild(const std::string& fileName) : TxbDBFoxBuild(fileName, 0x30, 0x30) {}

void TxbDBVFPBuild::WriteTable() {
  TxbDbfBuild::WriteTable();
  std::array<uint8_t, 32>& header = Header();
  if (HasMemo()) header[28] = 0x02;
  // The backlink starts one byte past the descriptors' 0x0D, where the base class put its 0x1A: 32
  // x (n + 1) + 1, so 97 for two fields.
  const int64_t backlinkAt = static_cast<int64_t>(kDescSize) * (FieldCount() + 1) + 1;
  const std::vector<uint8_t> backlink(kBacklinkSize, 0);
  Table().WriteAt(backlinkAt, backlink.data(), kBacklinkSize);
  // The file now ends with the backlink, so its size equals the whole header length, e.g. 97 + 263
  // = 360; Build checked it fits 16 bits.
  PutLE16(&header[8], static_cast<uint16_t>(Table().GetFileSize()));
  Table().WriteAt(0, header.data(), static_cast<int64_t>(header.size()));
}

std::unique_ptr<TxbDbfBuild> NewDbfBuild(TCreateDbfType type, const std::string& fileName) {
  switch (type) {
    case TCreateDbfType::DbaseIV:
      return std::make_unique<TxbDB4Build>(fileName);
    case TCreateDbfType::FoxPro2:
      return std::make_unique<TxbDBFoxBuild>(fileName);
    case TCreateDbfType::VFP3:
      return std::make_unique<TxbDBVFPBuild>(fileName);
    case TCreateDbfType::DbaseIII:
      break;
  }
  // dBase III, and any value not listed above, gets the base builder.
  return std::make_unique<TxbDbfBuild>(fileName);
}

void RemoveStaleCompanions(const std::string& tablePath, const std::vector<std::string>& keep) {
  namespace fs = std::filesystem;
  const fs::path table(tablePath);
  // Stems are compared upper-cased, so Sales.dbf matches SALES.CDX and sales.fpt alike.
  const std::string stem = UpperPath(table.stem().string());
  const fs::path folder = table.has_parent_path() ? table.parent_path() : fs::path(".");
  std::error_code ec;
  // With the error-code overload an unreadable folder ends the loop at once instead of throwing.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    const fs::path name = entry.path().filename();
    const std::string ext = UpperPath(name.extension().string());
    if (UpperPath(name.stem().string()) != stem) continue;
    if (ext != ".DBT" && ext != ".FPT" && ext != ".CDX" && ext != ".MDX") continue;
    const std::string path = ExpandFileName(entry.path().string());
    if (std::any_of(keep.begin(), keep.end(),
                    [&](const std::string& k) { return ExpandFileName(k) == path; }))
      continue;
    if (::unlink(path.c_str()) != 0) RaiseError(MapErrno(errno, 5), kLocCreate, path);
  }
}

// --- renaming fields of an existing table ------------------------------------------------------

void RenameField(TxbDbfFile& table, int n, const std::string& newName) {
  if (n < 1 || n > table.FieldCount() || newName.empty())
    RaiseError(kErrRenameField, kLocFieldDefinitions, " RenameField() : incorrect parameter.");
  TxbFieldDesc& f = table.FFields[static_cast<size_t>(n - 1)];
  // Clearing 11 bytes wipes the old name and its terminator, so a shorter new name leaves no
  // trailing letters.
  std::fill(f.Raw.begin(), f.Raw.begin() + 11, 0);
  const size_t length = std::min<size_t>(newName.size(), 10);
  std::memcpy(f.Raw.data(), newName.data(), length);
  // Name is rebuilt up to the first zero within 10 bytes, e.g. "AMOUNT_TOTAL" becomes
  // "AMOUNT_TOT"; it is not upper-cased here.
  f.Name = std::string(reinterpret_cast<const char*>(f.Raw.data()),
                       std::find(f.Raw.begin(), f.Raw.begin() + 10, 0) - f.Raw.begin());
}

void WriteFieldDefinitions(TxbDbfFile& table) {
  if (table.IsDBase7())
    RaiseError(kErrRenameField, kLocFieldDefinitions,
               " WriteFieldDefinitions() : Visual dBase not supported.");
  const size_t size = static_cast<size_t>(kDescSize) * table.FFields.size();
  std::vector<uint8_t> area(size, 0);
  // A short read means the file holds fewer descriptors than the table in memory, and raises the
  // header error.
  if (table.ReadAt(kDescSize, area.data(), static_cast<int64_t>(size)) < static_cast<int64_t>(size))
    RaiseError(kErrHeaderInvalid, kLocReadHeader, table.FileName());
  // Decrypting with the read key first lets every byte other than the names be written back
  // exactly as stored.
  if (table.Encrypted()) Crypt(table.FReadKey, area.data(), area.data(), size, false);
  for (size_t i = 0; i < table.FFields.size(); ++i)
    std::memcpy(&area[i * kDescSize], table.FFields[i].Raw.data(), 11);
  if (table.Encrypted()) Crypt(table.FWriteKey, area.data(), area.data(), size, true);
  table.WriteAt(kDescSize, area.data(), static_cast<int64_t>(size));
}

}  // namespace orvane
