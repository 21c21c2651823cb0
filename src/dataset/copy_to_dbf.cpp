#include "dataset/copy_to_dbf.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>

#include "dataset/dataset.h"
#include "dataset/date_serial.h"
#include "dataset/field.h"
#include "dataset/record_walk.h"
#include "dataset/unicode_text.h"
#include "dataset/xb_cursor.h"
#include "dataset/xb_table.h"
#include "engine/core/code_page.h"
#include "engine/core/dbf_date.h"
#include "engine/core/errors.h"
#include "engine/core/file.h"
#include "engine/core/unicode.h"
#include "engine/table/fox_file.h"
#include "engine/table/language_driver.h"
#include "engine/table/table_builder.h"

namespace orvane {
namespace {

constexpr int kMaxNumericSize = 16;
constexpr int kSampleRun = 32;
constexpr int kMaxSampledWidth = 20;
constexpr size_t kChunkBytes = 1 << 20;
constexpr const char* kWorkSuffix = ".orvane-copy";

// How one field of the new table gets its value.
enum class TCopyKind : uint8_t {
  RawBytes,  // the source record's bytes (exact copy, same code page)
  RawMemo,   // the source memo's bytes (exact copy)
  Text,      // C
  Memo,      // M
  Blob,      // G, W (Visual FoxPro blob)
  VarText,   // V: the text and its length
  VarBytes,  // Q: the bytes and their length
  Logical,   // L
  Date,      // D
  DateTime,  // T
  Number,    // N, F, I, B, Y
};

struct TFieldCopy {
  const TField* Source = nullptr;
  int Target = 0;  // field number in the new table
  TCopyKind Kind = TCopyKind::Text;
  int SourceDesc = 0;  // descriptor number in the source table (raw kinds)
  int SourceOffset = 0;
  int TargetOffset = 0;
  int Length = 0;
  int Decimals = 0;
  char Type = 'C';
  bool Nullable = false;   // the new field takes null (Visual FoxPro)
  int NullSourceDesc = 0;  // the source descriptor whose null flag tells a null (0: the value)
  std::string Name;        // the new field's name (UTF-8), for messages
};

// The new table while it is filled. Records are built in the table's own record buffer with
// the engine's setters (memos go to the memo file at once) and written in large chunks after
// the header; Finish writes the end-of-file byte and the header with the record count.
class TxbCopyTarget : public TxbFoxFile {
 public:
  explicit TxbCopyTarget(const std::string& path) : TxbFoxFile(path, false, true) {
    BlankRecord();
    FBlank.assign(Record(), Record() + RecordLength());
    // Numbers stored as text and memo block numbers of dBase and FoxPro 2 tables stay blank
    // when there is no value (BlankRecord writes a 0 there).
    for (const TxbFieldDesc& desc : FieldDescs()) {
      const bool textMemo = (desc.Type == 'M' || desc.Type == 'G') && !IsVisualFoxPro();
      if (desc.Type == 'N' || desc.Type == 'F' || textMemo)
        std::memset(&FBlank[static_cast<size_t>(desc.Offset)], ' ',
                    static_cast<size_t>(desc.Length));
    }
    FBlank[0] = ' ';
  }

  void StartRecord() { std::memcpy(Record(), FBlank.data(), FBlank.size()); }

  void AppendBuilt() {
    FChunk.insert(FChunk.end(), Record(), Record() + RecordLength());
    ++FCount;
    if (FChunk.size() >= kChunkBytes) WriteChunk();
  }

  void Finish() {
    WriteChunk();
    const uint8_t eof = 0x1A;
    WriteAt(HeaderLength() + static_cast<int64_t>(FCount) * RecordLength(), &eof, 1);
    SetRecordCount(FCount);
    MarkHeaderDirty();
    WriteHeader();
    Flush();
  }

  int Count() const { return FCount; }

