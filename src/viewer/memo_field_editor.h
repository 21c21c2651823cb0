#pragma once
// TMemoFieldEditor: the memo-field editor beside the SQL editor (the control "MemoField"), bound
// to one memo or blob field of the grid's data set. It shows that field in the current record:
// a memo's text, or for a binary or general field its size (the keyed text "ovMemoBlobSize").
//
// Editing: a text memo can be edited when the data set can be modified; Post writes the text to
// the current record through the grid model (edit, set, post, so the grid shows the change at
// once) and raises the data set's error when the post fails, keeping the typed text; Cancel
// shows the stored text again. Binary and general fields and read-only data sets are shown
// read-only. Refresh follows the current record; typed text that is not posted yet stays until
// Post or Cancel, as long as the record is the same.
//
// Binding (ChooseMemoField): the field of the focused grid column when it is a memo or blob
// field; otherwise the field bound before, while it is still a column of the grid; otherwise the
// first memo field in field order. Nothing to bind: the editor is unbound, empty and hidden.
//
// Does not own the editor widget, the model or the fields; Bind(nullptr, nullptr) before the
// data set closes.

#include <QString>
#include <string>

#include "dataset/dataset.h"
#include "settings/keyed_texts.h"

class QPlainTextEdit;

namespace orvane {

class TDataSetGridModel;

class TMemoFieldEditor {
 public:
  // texts must outlive the editor (the window's keyed texts, which follow the language).
  TMemoFieldEditor(QPlainTextEdit& editor, const TKeyedTexts& texts);

  // Binds to field of model's data set (nullptr: unbound) and shows the current record's
  // contents. Binding the same field again only refreshes.
  void Bind(TDataSetGridModel* model, TField* field, bool readOnly);
  TField* BoundField() const { return FField; }
  // Shows the current record's contents unless the user's text waits for Post on it.
  void Refresh();
  // The user typed text that is not posted.
  bool Modified() const;
  // Writes the typed text to the current record; false when there was nothing to post.
  bool Post();
  void Cancel();

 private:
  bool IsBinary() const;
  QString StoredText() const;
  void Show(const QString& text);

  QPlainTextEdit& FEditor;
  const TKeyedTexts& FTexts;
  TDataSetGridModel* FModel = nullptr;
  TDataSet* FDataSet = nullptr;
  TField* FField = nullptr;
  TBookmark FRecord;  // the record whose contents the editor shows
  bool FReadOnly = true;
};

// The field the editor binds to, as described above; nullptr when there is none.
TField* ChooseMemoField(const TDataSetGridModel& model, TField* focused, TField* current);

}  // namespace orvane
