/*
 * A Qt dialog for editing a table's field list in a grid, which then either writes a new DBF file
 * from that list or restructures the open table. The rows live in FRows, and the grid is only a
 * view of them, rebuilt by ShowRows and ShowRow. Each cell edit goes through CellChanged and
 * ApplyCell into FRows, and then the row is redrawn. FShowing stops cell checks while the dialog
 * writes grid items itself. UpdateButtons runs after every change, so the write buttons follow the
 * validity of all rows under the chosen flavour. CreateDbf hands the rows to TxbTableCreate as
 * text lines, while ModifyDbf passes them with their old names to RestructureTable and then
 * reloads them from the table.
 */
#include "dialogs/struct_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "dataset/field.h"
#include "dataset/table_create.h"
#include "dataset/table_restructure.h"
#include "dataset/xb_table.h"
#include "dialogs/apply_texts.h"
#include "dialogs/box_questions.h"
#include "engine/core/code_page.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Grid column indexes; ApplyCell's default branch is the one that handles kColDec.
enum TColumn { kColName = 0, kColType = 1, kColSize = 2, kColDec = 3, kColNull = 4 };
constexpr int kColumns = 5;

// The starting field list for a new table. Each entry repeats its values as the Old values, so
// OldType is never '*' here and AcceptFieldType applies its existing-field type restrictions to
// these rows as well.
const TStructRow kDefaultRows[] = {
    {"FINTEGER", 'I', 4, 0, "FINTEGER", 'I', 4, 0},
    {"FSTRING", 'C', 20, 0, "FSTRING", 'C', 20, 0},
    {"FNUMERIC", 'N', 15, 4, "FNUMERIC", 'N', 15, 4},
    {"FDATE", 'D', 8, 0, "FDATE", 'D', 8, 0},
    {"FBOOLEAN", 'L', 1, 0, "FBOOLEAN", 'L', 1, 0},
    {"FMEMO", 'M', 10, 0, "FMEMO", 'M', 10, 0},
    {"FBLOB", 'G', 4, 0, "FBLOB", 'G', 4, 0},
};

// Accepts only one to three ASCII digits, so the value is 0..999 and std::stoi can neither
// overflow nor throw; "15" gives 15, while "1000", "-1" and "1.5" are refused and value is left
// unchanged.
bool ReadNumber(const std::string& text, int& value) {
  if (text.empty() || text.size() > 3) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  value = std::stoi(text);
  return true;
}

}  // namespace

// A null or inactive table forces create mode, so the FTable dereferences on the non-create paths
// only ever see an active table.
TfmStruct::TfmStruct(TxbTable* table, bool readOnly, bool createMode, const TKeyedTexts& texts,
                     QWidget* parent, TCodePageQuestions* questions)
    : QDialog(parent),
      FTable(table),
      FTexts(texts),
      FQuestions(questions),
      FReadOnly(readOnly),
      FCreateMode(createMode || table == nullptr || !table->Active()) {
  // Without an injected questions object the dialog makes and owns a TBoxQuestions parented to
  // itself; from here on FQuestions is used either way.
  if (!FQuestions) {
    FOwnQuestions = std::make_unique<TBoxQuestions>(this, texts);
    FQuestions = FOwnQuestions.get();
  }
  setObjectName("TfmStruct");
  // BuildLayout must come first: LoadRows sets the flavour combo, whose signal already reaches
  // UpdateButtons, and ShowRows and UpdateButtons use the grid and buttons it creates.
  BuildLayout();
  const std::string name = FCreateMode ? "UNTITLED" : FTable->TableName();
  SetPatternText(this, "Structure of %s", QString::fromStdString(name));
  ApplyTexts(this);
  LoadRows();
  ShowRows();
  UpdateButtons();
  // The default file question starts in the current directory in create mode and in the open
  // table's database folder otherwise; callers may replace AskFileName after construction.
  AskFileName = [this] {
    const QString folder =
        FCreateMode ? QDir::currentPath() : QString::fromStdString(FTable->DatabaseName());
    return QFileDialog::getSaveFileName(this, QString(), folder, "xBase Tables(*.dbf)")
        .toStdString();
  };
}