 private:
  void WriteChunk() {
    if (FChunk.empty()) return;
    const int64_t records = static_cast<int64_t>(FChunk.size()) / RecordLength();
    WriteAt(HeaderLength() + FWritten * RecordLength(), FChunk.data(),
            static_cast<int64_t>(FChunk.size()));
    FWritten += records;
    FChunk.clear();
  }

  std::vector<uint8_t> FBlank;
  std::vector<uint8_t> FChunk;
  int FCount = 0;
  int64_t FWritten = 0;
};

// The folder the new table is built in; removed with its files unless Commit moved them to
// the target's folder.
class TCopyWorkFolder {
 public:
  explicit TCopyWorkFolder(const std::string& targetPath)
      : FFolder(targetPath + kWorkSuffix), FTargetFolder(FolderOf(targetPath)) {
    Remove();  // left behind by a run that was killed
    if (::mkdir(FFolder.c_str(), 0777) != 0) RaiseError(MapErrno(errno, 101), kLocCreate, FFolder);
  }
  ~TCopyWorkFolder() {
    if (!FCommitted) Remove();
  }
  TCopyWorkFolder(const TCopyWorkFolder&) = delete;
  TCopyWorkFolder& operator=(const TCopyWorkFolder&) = delete;

  std::string PathOf(const std::string& targetPath) const {
    return FFolder + "/" + targetPath.substr(FTargetFolder.size());
  }

  // Moves every file of the folder (the table and its memo file) into the target's folder,
  // then removes the memo file and production index an old table of that name leaves behind.
  void Commit(const std::string& targetPath) {
    std::vector<std::string> moved;
    for (const std::string& name : Files()) {
      const std::string target = FTargetFolder + name;
      if (::rename((FFolder + "/" + name).c_str(), target.c_str()) != 0)
        RaiseError(MapErrno(errno, 101), kLocRename, target);
      moved.push_back(target);
    }
    FCommitted = true;
    ::rmdir(FFolder.c_str());
    RemoveStaleCompanions(targetPath, moved);
  }

 private:
  static std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  }

  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(FFolder.c_str())) {
      while (struct dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
      }
      ::closedir(dir);
    }
    return names;
  }

  void Remove() noexcept {
    for (const std::string& name : Files()) ::unlink((FFolder + "/" + name).c_str());
    ::rmdir(FFolder.c_str());
  }

  std::string FFolder;
  std::string FTargetFolder;
  bool FCommitted = false;
};

bool IsSampledNumber(TFieldType type) {
  return type == TFieldType::ftFloat || type == TFieldType::ftBCD;
}

