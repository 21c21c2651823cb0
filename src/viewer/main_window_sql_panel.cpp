// The SQL panel: running SELECTs and other statements on the back end of the open source's
// folder, the templates and keys of the SQL editor, names and values dragged into it, and
// loading and saving SQL text. The text rules themselves are in sql_text.h.

#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextBlock>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "dataset/dataset.h"
#include "dataset/field.h"
#include "dialogs/qt_string.h"
#include "engine/core/code_page.h"
#include "engine/core/text.h"
#include "viewer/error_rules.h"
#include "viewer/grid_model.h"
#include "viewer/grid_value_drag.h"
#include "viewer/main_window.h"
#include "viewer/memo_field_editor.h"
#include "viewer/sql_memo.h"
#include "viewer/sql_text.h"

namespace orvane {
namespace {

constexpr const char* kSqlFilter = "SQL files (*.SQL)|*.SQL|Text files (*.TXT)|*.TXT";
constexpr const char* kTextFilter = "Text files (*.TXT)|*.TXT";

// The whole file; raises when it cannot be read.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EViewerError("Cannot read " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) throw EViewerError("Cannot read " + path);
  return bytes.str();
}

// The names of the folder's files, to see which files a structure statement made.
std::set<std::string> FolderFiles(const std::string& folder) {
  std::set<std::string> files;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end;
       !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) files.insert(it->path().filename().string());
  return files;
}

// Writes text as UTF-8 without a BOM; raises when the file cannot be written.
void WriteWholeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) throw EViewerError("Cannot write " + path);
}

}  // namespace

void TfmOrvane::ConnectSqlPanel() {
  connect(FSqlButtons[0], &QToolButton::clicked, this,
          [this] { RunCommand([this] { sbSqlLoadClick(); }); });
  connect(FSqlButtons[1], &QToolButton::clicked, this,
          [this] { RunCommand([this] { sbSqlSelectClick(); }); });
  connect(FSqlButtons[2], &QToolButton::clicked, this,
          [this] { RunCommand([this] { sbSqlUpdateClick(); }); });
  connect(FSqlButtons[3], &QToolButton::clicked, this,
          [this] { RunCommand([this] { sbSqlSaveClick(); }); });
  SqlEditor().AcceptsDrop = [this](const QMimeData& mime) { return SqlMemoAcceptsDrop(mime); };
  SqlEditor().Dropped = [this](const QMimeData& mime, const QPoint& point) {
    RunCommand([&] { SqlMemoDrop(mime, point); });
  };
  new TGridValueDrag(
      *FGrid, [this] { return FSqlPanel->isVisible(); },
      [this] { return Q(GridValueText().value_or(std::string())); });
}

TSqlMemo& TfmOrvane::SqlEditor() const {
  return *static_cast<TSqlMemo*>(FSqlMemo);
}

std::string TfmOrvane::SqlStatement() const {
  std::vector<std::string> lines;
  for (QTextBlock b = FSqlMemo->document()->begin(); b.isValid(); b = b.next())
    lines.push_back(b.text().toStdString());
  return SqlStatementText(lines);
}

std::string TfmOrvane::SourceFolder() const {
  if (FCurrentSourcePath.empty()) return std::string();
  const size_t slash = FCurrentSourcePath.rfind('/');
  return slash == std::string::npos ? std::string() : FCurrentSourcePath.substr(0, slash);
}

void TfmOrvane::sbSqlSelectClick() {
  if (!FOpener->State().Connected) return;
  const std::string statement = SqlStatement();
  if (statement.empty() || !IsSelectStatement(statement)) return;
  ClearLastError();
  TWaitGuard wait(*this);
  try {
    FOpener->RunSqlSelect(statement);
  } catch (const std::exception& e) {
    throw EViewerError(FTexts.Message("ovErrorSelect") + " \r" + e.what());
  }
}

