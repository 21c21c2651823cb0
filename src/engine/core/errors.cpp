/*
 * Holds the engine's two text tables and the path a coded failure takes to an exception.
 * RaiseError calls the installed hook, if there is one, and then DefaultErrorHook, which uses
 * CodedMessage to look the code up in kCodeTable and throws ExbTableError. The TxbMsg texts live
 * in one array that is built on first use and shared by MsgText and SetMsgText. FormatList is the
 * substitution step behind the header's FormatText templates. The hook pointer and the message
 * array are process-wide and have no locking, so they should be set before other threads read
 * them.
 */
#include "engine/core/errors.h"

#include <array>
#include <utility>

namespace orvane {
namespace {

// One row of the code table: a DOS-style or engine error number and the text that goes in front of
// the detail.
struct CodeEntry {
  int code;
  const char* text;
};

// Searched from the first entry; 5 and 32 share a text on purpose.
constexpr CodeEntry kCodeTable[] = {
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {12, "Invalid file access code"},
    {15, "Invalid drive number"},
    {32, "File access denied"},
    {33, "Record locked by another user"},
    {100, "Disk read error"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid numeric format"},
    {150, "Disk is write-protected"},
    {152, "Drive not ready"},
    {162, "Hardware failure"},
    {183, "File already exists"},
    {1001, "xBase DBF file header invalid"},
    {1002, "xBase record request beyond EOF"},
    {1003, "xBase field name is invalid"},
    {1004, "xBase field is of incorrect type"},
    {1005, "xBase memo record has format error"},
    {1006, "Formula expression cannot be translated"},
    {1011, "Number too large to fit in field"},
    {1269, "A Password is included for unencrypted file"},
    {1270, "No Password for encrypted file"},
    {1271, "Invalid Password for encrypted file"},
    {10001, "Unknown index type"},
};
// The entry count is pinned here, so adding or removing a row fails to compile until this number
// is changed too.
static_assert(std::size(kCodeTable) == 30);

using MessageTable = std::array<std::string, static_cast<size_t>(TxbMsg::Count)>;

// Fills one slot per TxbMsg. Any id that gets no set call stays an empty string rather than
// failing. Count only sizes the array and is never a valid slot.
MessageTable BuildMessages() {
  MessageTable t;
  // Indexes by the enum's integer value. This works because TxbMsg has no explicit values, so its
  // members run 0, 1, 2 … in declaration order up to Count.
  auto set = [&t](TxbMsg id, const char* text) { t[static_cast<size_t>(id)] = text; };
  set(TxbMsg::VariantMismatch, "Variant types mismatch for compare");
  set(TxbMsg::PasswordForPlain, "A Password is included for unencrypted file %s");
  set(TxbMsg::NoPassword, "No Password for encrypted file %s");
  set(TxbMsg::BadPassword, "Invalid Password for encrypted file %s");
  set(TxbMsg::NotFunctionName, "There %s is not Function Name");
  set(TxbMsg::ArgumentNeeded, "%s needed for Argument %d of %s");
  set(TxbMsg::TargetMissing, "Target value missing for %s operation");
  set(TxbMsg::SidesDoNotMatch, "The two sides of an operation do not match");
  set(TxbMsg::ValueRequired, "A %s value is required but invalid");
  set(TxbMsg::FieldUnknown, "Field/variable %s is unknown");
  set(TxbMsg::CannotEvaluate, "Expression cannot be evaluated");
  set(TxbMsg::MissingParenthesis, "Missing closing parentheses");
  set(TxbMsg::MissingPeriod, "Missing closing period");
  set(TxbMsg::MissingQuote, "Missing closing \"%s\" on literal");
  set(TxbMsg::ExpectingLogical, "Expecting \".T.\" or \".F.\"");
  set(TxbMsg::SyntaxError, "Syntax Error in expression \"%s\"");
  set(TxbMsg::LockError, "Error %s in Lock of %s");
  set(TxbMsg::SortKeyTooLong, "Sort key length greater than 240 bytes");
  set(TxbMsg::SortKeysAfterRetrieval, "Cannot add sort keys after beginning retrieval");
  set(TxbMsg::SortVariantType, "Variant type cannot be sorted");
  set(TxbMsg::OnlyCompactIdx, "Only compact IDX-file supported");
  set(TxbMsg::OnlyCompoundIndex, "Only compound index supported");
  set(TxbMsg::TableNotAssigned, "A table is not assigned to this object");
  set(TxbMsg::FilterNotBoolean, "Filter expression must return boolean result");
  set(TxbMsg::ForNotBoolean, "FOR condition must return boolean result");
  set(TxbMsg::TagNameTooLong, "Tag name %s is longer than %d characters");
  set(TxbMsg::NotBrowseMode, "Dataset is not in browse mode");
  set(TxbMsg::NotEditMode, "Dataset not in edit or insert mode");
  set(TxbMsg::ReadOnlyDataset, "Cannot modify a read-only dataset");
  set(TxbMsg::TagNotFound, "Cannot find index tag %s");
  set(TxbMsg::RecordLocked, "Record is locked by another user");
  set(TxbMsg::IndexErrorsOnOpen, "Index file %s had errors on open.\rUnknown index format");
  set(TxbMsg::IndexMayBeStale,
      "Index file %s may be out of date: a write to the table was cut short (%d problems "
      "found). Open the table for writing to rebuild it");
  set(TxbMsg::TagExists, "Tag %s with expression %s already exists");
  set(TxbMsg::TableNameMissing, "Table name missing");
  set(TxbMsg::CannotFindFile, "Cannot find file %s");
  set(TxbMsg::ErrorGetting, "Error getting %s");
  set(TxbMsg::IndexAlreadyOpen, "Index file %s already open");
  set(TxbMsg::RecordBeyondRange, "Record request beyond range of table");
  set(TxbMsg::CannotDelete, "Cannot delete the record");
  set(TxbMsg::CannotRecall, "Cannot recall the record");
  set(TxbMsg::BookmarkInvalid, "Bookmark is invalid for table ");
  set(TxbMsg::LockViolated, "File %s lock violated");
  set(TxbMsg::MemoBad, "Memo record is bad in %s");
  set(TxbMsg::ErrorOpeningIndex, "Error opening index:\r");
  set(TxbMsg::NoFindIndex, "No index is assigned for Find operation");
  set(TxbMsg::MasterHasDetails, "Master has detail records. Cannot modify or delete");
  set(TxbMsg::MasterKeyViolation, "Key violation. Master record exist");
  set(TxbMsg::MasterFieldMissing, "Master field %s missing in table %s");
  set(TxbMsg::DetailFieldMissing, "Detail field %s missing in table %s");
  set(TxbMsg::UniqueKeyViolation, "Key violation. Tag %s is unique");
  set(TxbMsg::MasterKeyEmpty, "Master Key must be not empty");
  set(TxbMsg::BusyIndexing, "Table is busy building an index");
  set(TxbMsg::BusyCopying, "Table is busy copying");
  set(TxbMsg::MasterNoIndex, "Master/Detail relation failed, no index open for %s");
  set(TxbMsg::MasterFieldMismatch, "Master/Detail relation failed, field mismatch for %s");
  set(TxbMsg::MemoNotFound, "Memo %s not found");
  set(TxbMsg::FieldTypeNotSupported, "Field type %s is not supported");
  set(TxbMsg::TagDeleteError, "Compound tag delete error: ");
  set(TxbMsg::TagCreateError, "Compound tag create error: ");
  set(TxbMsg::TagSetError, "Compound tag set error: ");
  set(TxbMsg::FindError, "Find operation error: ");
  set(TxbMsg::FilterError, "Filter operation error: ");
  set(TxbMsg::ExactValueNotFound, "Exact match value not found: \"");
  set(TxbMsg::TypeNotForIndex, "\" - type not supported for index");
  set(TxbMsg::NullFieldIndex, "Index for VFP NULL Field not supported");
  set(TxbMsg::DbcTable, "The DBF from VFP DBC container not supported");
  set(TxbMsg::UnknownCollate, "Cannot recognize Index Collate");
  set(TxbMsg::InvalidIndexExt, "Invalid index file extension");
  set(TxbMsg::IndexNameMissing, "Index file name missing");
  set(TxbMsg::IndexExtUnknown, "Index file extension not recognized");
  set(TxbMsg::TooManyIndexes, "Number of indexes must be <= ");
  set(TxbMsg::ReplaceIndex,
      "Index %s has expression:\r%s\rExpected expression:\r%s\rReplace this index?");
  set(TxbMsg::CreateCompoundIndex, "Create %s Compound Index for field %s?");
  set(TxbMsg::IndexForField, "Index for field %s");
  set(TxbMsg::IndexFileNameWithExt, "Index file name with extension:");
  set(TxbMsg::IndexFileNamePrompt, "%s Index File name:");
  set(TxbMsg::FieldConversion, "Field %s conversion error");
  set(TxbMsg::CopyNoDataset, "A dataset is not assigned to reading for TxbCopyToDBF");
  set(TxbMsg::TableIsOpen, "Cannot perform this operation on an open table");
  set(TxbMsg::TableExistsOverwrite, "Table exists. Do you want to overwrite?");
  set(TxbMsg::FieldListInvalid, "Field list is invalid");
  set(TxbMsg::NumericWidth, "Width numeric field <= 16");
  set(TxbMsg::NumericDecimals, "NumericDec >= NumericSize - 1");
  set(TxbMsg::EscCancel, "ESC key was pressed. Cancel work?");
  set(TxbMsg::RowsUnknown, "Rows remained : unknown (Esc to abort)");
  set(TxbMsg::RowsZero, "Rows remained : 0");
  set(TxbMsg::RowsRemained, "Rows remained: %d (Esc to abort)");
  set(TxbMsg::ExcelNameMissing, "Name of Excel File is missing");
  set(TxbMsg::ExcelError, "Output to Excel Error: ");
  set(TxbMsg::DatasetNotExclusive, "Dataset must be opened exclusively.");
  set(TxbMsg::IndexNotFound, "Index %s not found");
  set(TxbMsg::SearchNotFound, "Search value not found");
  set(TxbMsg::UnsupportedFieldType, "Unsupported field type");
  set(TxbMsg::NavigatorMissing, "Navigator LocateField's and DBGrid's Missing");
  set(TxbMsg::FilterEmpty, "Result of filter is empty!");
  set(TxbMsg::FilterInvalid, "Filter error, invalid expression:");
  set(TxbMsg::DatasetEmpty, "Dataset is empty or not open.");
  set(TxbMsg::NotAdoDataset, "Dataset is not TADODataSet");
  set(TxbMsg::AdoNotActive, "ADODataSet is not Active");
  set(TxbMsg::AdoNotClientCursor, "ADODataSet Cursor is not Client Side");
  set(TxbMsg::ParadoxIndex, "Indexes for version of Paradox < 4 not supported");
  set(TxbMsg::PrimaryIndexMissing, "Primary Index is missing.\rCreate it with field %s?");
  set(TxbMsg::CreateIndexForField, "Create index for field %s?");
  set(TxbMsg::DatasetNotOpen, "Dataset %s is not open.");
  set(TxbMsg::FilterReadError, "Read Error when filter expression prepared:\r");
  set(TxbMsg::LoadFilter, "Load filter");
  set(TxbMsg::CodePageUnknown, "Cannot recognize Code Page");
  return t;
}

// A function-local static, so the table is built once, on the first MsgText or SetMsgText call,
// with thread-safe initialisation. Both functions then work on this same array.
MessageTable& Messages() {
  static MessageTable table = BuildMessages();
  return table;
}

// Null means no hook is installed, and RaiseError goes straight to the default hook.
TxbErrorHook gHook = nullptr;

}  // namespace

// Linear scan from the top that returns the first match. Codes 5 and 32 both give "File access
// denied". Unlisted codes such as 221 or 2112 give nullptr.
const char* CodeText(int code) {
  for (const CodeEntry& e : kCodeTable)
    if (e.code == code) return e.text;
  return nullptr;
}

// For example, code 2 with detail "/data/t.dbf" gives "File not found - /data/t.dbf". Code 221 is
// not in the table, so the result is the detail "/data/t.dbf" unchanged.
std::string CodedMessage(int code, const std::string& detail) {
  const char* text = CodeText(code);
  if (!text) return detail;
  return std::string(text) + " - " + detail;
}

// A plain pointer store with no synchronisation. It takes effect for the next RaiseError.
void SetErrorHook(TxbErrorHook hook) {
  gHook = hook;
}

// Always throws. The exception keeps the code and location so handlers can test Code() without
// parsing the text.
void DefaultErrorHook(int code, int location, const std::string& detail) {
  throw ExbTableError(CodedMessage(code, detail), code, location);
}

// The hook runs first and may throw its own exception type. If it returns, the default hook throws
// anyway, so this function never returns.
void RaiseError(int code, int location, const std::string& detail) {
  if (gHook) gHook(code, location, detail);
  DefaultErrorHook(code, location, detail);
}

// No bounds check: id must be a real message, not Count. The reference stays valid, but a later
// SetMsgText for the same id changes the text it shows.
const std::string& MsgText(TxbMsg id) {
  return Messages()[static_cast<size_t>(id)];
}

void SetMsgText(TxbMsg id, std::string text) {
  Messages()[static_cast<size_t>(id)] = std::move(text);
}

namespace detail {

// Walks the format once, with next counting the placeholders consumed. For example, "Tag %s is
// longer than %d characters" with args {"NAME", "10"} gives "Tag NAME is longer than 10
// characters". %d takes an already formatted string exactly like %s.
std::string FormatList(std::string_view format, const std::string* args, size_t count) {
  std::string out;
  out.reserve(format.size() + 32);
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    // A '%' as the last character, or followed by anything other than %, s or d, is copied as it
    // stands. For example, "%x" stays "%x".
    if (c == '%' && i + 1 < format.size()) {
      char conversion = format[i + 1];
      if (conversion == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (conversion == 's' || conversion == 'd') {
        // A missing argument leaves nothing in the output. next still advances, so each later
        // placeholder keeps its own argument position.
        if (next < count) out += args[next];
        ++next;
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

}  // namespace detail
}  // namespace orvane