// The generic name of a source field: upper-case; digits, Latin letters, '_' and the letters
// of the ANSI code page's upper half (bytes 0xC0..0xFF) kept; at most 10 characters.
std::string GenericFieldName(const TField& field) {
  const std::string upper = UpperUtf8(field.FieldName());
  const int ansi = AnsiCodePage();
  std::string name;
  size_t count = 0;
  size_t pos = 0;
  while (pos < upper.size() && count < 10) {
    const size_t start = pos;
    const char32_t c = NextUtf8Char(upper, pos);
    bool keep = (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || c == U'_';
    if (!keep && c >= 0x80) {
      const std::string bytes = EncodeFromUtf8(upper.substr(start, pos - start), ansi);
      keep = bytes.size() == 1 && static_cast<unsigned char>(bytes[0]) >= 0xC0 &&
             DecodeToUtf8(bytes, ansi) == upper.substr(start, pos - start);
    }
    if (keep) {
      name.append(upper, start, pos - start);
      ++count;
    }
  }
  return name.empty() ? "Field" + std::to_string(field.Index()) : name;
}

std::string FieldLine(const TFieldCopy& copy) {
  return copy.Name + ";" + copy.Type + ";" + std::to_string(copy.Length) + ";" +
         std::to_string(copy.Decimals) + (copy.Nullable ? ";N" : "");
}

// A Visual FoxPro source field keeps what the type mapping cannot carry into a Visual FoxPro
// table: V, Q and W stay varchar, varbinary and blob with their lengths, and a nullable field
// stays nullable (its null flag is read from the source record).
void KeepVisualFoxProType(const TxbFieldDesc& desc, TFieldCopy& copy) {
  if (desc.FileType == 'V' || desc.FileType == 'Q' || desc.FileType == 'W') {
    copy.Type = desc.FileType;
    copy.Length = desc.Length;
    copy.Decimals = 0;
  }
  if ((desc.Flags & kFlagNullable) != 0 && desc.NullBit >= 0) {
    copy.Nullable = true;
    copy.NullSourceDesc = desc.Number;
  }
}

// The type letter, length and decimals of the generic mapping; false when the flavour has no
// type for the field.
bool GenericType(TFieldType type, int size, TCreateDbfType flavour, char& letter, int& length,
                 int& decimals) {
  decimals = 0;
  switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftWideString:
      letter = 'C';
      length = std::max(size, 1);
      break;
    // Wide enough for the type's whole range with its sign.
    case TFieldType::ftSmallint:
      letter = 'N';
      length = 6;
      break;
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
      letter = 'N';
      length = 11;
      break;
    case TFieldType::ftWord:
      letter = 'N';
      length = 5;
      break;
    case TFieldType::ftFloat:
    case TFieldType::ftBCD:  // the width is sampled or set by the caller
      letter = 'N';
      length = 20;
      decimals = 2;
      break;
    case TFieldType::ftCurrency:
      letter = 'N';
      length = 20;
      decimals = 4;
      break;
    case TFieldType::ftBoolean:
      letter = 'L';
      length = 1;
      break;
    case TFieldType::ftDate:
      letter = 'D';
      length = 8;
      break;
    case TFieldType::ftDateTime:
      letter = flavour == TCreateDbfType::VFP3 ? 'T' : 'D';
      length = 8;
      break;
    case TFieldType::ftTime:
      letter = 'T';
      length = 8;
      break;
    case TFieldType::ftMemo:
    case TFieldType::ftWideMemo:
      letter = 'M';
      length = 10;
      break;
    case TFieldType::ftBlob:
      letter = 'G';
      length = 10;
      break;
    default:
      return false;
  }
  return DbfTypeHasFieldType(flavour, letter);
}

TCopyKind ValueKind(char type) {
  switch (type) {
    case 'C':
      return TCopyKind::Text;
    case 'M':
      return TCopyKind::Memo;
    case 'G':
    case 'W':
      return TCopyKind::Blob;
    case 'V':
      return TCopyKind::VarText;
    case 'Q':
      return TCopyKind::VarBytes;
    case 'L':
      return TCopyKind::Logical;
    case 'D':
      return TCopyKind::Date;
    case 'T':
      return TCopyKind::DateTime;
    default:
      return TCopyKind::Number;
  }
}

std::string_view TrimTrailing(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.back()) < 33) text.remove_suffix(1);
  return text;
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether a number fits a text field of that width and decimals when written in fixed
// notation.
bool NumberFits(double value, int length, int decimals) {
  if (!std::isfinite(value)) return false;
  char text[400];
  const int n = std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return n > 0 && n <= length;
}

std::string NumberText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

}  // namespace

// What a run decided: the lines of the new table and how each gets its value.
struct TxbCopyToDBF::TPlan {
  std::vector<TFieldCopy> Fields;
  TxbTable* SourceTable = nullptr;  // an engine table source
  bool Exact = false;
};

TxbCopyToDBF::TxbCopyToDBF(std::string name) : TxbTableCreate(std::move(name)) {}

TxbCopyToDBF::~TxbCopyToDBF() = default;

void TxbCopyToDBF::SetNumericSize(int size) {
  if (size == FNumericSize) return;
  if (size > kMaxNumericSize || size < 0) DatabaseError(kMsgNumericSize);
  FNumericSize = size;
}

void TxbCopyToDBF::SetNumericDec(int decimals) {
  if (decimals == FNumericDec) return;
  if (decimals < 0 || (decimals > 0 && decimals >= FNumericSize - 1)) DatabaseError(kMsgNumericDec);
  FNumericDec = decimals;
}

