/*
 * Creates and removes index tags and index files of an xBase table, and offers them in the
 * TfmIndex dialog. NewIndexFileName picks the file a new tag goes into and its kind. AddIndexTag,
 * DropIndexTag and DropIndexFiles change the table through its cursor, rewrite the table's list of
 * single-index files and move to the first record. The dialog clears the table's active index,
 * lists its fields and tags, and copies a chosen field or tag into the edit boxes. UpdateButtons
 * allows Add only for a new name and expression, and after each add or delete ReadTags rebuilds
 * FTags from the table.
 */
#include "dialogs/index_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <cctype>
#include <filesystem>

#include "dataset/db_types.h"
#include "dataset/field.h"
#include "dataset/xb_cursor.h"
#include "dataset/xb_table.h"
#include "dialogs/apply_texts.h"
#include "dialogs/box_questions.h"
#include "engine/index/index_factory.h"
#include "engine/index/index_file.h"
#include "engine/index/index_tag.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// The kinds as the numbers the handler's index operations take.
constexpr int kKindCdx = static_cast<int>(TxbIndexKind::CDX);
// These numbers also serve as indexes into FKind's items and into kExt, so the item order of
// cboIndexType has to follow them.
constexpr int kKindIdx = static_cast<int>(TxbIndexKind::IDX);
constexpr int kKindMdx = static_cast<int>(TxbIndexKind::MDX);
constexpr int kKindNdx = static_cast<int>(TxbIndexKind::NDX);
constexpr int kKindNtx = static_cast<int>(TxbIndexKind::NTX);
// Slots 1 to this count are probed; a slot with no open file gives null and is skipped.
constexpr int kIndexSlotCount = 129;

