// The SQL panel: running SELECTs and other statements on the back end of the open source's
// folder, the templates and keys of the SQL editor, and loading and saving SQL text. The text
// rules themselves are in sql_text.h.

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QToolButton>
#include <fstream>
#include <sstream>

#include "dialogs/qt_string.h"
#include "engine/core/code_page.h"
#include "viewer/error_rules.h"
#include "viewer/main_window.h"
#include "viewer/sql_text.h"

namespace orvane {
namespace {

constexpr const char* kSqlFilter = "SQL files (*.SQL)|*.SQL|Text files (*.TXT)|*.TXT";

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
    FTree->RefreshSelected();
  }
}

void TfmOrvane::sbSqlLoadClick() {
  auto file = FDialogs->ChooseFileToLoad(SourceFolder(), kSqlFilter, "Load SQL");
  if (!file) return;
  std::ifstream in(*file, std::ios::binary);
  if (!in) throw EViewerError("Cannot read " + *file);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  FSqlMemo->setPlainText(Q(DecodeSqlFileText(bytes.str(), AnsiCodePage())));
  FSqlMemo->setFocus();
}

bool TfmOrvane::sbSqlSaveClick() {
  FSqlMemo->document()->setModified(false);
  if (FSqlMemo->toPlainText().trimmed().isEmpty()) return false;
  auto file = FDialogs->ChooseFileToSave(SourceFolder(), kSqlFilter, "SQL", "Save SQL");
  if (!file) return false;
  // UTF-8 without a BOM, lines ended as on this system.
  std::ofstream out(*file, std::ios::binary | std::ios::trunc);
  out << FSqlMemo->toPlainText().toStdString() << "\n";
  out.close();
  if (!out) throw EViewerError("Cannot write " + *file);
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

}  // namespace orvane