void TxbCopyToDBF::SetActive(bool active) {
  if (active == FActive) return;
  if (!active) {
    if (DbfTable != nullptr) DbfTable->Close();
    FActive = false;
    return;
  }
  Run();
}

bool TxbCopyToDBF::Execute(bool structureOnly) {
  try {
    StructureOnly = structureOnly;
    SetActive(false);
    SetActive(true);
  } catch (const std::exception& e) {
    DatabaseError(std::string(kMsgCopyError) + e.what());
  }
  return FActive;
}

int TxbCopyToDBF::SourceCodePage() const {
  auto* table = dynamic_cast<TxbTable*>(InDataSet);
  int codePage = AnsiCodePage();
  if (table != nullptr && table->Active())
    codePage = table->CodePage() != 0 ? table->CodePage() : table->CodePageInUse();
  // A code page the flavour cannot mark: the table goes without a mark and its text is
  // written in the code page it will be read in.
  return DriverOfCodePage(codePage, DbfType == TCreateDbfType::DbaseIV) != 0 ? codePage : 0;
}

void TxbCopyToDBF::BuildExactList(TPlan& plan) {
  TxbTableCursor& cursor = *plan.SourceTable->Cursor();
  for (int i = 0; i < InDataSet->FieldCount(); ++i) {
    const TField& field = InDataSet->Fields(i);
    if (!field.Visible() || field.FieldKind() != TFieldKind::fkData) continue;
    const int n = plan.SourceTable->FieldDescNo(field);
    const TxbFieldDesc* desc = n > 0 ? cursor.FieldDesc(n) : nullptr;
    if (desc == nullptr) continue;
    if (!DbfTypeHasFieldType(DbfType, desc->Type)) {
      if (IgnoreUFType) continue;
      DatabaseError(FormatMessage(kMsgFieldTypeNotSupported, {field.FieldName()}));
    }
    TFieldCopy copy;
    copy.Source = &field;
    copy.Type = desc->Type;
    copy.Name = field.FieldName();
    copy.SourceDesc = desc->Number;
    copy.SourceOffset = desc->Offset;
    copy.Length = desc->Type == 'C' ? cursor.FieldLength(desc->Number) : desc->Length;
    copy.Length = std::max(copy.Length, 1);
    copy.Decimals = desc->Type == 'C' ? 0 : desc->Decimals;
    plan.Fields.push_back(copy);
  }
}