std::string Upper(std::string text) {
  // The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values; the
  // current C locale decides which letters change.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The extension in the letter case of the table's own.
std::string CompanionExt(const TxbTable& table, const std::string& upperExt) {
  const std::string ext = fs::path(table.FileName()).extension().string();
  // Only the letter after the dot is checked: orders.dbf gives .cdx and ORDERS.DBF gives .CDX. A
  // table with no extension keeps the upper case.
  const bool lower = ext.size() > 1 && std::islower(static_cast<unsigned char>(ext[1]));
  std::string out = upperExt;
  if (lower)
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::vector<std::string> OpenIndexFiles(const TxbTable& table) {
  std::vector<std::string> files;
  for (int slot = 1; slot <= kIndexSlotCount; ++slot)
    if (const TxbIndexFile* file = table.Cursor()->IndexFile(slot))
      files.push_back(file->FileName());
  return files;
}

// The table's list of index files to open with it: the single-index files open now (the
// production file opens by itself).
void KeepIndexFileList(TxbTable& table) {
  std::vector<std::string> keep;
  const std::string production = table.ProductionIndexName();
  // Names are compared by file name only, upper-cased, so the production file is left out whatever
  // its folder or letter case.
  for (const std::string& file : OpenIndexFiles(table))
    if (Upper(fs::path(file).filename().string()) !=
        Upper(fs::path(production).filename().string()))
      keep.push_back(file);
  table.SetIndexFiles(keep);
}

}  // namespace

std::string NewIndexFileName(const TxbTable& table, const std::string& tagName, int& kind) {
  // kind goes both ways: it comes in as the dialog's chosen kind and leaves as the kind of the
  // returned file.
  const std::vector<std::string> open = OpenIndexFiles(table);
  const fs::path tablePath(table.FileName());
  std::string ext;
  if (!open.empty()) {
    // An open compound file (.CDX or .MDX) takes the new tag itself. An open single-index file
    // only lends its extension, and the new file is named after the tag.
    ext = Upper(fs::path(open.front()).extension().string());
    if (ext == ".CDX" || ext == ".MDX") {
      kind = ext == ".CDX" ? kKindCdx : kKindMdx;
      return open.front();
    }
  } else if (table.IsVisualFoxPro()) {
    kind = kKindCdx;
  } else if (table.IsDBase4()) {
    kind = kKindMdx;
  } else if (table.IsFoxPro() && kind != kKindIdx) {
    kind = kKindCdx;
  }
  if (ext.empty()) {
    static const char* const kExt[] = {".CDX", ".CDX", ".IDX", ".MDX", ".NDX", ".NTX"};
    // Out-of-range kinds fall back to CDX, and kind 0 (None) maps to .CDX through kExt.
    if (kind < 0 || kind > kKindNtx) kind = kKindCdx;
    ext = kExt[kind];
  }
  // For example, C:/data/orders.dbf in dBase IV format with nothing open gives C:/data/orders.mdx.
  // Tag CITY with an open CUST.NTX gives C:/data/CITY.ntx, lower-cased to match .dbf.
  const std::string stem = (ext == ".CDX" || ext == ".MDX") ? tablePath.stem().string() : tagName;
  const std::string file = (tablePath.parent_path() / (stem + CompanionExt(table, ext))).string();
  // The returned kind is derived again from the built extension whenever IndexKindOfExtension
  // knows it.
  if (const TxbIndexKind known = IndexKindOfExtension(file); known != TxbIndexKind::Other)
    kind = static_cast<int>(known);
  return file;
}

void AddIndexTag(TxbTable& table, const std::string& file, const TxbTagDefinition& tag) {
  // A pending edit is cancelled and the active index cleared before the cursor builds the index.
  if (table.State() != TDataSetState::dsBrowse) table.Cancel();
  table.SetIndexName("");
  TxbTableCursor& cursor = *table.Cursor();
  // The files open now are reopened after CreateIndex, even when it throws, before the exception
  // goes on to the caller.
  const std::vector<std::string> open = OpenIndexFiles(table);
  int collation = tag.Collation;
  try {
    cursor.CreateIndex(file, tag.Name, collation,
                       tag.Ascending ? kIndexAscending : kIndexDescending, tag.Unique ? 0 : 1,
                       tag.For, tag.Key);
  } catch (...) {
    for (const std::string& name : open) cursor.OpenIndex(name);
    throw;
  }
  for (const std::string& name : open) cursor.OpenIndex(name);
  // FindIndexFile gives 0 when the file is not open. A new single-index file is therefore opened
  // here, while an open compound file is not opened twice.
  if (cursor.FindIndexFile(file) == 0) cursor.OpenIndex(file);
  // The list is rebuilt so that a new single-index file is among those opened with the table.
  KeepIndexFileList(table);
  table.First();
}

void DropIndexTag(TxbTable& table, const std::string& tagName) {
  const int n = table.IndexOfTag(tagName);
  // IndexOfTag gives 0 for an unknown tag, which is left alone without an error.
  if (n == 0) return;
  table.SetIndexName("");
  const std::string file = table.IndexFileOf(n);
  const std::string ext = Upper(fs::path(file).extension().string());
  TxbTableCursor& cursor = *table.Cursor();
  // From a compound file only the tag is removed; once the engine has closed the file, the file is
  // deleted, and the production flag is cleared if it was the production file. A single-index file
  // goes as a whole.
  if (ext == ".CDX" || ext == ".MDX") {
    table.DeleteIndexTag(tagName);
    if (cursor.FindIndexFile(file) == 0) {  // no tag left: the engine closed it
      cursor.DeleteIndexFile(file);
      if (Upper(fs::path(file).filename().string()) ==
          Upper(fs::path(table.ProductionIndexName()).filename().string()))
        table.SetProductionFlag(false);
    }
  } else {
    cursor.DeleteIndexFile(file);
  }
  KeepIndexFileList(table);
  table.First();
}

void DropIndexFiles(TxbTable& table) {
  table.SetIndexName("");
  const std::string production = table.ProductionIndexName();
  // Every open file is deleted, the production file included, so the flag is cleared whenever the
  // table names one.
  for (const std::string& file : OpenIndexFiles(table)) table.Cursor()->DeleteIndexFile(file);
  if (!production.empty()) table.SetProductionFlag(false);
  table.SetIndexFiles({});
  table.First();
}

TfmIndex::TfmIndex(TxbTable& table, bool readOnly, const TKeyedTexts& texts, QWidget* parent,
                   TCodePageQuestions* questions)
    : QDialog(parent), FTable(table), FTexts(texts), FQuestions(questions), FReadOnly(readOnly) {
  // Without questions from the caller, the dialog makes its own message boxes; FOwnQuestions owns
  // them, and they are freed with the dialog.
  if (!FQuestions) {
    FOwnQuestions = std::make_unique<TBoxQuestions>(this, texts);
    FQuestions = FOwnQuestions.get();
  }
  setObjectName("TfmIndex");
  BuildLayout();
  SetPatternText(this, "Indexes of %s", QString::fromStdString(FTable.TableName()));
  ApplyTexts(this);
  // A table inside a database container gets a read-only dialog, as readOnly does; see
  // UpdateButtons.
  FInContainer = FTable.IsInDatabase();
  // The constructor changes the caller's table: it cancels an edit, removes the active index and
  // moves to the first record.
  if (FTable.State() != TDataSetState::dsBrowse) FTable.Cancel();
  FTable.SetIndexName("");
  FTable.First();
  FillFields();
  ReadTags();
  ShowFirst();
  UpdateButtons();
}

TfmIndex::~TfmIndex() = default;

void TfmIndex::BuildLayout() {
  FTagList = new QComboBox(this);
  FTagList->setObjectName("cboTags");
  FTag = new QLineEdit(this);
  FTag->setObjectName("edTag");
  FTag->setMaxLength(10);
  FExpr = new QLineEdit(this);
  FExpr->setObjectName("edExpr");
  FFor = new QLineEdit(this);
  FFor->setObjectName("edFor");
  FDesc = new QCheckBox("Descend Index", this);
  FDesc->setObjectName("chkDesc");
  FUniq = new QCheckBox("Unique Index", this);
  FUniq->setObjectName("chkUniq");
  FKind = new QComboBox(this);
  FKind->setObjectName("cboIndexType");
  // Item positions equal the kind numbers that NewIndexFileName and ShowTag exchange with this
  // box.
  FKind->addItems({"None", "FoxPro", "FoxBase", "dBase IV", "dBase III", "Clipper"});
  FCollate = new QComboBox(this);
  FCollate->setObjectName("cboCollateType");
  // Item positions equal the tags' collation numbers; ShowTag shows any value outside 0 to 4 as
  // the last item.
  FCollate->addItems({"None", "Machine", "General", "Russian", "Unknown"});
  FFields = new QListWidget(this);
  FFields->setObjectName("lstFields");
  FFields->setFont(QFont("Courier New"));
  FAdd = DialogButton("sbAddTag", "&1 Add Index", this, false);
  FDel = DialogButton("sbDelTag", "&2 Delete Index", this, false);
  FDelFiles = DialogButton("sbDelCDX", "&3 Delete File", this, false);
  QPushButton* close = DialogButton("btnClose", "&4 Close", this, false);
  FInfo = new QLabel("Wait...", this);
  FInfo->setObjectName("lbInfo");
  // FInfo is shown only while AddTag builds an index.
  FInfo->hide();

  auto* form = new QFormLayout;
  form->addRow(DialogLabel("lblTags", "Indexes:", this, FTagList), FTagList);
  form->addRow(DialogLabel("lblTag", "Index Name (Tag or File):", this, FTag), FTag);
  form->addRow(DialogLabel("lblExpr", "Index Expression:", this, FExpr), FExpr);
  form->addRow(DialogLabel("lblFor", "For Condition:", this, FFor), FFor);
  form->addRow(FDesc, FUniq);
  form->addRow(DialogLabel("lblIndexType", "Index Type:", this, FKind), FKind);
  form->addRow(DialogLabel("lblCollateType", "Collate Name:", this, FCollate), FCollate);
  auto* left = new QVBoxLayout;
  left->addLayout(form);
  left->addWidget(DialogLabel("lblFields", "Fields:", this, FFields));
  left->addWidget(FFields, 1);
  auto* buttons = new QVBoxLayout;
  for (QWidget* w :
       {static_cast<QWidget*>(FAdd), static_cast<QWidget*>(FDel), static_cast<QWidget*>(FDelFiles),
        static_cast<QWidget*>(close), static_cast<QWidget*>(FInfo)})
    buttons->addWidget(w);
  buttons->addStretch();
  auto* main = new QHBoxLayout(this);
  main->addLayout(left, 1);
  main->addLayout(buttons);
  resize(560, 460);

  connect(FTagList, &QComboBox::activated, this, [this](int n) { ShowTag(n); });
  connect(FTag, &QLineEdit::textEdited, this, [this] { UpdateButtons(); });
  connect(FExpr, &QLineEdit::textEdited, this, [this] { UpdateButtons(); });
  connect(FFields, &QListWidget::itemClicked, this, [this] { FieldClicked(); });
  connect(FFields, &QListWidget::itemDoubleClicked, this, [this] {
    FieldClicked();
    // A double click on a field adds a tag for it at once, unless the dialog is read-only.
    if (!FReadOnly && !FInContainer) AddTag(FTag->text().toStdString());
  });
  connect(FKind, &QComboBox::activated, this, [this](int kind) {
    // Kind 0 and the kinds from MDX on get no collation, so the box goes back to None.
    if (kind == 0 || kind >= kKindMdx) FCollate->setCurrentIndex(0);
    UpdateButtons();
  });
  connect(FAdd, &QPushButton::clicked, this, [this] { AddTag(); });
  connect(FDel, &QPushButton::clicked, this, &TfmIndex::DeleteTag);
  connect(FDelFiles, &QPushButton::clicked, this, &TfmIndex::DeleteFiles);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmIndex::FillFields() {
  FFields->clear();
  for (int i = 0; i < FTable.FieldCount(); ++i) {
    const std::string name = FTable.Fields(i).FieldName();
    const std::string upper = Upper(name);
    // Each line holds a 1-based number, the name padded to 12, the type letter, the length and the
    // decimals, e.g. "  1. NAME          C   30  0"; the plain name is kept under Qt::UserRole for
    // FieldClicked.
    const QString line = QString::asprintf(
        "%3d. %-12s  %c  %3d  %d", i + 1, name.c_str(), FTable.FieldTypeByName(upper),
        FTable.FieldLengthByName(upper), FTable.FieldDecimalsByName(upper));
    auto* item = new QListWidgetItem(line, FFields);
    item->setData(Qt::UserRole, QString::fromStdString(name));
  }
}

void TfmIndex::ReadTags() {
  FTags.clear();
  FTagList->clear();
  // Tag numbers run from 1 to IndexCount, so FTags[i] is table tag i+1 and combo item i.
  for (int n = 1; n <= FTable.IndexCount(); ++n) {
    FTags.push_back(TagDefinition(FTable, n));
    FTagList->addItem(QString::fromStdString(FTags.back().Name));
  }
  FTag->clear();
  FExpr->clear();
  FFor->clear();
}

void TfmIndex::ShowFirst() {
  // Without tags, the first field is selected and copied into the edit boxes instead.
  if (!FTags.empty()) return ShowTag(0);
  if (FFields->count() > 0) FFields->setCurrentRow(0);
  FieldClicked();
}

int TfmIndex::FindTag(const std::string& name) const {
  // Matching ignores case through Upper; the result is -1 when no tag has the name.
  for (size_t i = 0; i < FTags.size(); ++i)
    if (Upper(FTags[i].Name) == Upper(name)) return static_cast<int>(i);
  return -1;
}

void TfmIndex::ShowTag(int n) {
  FTagList->setCurrentIndex(n);
  const int kind = FTable.IndexKind();
  // The kind box shows the table's current index kind, not the tag's; an out-of-range kind shows
  // None.
  FKind->setCurrentIndex(kind >= 0 && kind <= kKindNtx ? kind : 0);
  // An out-of-range n, such as -1 from FieldClicked, leaves the name and expression boxes as they
  // are and resets the options: Machine collation for CDX and IDX, None otherwise.
  if (n < 0 || n >= static_cast<int>(FTags.size())) {
    FDesc->setChecked(false);
    FUniq->setChecked(false);
    FCollate->setCurrentIndex(kind == kKindCdx || kind == kKindIdx ? 1 : 0);
  } else {
    const TxbTagDefinition& tag = FTags[static_cast<size_t>(n)];
    FTag->setText(QString::fromStdString(tag.Name));
    FExpr->setText(QString::fromStdString(tag.Key));
    FFor->setText(QString::fromStdString(tag.For));
    FDesc->setChecked(!tag.Ascending);
    FUniq->setChecked(tag.Unique);
    FCollate->setCurrentIndex(tag.Collation >= 0 && tag.Collation <= 4 ? tag.Collation : 4);
  }
  UpdateButtons();
}

void TfmIndex::FieldClicked() {
  QListWidgetItem* item = FFields->currentItem();
  if (!item) return;
  const std::string name = item->data(Qt::UserRole).toString().toStdString();
  int found = -1;
  // A tag matches when its key equals the upper-cased field name exactly or its name equals it in
  // any case. The first match wins, and ShowTag then replaces the proposed name and expression
  // with the tag's own.
  for (size_t i = 0; i < FTags.size() && found < 0; ++i)
    if (FTags[i].Key == Upper(name) || Upper(FTags[i].Name) == Upper(name))
      found = static_cast<int>(i);
  FTag->setText(QString::fromStdString(Upper(name)));
  FExpr->setText(QString::fromStdString(Upper(name)));
  FFor->clear();
  ShowTag(found);
}

void TfmIndex::UpdateButtons() {
  if (FReadOnly || FInContainer) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{FAdd, FDel, FDelFiles, FUniq, FDesc, FKind, FCollate})
      w->setEnabled(false);
    return;
  }
  const std::string tag = FTag->text().trimmed().toStdString();
  const std::string expr = FExpr->text().trimmed().toStdString();
  bool add = !tag.empty() && !expr.empty();
  // For example, with tag NAME on key NAME, typing CITY and CITY enables Add, while typing name
  // and NAME enables Delete instead. Names compare in any case, keys exactly.
  for (const TxbTagDefinition& t : FTags) add = add && Upper(t.Name) != Upper(tag) && t.Key != expr;
  FAdd->setEnabled(add);
  FDel->setEnabled(!add && !tag.empty() && FindTag(tag) >= 0);
  FDelFiles->setEnabled(!FTags.empty());
  FUniq->setEnabled(add);
  FKind->setEnabled(add);
  FCollate->setEnabled(add);
  FDesc->setEnabled(add && FKind->currentIndex() != kKindNdx);
}

