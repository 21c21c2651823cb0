/*
 * Shows one memo or blob field of the grid's current record in a plain text editor and writes
 * edits back through the grid model. Bind chooses the model, data set and field, and whether the
 * editor is read-only. Refresh reloads the stored text when the record changes. It keeps unposted
 * edits on the same record by comparing the current bookmark with FRecord. Post sends the edited
 * text to the model and remembers the record, while Cancel reloads the stored text.
 * ChooseMemoField picks which field to bind.
 */
#include "viewer/memo_field_editor.h"

#include <QPlainTextEdit>

#include "dataset/field.h"
#include "viewer/grid_model.h"
#include "viewer/memo_text.h"

namespace orvane {
namespace {

bool IsTextMemo(const TField& field) {
  return IsTextMemoType(field.DataType());
}

bool IsMemoOrBlob(const TField& field) {
  return field.FieldKind() == TFieldKind::fkData && IsMemoOrBlobType(field.DataType());
}

}  // namespace

TMemoFieldEditor::TMemoFieldEditor(QPlainTextEdit& editor, const TKeyedTexts& texts)
    : FEditor(editor), FTexts(texts) {}

void TMemoFieldEditor::Bind(TDataSetGridModel* model, TField* field, bool readOnly) {
  TDataSet* dataSet = model != nullptr ? model->DataSet() : nullptr;
  // A missing field or data set clears all three members, so the other methods only need to test
  // FField.
  if (field == nullptr || dataSet == nullptr) model = nullptr, dataSet = nullptr, field = nullptr;
  const bool same = model == FModel && dataSet == FDataSet && field == FField;
  FModel = model;
  FDataSet = dataSet;
  FField = field;
  // Binary fields show only a size message and are always read-only, as is any field that cannot
  // be modified.
  FReadOnly = readOnly || field == nullptr || IsBinary() || !field->CanModify();
  FEditor.setReadOnly(FReadOnly);
  // A new binding forgets the remembered record, so the next Refresh reloads even if the editor
  // holds changes.
  if (!same) FRecord.clear();
  if (field == nullptr) {
    Show(QString());
    return;
  }
  Refresh();
}

bool TMemoFieldEditor::IsBinary() const {
  return FField != nullptr && !IsTextMemo(*FField);
}

bool TMemoFieldEditor::Modified() const {
  return FField != nullptr && !FReadOnly && FEditor.document()->isModified();
}

QString TMemoFieldEditor::StoredText() const {
  if (FDataSet == nullptr || !FDataSet->Active() || FDataSet->IsEmpty()) return QString();
  const std::string value = FField->AsString();
  // Binary values are shown as their byte count, so a 12-byte blob fills the message with "12".
  if (IsBinary())
    return QString::fromStdString(
        FormatText(FTexts.Message("ovMemoBlobSize"), {std::to_string(value.size())}));
  return MemoToEditor(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
}

void TMemoFieldEditor::Show(const QString& text) {
  FEditor.setPlainText(text);
  FEditor.document()->setModified(false);
}

void TMemoFieldEditor::Refresh() {
  if (FField == nullptr) return;
  const TBookmark record =
      FDataSet->Active() && !FDataSet->IsEmpty() ? FDataSet->GetBookmark() : TBookmark();
  // Unposted edits survive refreshes only while the record is unchanged. Moving to another record
  // discards them.
  if (Modified() && record == FRecord) return;
  FRecord = record;
  Show(StoredText());
}

bool TMemoFieldEditor::Post() {
  if (!Modified() || FModel == nullptr) return false;
  const QString text = MemoFromEditor(FEditor.toPlainText());
  FModel->PostFieldText(FModel->CurrentRow(), *FField, text);
  FEditor.document()->setModified(false);
  // The posted record's bookmark is stored, so a later Refresh on the same record compares against
  // it.
  FRecord = FDataSet->GetBookmark();
  return true;
}

void TMemoFieldEditor::Cancel() {
  if (FField == nullptr) return;
  Show(StoredText());
}

TField* ChooseMemoField(const TDataSetGridModel& model, TField* focused, TField* current) {
  if (focused != nullptr && IsMemoOrBlob(*focused)) return focused;
  TField* first = nullptr;
  for (int c = 0; c < model.columnCount(); ++c) {
    TField* field = model.ColumnField(c);
    // If the current field is found among the columns, it is returned whatever its type. Otherwise
    // the first text memo data column is returned, or null if there is none.
    if (field == current && current != nullptr) return current;
    if (first == nullptr && IsTextMemo(*field) && field->FieldKind() == TFieldKind::fkData)
      first = field;
  }
  return first;
}

}  // namespace orvane
