// The find and range commands of the grid and the navigator (FindInField, RangeByField) and
// the seek in the current order they rely on. The user is asked through the table's events
// (OnAskSearchValue, OnAskKeyRange) and told the outcome through OnMessage, so that the GUI
// answers with dialogs and tests with fakes.

#include <algorithm>

#include "dataset/xb_cursor.h"
#include "dataset/xb_table.h"
#include "engine/core/dbf_date.h"
#include "engine/core/errors.h"
#include "engine/core/locale.h"
#include "engine/core/text.h"

namespace orvane {
namespace {

constexpr const char* kMsgSearchNotFound = "Search value not found";
constexpr const char* kMsgExactNotFound = "Exact match value not found: \"";
constexpr const char* kMsgFindError = "Find operation error: ";
constexpr const char* kMsgFilterError = "Filter operation error: ";
constexpr const char* kMsgFilterEmpty = "Result of filter is empty!";
constexpr int kGeneralCollation = 2;

std::string Replaced(std::string text, const std::string& from, char to) {
  for (char& c : text)
    if (from.find(c) != std::string::npos) c = to;
  return text;
}

// A date typed with any of the usual separators, written in the locale's short date format
// (as the order's key type reads it); a text that is no date stays as typed.
std::string NormalizedDate(const std::string& text) {
  const TxbLocale& locale = EngineLocale();
  const std::string typed = Replaced(text, "/,.", locale.DateSeparator);
  int32_t day = 0;
  if (!TryParseDate(typed, day)) return typed;
  return FormatDayNumber(day, locale.ShortDateFormat);
}

// A search value as the order's key type reads it: numbers with the locale's decimal
// separator, dates (and the date part of a date-time) in the locale's short date format.
std::string NormalizedSearchValue(char type, const std::string& value) {
  switch (type) {
    case 'N':
    case 'F':
    case 'Y':
    case 'B':
    case 'I':
      return Replaced(value, ",.", EngineLocale().DecimalSeparator);
    case 'D':
      return NormalizedDate(value);
    case 'T':
      return NormalizedDate(value.substr(0, std::min<size_t>(10, value.size()))) +
             (value.size() > 10 ? value.substr(10) : std::string());
    default:
      return value;
  }
}

}  // namespace

bool TxbTable::SeekKey(const std::string& key, bool exact, bool soft) {
  CheckBrowseMode();
  FAtLast = false;
  if (FCursor == nullptr || FCursor->Order() == nullptr)
    DatabaseError(MsgText(TxbMsg::NoFindIndex));
  if (FCursor->RecordCount() == 0 || RecNo() <= 0 || ActiveBuffer() == nullptr) return false;
  DoBeforeScroll();
  CursorPosChanged();
  bool found = false;
  bool placed = false;
  {
    const bool savedExact = FCursor->ExactSeek();
    const bool savedSoft = FCursor->SoftSeek();
    FCursor->SetExactSeek(exact);
    FCursor->SetSoftSeek(soft);
    found = FCursor->Seek(KeyText(FCursor->Order(), key));
    placed = found || (soft && !FCursor->Eof());
    FCursor->SetExactSeek(savedExact);
    FCursor->SetSoftSeek(savedSoft);
  }
  if (!placed) {
    Last();
    return false;
  }
  FAtFirst = false;
  Resync({TResyncMode::rmCenter});
  DoAfterScroll();
  return found;
}

bool TxbTable::FindInField(const std::string& fieldName) {
  auto tell = [this](const std::string& text) {
    if (OnMessage) OnMessage(text);
  };
  try {
    TField* field = FindField(TrimName(fieldName));
    if (field == nullptr) return false;
    std::string label = field->DisplayLabel();
    if (field->FieldKind() == TFieldKind::fkLookup) {
      field = FindField(field->KeyFields());
      if (field == nullptr) return false;
    } else if (field->FieldKind() != TFieldKind::fkData) {
      return false;
    }
    const bool ordered = OrderByField(field->FieldName(), true);
    SortFieldLabel = label;
    std::string value = field->AsString();
    if (!OnAskSearchValue || !OnAskSearchValue(SortFieldLabel, value) || value.empty())
      return ordered;
    if (!ordered) {
      const TLocateOptions options{TLocateOption::loCaseInsensitive, TLocateOption::loPartialKey};
      if (!Locate(field->FieldName(), {TValue(value)}, options)) tell(kMsgSearchNotFound);
      return ordered;
    }
    if (SortFieldType == 'C') {
      if (UseIndexOrder)
        SeekKey(value, false, true);
      else
        GotoKey(SortTagName, value, false);
      return ordered;
    }
    const std::string key = NormalizedSearchValue(SortFieldType, value);
    const bool found = UseIndexOrder ? SeekKey(key, true, false) : GotoKey(SortTagName, key, true);
    if (!found) {
      if (SortStartRecNo > 0) GotoBookmark(RecNoBookmark(SortStartRecNo));
      tell(kMsgExactNotFound + key + "\"");
    }
    return ordered;
  } catch (const std::exception& error) {
    DatabaseError(std::string(kMsgFindError) + error.what());
  }
  return false;
}

bool TxbTable::RangeByField(const std::string& fieldName) {
  auto back = [this] {
    if (SortStartRecNo > 0) GotoBookmark(RecNoBookmark(SortStartRecNo));
  };
  if (HasRange()) {
    const int recNo = RecNo();
    CancelKeyRange();
    if (recNo > 0) GotoBookmark(RecNoBookmark(recNo));
    return false;
  }
  TField* field = FindField(TrimName(fieldName));
  if (field == nullptr) return false;
  if (field->FieldKind() == TFieldKind::fkLookup) field = FindField(field->KeyFields());
  if (field == nullptr || field->FieldKind() == TFieldKind::fkCalculated) return false;
  if (!OrderByField(field->FieldName(), false) || !UseIndexOrder) return false;
  TxbKeyRangeQuestion question;
  question.Label = SortFieldLabel.find(' ') != std::string::npos ? SortFieldLabel
                                                                 : "\"" + SortFieldLabel + "\" ";
  question.Low = question.High = field->AsString();
  question.GeneralCollation = FCursor->CurrentCollation() == kGeneralCollation;
  question.OemText = OemText();
  question.FieldLength = FieldLengthByName(field->FieldName());
  question.FieldType = SortFieldType;
  if (!OnAskKeyRange || !OnAskKeyRange(question)) {
    CancelKeyRange();
    back();
    return true;
  }
  try {
    SetKeyRange(question.Low, question.High);
    if (IsEmpty() || Eof()) {
      CancelKeyRange();
      back();
      if (OnMessage) OnMessage(kMsgFilterEmpty);
    }
  } catch (const std::exception& error) {
    CancelKeyRange();
    back();
    if (OnMessage) OnMessage(std::string(kMsgFilterError) + error.what());
  }
  return true;
}

}  // namespace orvane
