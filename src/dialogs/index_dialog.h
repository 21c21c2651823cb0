#pragma once
// TfmIndex: the index manager ("Indexes of <table>"). Lists every tag of the table's open index
// files with its definition, creates a tag (in the table's compound file, or as a new
// single-index file .IDX, .NTX or .NDX named after the tag), deletes a tag and deletes all index
// files.
//
// Controls (objectName): `cboTags` the tag names; `edTag` name (at most 10 characters); `edExpr`
// key expression; `edFor` FOR condition; `chkDesc` "Descend Index"; `chkUniq` "Unique Index";
// `cboIndexType` ("None", "FoxPro", "FoxBase", "dBase IV", "dBase III", "Clipper" = index kinds
// 0..5); `cboCollateType` ("None", "Machine", "General", "Russian", "Unknown" = collations
// 0..4); `lstFields` one line per field, a double click makes a tag on that field; `sbAddTag`,
// `sbDelTag`, `sbDelCDX`, `btnClose`; `lbInfo` "Wait..." while a tag is made.
//
// Key and FOR expressions are compiled by the engine before anything is written; its message is
// shown after "Error of index creation:". Read-only (or a table in a database container) leaves
// the dialog a viewer. The order of the table is cleared when the dialog opens; after a change
// the table shows its first record. Errors go through the questions interface.

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "dataset/table_restructure.h"
#include "dialogs/code_page_dialog.h"
#include "settings/keyed_texts.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace orvane {

class TxbTable;

// The file a new tag goes to (the index manager's choice, without widgets): the first open
// file when it is compound (.CDX, .MDX); else by the table's flavour and the chosen kind: a
// Visual FoxPro table its .CDX, a dBase IV table its .MDX, otherwise kind 1 (and 0) the table's
// .CDX, kind 3 its .MDX, kind 2 / 4 / 5 "<tag>.IDX" / ".NDX" / ".NTX". The extension takes the
// letter case of the table's. Answers the name and sets kind to the kind used.
std::string NewIndexFileName(const TxbTable& table, const std::string& tagName, int& kind);

// Adds a tag to the open table and opens its file with the others; the engine's errors pass
// through (an expression that does not compile raises before anything is written).
void AddIndexTag(TxbTable& table, const std::string& file, const TxbTagDefinition& tag);
// Deletes a tag; a compound file left without tags, and a single-index file, is deleted.
void DropIndexTag(TxbTable& table, const std::string& tagName);
// Deletes every open index file.
void DropIndexFiles(TxbTable& table);

class TfmIndex : public QDialog {
  Q_OBJECT

 public:
  TfmIndex(TxbTable& table, bool readOnly, const TKeyedTexts& texts, QWidget* parent = nullptr,
           TCodePageQuestions* questions = nullptr);
  ~TfmIndex() override;

  const std::vector<TxbTagDefinition>& Tags() const { return FTags; }
  // The buttons' commands, also for tests. AddTag with a name uses it as name and key.
  void AddTag(const std::string& fieldName = std::string());
  void DeleteTag();
  void DeleteFiles();
  void ShowTag(int n);

 private:
  void BuildLayout();
  void ReadTags();
  void FillFields();
  void FieldClicked();
  // The first tag, or without tags the first field as if clicked.
  void ShowFirst();
  void UpdateButtons();
  int FindTag(const std::string& name) const;

  TxbTable& FTable;
  const TKeyedTexts& FTexts;
  std::unique_ptr<TCodePageQuestions> FOwnQuestions;
  TCodePageQuestions* FQuestions;
  bool FReadOnly;
  bool FInContainer = false;
  std::vector<TxbTagDefinition> FTags;
  QComboBox* FTagList = nullptr;
  QLineEdit* FTag = nullptr;
  QLineEdit* FExpr = nullptr;
  QLineEdit* FFor = nullptr;
  QCheckBox* FDesc = nullptr;
  QCheckBox* FUniq = nullptr;
  QComboBox* FKind = nullptr;
  QComboBox* FCollate = nullptr;
  QListWidget* FFields = nullptr;
  QPushButton* FAdd = nullptr;
  QPushButton* FDel = nullptr;
  QPushButton* FDelFiles = nullptr;
  QLabel* FInfo = nullptr;
};

}  // namespace orvane
