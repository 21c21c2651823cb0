#pragma once
// Engine errors and the message table.
//
// Every engine failure is an exception derived from ExbEngineError:
//   ExbTableError       coded errors of the file and table layers (through the error hook) and
//                       direct engine errors;
//   ExbTableExpression  syntax and evaluation errors of the expression language;
//   ExbTableEncryption  password errors when a table is opened.
//
// Coded errors: RaiseError(code, location, detail) hands the three values to the process-wide
// error hook. The default hook looks the code up in the code table and raises ExbTableError with
// "<code text> - <detail>", or with the detail alone when the code is not in the table (221 short
// read, 2112 index open failure, 10000 code-page detection ...). The location names the failing
// operation (1101 read, 1102 write, 1107 open ...); it is kept in the exception but never shown.
//
// Message table: the fixed English texts that direct raises and dialogs use, addressed by TxbMsg.
// "\r" stands for a line break inside a text. Dialog texts may be replaced at start-up
// (SetMsgText) by a language file; the table is written once and read afterwards.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace orvane {

class ExbEngineError : public std::runtime_error {
 public:
  explicit ExbEngineError(const std::string& message) : std::runtime_error(message) {}
};

// Carries the code and location of a coded error; both are 0 for direct raises.
class ExbTableError : public ExbEngineError {
 public:
  explicit ExbTableError(const std::string& message, int code = 0, int location = 0)
      : ExbEngineError(message), FCode(code), FLocation(location) {}
  int Code() const { return FCode; }
  int Location() const { return FLocation; }

 private:
  int FCode;
  int FLocation;
};

class ExbTableExpression : public ExbEngineError {
 public:
  explicit ExbTableExpression(const std::string& message) : ExbEngineError(message) {}
};

class ExbTableEncryption : public ExbEngineError {
 public:
  explicit ExbTableEncryption(const std::string& message) : ExbEngineError(message) {}
};

// Error codes that the engine raises itself (codes below 1000 are OS / run-time I/O numbers).
inline constexpr int kErrFileNotFound = 2;
inline constexpr int kErrPathNotFound = 3;
inline constexpr int kErrTooManyFiles = 4;
inline constexpr int kErrAccessDenied = 5;
inline constexpr int kErrSharingViolation = 32;
inline constexpr int kErrLockViolation = 33;
inline constexpr int kErrShortRead = 221;
inline constexpr int kErrHeaderInvalid = 1001;
inline constexpr int kErrBeyondEof = 1002;
inline constexpr int kErrFieldName = 1003;
inline constexpr int kErrFieldType = 1004;
inline constexpr int kErrMemoFormat = 1005;
inline constexpr int kErrFormula = 1006;
inline constexpr int kErrNumberTooLarge = 1011;
inline constexpr int kErrPasswordForPlain = 1269;
inline constexpr int kErrNoPassword = 1270;
inline constexpr int kErrBadPassword = 1271;
inline constexpr int kErrIndexOpen = 2112;
inline constexpr int kErrCodePage = 10000;
inline constexpr int kErrUnknownIndex = 10001;

// The text of a code in the code table, or nullptr when the code is not listed.
const char* CodeText(int code);

// The message the default hook raises: "<code text> - <detail>" or the detail alone.
std::string CodedMessage(int code, const std::string& detail);

// The error hook. It must not return; if it does, RaiseError raises as the default hook would.
using TxbErrorHook = void (*)(int code, int location, const std::string& detail);
void SetErrorHook(TxbErrorHook hook);  // nullptr restores the default hook
[[noreturn]] void DefaultErrorHook(int code, int location, const std::string& detail);
[[noreturn]] void RaiseError(int code, int location, const std::string& detail);

