#pragma once
// TfmStruct: the structure editor. The user edits the field list of the open table, or designs
// a new one, and then writes a new DBF of a chosen flavour ("&2 Create DBF") or changes the open
// table ("&1 Modify DBF", table_restructure.h: all or nothing, the old table stays whole when
// anything fails).
//
// The field list is the grid `grdStru` (Field, Type, Size, Decimal), one row per field, checked
// as it is typed (struct_rules.h; a refused value is put back without a message). Four buttons
// stand in for the record navigator: `btnInsert` adds a row at the end, `btnDelete` removes the
// current row (not the last one), `btnPost` and `btnCancel` end the edit of the current cell.
// `sbUp` and `sbDown` move the current field. `cboDbfType` chooses the flavour of a new table
// ("DbaseIII", "DbaseIV", "FoxPro2", "VFP3").
//
// Modes: create mode (or no table open) starts from the default field list; otherwise the rows
// are the table's fields. Read-only (and not create mode) makes the grid and the writing buttons
// inert. "Modify DBF" needs a change, a table that is open, not read-only and not in a database
// container. The dialog ends with Accepted and ResultFile() after "Create DBF"; "&4 Close" ends
// with Rejected. Errors are shown through the questions interface with the keyed texts
// "ovErrCreateDBF", "ovErrCreateSelfDBF", "ovErrModifyDBF" and the question "xDlgOverwrite".

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/code_page_dialog.h"
#include "dialogs/struct_rules.h"
#include "settings/keyed_texts.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace orvane {

class TxbTable;

class TfmStruct : public QDialog {
  Q_OBJECT

 public:
  // table: the open table (may be closed in create mode); not owned, must outlive the dialog.
  // questions may be nullptr: message boxes parented to the dialog.
  TfmStruct(TxbTable* table, bool readOnly, bool createMode, const TKeyedTexts& texts,
            QWidget* parent = nullptr, TCodePageQuestions* questions = nullptr);
  ~TfmStruct() override;

  // Answers the file "Create DBF" writes; "" cancels. Default: a save dialog.
  std::function<std::string()> AskFileName;

  const std::vector<TStructRow>& Rows() const { return FRows; }
  TCreateDbfType Flavour() const;
  bool Modified() const { return FModified; }
  const std::string& ResultFile() const { return FResultFile; }
  // Whether "Modify DBF" changed the table while the dialog was open.
  bool Restructured() const { return FRestructured; }

  // The buttons' commands, also for tests.
  void InsertRow();
  void DeleteRow();
  void MoveRow(int delta);
  void CreateDbf();
  void ModifyDbf();
  // Sets a cell as typing and leaving it would: false when the value was refused.
  bool EditCell(int row, int column, const QString& text);

 private:
  void BuildLayout();
  void LoadRows();
  void ShowRows();
  void ShowRow(int row);
  void CellChanged(int row, int column);
  bool ApplyCell(TStructRow& row, int column, const std::string& text);
  void UpdateButtons();
  bool NameInUse(const std::string& name, int except) const;
  std::vector<std::string> FieldLines() const;

  TxbTable* FTable;
  const TKeyedTexts& FTexts;
  std::unique_ptr<TCodePageQuestions> FOwnQuestions;
  TCodePageQuestions* FQuestions;
  bool FReadOnly;
  bool FCreateMode;
  bool FInContainer = false;
  bool FModified = false;
  bool FShowing = false;
  bool FLastAccepted = false;
  bool FRestructured = false;  // the grid is being filled: no cell checks
  int FCodePage = 0;
  std::string FResultFile;
  std::vector<TStructRow> FRows;
  QTableWidget* FGrid = nullptr;
  QComboBox* FDbfType = nullptr;
  QPushButton* FModify = nullptr;
  QPushButton* FCreate = nullptr;
  QPushButton* FUp = nullptr;
  QPushButton* FDown = nullptr;
  QPushButton* FInsert = nullptr;
  QPushButton* FDelete = nullptr;
  QLabel* FInfo = nullptr;
};

}  // namespace orvane
