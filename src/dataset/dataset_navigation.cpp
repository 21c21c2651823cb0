// TDataSet: moving through the records, bookmarks, Locate and Lookup.
//
// The record window is one active buffer. A move reads the next or prior record into the fetch
// buffer and, when that succeeds, swaps the two buffers; so the cursor stands on the active
// record after every successful move, and elsewhere (at an end, or wherever a search left it)
// after a failed one, which CursorPosChanged records.

#include <utility>

#include "dataset/dataset.h"
#include "dataset/unicode_text.h"

namespace orvane {
namespace {

bool IsTextField(const TField& field) {
  return FieldTypeValueKind(field.DataType()) == TValueKind::vkText;
}

// Whether the field's value in the record being examined matches key.
bool FieldMatches(const TField& field, const TValue& key, TLocateOptions options) {
  // Text is compared in string form. A null key matches only a null field, and with loPartialKey
  // the key is a prefix, so "Smi" matches "Smith".
  if (IsTextField(field)) {
    if (key.IsNull()) return field.IsNull();
    const std::string text = field.AsString();
    const std::string wanted = key.AsText();
    const bool ignoreCase = options.Contains(TLocateOption::loCaseInsensitive);
    if (options.Contains(TLocateOption::loPartialKey)) {
      return StartsWithText(text, wanted, ignoreCase);
    }
    return ignoreCase ? SameText(text, wanted) : text == wanted;
  }
  const TValue value = field.Value();
  // For other kinds a null key matches only a null value, and a non-null key never matches a null
  // value.
  if (key.IsNull() || value.IsNull()) return key.IsNull() == value.IsNull();
  switch (FieldTypeValueKind(field.DataType())) {
    case TValueKind::vkInteger:
      return value.AsInteger() == key.AsInteger();
    case TValueKind::vkBoolean:
      return value.AsBoolean() == key.AsBoolean();
    case TValueKind::vkDateTime:
      return value.AsDateTime() == key.AsDateTime();
    // Every other kind is compared as floating-point values with exact equality.
    default:
      return value.AsFloat() == key.AsFloat();
  }
}

}  // namespace

// --- the record window

void TDataSet::ClearBuffers() {
  // Only the flags are reset: with no active record and both ends set, UpdateCursorPos does
  // nothing until a record is read.
  FHasRecord = false;
  FCursorOnActive = false;
  FBof = FEof = true;
}

TGetResult TDataSet::FetchRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) {
  const TGetResult result = GetRecord(buffer, mode, doCheck);
  // Calculated fields are filled only for records actually read.
  if (result == TGetResult::grOK) CalculateFields(buffer);
  return result;
}

bool TDataSet::GetNextRecord() {
  // A failed move or search may have left the cursor elsewhere, so it is first brought back onto
  // the active record.
  if (FHasRecord) UpdateCursorPos();
  if (FetchRecord(*FFetchBuffer, TGetMode::gmNext, true) != TGetResult::grOK) {
    // On failure the active buffer is unchanged, but the cursor may have moved, so it is marked as
    // off the active record.
    CursorPosChanged();
    return false;
  }
  std::swap(FActiveBuffer, FFetchBuffer);
  FHasRecord = true;
  FCursorOnActive = true;
  return true;
}

bool TDataSet::GetPriorRecord() {
  if (FHasRecord) UpdateCursorPos();
  if (FetchRecord(*FFetchBuffer, TGetMode::gmPrior, true) != TGetResult::grOK) {
    CursorPosChanged();
    return false;
  }
  std::swap(FActiveBuffer, FFetchBuffer);
  FHasRecord = true;
  FCursorOnActive = true;
  return true;
}

void TDataSet::UpdateCursorPos() {
  // A record that is new has no cursor position yet, so its flag picks one: bfBOF goes to the
  // first record, bfEOF to the last, and bfInserted and bfCurrent go to the buffer's bookmark.
  if (!FHasRecord || FCursorOnActive) return;
  switch (FActiveBuffer->BookmarkFlag) {
    case TBookmarkFlag::bfCurrent:
    case TBookmarkFlag::bfInserted:
      InternalSetToRecord(*FActiveBuffer);
      break;
    case TBookmarkFlag::bfBOF:
      InternalFirst();
      break;
    case TBookmarkFlag::bfEOF:
      InternalLast();
      break;
  }
  FCursorOnActive = true;
}

void TDataSet::Resync(TResyncModes mode) {
  // rmExact requires the record at the cursor and raises kMsgRecordNotFound otherwise. Without it,
  // reads fall back from current to next to prior, with no check, and the dataset is treated as
  // empty when all three fail.
  if (mode.Contains(TResyncMode::rmExact)) {
    CursorPosChanged();
    if (FetchRecord(*FFetchBuffer, TGetMode::gmCurrent, true) != TGetResult::grOK) {
      DatabaseError(kMsgRecordNotFound);
    }
  } else if (FetchRecord(*FFetchBuffer, TGetMode::gmCurrent, false) != TGetResult::grOK &&
             FetchRecord(*FFetchBuffer, TGetMode::gmNext, false) != TGetResult::grOK &&
             FetchRecord(*FFetchBuffer, TGetMode::gmPrior, false) != TGetResult::grOK) {
    ClearBuffers();
    DataEvent(TDataEvent::deDataSetChange);
    return;
  }
  std::swap(FActiveBuffer, FFetchBuffer);
  FHasRecord = true;
  FCursorOnActive = true;
  // After any successful resync, the active record is taken to be at neither end.
  FBof = FEof = false;
  DataEvent(TDataEvent::deDataSetChange);
}