TfmStruct::~TfmStruct() = default;

void TfmStruct::BuildLayout() {
  // Starts with no rows; ShowRows sets the row count from FRows.
  FGrid = new QTableWidget(0, kColumns, this);
  FGrid->setObjectName("grdStru");
  FGrid->setHorizontalHeaderLabels({"Field", "Type", "Size", "Decimal", "Null"});
  // Named as the fields of the work table they show.
  const char* columns[kColumns] = {"xbStruNAME", "xbStruTYPE", "xbStruLEN", "xbStruDEC",
                                   "xbStruNULL"};
  for (int c = 0; c < kColumns; ++c) NameColumnTitle(this, columns[c], FGrid->model(), c);
  FGrid->verticalHeader()->setDefaultSectionSize(22);
  FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  FDbfType = new QComboBox(this);
  FDbfType->setObjectName("cboDbfType");
  FDbfType->addItems({"DbaseIII", "DbaseIV", "FoxPro2", "VFP3"});
  // Index 3 is the fourth entry, "VFP3"; Flavour() casts the index to TCreateDbfType, so the item
  // order must follow that enum's values.
  FDbfType->setCurrentIndex(3);
  FInsert = DialogButton("btnInsert", "Insert", this, false);
  FDelete = DialogButton("btnDelete", "Delete", this, false);
  QPushButton* post = DialogButton("btnPost", "Post", this, false);
  QPushButton* cancel = DialogButton("btnCancel", "Cancel", this, false);
  FUp = DialogButton("sbUp", "Up", this, false);
  FDown = DialogButton("sbDown", "Down", this, false);
  FModify = DialogButton("sbModifyDBF", "&1 Modify DBF", this, false);
  FCreate = DialogButton("sbCreateDBF", "&2 Create DBF", this, false);
  QPushButton* close = DialogButton("btnClose", "&4 Close", this, false);
  // Stays hidden except while ModifyDbf is restructuring the table.
  FInfo = new QLabel("Wait...", this);
  FInfo->setObjectName("lbInfo");
  FInfo->hide();

  auto* navigator = new QHBoxLayout;
  for (QWidget* w :
       {static_cast<QWidget*>(FInsert), static_cast<QWidget*>(FDelete), static_cast<QWidget*>(post),
        static_cast<QWidget*>(cancel), static_cast<QWidget*>(FUp), static_cast<QWidget*>(FDown)})
    navigator->addWidget(w);
  navigator->addStretch();
  navigator->addWidget(FDbfType);
  auto* buttons = new QVBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(FModify), static_cast<QWidget*>(FCreate),
                     static_cast<QWidget*>(close), static_cast<QWidget*>(FInfo)})
    buttons->addWidget(w);
  buttons->addStretch();
  auto* left = new QVBoxLayout;
  left->addLayout(navigator);
  left->addWidget(FGrid);
  auto* main = new QHBoxLayout(this);
  main->addLayout(left, 1);
  main->addLayout(buttons);
  resize(520, 420);

  // Every change to an item, whether typed or set by code, arrives at CellChanged; code that fills
  // the grid sets FShowing first.
  connect(FGrid, &QTableWidget::cellChanged, this, &TfmStruct::CellChanged);
  connect(FGrid, &QTableWidget::currentCellChanged, this, [this] { UpdateButtons(); });
  connect(FInsert, &QPushButton::clicked, this, &TfmStruct::InsertRow);
  connect(FDelete, &QPushButton::clicked, this, &TfmStruct::DeleteRow);
  connect(post, &QPushButton::clicked, this,
          [this] { FGrid->setCurrentCell(FGrid->currentRow(), FGrid->currentColumn()); });
  // Cancel redraws every row from FRows, so grid text that was never accepted is replaced by the
  // stored values.
  connect(cancel, &QPushButton::clicked, this, [this] { ShowRows(); });
  connect(FUp, &QPushButton::clicked, this, [this] { MoveRow(-1); });
  connect(FDown, &QPushButton::clicked, this, [this] { MoveRow(1); });
  connect(FCreate, &QPushButton::clicked, this, &TfmStruct::CreateDbf);
  connect(FModify, &QPushButton::clicked, this, &TfmStruct::ModifyDbf);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // A new flavour changes which rows are valid, so the buttons are re-checked.
  connect(FDbfType, &QComboBox::currentIndexChanged, this, [this] { UpdateButtons(); });
}

