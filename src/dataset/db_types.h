#pragma once
// Types shared by the dataset framework: dataset states, field types and kinds, the cursor
// protocol's get modes, results and bookmark flags, data events, option sets, bookmarks and the
// database error class with its message texts.
//
// Nothing here owns anything. EDatabaseError is the one exception class of the dataset layer;
// DatabaseError raises it with a complete message.

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvane {

// The dataset's state (TDataSet::State). Browse, edit and insert are the user-visible states;
// the others are entered for the duration of one internal operation:
//   dsSetKey        a descendant's key buffer is being filled (seek keys, ranges);
//   dsCalcFields    OnCalcFields and lookup fields are being computed for one record buffer;
//   dsFilter        OnFilterRecord is deciding about one candidate record;
//   dsNewValue, dsOldValue  fields read the new or the old values of the record being edited;
//   dsInternalCalc  a descendant computes fields it stores itself.
enum class TDataSetState : uint8_t {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsNewValue,
  dsOldValue,
  dsInternalCalc,
};

// The field types the datasets of this program produce. FieldTypeName gives the type names
// shown to users (the name without the "ft" prefix).
enum class TFieldType : uint8_t {
  ftUnknown,
  ftString,
  ftWideString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftAutoInc,
  ftFloat,
  ftBCD,
  ftCurrency,
  ftBoolean,
  ftDate,
  ftTime,
  ftDateTime,
  ftMemo,
  ftWideMemo,
  ftBlob,
};

// Where a field's value comes from: the record (fkData), OnCalcFields (fkCalculated), a lookup
// in another dataset (fkLookup) or a descendant that computes and stores it (fkInternalCalc).
enum class TFieldKind : uint8_t { fkData, fkCalculated, fkLookup, fkInternalCalc };

// Cursor protocol (see TDataSet): which record GetRecord reads, and what it found.
enum class TGetMode : uint8_t { gmCurrent, gmNext, gmPrior };
enum class TGetResult : uint8_t { grOK, grBOF, grEOF, grError };

// What a record buffer holds: a record read from the cursor (bfCurrent), a new record to be
// inserted before its bookmark (bfInserted), a new record of an empty dataset (bfBOF) or a new
// record to be appended (bfEOF).
enum class TBookmarkFlag : uint8_t { bfCurrent, bfBOF, bfEOF, bfInserted };

// Notifications from a dataset to its data sources and their links.
enum class TDataEvent : uint8_t {
  deFieldChange,      // one field of the active record changed
  deRecordChange,     // the active record changed as a whole (edit started)
  deDataSetChange,    // the position or the contents changed in a way views must re-read
  deDataSetScroll,    // the active record moved; the info is the distance moved
  deLayoutChange,     // field properties that views show (visibility, label, width) changed
  deUpdateRecord,     // links must write pending edits into the fields (before a post)
  deUpdateState,      // the state changed (open, close, edit, insert, browse ...)
  deCheckBrowseMode,  // the dataset is about to leave the current record
};

// A small set of flags of an enumeration whose values are distinct bits.
template <class E>
class TOptionSet {
 public:
  constexpr TOptionSet() = default;
  constexpr TOptionSet(std::initializer_list<E> options) {
    for (E option : options) FBits |= static_cast<unsigned>(option);
  }
  constexpr bool Contains(E option) const { return (FBits & static_cast<unsigned>(option)) != 0; }
  constexpr bool operator==(const TOptionSet&) const = default;

 private:
  unsigned FBits = 0;
};

enum class TLocateOption : uint8_t { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = TOptionSet<TLocateOption>;

// Options of a descendant's filter expression (TDataSet::Filter); the framework only stores them.
enum class TFilterOption : uint8_t { foCaseInsensitive = 1, foNoPartialCompare = 2 };
using TFilterOptions = TOptionSet<TFilterOption>;

enum class TBlobStreamMode : uint8_t { bmRead, bmWrite, bmReadWrite };

// A bookmark: bytes chosen by the dataset that identify one record. Empty means no bookmark.
using TBookmark = std::string;

// The type name shown to users: "String", "WideString", "Smallint", "Integer", "Word",
// "AutoInc", "Float", "BCD", "Currency", "Boolean", "Date", "Time", "DateTime", "Memo",
// "WideMemo", "Blob", "Unknown".
const char* FieldTypeName(TFieldType type);

class EDatabaseError : public std::runtime_error {
 public:
  explicit EDatabaseError(const std::string& message) : std::runtime_error(message) {}
};

[[noreturn]] void DatabaseError(const std::string& message);

// pattern with each "%s" replaced by the next argument (missing arguments leave "%s").
std::string FormatMessage(std::string_view pattern, std::initializer_list<std::string_view> args);

// Message texts of the framework.
inline constexpr const char* kMsgDataSetClosed =
    "Cannot perform this operation on a closed dataset";
inline constexpr const char* kMsgDataSetOpen = "Cannot perform this operation on an open dataset";
inline constexpr const char* kMsgDataSetEmpty = "Cannot perform this operation on an empty dataset";
inline constexpr const char* kMsgDataSetReadOnly = "Cannot modify a read-only dataset";
inline constexpr const char* kMsgNotEditing = "Dataset not in edit or insert mode";
inline constexpr const char* kMsgFieldNotFound = "Field '%s' not found";
inline constexpr const char* kMsgFieldReadOnly = "Field '%s' cannot be modified";
inline constexpr const char* kMsgFieldRequired = "Field '%s' must have a value";
inline constexpr const char* kMsgFieldNameMissing = "Field name missing";
inline constexpr const char* kMsgDuplicateFieldName = "Duplicate field name '%s'";
inline constexpr const char* kMsgFieldTypeMismatch =
    "Type mismatch for field '%s', expecting: %s actual: %s";
inline constexpr const char* kMsgUnknownFieldType = "Field '%s' is of an unknown type";
inline constexpr const char* kMsgFieldNoDataSet = "Field '%s' has no dataset";
inline constexpr const char* kMsgLookupInfo = "Lookup information for field '%s' is incomplete";
inline constexpr const char* kMsgFieldRange =
    "%s is not a valid value for field '%s'. The allowed range is %s to %s";
inline constexpr const char* kMsgInvalidInteger = "'%s' is not a valid integer value";
inline constexpr const char* kMsgInvalidFloat = "'%s' is not a valid floating point value";
inline constexpr const char* kMsgInvalidBoolean = "'%s' is not a valid boolean value";
inline constexpr const char* kMsgInvalidFieldBoolean =
    "'%s' is not a valid boolean value for field '%s'";
inline constexpr const char* kMsgInvalidDate = "'%s' is not a valid date";
inline constexpr const char* kMsgInvalidTime = "'%s' is not a valid time";
inline constexpr const char* kMsgInvalidDateTime = "'%s' is not a valid date and time";
inline constexpr const char* kMsgRecordNotFound = "Record not found";
inline constexpr const char* kMsgKeyValueCount = "Number of key values does not match key fields";
inline constexpr const char* kMsgCircularDataLink = "Circular datalinks are not allowed";

}  // namespace orvane