void TfmIndex::AddTag(const std::string& fieldName) {
  // A field name from a double click replaces the typed name and expression.
  if (!fieldName.empty()) {
    FTag->setText(QString::fromStdString(Upper(fieldName)));
    FExpr->setText(QString::fromStdString(Upper(fieldName)));
  }
  const std::string name = Upper(FTag->text().trimmed().toStdString());
  const std::string expr = FExpr->text().trimmed().toStdString();
  // These are the checks UpdateButtons makes, repeated because a double click reaches here without
  // them; a clash is reported rather than ignored.
  for (const TxbTagDefinition& t : FTags) {
    if (Upper(t.Name) == name) return FQuestions->ShowError(FTexts.Message("ovErrIdxExisting"));
    if (t.Key == expr) return FQuestions->ShowError(FTexts.Message("ovErrIdxExpExisting"));
  }
  int kind = FKind->currentIndex();
  // NewIndexFileName may change the kind, and the box then shows the kind actually used.
  const std::string file = NewIndexFileName(FTable, name, kind);
  FKind->setCurrentIndex(kind);
  const TxbTagDefinition tag{file,
                             name,
                             expr,
                             FFor->text().trimmed().toStdString(),
                             FUniq->isChecked(),
                             !FDesc->isChecked(),
                             FCollate->currentIndex()};
  FInfo->show();
  // The wait cursor is restored before any message box, whether the build succeeded or threw.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::string error;
  try {
    AddIndexTag(FTable, file, tag);
  } catch (const std::exception& e) {
    error = e.what();
  }
  QApplication::restoreOverrideCursor();
  FInfo->hide();
  if (!error.empty()) {
    FQuestions->ShowError(FTexts.Message("ovErrCreateIdx") + "\r" + error);
    UpdateButtons();
    return;
  }
  // The tags are reread from the table, and the new tag is selected by its name.
  ReadTags();
  ShowTag(FindTag(name));
}

void TfmIndex::DeleteTag() {
  const std::string name = FTag->text().trimmed().toStdString();
  // FindTag ignores case, so a lower-case name still finds its tag; DropIndexTag receives the name
  // as typed.
  if (FindTag(name) < 0) return FQuestions->ShowError(FTexts.Message("ovErrIdxNotExisting"));
  try {
    DropIndexTag(FTable, name);
  } catch (const std::exception& e) {
    FQuestions->ShowError(FTexts.Message("ovErrIdxDeleteError") + "\r" + e.what());
  }
  // The tags are reread even after an error, so the list shows what the table holds.
  ReadTags();
  ShowFirst();
}

void TfmIndex::DeleteFiles() {
  // Nothing is touched unless the user confirms.
  if (!FQuestions->AskYesNo(FTexts.Message("ovDlgDeleteIdx"))) return;
  try {
    DropIndexFiles(FTable);
  } catch (const std::exception& e) {
    FQuestions->ShowError(FTexts.Message("ovErrIdxDeleteError") + "\r" + e.what());
  }
  ReadTags();
  ShowFirst();
}

}  // namespace orvane