TCreateDbfType TfmStruct::Flavour() const {
  return static_cast<TCreateDbfType>(FDbfType->currentIndex());
}

// In create mode the code page comes from the table when one is active, and from the process's
// ANSI page otherwise.
void TfmStruct::LoadRows() {
  FRows.clear();
  if (FCreateMode) {
    FRows.assign(std::begin(kDefaultRows), std::end(kDefaultRows));
    FCodePage = (FTable && FTable->Active()) ? FTable->CodePage() : AnsiCodePage();
    return;
  }
  FCodePage = FTable->CodePage();
  // A table in a database container keeps Modify DBF disabled in UpdateButtons.
  FInContainer = FTable->IsInDatabase();
  // Shows the flavour that matches the open table; this fires the combo signal and UpdateButtons
  // while FRows is still empty.
  FDbfType->setCurrentIndex(static_cast<int>(FTable->MatchingDbfType()));
  for (int i = 0; i < FTable->FieldCount(); ++i) {
    const std::string name = FTable->Fields(i).FieldName();
    const char type = FileTypeOf(*FTable, name);
    // A blank type from FileTypeOf leaves the field out of the list.
    if (type == ' ') continue;
    TStructRow row;
    row.Name = row.OldName = name;
    // An F field is stored as N, the same letter that AcceptFieldType turns a typed F into.
    row.Type = row.OldType = type == 'F' ? 'N' : type;
    row.Length = row.OldLength = FTable->FieldLengthByName(name);
    // Only B, N, F and Y fields take their decimals from the table; the others get 0, which
    // DecimalsAllowed requires of them.
    const bool decimals = type == 'B' || type == 'N' || type == 'F' || type == 'Y';
    row.Decimals = row.OldDecimals = decimals ? FTable->FieldDecimalsByName(name) : 0;
    // Nullable has no Old counterpart; only the current value is kept.
    row.Nullable = FTable->IsNullableField(name);
    FRows.push_back(row);
  }
}

// Replaces all five items of row r with new ones; each setItem raises cellChanged, so callers set
// FShowing around it.
void TfmStruct::ShowRow(int r) {
  const TStructRow& row = FRows[static_cast<size_t>(r)];
  const QString texts[] = {QString::fromStdString(row.Name), QString(QChar(row.Type)),
                           QString::number(row.Length), QString::number(row.Decimals),
                           row.Nullable ? "Y" : "N"};
  for (int c = 0; c < kColumns; ++c) {
    auto* item = new QTableWidgetItem(texts[c]);
    // On an existing table opened read-only the items cannot be edited; create mode stays editable
    // even when read-only was asked for.
    if (FReadOnly && !FCreateMode) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    FGrid->setItem(r, c, item);
  }
}

void TfmStruct::ShowRows() {
  FShowing = true;
  // The current row is remembered and restored if it still exists after the row count changes.
  const int current = FGrid->currentRow();
  FGrid->setRowCount(static_cast<int>(FRows.size()));
  for (int r = 0; r < static_cast<int>(FRows.size()); ++r) ShowRow(r);
  FGrid->resizeColumnsToContents();
  if (current >= 0 && current < FGrid->rowCount()) FGrid->setCurrentCell(current, 0);
  FShowing = false;
}

// A linear scan comparing stored names exactly; except is the index of the row being edited, so
// its own name does not count, and -1 checks every row.
bool TfmStruct::NameInUse(const std::string& name, int except) const {
  for (int r = 0; r < static_cast<int>(FRows.size()); ++r)
    if (r != except && FRows[static_cast<size_t>(r)].Name == name) return true;
  return false;
}

