// TDataSet: opening and closing, fields, states, data events, calculated fields and filtering.
// Navigation and searching are in dataset_navigation.cpp, editing in dataset_editing.cpp.

#include "dataset/dataset.h"

#include <algorithm>
#include <cassert>

#include "dataset/data_source.h"
#include "dataset/unicode_text.h"

namespace orvane {
namespace {

// Undoes a half-done open unless dismissed.
class TOpenGuard {
 public:
  explicit TOpenGuard(std::function<void()> undo) : FUndo(std::move(undo)) {}
  // Runs the undo action on destruction unless Dismiss cleared it, including during unwinding from
  // an exception.
  ~TOpenGuard() {
    if (FUndo) FUndo();
  }
  TOpenGuard(const TOpenGuard&) = delete;
  TOpenGuard& operator=(const TOpenGuard&) = delete;
  void Dismiss() { FUndo = nullptr; }

 private:
  std::function<void()> FUndo;
};

// Strips only spaces at both ends; e.g. "  Name " gives "Name", while tabs stay.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

TDataSet::TDataSet() : FFieldDefs(*this) {}

TDataSet::~TDataSet() {
  assert(!FCursorOpened && "derived datasets close in their destructor (CloseOnDestroy)");
  // Iterates a copy because each detach runs the source's handlers, which could change
  // FDataSources.
  const std::vector<TDataSource*> sources = FDataSources;
  for (TDataSource* source : sources) source->DetachDataSet();
}

// --- opening and closing

void TDataSet::SetActive(bool active) {
  if (active == Active()) return;
  if (active) {
    // The state becomes browse only after OpenCursor returns, so a raising InternalOpen leaves the
    // dataset inactive and AfterOpen never fires.
    DoBeforeOpen();
    OpenCursor();
    SetState(TDataSetState::dsBrowse);
    DoAfterOpen();
    if (!IsEmpty()) DoAfterScroll();
    return;
  }
  // Only edit and insert are cancelled before BeforeClose fires.
  if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert) Cancel();
  DoBeforeClose();
  // State goes inactive before the cursor closes, so sources and links see the close while the
  // buffers still exist.
  SetState(TDataSetState::dsInactive);
  CloseCursor();
  DoAfterClose();
}

void TDataSet::OpenCursor() {
  // Fields count as default only when none existed before opening; CloseCursor deletes them again.
  FDefaultFields = FFields.empty();
  FCursorOpened = true;
  // If InternalOpen, a buffer allocation or the first read raises, the guard closes the cursor;
  // Dismiss at the end keeps it open.
  TOpenGuard guard([this] { CloseCursor(); });
  InternalOpen();
  FActiveBuffer = AllocRecordBuffer();
  FFetchBuffer = AllocRecordBuffer();
  FTempBuffer = AllocRecordBuffer();
  for (TRecordBuffer* buffer : {FActiveBuffer.get(), FFetchBuffer.get(), FTempBuffer.get()}) {
    // One slot per calculated or lookup field; FCalcFieldCount was set by BindFields(true) inside
    // InternalOpen.
    buffer->CalcValues.assign(static_cast<size_t>(FCalcFieldCount), TValue());
  }
  InternalFirst();
  ClearBuffers();
  // An empty source leaves FEof true and FHasRecord false, so SetActive skips AfterScroll.
  FEof = !GetNextRecord();
  FHasRecord = !FEof;
  guard.Dismiss();
}

void TDataSet::CloseCursor() noexcept {
  FActiveBuffer.reset();
  FFetchBuffer.reset();
  FTempBuffer.reset();
  FCalcBuffer = nullptr;
  FFilterBuffer = nullptr;
  FHasRecord = false;
  FCursorOnActive = false;
  FBof = FEof = true;
  // CloseCursor also runs from the guard after a half-done open; InternalClose is called only when
  // this open got that far and the descendant reports the cursor open.
  if (FCursorOpened && IsCursorOpen()) InternalClose();
  FCursorOpened = false;
  BindFields(false);
  // Default fields are destroyed; persistent fields stay, unbound by BindFields(false).
  if (FDefaultFields) FFields.clear();
  FDefaultFields = false;
}

void TDataSet::CloseOnDestroy() noexcept {
  if (!Active() && !FCursorOpened) return;
  // Sets the state directly instead of through SetState, so no data event and no close events
  // fire; the sources only recompute their state.
  FState = TDataSetState::dsInactive;
  FModified = false;
  for (TDataSource* source : FDataSources) source->UpdateState();
  CloseCursor();
}

void TDataSet::CheckActive() const {
  if (!Active()) DatabaseError(kMsgDataSetClosed);
}

void TDataSet::CheckInactive() const {
  if (Active()) DatabaseError(kMsgDataSetOpen);
}

void TDataSet::CheckCanModify() {
  if (!CanModify()) DatabaseError(kMsgDataSetReadOnly);
}

// --- fields

TField* TDataSet::FindField(std::string_view name) const {
  // The query is trimmed, then compared without regard to case against each field name in order.
  name = TrimBlanks(name);
  for (const auto& field : FFields) {
    if (SameText(field->FieldName(), name)) return field.get();
  }
  return nullptr;
}

TField& TDataSet::FieldByName(std::string_view name) const {
  TField* field = FindField(name);
  if (field == nullptr) DatabaseError(FormatMessage(kMsgFieldNotFound, {name}));
  return *field;
}

std::vector<TField*> TDataSet::GetFieldList(std::string_view names) const {
  std::vector<TField*> fields;
  // Splits at each ';'; e.g. "A; ;B;" yields A and B because blank pieces are skipped, and the
  // loop ends at a piece without ';'.
  while (!names.empty()) {
    const size_t end = names.find(';');
    const std::string_view name = TrimBlanks(names.substr(0, end));
    if (!name.empty()) fields.push_back(&FieldByName(name));
    if (end == std::string_view::npos) break;
    names.remove_prefix(end + 1);
  }
  return fields;
}

TField& TDataSet::AddField(std::unique_ptr<TField> field) {
  CheckInactive();
  if (field->FieldName().empty()) DatabaseError(kMsgFieldNameMissing);
  // The duplicate check uses FindField, so names that differ only in case count as duplicates.
  if (FindField(field->FieldName()) != nullptr) {
    DatabaseError(FormatMessage(kMsgDuplicateFieldName, {field->FieldName()}));
  }
  field->FDataSet = this;
  field->FIndex = static_cast<int>(FFields.size());
  FFields.push_back(std::move(field));
  return *FFields.back();
}

void TDataSet::CreateFields() {
  for (int i = 0; i < FFieldDefs.Count(); ++i) {
    const TFieldDef& def = FFieldDefs[i];
    std::unique_ptr<TField> field = def.CreateFieldObject();
    // AddField requires an inactive dataset; that holds here because SetActive sets browse state
    // only after OpenCursor returns.
    field->SetRequired(def.Required);
    AddField(std::move(field));
  }
}

void TDataSet::BindFields(bool binding) {
  // Renumbers every field and resets its binding in one pass; unbinding stops after the reset.
  FCalcFieldCount = 0;
  for (size_t i = 0; i < FFields.size(); ++i) {
    TField& field = *FFields[i];
    field.FIndex = static_cast<int>(i);
    field.FFieldNo = 0;
    field.FCalcIndex = -1;
    if (!binding) continue;
    if (field.FieldKind() != TFieldKind::fkData) {
      if (field.FieldKind() == TFieldKind::fkLookup &&
          (field.LookupDataSet() == nullptr || field.KeyFields().empty() ||
           field.LookupKeyFields().empty() || field.LookupResultField().empty())) {
        DatabaseError(FormatMessage(kMsgLookupInfo, {field.DisplayName()}));
      }
      field.FFieldNo = -1;
      // Non-data fields get FieldNo -1 and consecutive slots in field order; e.g. fields Data,
      // Calc, Lookup, Data get calc indexes -1, 0, 1, -1.
      field.FCalcIndex = FCalcFieldCount++;
      continue;
    }
    // Data fields are matched to definitions by name and must have the same data type; FieldNo and
    // Size come from the definition.
    const int index = FFieldDefs.IndexOf(field.FieldName());
    if (index < 0) DatabaseError(FormatMessage(kMsgFieldNotFound, {field.DisplayName()}));
    const TFieldDef& def = FFieldDefs[index];
    if (def.DataType != field.DataType()) {
      DatabaseError(FormatMessage(
          kMsgFieldTypeMismatch,
          {field.DisplayName(), FieldTypeName(field.DataType()), FieldTypeName(def.DataType)}));
    }
    field.FFieldNo = def.FieldNo;
    field.SetSize(def.Size);
  }
}

void TDataSet::CheckRequiredFields() {
  for (const auto& field : FFields) {
    // Read-only and non-data fields are skipped; only the first null required field raises.
    if (field->Required() && !field->ReadOnly() && field->FieldKind() == TFieldKind::fkData &&
        field->IsNull()) {
      DatabaseError(FormatMessage(kMsgFieldRequired, {field->DisplayName()}));
    }
  }
}

// --- field values

TRecordBuffer* TDataSet::GetActiveRecBuf() {
  switch (FState) {
    case TDataSetState::dsBrowse:
      // An empty dataset in browse state has no buffer, so every field reads as null.
      return FHasRecord ? FActiveBuffer.get() : nullptr;
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
    case TDataSetState::dsNewValue:
    case TDataSetState::dsOldValue:
      return FActiveBuffer.get();
    case TDataSetState::dsCalcFields:
    case TDataSetState::dsInternalCalc:
      return FCalcBuffer;
    case TDataSetState::dsFilter:
      return FFilterBuffer;
    case TDataSetState::dsInactive:
    case TDataSetState::dsSetKey:
      break;
  }
  return nullptr;
}

bool TDataSet::GetFieldValue(const TField& field, TValue* value) {
  TRecordBuffer* buffer = GetActiveRecBuf();
  if (buffer == nullptr) return false;
  if (field.FieldKind() == TFieldKind::fkData) return GetFieldData(field, *buffer, value);
  // A slot outside CalcValues reads as null rather than indexing past the vector.
  if (field.FCalcIndex < 0 || field.FCalcIndex >= static_cast<int>(buffer->CalcValues.size())) {
    return false;
  }
  const TValue& stored = buffer->CalcValues[field.FCalcIndex];
  if (stored.IsNull()) return false;
  if (value != nullptr) *value = stored;
  return true;
}

void TDataSet::SetFieldValue(const TField& field, const TValue& value) {
  // Writes are allowed only in these states; browse, inactive and old-value states raise.
  switch (FState) {
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
    case TDataSetState::dsSetKey:
    case TDataSetState::dsCalcFields:
    case TDataSetState::dsFilter:
    case TDataSetState::dsNewValue:
    case TDataSetState::dsInternalCalc:
      break;
    default:
      DatabaseError(kMsgNotEditing);
  }
  TRecordBuffer* buffer = GetActiveRecBuf();
  if (buffer == nullptr) DatabaseError(kMsgNotEditing);
  if (field.FieldKind() != TFieldKind::fkData) {
    // A calculated or lookup field without a slot is ignored; a short slot vector is grown to fit.
    if (field.FCalcIndex < 0) return;
    if (static_cast<int>(buffer->CalcValues.size()) <= field.FCalcIndex) {
      buffer->CalcValues.resize(static_cast<size_t>(field.FCalcIndex) + 1);
    }
    buffer->CalcValues[field.FCalcIndex] = value;
  } else {
    // While fields are being calculated only calculated and lookup fields may be written.
    if (FState == TDataSetState::dsCalcFields) DatabaseError(kMsgNotEditing);
    if (field.ReadOnly() && FState != TDataSetState::dsSetKey &&
        FState != TDataSetState::dsFilter) {
      DatabaseError(FormatMessage(kMsgFieldReadOnly, {field.DisplayName()}));
    }
    field.Validate(value);
    SetFieldData(field, *buffer, value);
  }
  // Only edit, insert and internal-calc states send deFieldChange, which also marks Modified and
  // may recalculate.
  if (FState != TDataSetState::dsSetKey && FState != TDataSetState::dsCalcFields &&
      FState != TDataSetState::dsFilter && FState != TDataSetState::dsNewValue) {
    DataEvent(TDataEvent::deFieldChange, &field);
  }
}

// --- calculated fields and filtering

void TDataSet::ClearCalcFields(TRecordBuffer& buffer) {
  for (TValue& value : buffer.CalcValues) value.Clear();
}

void TDataSet::CalculateFields(TRecordBuffer& buffer) {
  if (FCalcFieldCount == 0) return;
  // The temporary state routes field reads and writes to buffer and keeps these writes from
  // sending events.
  TTempState state(*this, TDataSetState::dsCalcFields, &buffer);
  ClearCalcFields(buffer);
  for (const auto& field : FFields) {
    // Lookups run before OnCalcFields, so the handler can use their values.
    if (field->FieldKind() == TFieldKind::fkLookup) CalcLookupValue(*field);
  }
  DoOnCalcFields();
}

void TDataSet::CalcLookupValue(TField& field) {
  TDataSet* lookupSet = field.LookupDataSet();
  if (lookupSet == nullptr || !lookupSet->Active()) return;
  std::vector<TValue> keys;
  // Key values come from the buffer being calculated, since the state is dsCalcFields.
  for (TField* keyField : GetFieldList(field.KeyFields())) keys.push_back(keyField->Value());
  std::vector<TValue> result =
      lookupSet->Lookup(field.LookupKeyFields(), keys, field.LookupResultField());
  // Only the first result value is used; no match leaves the field null after ClearCalcFields.
  if (!result.empty()) field.SetValue(result.front());
}

bool TDataSet::FilterRecord(TRecordBuffer& buffer) {
  if (!FFiltered || !OnFilterRecord) return true;
  // In dsFilter state the handler's field reads go to the candidate buffer.
  TTempState state(*this, TDataSetState::dsFilter, &buffer);
  bool accept = true;
  OnFilterRecord(*this, accept);
  return accept;
}

void TDataSet::SetFiltered(bool filtered) {
  // Leaves edit state before the setting changes, then repositions so the active record is one the
  // new setting admits.
  if (Active()) CheckBrowseMode();
  FFiltered = filtered;
  if (Active()) First();
}

// --- states and data events

TDataSet::TTempState::TTempState(TDataSet& dataSet, TDataSetState state, TRecordBuffer* buffer)
    : FDataSet(dataSet),
      FSavedState(dataSet.FState),
      FSavedCalcBuffer(dataSet.FCalcBuffer),
      FSavedFilterBuffer(dataSet.FFilterBuffer),
      FSavedModified(dataSet.FModified) {
  // Raising FDisableCount keeps DataEvent from reaching the sources during the temporary state.
  ++FDataSet.FDisableCount;
  FDataSet.FState = state;
  // Only the buffer that matches the state is replaced; the other is saved and restored unchanged.
  if (state == TDataSetState::dsCalcFields || state == TDataSetState::dsInternalCalc) {
    FDataSet.FCalcBuffer = buffer;
  } else if (state == TDataSetState::dsFilter) {
    FDataSet.FFilterBuffer = buffer;
  }
}

TDataSet::TTempState::~TTempState() {
  FDataSet.FState = FSavedState;
  FDataSet.FCalcBuffer = FSavedCalcBuffer;
  FDataSet.FFilterBuffer = FSavedFilterBuffer;
  FDataSet.FModified = FSavedModified;
  --FDataSet.FDisableCount;
}

void TDataSet::SetState(TDataSetState state) {
  if (FState == state) return;
  FState = state;
  // Every state change resets Modified.
  FModified = false;
  DataEvent(TDataEvent::deUpdateState);
}

void TDataSet::DataEvent(TDataEvent event, const TField* field, int info) {
  if (event == TDataEvent::deFieldChange && field != nullptr) {
    // Data and internal-calc field changes mark Modified; calculated and lookup changes do not.
    if (field->FieldKind() == TFieldKind::fkData ||
        field->FieldKind() == TFieldKind::fkInternalCalc) {
      FModified = true;
    }
    // With AutoCalcFields, any field change recomputes the active buffer's calculated fields.
    if (FAutoCalcFields && FCalcFieldCount > 0 && FActiveBuffer != nullptr) {
      CalculateFields(*FActiveBuffer);
    }
  }
  if (FDisableCount == 0) {
    const std::vector<TDataSource*> sources = FDataSources;
    for (TDataSource* source : sources) source->DataEvent(event, field, info);
  } else if ((event == TDataEvent::deUpdateState && FState == TDataSetState::dsInactive) ||
             event == TDataEvent::deLayoutChange) {
    // While disabled, events are held back; a close or a layout change raises the pending enable
    // event from deDataSetChange to deLayoutChange.
    FEnableEvent = TDataEvent::deLayoutChange;
  }
}

void TDataSet::DisableControls() {
  // Only the outermost call records the state and resets the pending event.
  if (FDisableCount == 0) {
    FDisableState = FState;
    FEnableEvent = TDataEvent::deDataSetChange;
  }
  ++FDisableCount;
}

void TDataSet::EnableControls() {
  // Unbalanced calls are ignored, and only the outermost EnableControls sends events.
  if (FDisableCount == 0) return;
  if (--FDisableCount != 0) return;
  if (FDisableState != FState) DataEvent(TDataEvent::deUpdateState);
  // The data event goes out only when the dataset was open at disable time and is open now; e.g.
  // DisableControls, Close, EnableControls sends deUpdateState only.
  if (FDisableState != TDataSetState::dsInactive && FState != TDataSetState::dsInactive) {
    DataEvent(FEnableEvent);
  }
}

bool TDataSet::IsLinkedTo(const TDataSource* source) const {
  // Walks from source to its dataset, then to the source that dataset follows, and so on; true on
  // reaching this dataset.
  while (source != nullptr) {
    const TDataSet* dataSet = source->DataSet();
    if (dataSet == nullptr) break;
    if (dataSet == this) return true;
    source = dataSet->GetDataSource();
  }
  return false;
}

void TDataSet::AddDataSource(TDataSource* source) {
  // No duplicate check; TDataSource::SetDataSet returns early for the dataset it already has.
  FDataSources.push_back(source);
}

void TDataSet::RemoveDataSource(TDataSource* source) {
  FDataSources.erase(std::remove(FDataSources.begin(), FDataSources.end(), source),
                     FDataSources.end());
}

}  // namespace orvane