void TxbCopyToDBF::BuildGenericList(TPlan& plan) {
  // Sampled widths of float and BCD fields, by field index.
  std::vector<int> widths(static_cast<size_t>(InDataSet->FieldCount()), 0);
  std::vector<int> decimals(widths.size(), 0);
  const bool sample = FNumericSize == 0 && FNumericDec == 0;
  if (sample) {
    std::vector<const TField*> numbers;
    for (int i = 0; i < InDataSet->FieldCount(); ++i) {
      const TField& field = InDataSet->Fields(i);
      if (field.Visible() && IsSampledNumber(field.DataType())) numbers.push_back(&field);
    }
    if (!numbers.empty()) {
      const auto measure = [&] {
        for (const TField* field : numbers) {
          int width = field->DisplayWidth() + 1;
          const std::string text = field->DisplayText();
          size_t p = text.find('.');
          if (p == std::string::npos) p = text.find(',');
          int places = p == std::string::npos ? 0 : static_cast<int>(text.size() - p - 1);
          if (places > 0) width += 3;
          width = std::min(width, kMaxSampledWidth);
          if (width < places) places = width < 5 ? 0 : width - 3;
          const size_t k = static_cast<size_t>(field->Index());
          widths[k] = std::max(widths[k], width);
          decimals[k] = std::max(decimals[k], places);
        }
      };
      const int count = SafeRecordCount(*InDataSet);
      if (count == 0 || (InDataSet->Bof() && InDataSet->Eof())) {
        for (const TField* field : numbers) {
          widths[static_cast<size_t>(field->Index())] = 20;
          decimals[static_cast<size_t>(field->Index())] = 2;
        }
      } else {
        TWalkScope scope(*InDataSet);
        InDataSet->First();
        for (int n = 0; n < kSampleRun && !InDataSet->Eof(); ++n, InDataSet->Next()) measure();
        try {
          const int half = count / 2;
          InDataSet->SetRecNo(half <= 16 ? 1 : half - 16);
          for (int n = 0; n < kSampleRun && !InDataSet->Eof(); ++n, InDataSet->Next()) measure();
        } catch (const std::exception&) {
          // A source that cannot go to a record number is sampled at both ends only.
        }
        InDataSet->Last();
        for (int n = 0; n < kSampleRun && !InDataSet->Bof(); ++n, InDataSet->Prior()) measure();
      }
    }
  }
  for (int i = 0; i < InDataSet->FieldCount(); ++i) {
    const TField& field = InDataSet->Fields(i);
    if (!field.Visible() || field.FieldKind() != TFieldKind::fkData) continue;
    TFieldCopy copy;
    if (!GenericType(field.DataType(), field.Size(), DbfType, copy.Type, copy.Length,
                     copy.Decimals)) {
      if (IgnoreUFType) continue;
      DatabaseError(FormatMessage(kMsgFieldTypeNotSupported, {field.FieldName()}));
    }
    if (IsSampledNumber(field.DataType())) {
      copy.Length = sample ? widths[static_cast<size_t>(i)] : FNumericSize;
      copy.Decimals = sample ? decimals[static_cast<size_t>(i)] : FNumericDec;
      copy.Length = std::clamp(copy.Length, 1, kMaxSampledWidth);
      if (copy.Decimals > 0 && copy.Decimals > copy.Length - 2)
        copy.Decimals = std::max(0, copy.Length - 2);
    }
    if (plan.SourceTable != nullptr && plan.SourceTable->Cursor() != nullptr &&
        DbfType == TCreateDbfType::VFP3 && plan.SourceTable->IsVisualFoxPro()) {
      const int n = plan.SourceTable->FieldDescNo(field);
      if (const TxbFieldDesc* desc = n > 0 ? plan.SourceTable->Cursor()->FieldDesc(n) : nullptr)
        KeepVisualFoxProType(*desc, copy);
    }
    copy.Source = &field;
    copy.Name = GenericFieldName(field);
    plan.Fields.push_back(copy);
  }
}

void TxbCopyToDBF::BuildFieldList(TPlan& plan) {
  plan.SourceTable = dynamic_cast<TxbTable*>(InDataSet);
  plan.Exact = plan.SourceTable != nullptr && plan.SourceTable->Cursor() != nullptr &&
               !plan.SourceTable->HasExtendedFields();
  if (plan.Exact) {
    BuildExactList(plan);
  } else {
    BuildGenericList(plan);
  }
  CreateFields.clear();
  FSourceFields.clear();
  for (const TFieldCopy& copy : plan.Fields) {
    CreateFields.push_back(FieldLine(copy));
    FSourceFields.push_back(copy.Source->FieldName());
  }
}