// Returns false and leaves row untouched when the text is refused; row must be an element of
// FRows, because its index is taken from its address.
bool TfmStruct::ApplyCell(TStructRow& row, int column, const std::string& text) {
  int number = 0;
  switch (column) {
    case kColName: {
      const std::string name = AcceptFieldName(text);
      // With FSTRING in another row, typing "fstring" is upper-cased to FSTRING and refused, while
      // retyping a row's own name in another case passes because it equals row.Name.
      if (name.empty() ||
          (name != row.Name && NameInUse(name, static_cast<int>(&row - FRows.data()))))
        return false;
      row.Name = name;
      return true;
    }
    case kColType:
      // Only a single letter is passed on; on acceptance AcceptFieldType may also rewrite the
      // row's length and decimals.
      return text.size() == 1 && AcceptFieldType(row, text[0], Flavour());
    case kColSize:
      // The size is checked against the row's current type and decimals, so an N field's size may
      // not drop below its decimals.
      if (!ReadNumber(text, number) || !SizeAllowed(row, number, Flavour())) return false;
      row.Length = number;
      return true;
    case kColNull:
      return AcceptNullable(row, text, Flavour());
    default:
      if (!ReadNumber(text, number) || !DecimalsAllowed(row, number)) return false;
      row.Decimals = number;
      return true;
  }
}

// FShowing drops the signals raised by the dialog's own redraws; the range check ignores rows
// outside FRows.
void TfmStruct::CellChanged(int r, int column) {
  if (FShowing || r < 0 || r >= static_cast<int>(FRows.size())) return;
  TStructRow& row = FRows[static_cast<size_t>(r)];
  const std::string text = FGrid->item(r, column)->text().trimmed().toStdString();
  // Kept for EditCell, which reads it right after setting the text.
  FLastAccepted = ApplyCell(row, column, text);
  if (FLastAccepted) FModified = true;
  // The whole row is redrawn because a new type can also change the size and decimal cells;
  // FShowing stops that redraw from coming back here.
  FShowing = true;
  ShowRow(r);  // the accepted value as stored, or the old one back
  FShowing = false;
  // Validity may have changed, so Create and Modify are re-checked.
  UpdateButtons();
}

// setText raises cellChanged at once, so CellChanged has set FLastAccepted before this returns;
// when CellChanged skips the cell, for example for a row outside FRows, the reset value false is
// returned.
bool TfmStruct::EditCell(int row, int column, const QString& text) {
  FLastAccepted = false;
  FGrid->item(row, column)->setText(text);
  return FLastAccepted;
}

// The new row is a default TStructRow with type '*' and no name, so RowValid fails and Create
// stays disabled until it is filled in; the cursor goes to its name cell.
void TfmStruct::InsertRow() {
  if (FReadOnly && !FCreateMode) return;
  FRows.push_back(TStructRow{});
  ShowRows();
  FGrid->setCurrentCell(static_cast<int>(FRows.size()) - 1, kColName);
  UpdateButtons();
}

void TfmStruct::DeleteRow() {
  const int r = FGrid->currentRow();
  // At least one row is always kept, which matches the Delete button's enabled state.
  if ((FReadOnly && !FCreateMode) || FRows.size() <= 1 || r < 0) return;
  FRows.erase(FRows.begin() + r);
  FModified = true;
  ShowRows();
  // Selects the row that moved into the deleted position, or the new last row: deleting row 2 of 3
  // selects row 1.
  FGrid->setCurrentCell(std::min(r, static_cast<int>(FRows.size()) - 1), 0);
  UpdateButtons();
}

// Swaps the current row with the one delta away; a move past the first or last row is ignored.
void TfmStruct::MoveRow(int delta) {
  const int r = FGrid->currentRow();
  const int to = r + delta;
  if ((FReadOnly && !FCreateMode) || r < 0 || to < 0 || to >= static_cast<int>(FRows.size()))
    return;
  std::swap(FRows[static_cast<size_t>(r)], FRows[static_cast<size_t>(to)]);
  FModified = true;
  ShowRows();
  // The cursor follows the moved field and keeps its column, or uses column 0 when none is
  // current.
  FGrid->setCurrentCell(to, FGrid->currentColumn() < 0 ? 0 : FGrid->currentColumn());
  UpdateButtons();
}

