/*
 * Implements the user-dialog interface with Qt message boxes, file dialogs and an input dialog,
 * each parented to one widget and captioned from the keyed texts. It also converts filter strings
 * into Qt's filter form. The implementing class is reachable only through MakeQtUserDialogs. Every
 * chooser returns an empty optional when the user cancels, so callers test the optional and not
 * for an empty string.
 */
#include "viewer/qt_user_dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "dialogs/qt_string.h"

namespace orvane {
namespace {

class TQtUserDialogs : public TUserDialogs {
 public:
  // Only a reference to the texts is kept, so they must outlive this object; captions are looked
  // up again on each call.
  TQtUserDialogs(QWidget* parent, const TKeyedTexts& texts) : FParent(parent), FTexts(texts) {}

  void ShowError(const std::string& text) override {
    QMessageBox::critical(FParent, Q(FTexts.Message("xMsgDlgError")), Q(text));
  }
  void ShowInfo(const std::string& caption, const std::string& text) override {
    QMessageBox::information(FParent, Q(caption), Q(text));
  }
  bool AskYesNo(const std::string& text, bool error) override {
    // The buttons are added by hand instead of the standard Yes and No so that their labels come
    // from the keyed texts; the answer is read by comparing the clicked button.
    QMessageBox box(error ? QMessageBox::Critical : QMessageBox::Question,
                    Q(FTexts.Message(error ? "xMsgDlgError" : "xMsgDlgConfirm")), Q(text),
                    QMessageBox::NoButton, FParent);
    QAbstractButton* yes = box.addButton(Q(FTexts.Message("xMsgDlgYes")), QMessageBox::YesRole);
    box.addButton(Q(FTexts.Message("xMsgDlgNo")), QMessageBox::NoRole);
    box.exec();
    // Closing the box without pressing Yes, for example with Escape, answers No.
    return box.clickedButton() == yes;
  }
  std::optional<std::string> ChooseFolder(const std::string& current,
                                          const std::vector<std::string>& drives,
                                          bool systemDialog) override {
    QFileDialog dialog(FParent, Q(FTexts.Message("xSSelectDirCap")), Q(current));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // The system's own dialog is used only when asked for; otherwise Qt's widget dialog is used,
    // with the drives below as sidebar places.
    if (!systemDialog) dialog.setOption(QFileDialog::DontUseNativeDialog);
    QList<QUrl> places;
    for (const std::string& drive : drives) places << QUrl::fromLocalFile(Q(drive));
    dialog.setSidebarUrls(places);
    // A dialog that is accepted with nothing selected also counts as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first().toStdString();
  }
  std::optional<std::string> ChooseFile(const std::string& folder,
                                        const std::string& filter) override {
    // The same as ChooseFileToLoad, but without a caption.
    QString name =
        QFileDialog::getOpenFileName(FParent, QString(), Q(folder), QtFileFilter(filter));
    if (name.isEmpty()) return {};
    return name.toStdString();
  }

  std::optional<std::string> ChooseFileToLoad(const std::string& folder, const std::string& filter,
                                              const std::string& title) override {
    QString name = QFileDialog::getOpenFileName(FParent, Q(title), Q(folder), QtFileFilter(filter));
    if (name.isEmpty()) return {};
    return name.toStdString();
  }

  std::optional<std::string> ChooseFileToSave(const std::string& folder, const std::string& filter,
                                              const std::string& defaultExt,
                                              const std::string& title) override {
    QFileDialog dialog(FParent, Q(title), Q(folder), QtFileFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt adds the suffix when the typed name has none: "report" with "csv" becomes "report.csv".
    dialog.setDefaultSuffix(Q(defaultExt));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first().toStdString();
  }

  std::optional<std::string> ChooseExportFile(const TFileQuestion& q) override {
    QFileDialog dialog(FParent, Q(q.Title), Q(q.Folder), QtFileFilter(q.Filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt does not ask before an existing file is overwritten; handling an existing file is left to
    // the caller.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDefaultSuffix(Q(q.DefaultExt));
    // Pre-fills the proposed file name in the starting folder.
    dialog.selectFile(Q(q.FileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first().toStdString();
  }

  std::optional<std::string> ChooseImportFile(const TFileQuestion& q) override {
    QFileDialog dialog(FParent, Q(q.Title), Q(q.Folder), QtFileFilter(q.Filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Only an existing file can be accepted.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(Q(q.DefaultExt));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first().toStdString();
  }

  TAnswer AskYesNoCancel(const std::string& text) override {
    QMessageBox box(QMessageBox::Question, Q(FTexts.Message("xMsgDlgConfirm")), Q(text),
                    QMessageBox::NoButton, FParent);
    QAbstractButton* yes = box.addButton(Q(FTexts.Message("xMsgDlgYes")), QMessageBox::YesRole);
    QAbstractButton* no = box.addButton(Q(FTexts.Message("xMsgDlgNo")), QMessageBox::NoRole);
    // With the reject role, Escape or closing the box acts as Cancel; any answer that is not Yes
    // or No falls through to Cancel.
    box.addButton(Q(FTexts.Message("xMsgDlgCancel")), QMessageBox::RejectRole);
    box.exec();
    if (box.clickedButton() == yes) return TAnswer::Yes;
    if (box.clickedButton() == no) return TAnswer::No;
    return TAnswer::Cancel;
  }

  std::optional<std::string> AskText(const std::string& caption, const std::string& prompt,
                                     const std::string& value) override {
    bool ok = false;
    QString text =
        QInputDialog::getText(FParent, Q(caption), Q(prompt), QLineEdit::Normal, Q(value), &ok);
    // A cancelled dialog gives no value, while an accepted empty text gives an empty string.
    if (!ok) return {};
    return text.toStdString();
  }

  void OpenDocument(const std::string& path) override {
    // Opens the file with the program the desktop associates with it.
    QDesktopServices::openUrl(QUrl::fromLocalFile(Q(path)));
  }

 private:
  QWidget* FParent;
  const TKeyedTexts& FTexts;
};

}  // namespace

// A filter without '|' is passed on unchanged. Otherwise the description loses any parenthesised
// part, because the patterns are appended again in parentheses. "Tables (*.dbf)|*.DBF;*.dbf" gives
// "Tables (*.dbf *.DBF)".
QString QtFileFilter(const std::string& filter) {
  QString text = Q(filter);
  int bar = text.indexOf('|');
  if (bar < 0) return text;
  QString description = text.left(bar);
  int paren = description.indexOf('(');
  if (paren > 0) description = description.left(paren).trimmed();
  QStringList patterns;
  for (const QString& p : text.mid(bar + 1).split(';', Qt::SkipEmptyParts)) {
    patterns << p.toLower();
    // A pattern without letters, such as "*", is listed once.
    if (p.toUpper() != p.toLower()) patterns << p.toUpper();
  }
  // Patterns that differ only in case would otherwise each appear twice.
  patterns.removeDuplicates();
  return description + " (" + patterns.join(' ') + ")";
}

std::unique_ptr<TUserDialogs> MakeQtUserDialogs(QWidget* parent, const TKeyedTexts& texts) {
  return std::make_unique<TQtUserDialogs>(parent, texts);
}

}  // namespace orvane