namespace {

// Decides how each field gets its value once the new table is open.
void BindTarget(std::vector<TFieldCopy>& fields, TxbCopyTarget& target, TxbTable* source,
                bool exact) {
  const int sourceCodePage =
      source != nullptr && source->Cursor() != nullptr ? source->CodePageInUse() : -1;
  const bool sameCodePage = exact && sourceCodePage == target.CodePageInUse();
  for (size_t i = 0; i < fields.size(); ++i) {
    TFieldCopy& copy = fields[i];
    copy.Target = static_cast<int>(i) + 1;
    const TxbFieldDesc* desc = target.FieldDesc(copy.Target);
    copy.TargetOffset = desc->Offset;
    copy.Length = target.FieldLength(copy.Target);
    copy.Decimals = desc->Decimals;
    copy.Kind = ValueKind(copy.Type);
    if (!exact) continue;
    if (std::string_view("CNFDL").find(copy.Type) != std::string_view::npos && sameCodePage &&
        source->Cursor()->FieldLength(copy.SourceDesc) == copy.Length)
      copy.Kind = TCopyKind::RawBytes;
    else if ((copy.Type == 'M' && sameCodePage) || copy.Type == 'G')
      copy.Kind = TCopyKind::RawMemo;
  }
}

void PlaceText(TxbCopyTarget& target, const TFieldCopy& copy, std::string_view bytes) {
  const size_t n = std::min(bytes.size(), static_cast<size_t>(copy.Length));
  std::memcpy(target.Record() + copy.TargetOffset, bytes.data(), n);
}

// Sets one field of the target's record from the source's current record.
void CopyValue(const TFieldCopy& copy, TxbCopyTarget& target, const uint8_t* sourceRecord,
               TxbTableCursor* sourceCursor) {
  const int codePage = target.CodePageInUse();
  switch (copy.Kind) {
    case TCopyKind::RawBytes:
      std::memcpy(target.Record() + copy.TargetOffset, sourceRecord + copy.SourceOffset,
                  static_cast<size_t>(copy.Length));
      return;
    case TCopyKind::RawMemo: {
      const std::string bytes = sourceCursor->ReadMemoBytes(copy.SourceDesc);
      if (!bytes.empty())
        target.WriteMemo(copy.Target, bytes.data(), static_cast<int64_t>(bytes.size()));
      return;
    }
    default:
      break;
  }
  // A nullable field copied from a nullable one takes the source's null flag, which tells a
  // null from an empty text.
  if (copy.NullSourceDesc > 0 && sourceCursor->IsNull(copy.NullSourceDesc)) {
    target.SetNull(copy.Target, true);
    return;
  }
  const TValue value = copy.Source->Value();
  if (value.IsNull()) {
    if (copy.Kind == TCopyKind::Logical) target.Record()[copy.TargetOffset] = '?';
    const bool text = copy.Kind == TCopyKind::Text || copy.Kind == TCopyKind::VarText;
    if (copy.Nullable && copy.NullSourceDesc == 0 && !text) target.SetNull(copy.Target, true);
    return;
  }
  switch (copy.Kind) {
    case TCopyKind::Text:
    case TCopyKind::VarText:
    case TCopyKind::Memo: {
      std::string_view text = TrimTrailing(
          value.Kind() == TValueKind::vkText ? std::string_view(value.Text()) : std::string_view());
      std::string converted;
      if (value.Kind() != TValueKind::vkText) {
        converted = value.AsText();
        text = TrimTrailing(converted);
      }
      if (!IsAscii(text) || IsMultiByteCodePage(codePage)) {
        converted = EncodeFromUtf8(text, codePage);
        text = converted;
      }
      if (copy.Kind == TCopyKind::Text) {
        PlaceText(target, copy, text);
      } else if (copy.Kind == TCopyKind::VarText) {
        target.SetRaw(copy.Target, std::string(text.substr(0, static_cast<size_t>(copy.Length))));
      } else if (!text.empty()) {
        target.WriteMemo(copy.Target, text.data(), static_cast<int64_t>(text.size()));
      }
      return;
    }
    case TCopyKind::Blob: {
      const std::string& bytes = value.Text();
      if (!bytes.empty())
        target.WriteMemo(copy.Target, bytes.data(), static_cast<int64_t>(bytes.size()));
      return;
    }
    case TCopyKind::VarBytes: {
      const std::string& bytes = value.Text();
      if (bytes.size() > static_cast<size_t>(copy.Length))
        throw EDatabaseError(std::to_string(bytes.size()) + " bytes do not fit in Q(" +
                             std::to_string(copy.Length) + ")");
      target.SetRaw(copy.Target, bytes);
      return;
    }
    case TCopyKind::Logical:
      target.Record()[copy.TargetOffset] = value.AsBoolean() ? 'T' : 'F';
      return;
    case TCopyKind::Date: {
      const double serial = value.AsDateTime();
      const int32_t day = DayNumberFromDateSerial(std::floor(serial));
      if (!std::isfinite(serial) || day < kFirstDayNumber || day > kLastDayNumber)
        throw EDatabaseError(NumberText(serial) + " is no date of the years 1 to 9999");
      target.SetDate(copy.Target, day);
      return;
    }
    case TCopyKind::DateTime: {
      const double serial = value.AsDateTime();
      const double ms = MsFromDateSerial(serial);
      if (!std::isfinite(serial) || ms <= 0)
        throw EDatabaseError(NumberText(serial) + " is no date of the years 1 to 9999");
      target.SetNumber(copy.Target, ms);
      return;
    }
    default: {
      const double number = value.Kind() == TValueKind::vkInteger
                                ? static_cast<double>(value.AsInteger())
                                : value.AsFloat();
      if ((copy.Type == 'N' || copy.Type == 'F') && !NumberFits(number, copy.Length, copy.Decimals))
        throw EDatabaseError(NumberText(number) + " does not fit in " + copy.Type + "(" +
                             std::to_string(copy.Length) + "," + std::to_string(copy.Decimals) +
                             "); choose a wider numeric size");
      target.SetNumber(copy.Target, number);
      return;
    }
  }
}

}  // namespace