void TfmOrvane::sbSqlUpdateClick() {
  if (!FOpener->State().Connected) return;
  const std::string statement = SqlStatement();
  if (statement.empty() || IsSelectStatement(statement)) return;
  ClearLastError();
  const bool structure = IsStructureStatement(statement);
  const std::set<std::string> before =
      structure ? FolderFiles(SourceFolder()) : std::set<std::string>{};
  {
    TWaitGuard wait(*this);
    try {
      FOpener->RunSqlStatement(statement);
    } catch (const std::exception& e) {
      throw EViewerError(FTexts.Message("ovErrorSQL") + " \r" + e.what());
    }
  }
  if (structure) {
    FOpener->RefreshSqlTables();
    // The tables the statement made appear in the tree; the open table stays open and active.
    for (const std::string& file : FolderFiles(SourceFolder()))
      if (before.count(file) == 0) FTree->AddNewFileNode(SourceFolder() + "/" + file);
    FTree->RefreshSelected();
  }
}

// The memo-field editor has the focus and its text can be changed and posted.
bool TfmOrvane::MemoFieldWritable() const {
  return FMemoField->hasFocus() && FMemoField->isVisible() && !FMemoField->isReadOnly() &&
         FMemoEditor->BoundField() != nullptr && !DataSetReadOnly(WindowState());
}

void TfmOrvane::sbSqlLoadClick() {
  if (MemoFieldWritable()) {
    auto file = FDialogs->ChooseFileToLoad(SourceFolder(), kTextFilter, "Load Text");
    if (!file) return;
    const QString text = Q(DecodeSqlFileText(ReadWholeFile(*file), AnsiCodePage()));
    // Typed into the editor, so that posting writes it to the record.
    FMemoField->selectAll();
    FMemoField->insertPlainText(text);
    FMemoEditor->Post();
    return;
  }
  auto file = FDialogs->ChooseFileToLoad(SourceFolder(), kSqlFilter, "Load SQL");
  if (!file) return;
  FSqlMemo->setPlainText(Q(DecodeSqlFileText(ReadWholeFile(*file), AnsiCodePage())));
  FSqlMemo->setFocus();
}

bool TfmOrvane::sbSqlSaveClick() {
  FSqlMemo->document()->setModified(false);
  const std::string folder = SourceFolder();  // none: the dialog starts in the current folder
  if (FMemoField->hasFocus() && !FMemoField->toPlainText().trimmed().isEmpty() &&
      !FOpener->State().Editing) {
    auto file = FDialogs->ChooseFileToSave(folder, kTextFilter, "TXT", "Save Text");
    if (!file) return false;
    WriteWholeFile(*file, FMemoField->toPlainText().toStdString());
    return true;
  }
  if (FSqlMemo->toPlainText().trimmed().isEmpty()) return false;
  auto file = FDialogs->ChooseFileToSave(folder, kSqlFilter, "SQL", "Save SQL");
  if (!file) return false;
  // UTF-8 without a BOM, lines ended as on this system.
  WriteWholeFile(*file, FSqlMemo->toPlainText().toStdString() + "\n");
  return true;
}

void TfmOrvane::ExpandSqlEditorTemplate() {
  const QString before = FSqlMemo->toPlainText();
  const std::string after = ExpandSqlTemplate(before.toStdString());
  if (after != before.toStdString()) {
    FSqlMemo->setPlainText(Q(after));
    FSqlMemo->moveCursor(QTextCursor::End);
  }
  FSqlMemo->document()->setModified(false);
}

void TfmOrvane::mnuSqlTemplateClick(int tag) {
  static const char kLetters[] = {'S', 'I', 'U', 'D'};
  if (tag < 1 || tag > 4) return;
  FSqlMemo->setPlainText(QString(QChar(kLetters[tag - 1])));
  ExpandSqlEditorTemplate();
  FSqlMemo->setFocus();
}

// Keys of the SQL editor itself: Ctrl+J expands the template letter; Shift+Ctrl+L, R, U and S
// press the panel's buttons while they are enabled.
bool TfmOrvane::SqlMemoKey(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods =
      event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (mods == Qt::ControlModifier && event->key() == Qt::Key_J) {
    RunCommand([this] { ExpandSqlEditorTemplate(); });
    return true;
  }
  if (mods != (Qt::ShiftModifier | Qt::ControlModifier)) return false;
  const int keys[4] = {Qt::Key_L, Qt::Key_R, Qt::Key_U, Qt::Key_S};
  for (size_t i = 0; i < 4; ++i) {
    if (event->key() != keys[i]) continue;
    if (FSqlButtons[i]->isEnabled()) FSqlButtons[i]->click();
    return true;
  }
  return false;
}