enum class TxbMsg : int {
  // Value cell
  VariantMismatch,
  // Table file
  PasswordForPlain,
  NoPassword,
  BadPassword,
  // Expressions
  NotFunctionName,
  ArgumentNeeded,
  TargetMissing,
  SidesDoNotMatch,
  ValueRequired,
  FieldUnknown,
  CannotEvaluate,
  MissingParenthesis,
  MissingPeriod,
  MissingQuote,
  ExpectingLogical,
  SyntaxError,
  // Index framework and sort
  LockError,
  SortKeyTooLong,
  SortKeysAfterRetrieval,
  SortVariantType,
  OnlyCompactIdx,
  // Table handler
  OnlyCompoundIndex,
  TableNotAssigned,
  FilterNotBoolean,
  ForNotBoolean,
  TagNameTooLong,
  NotBrowseMode,
  NotEditMode,
  ReadOnlyDataset,
  TagNotFound,
  RecordLocked,
  IndexErrorsOnOpen,
  IndexMayBeStale,
  // Dataset
  TagExists,
  TableNameMissing,
  CannotFindFile,
  ErrorGetting,
  IndexAlreadyOpen,
  RecordBeyondRange,
  CannotDelete,
  CannotRecall,
  BookmarkInvalid,
  LockViolated,
  MemoBad,
  ErrorOpeningIndex,
  NoFindIndex,
  MasterHasDetails,
  MasterKeyViolation,
  MasterFieldMissing,
  DetailFieldMissing,
  UniqueKeyViolation,
  MasterKeyEmpty,
  BusyIndexing,
  BusyCopying,
  MasterNoIndex,
  MasterFieldMismatch,
  MemoNotFound,
  FieldTypeNotSupported,
  TagDeleteError,
  TagCreateError,
  TagSetError,
  FindError,
  FilterError,
  ExactValueNotFound,
  TypeNotForIndex,
  NullFieldIndex,
  DbcTable,
  UnknownCollate,
  InvalidIndexExt,
  IndexNameMissing,
  IndexExtUnknown,
  TooManyIndexes,
  ReplaceIndex,
  CreateCompoundIndex,
  IndexForField,
  IndexFileNameWithExt,
  IndexFileNamePrompt,
  // Table creation and copy
  FieldConversion,
  CopyNoDataset,
  TableIsOpen,
  TableExistsOverwrite,
  FieldListInvalid,
  NumericWidth,
  NumericDecimals,
  // Export
  EscCancel,
  RowsUnknown,
  RowsZero,
  RowsRemained,
  ExcelNameMissing,
  ExcelError,
  DatasetNotExclusive,
  // Navigator and search dialogs
  IndexNotFound,
  SearchNotFound,
  UnsupportedFieldType,
  NavigatorMissing,
  FilterEmpty,
  FilterInvalid,
  DatasetEmpty,
  NotAdoDataset,
  AdoNotActive,
  AdoNotClientCursor,
  ParadoxIndex,
  PrimaryIndexMissing,
  CreateIndexForField,
  DatasetNotOpen,
  FilterReadError,
  LoadFilter,
  // Code-page detection
  CodePageUnknown,
  Count
};

const std::string& MsgText(TxbMsg id);
void SetMsgText(TxbMsg id, std::string text);  // replaces a text (language files)

namespace detail {
inline std::string FormatArg(const std::string& s) {
  return s;
}
inline std::string FormatArg(std::string_view s) {
  return std::string(s);
}
inline std::string FormatArg(const char* s) {
  return s ? s : "";
}
template <typename T>
requires std::is_arithmetic_v<T> std::string FormatArg(T v) {
  return std::to_string(v);
}
std::string FormatList(std::string_view format, const std::string* args, size_t count);
}  // namespace detail

// Fills %s and %d placeholders in order ("%%" is a literal percent sign). Missing arguments
// leave the placeholder empty; surplus arguments are ignored.
template <typename... Args>
std::string FormatText(std::string_view format, const Args&... args) {
  const std::string list[] = {std::string(), detail::FormatArg(args)...};
  return detail::FormatList(format, list + 1, sizeof...(Args));
}

template <typename... Args>
std::string FormatMsg(TxbMsg id, const Args&... args) {
  return FormatText(MsgText(id), args...);
}

template <typename... Args>
[[noreturn]] void RaiseTableMsg(TxbMsg id, const Args&... args) {
  throw ExbTableError(FormatMsg(id, args...));
}

template <typename... Args>
[[noreturn]] void RaiseExpressionMsg(TxbMsg id, const Args&... args) {
  throw ExbTableExpression(FormatMsg(id, args...));
}

template <typename... Args>
[[noreturn]] void RaiseEncryptionMsg(TxbMsg id, const Args&... args) {
  throw ExbTableEncryption(FormatMsg(id, args...));
}

}  // namespace orvane