void TfmStruct::UpdateButtons() {
  const bool writable = !FReadOnly || FCreateMode;
  // valid needs at least one row, and every row must pass RowValid for the current flavour.
  bool valid = !FRows.empty();
  for (const TStructRow& row : FRows) valid = valid && RowValid(row, Flavour());
  const int r = FGrid->currentRow();
  FCreate->setEnabled(writable && valid);
  // Modify DBF also needs an unsaved change and an existing table outside a database container.
  FModify->setEnabled(writable && valid && FModified && !FInContainer && !FCreateMode);
  FUp->setEnabled(writable && r > 0);
  FDown->setEnabled(writable && r >= 0 && r + 1 < static_cast<int>(FRows.size()));
  FInsert->setEnabled(writable);
  FDelete->setEnabled(writable && FRows.size() > 1);
}

// One line per row, "NAME;T;LEN;DEC", with ";N" appended for a nullable field; the default
// FNUMERIC row gives "FNUMERIC;N;15;4".
std::vector<std::string> TfmStruct::FieldLines() const {
  std::vector<std::string> lines;
  for (const TStructRow& row : FRows)
    lines.push_back(row.Name + ";" + std::string(1, row.Type) + ";" + std::to_string(row.Length) +
                    ";" + std::to_string(row.Decimals) + (row.Nullable ? ";N" : ""));
  return lines;
}

void TfmStruct::CreateDbf() {
  std::string file = AskFileName ? AskFileName() : std::string();
  // An empty answer, or no AskFileName at all, cancels without a message.
  if (file.empty()) return;
  // A name without an extension gets ".dbf": "orders" becomes "orders.dbf", while "orders.txt" is
  // kept.
  if (fs::path(file).extension().empty()) file += ".dbf";
  std::error_code error;
  // The error_code overload makes equivalent answer false instead of throwing when the new file
  // does not exist yet; writing over the open table's own file is refused.
  if (FTable && FTable->Active() && fs::equivalent(file, FTable->FileName(), error)) {
    FQuestions->ShowError(FTexts.Message("ovErrCreateSelfDBF"));
    return;
  }
  // An existing file is replaced only after a yes.
  if (fs::exists(file) &&
      !FQuestions->AskYesNo(FormatMessage(FTexts.Message("xDlgOverwrite"), {file})))
    return;
  try {
    // The new table is built in a local TxbTable, split into folder and file name, without opening
    // indexes, and is closed again before the dialog ends.
    TxbTable table;
    table.SetDatabaseName(fs::path(file).parent_path().string());
    table.SetTableName(fs::path(file).filename().string());
    table.AutoOpenIndexes = false;
    TxbTableCreate create;
    create.CreateFields = FieldLines();
    create.DbfTable = &table;
    create.DbfType = Flavour();
    // New tables take the code page found by LoadRows.
    create.CodePage = FCodePage;
    create.Execute();
    table.Close();
  } catch (const std::exception& e) {
    FQuestions->ShowError(FTexts.Message("ovErrCreateDBF") + "\r" + e.what());
    return;
  }
  // ResultFile is set only on success, just before the dialog is accepted.
  FResultFile = file;
  accept();
}

void TfmStruct::ModifyDbf() {
  // Does nothing in create or read-only mode, or when there is no table.
  if (FCreateMode || FReadOnly || !FTable) return;
  std::vector<TxbStructField> fields;
  for (const TStructRow& row : FRows)
    fields.push_back({row.Name, row.Type, row.Length, row.Decimals,
                      row.OldType == '*' ? std::string() : row.OldName, row.Nullable});
  // The wait label and cursor are shown during the restructure and removed on both the error path
  // and the success path.
  FInfo->show();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    RestructureTable(*FTable, fields);
  } catch (const std::exception& e) {
    QApplication::restoreOverrideCursor();
    FInfo->hide();
    FQuestions->ShowError(FTexts.Message("ovErrModifyDBF") + "\r" + e.what());
    return;
  }
  QApplication::restoreOverrideCursor();
  FInfo->hide();
  FRestructured = true;
  // Reloading takes the new structure from the table, so the Old values match it again and later
  // edits are compared with the restructured table.
  LoadRows();
  FModified = false;
  ShowRows();
  UpdateButtons();
}

}  // namespace orvane