void TxbCopyToDBF::Run() {
  FCancelled = false;
  FRecordsCopied = 0;
  if (DbfTable == nullptr) DatabaseError(kMsgTableNotAssigned);
  if (DbfTable->TableName().empty()) DatabaseError(kMsgTableNameMissing);
  if (InDataSet == nullptr) DatabaseError(kMsgDataSetNotAssigned);
  InDataSet->CheckActive();
  CheckTable();
  DbfTable->SetAutoFlush(false);
  DbfTable->SilentIndexErrors = true;
  DbfTable->OutputFolderMode = true;

  TPlan plan;
  BuildFieldList(plan);
  CodePage = SourceCodePage();
  if (!MayOverwrite()) return;
  const std::string targetPath = TargetPath();
  TCopyWorkFolder work(targetPath);
  const std::string workPath = work.PathOf(targetPath);
  BuildTable(workPath);

  if (!StructureOnly) {
    TxbCopyTarget target(workPath);
    BindTarget(plan.Fields, target, plan.SourceTable, plan.Exact);
    TxbTableCursor* sourceCursor =
        plan.SourceTable != nullptr ? plan.SourceTable->Cursor() : nullptr;
    // The source record is taken (and the engine's cursor put on it) for raw copies and for
    // null flags read from the source.
    const bool raw = std::any_of(plan.Fields.begin(), plan.Fields.end(), [](const TFieldCopy& c) {
      return c.Kind == TCopyKind::RawBytes || c.Kind == TCopyKind::RawMemo || c.NullSourceDesc > 0;
    });
    std::vector<uint8_t> sourceRecord;
    TRecordWalk walk(*InDataSet, Selection, Progress);
    walk.Run([&] {
      if (raw) plan.SourceTable->GetCurrentRecord(sourceRecord);
      target.StartRecord();
      for (const TFieldCopy& copy : plan.Fields) {
        try {
          CopyValue(copy, target, sourceRecord.data(), sourceCursor);
        } catch (const std::exception& e) {
          DatabaseError(FormatMessage(kMsgConversionError, {copy.Name}) + "\r" + e.what());
        }
      }
      target.AppendBuilt();
      return true;
    });
    if (walk.Cancelled()) {
      FCancelled = true;
      FRecordsCopied = target.Count();
      return;  // the work folder goes, the target stays as it was
    }
    target.Finish();
    FRecordsCopied = target.Count();
  }
  work.Commit(targetPath);
  DbfTable->Open();
  if (StructureOnly) return;
  DbfTable->First();
  FActive = true;
}

}  // namespace orvane