// --- moves

void TDataSet::First() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  // The cursor starts before the first record, so one forward read fetches it. If that read fails
  // the dataset is empty and FEof is set too, while FBof is always true afterwards.
  InternalFirst();
  FEof = !GetNextRecord();
  FBof = true;
  DataEvent(TDataEvent::deDataSetChange);
  DoAfterScroll();
}

void TDataSet::Last() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  InternalLast();
  // The mirror of First: one backward read from past the end, FEof always true, FBof set only if
  // no record exists.
  FBof = !GetPriorRecord();
  FEof = true;
  DataEvent(TDataEvent::deDataSetChange);
  DoAfterScroll();
}

// Returns the signed number of records actually moved. For example, MoveBy(5) with three records
// after the active one returns 3 and sets FEof. A zero distance, or a move toward an end already
// reached, returns 0 with no scroll event and no DoAfterScroll, although DoBeforeScroll has
// already fired.
int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  DoBeforeScroll();
  int moved = 0;
  if ((distance > 0 && !FEof) || (distance < 0 && !FBof)) {
    FBof = FEof = false;
    for (; distance > 0; --distance, ++moved) {
      if (!GetNextRecord()) {
        FEof = true;
        break;
      }
    }
    for (; distance < 0; ++distance, --moved) {
      if (!GetPriorRecord()) {
        FBof = true;
        break;
      }
    }
    DataEvent(TDataEvent::deDataSetScroll, nullptr, moved);
    DoAfterScroll();
  }
  return moved;
}

int TDataSet::RecNo() {
  CheckActive();
  return GetRecNo();
}

void TDataSet::SetRecNo(int) {}

int TDataSet::RecordCount() {
  CheckActive();
  return GetRecordCount();
}

// --- bookmarks

TBookmark TDataSet::GetBookmark() const {
  // Only records read from the cursor have bookmarks; new records and the other states give the
  // empty bookmark.
  const bool available = FState == TDataSetState::dsBrowse || FState == TDataSetState::dsEdit ||
                         FState == TDataSetState::dsInsert;
  if (!available || !FHasRecord || FActiveBuffer->BookmarkFlag != TBookmarkFlag::bfCurrent) {
    return TBookmark();
  }
  return FActiveBuffer->Bookmark;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  // An empty bookmark is ignored without any hooks; if the record is not found, Resync raises
  // kMsgRecordNotFound.
  if (bookmark.empty()) return;
  CheckBrowseMode();
  DoBeforeScroll();
  CursorPosChanged();
  InternalGotoBookmark(bookmark);
  Resync({TResyncMode::rmExact, TResyncMode::rmCenter});
  DoAfterScroll();
}

bool TDataSet::BookmarkValid(const TBookmark&) {
  return false;
}

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
  if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : (a.empty() ? -1 : 1);
  return 0;
}

// --- searching

bool TDataSet::LocateRecord(std::string_view keyFields, const std::vector<TValue>& keyValues,
                            TLocateOptions options) {
  const std::vector<TField*> fields = GetFieldList(keyFields);
  // Key fields and values pair by position, so their counts must be equal.
  if (fields.size() != keyValues.size()) DatabaseError(kMsgKeyValueCount);
  CursorPosChanged();
  InternalFirst();
  // The scan runs from the first record into FTempBuffer, which leaves the active buffer
  // untouched. On a match, the cursor is left on the matching record for the caller to read.
  while (FetchRecord(*FTempBuffer, TGetMode::gmNext, false) == TGetResult::grOK) {
    // For each candidate, a TTempState is built with dsCalcFields and FTempBuffer, so the key
    // fields are read from the record just fetched.
    TTempState state(*this, TDataSetState::dsCalcFields, FTempBuffer.get());
    bool matches = true;
    for (size_t i = 0; i < fields.size() && matches; ++i) {
      matches = FieldMatches(*fields[i], keyValues[i], options);
    }
    if (matches) return true;
  }
  return false;
}

bool TDataSet::Locate(std::string_view keyFields, const std::vector<TValue>& keyValues,
                      TLocateOptions options) {
  CheckBrowseMode();
  DoBeforeScroll();
  // On failure the active record stays, but the cursor was moved, and no after-scroll hook fires.
  if (!LocateRecord(keyFields, keyValues, options)) return false;
  Resync({TResyncMode::rmExact, TResyncMode::rmCenter});
  DoAfterScroll();
  return true;
}

std::vector<TValue> TDataSet::Lookup(std::string_view keyFields,
                                     const std::vector<TValue>& keyValues,
                                     std::string_view resultFields) {
  CheckBrowseMode();
  std::vector<TValue> result;
  // Lookup uses an exact, case-sensitive match, does not change the active record, and returns an
  // empty vector when nothing matches.
  if (!LocateRecord(keyFields, keyValues, TLocateOptions())) return result;
  TTempState state(*this, TDataSetState::dsCalcFields, FTempBuffer.get());
  for (TField* field : GetFieldList(resultFields)) result.push_back(field->Value());
  return result;
}

}  // namespace orvane