// --- drag and drop into the editor

bool TfmOrvane::SqlMemoAcceptsDrop(const QMimeData& mime) const {
  if (mime.hasFormat(kTreeDragFormat)) {
    const TNodeItem* node = FTree->SelectedNode();
    return node != nullptr && InSet(TNodeSet::AnyNode, node->Data().Kind);
  }
  return mime.hasFormat(kGridDragFormat) && FOpener->State().DataSetOpen;
}

void TfmOrvane::SqlMemoDrop(const QMimeData& mime, const QPoint& point) {
  if (mime.hasFormat(kTreeDragFormat)) {
    DropTreeNodes(point);
  } else if (const auto value = GridValueText()) {
    SqlEditor().InsertAtPoint(point, Q(*value));
  }
  FSqlMemo->setFocus();
}

// Field nodes: their names, qualified by the table; a table or file node: its reference, or in
// an empty editor a query of it; any other node: its caption.
void TfmOrvane::DropTreeNodes(const QPoint& point) {
  TNodeItem* node = FTree->SelectedNode();
  if (node == nullptr) return;
  const TNodeData& nodeData = node->Data();
  const int dialect = FOpener->SqlDialect();
  if (nodeData.Kind == TNodeKind::Field && node->ParentNode() != nullptr) {
    std::vector<const TNodeItem*> selected;
    for (QTreeWidgetItem* item : FTree->selectedItems()) {
      const auto* field = static_cast<const TNodeItem*>(item);
      if (field->Data().Kind == TNodeKind::Field) selected.push_back(field);
    }
    if (selected.empty()) selected.push_back(node);
    // The first selected field, then the others from the last back to the second.
    std::vector<std::string> names{selected.front()->Data().Name};
    for (size_t i = selected.size(); i-- > 1;) names.push_back(selected[i]->Data().Name);
    const std::string table = node->ParentNode()->Data().Name;
    FTree->clearSelection();
    FTree->SelectNode(node);
    SqlEditor().InsertAtPoint(point, Q(SqlFieldListText(table, names, dialect)));
  } else if (InSet(TNodeSet::TableOrFile, nodeData.Kind)) {
    const std::string reference = SqlTableReference(nodeData.Name, dialect);
    if (!FSqlMemo->document()->isEmpty()) {
      SqlEditor().InsertAtPoint(point, Q(reference));
      return;
    }
    FSqlMemo->appendPlainText(Q(SqlTableQueryLine(reference, QuickOpenTemplate(nodeData.Name))));
  } else {
    SqlEditor().InsertAtPoint(point, Q(nodeData.Name));
  }
}

// The settings key named by the file's extension (at most 16 characters) while "QuickOpen" is
// "1"; "" when there is none.
std::string TfmOrvane::QuickOpenTemplate(const std::string& fileName) const {
  if (FSettings->Read("QuickOpen") != "1") return std::string();
  const size_t dot = fileName.rfind('.');
  if (dot == std::string::npos || dot + 1 == fileName.size()) return std::string();
  return FSettings->Read(UpperText(fileName.substr(dot + 1, 16)));
}

// The grid's current value as SQL text; nothing without a data set, or for a memo or binary
// field.
std::optional<std::string> TfmOrvane::GridValueText() const {
  TDataSetGridModel* model = FOpener->GridModel();
  if (model == nullptr || !FOpener->State().DataSetOpen || !FGrid->currentIndex().isValid())
    return std::nullopt;
  const TField* field = model->ColumnField(FGrid->currentIndex().column());
  if (field == nullptr || model->DataSet() == nullptr || model->DataSet()->IsEmpty())
    return std::nullopt;
  return SqlFieldValueText(*field, FOpener->SqlDialect());
}

}  // namespace orvane
