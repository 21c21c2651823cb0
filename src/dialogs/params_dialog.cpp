/*
 * Builds the Options dialog with View, Common and Drivers tabs. It binds each check box and line
 * edit to the setting named by the control's object name without its three-letter prefix. The
 * constructor lays out the tabs, applies texts, runs Load to fill the controls from the settings,
 * then opens the requested tab. OK runs Save and then accept; Cancel writes nothing.
 * NormalizedOption cleans a line edit's value both when editing finishes and again at save. The
 * two radio groups and the encoding combo are stored under fixed keys rather than by name.
 */
#include "dialogs/params_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

#include "dialogs/apply_texts.h"
#include "engine/core/code_page.h"

namespace orvane {
namespace {

// These are the bounds for "GridColSize"; a non-numeric or out-of-range value becomes "16".
constexpr int kMinColumnSize = 8;
constexpr int kMaxColumnSize = 64;
constexpr const char* kDefaultColumnSize = "16";

// Only spaces and tabs are trimmed; an all-blank text gives an empty string.
std::string Trimmed(const std::string& text) {
  size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  return text.substr(b, text.find_last_not_of(" \t") - b + 1);
}

// The settings key of a bound control: its name without the three-letter role prefix.
std::string KeyOf(const QObject* control) {
  // For example, "chkNoMaximize" gives "NoMaximize" and "edtGridColSize" gives "GridColSize". Load
  // and Save find controls with findChildren, so every check box and line edit on the dialog must
  // follow this naming.
  return control->objectName().mid(3).toStdString();
}

QCheckBox* Check(const char* name, const char* caption, QWidget* parent) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  return box;
}

QGroupBox* Group(const char* name, const char* caption, QWidget* parent) {
  auto* group = new QGroupBox(caption, parent);
  group->setObjectName(name);
  return group;
}

QLineEdit* Edit(const char* name, int maxLength, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMaxLength(maxLength);
  return edit;
}

QLabel* Label(const char* name, const QString& caption, QWidget* parent) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(name);
  return label;
}

// A radio group whose items are keyed texts of the dialog's section.
QButtonGroup* RadioGroup(QGroupBox* box, const std::string& prefix, const TKeyedTexts& texts) {
  auto* group = new QButtonGroup(box);
  auto* column = new QVBoxLayout(box);
  for (int i = 0; i < 2; ++i) {
    auto* radio = new QRadioButton(QText(texts.Message(prefix + std::to_string(i))), box);
    group->addButton(radio, i);
    column->addWidget(radio);
  }
  return group;
}

}  // namespace

// For "GridColSize" at most three digits are accepted, and their value must lie in 8..64. So "
// 100" becomes "16" and "08" becomes "8"; the length limit also keeps stoi from overflowing. An
// empty "Delimiter" becomes ";" under ANSI code page 1251 and "," otherwise. An empty "DecimalSep"
// becomes ".". Any other key is only trimmed.
std::string NormalizedOption(const std::string& key, const std::string& text) {
  std::string value = Trimmed(text);
  if (key == "GridColSize") {
    bool digits = !value.empty() && value.size() <= 3 &&
                  value.find_first_not_of("0123456789") == std::string::npos;
    int size = digits ? std::stoi(value) : 0;
    return size >= kMinColumnSize && size <= kMaxColumnSize ? std::to_string(size)
                                                            : kDefaultColumnSize;
  }
  if (key == "Delimiter" && value.empty()) return AnsiCodePage() == 1251 ? ";" : ",";
  if (key == "DecimalSep" && value.empty()) return ".";
  return value;
}

TfmParams::TfmParams(TViewerSettings& settings, const std::string& serviceFolder, TParamsPage page,
                     const std::vector<std::string>& driverRows, const TKeyedTexts& texts,
                     QWidget* parent)
    : QDialog(parent), FSettings(settings), FTexts(texts) {
  setObjectName("TfmParams");
  BuildLayout(driverRows);
  ApplyTexts(this);
  Load(serviceFolder);
  // The page enum is cast straight to a tab index, so its values must follow the tab order View,
  // Common, Drivers; CurrentPage makes the reverse cast.
  FPages->setCurrentIndex(static_cast<int>(page));
}

void TfmParams::BuildLayout(const std::vector<std::string>& driverRows) {
  setWindowTitle("Options");
  auto* column = new QVBoxLayout(this);
  FPages = new QTabWidget(this);
  FPages->setObjectName("ParamPages");
  FPages->addTab(BuildViewPage(), "View");
  FPages->addTab(BuildCommonPage(), "Common");
  FPages->addTab(BuildDriversPage(driverRows), "Drivers");
  column->addWidget(FPages, 1);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok =
      buttons->addButton(QText(FTexts.Message("xMsgDlgOK")), QDialogButtonBox::AcceptRole);
  ok->setObjectName("btnOK");
  ok->setDefault(true);
  QPushButton* cancel =
      buttons->addButton(QText(FTexts.Message("xMsgDlgCancel")), QDialogButtonBox::RejectRole);
  cancel->setObjectName("btnCancel");
  column->addWidget(buttons);
  // Save runs before accept, so the settings are written only through OK.
  connect(ok, &QPushButton::clicked, this, [this] {
    Save();
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QWidget* TfmParams::BuildViewPage() {
  auto* page = new QWidget(FPages);
  page->setObjectName("ViewTab");
  auto* column = new QVBoxLayout(page);
  QGroupBox* startup = Group("grpStartup", "Startup options", page);
  (new QVBoxLayout(startup))->addWidget(Check("chkNoMaximize", "No maximize at startup", startup));
  QGroupBox* message = Group("rgMessageBox", "Export message", page);
  FMessageBox = RadioGroup(message, "ovMesBoxItem", FTexts);
  QGroupBox* folders = Group("rgSelectDir", "Folder selection", page);
  FSelectDir = RadioGroup(folders, "ovSelDirItem", FTexts);
  QGroupBox* other = Group("grpOther", "Other options", page);
  auto* otherColumn = new QVBoxLayout(other);
  otherColumn->addWidget(Check("chkFlatInterface", "Flat user interface", other));
  otherColumn->addWidget(Check("chkSingleClick", "Open table by single click", other));
  for (QWidget* w : {static_cast<QWidget*>(startup), static_cast<QWidget*>(message),
                     static_cast<QWidget*>(folders), static_cast<QWidget*>(other)})
    column->addWidget(w);
  column->addStretch(1);
  return page;
}

QWidget* TfmParams::BuildCommonPage() {
  auto* page = new QWidget(FPages);
  page->setObjectName("GeneralTab");
  auto* column = new QVBoxLayout(page);
  QGroupBox* service = Group("grpServiceDir", "Service directory", page);
  // This edit is read-only; Load fills it from the folder argument, and Save skips it.
  QLineEdit* serviceDir = Edit("edtServiceDir", 32767, service);
  serviceDir->setReadOnly(true);
  (new QVBoxLayout(service))->addWidget(serviceDir);
  column->addWidget(service);
  column->addWidget(Check("chkRecordCount", "Record count for SQL Database", page));
  column->addWidget(
      Check("chkNoHeader", "XLS/CSV/TAB/HTM file has not header (field names)", page));
  auto* form = new QFormLayout;
  QLineEdit* ext2 = Edit("edtDbfExt2", 3, page);
  // Only typed text is upper-cased. setText does not emit textEdited, so the handler does not
  // retrigger itself.
  connect(ext2, &QLineEdit::textEdited, ext2, [ext2](const QString& t) {
    if (t != t.toUpper()) ext2->setText(t.toUpper());
  });
  QLineEdit* colSize = Edit("edtGridColSize", 3, page);
  // Digits only are accepted, including an empty text, which NormalizedOption turns into "16".
  colSize->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), colSize));
  form->addRow(Label("lblDbfExt2", "Second extension for DBF files:", page), ext2);
  form->addRow(Label("lblGridColSize", "Size of column for big character fields:", page), colSize);
  form->addRow(Label("lblDelimiter", "Field delimiter for CSV file:", page),
               Edit("edtDelimiter", 1, page));
  form->addRow(Label("lblDecimalSep", QText(FTexts.Message("ovLblDecimalSepCaption")), page),
               Edit("edtDecimalSep", 1, page));
  auto* encoding = new QComboBox(page);
  encoding->setObjectName("cboExportEncoding");
  encoding->addItem("UTF-16 (byte-order mark)", kUtf16Encoding);
  encoding->addItem("UTF-8", kUtf8Encoding);
  form->addRow(Label("lblExportEncoding", "Encoding of exported text files:", page), encoding);
  column->addLayout(form);
  column->addStretch(1);
  // This covers only the line edits of the Common page. Each one is normalized when editing
  // finishes, and the text is replaced only if the result differs.
  for (QLineEdit* edit : page->findChildren<QLineEdit*>()) {
    connect(edit, &QLineEdit::editingFinished, edit, [edit] {
      QString value =
          QString::fromStdString(NormalizedOption(KeyOf(edit), edit->text().toStdString()));
      if (value != edit->text()) edit->setText(value);
    });
  }
  return page;
}

QWidget* TfmParams::BuildDriversPage(const std::vector<std::string>& driverRows) {
  auto* page = new QWidget(FPages);
  page->setObjectName("DriversTab");
  auto* column = new QVBoxLayout(page);
  auto* inner = new QTabWidget(page);
  inner->setObjectName("DriverPages");
  auto* list = new QWidget(inner);
  list->setObjectName("ListTab");
  auto* listColumn = new QVBoxLayout(list);
  auto* rows = new QListWidget(list);
  rows->setObjectName("lstDrivers");
  for (const std::string& row : driverRows) rows->addItem(QString::fromStdString(row));
  listColumn->addWidget(rows, 1);
  QGroupBox* disable = Group("grpDisable", "", list);
  // The empty title given to Group is replaced by a keyed text.
  disable->setTitle(QText(FTexts.Message("ovChkDisableCaption")));
  auto* disableColumn = new QVBoxLayout(disable);
  disableColumn->addWidget(Check("chkDisableJet", "Text readers (CSV, TAB, HTML)", disable));
  disableColumn->addWidget(Check("chkDisableVfp", "SQL back end (SQLite)", disable));
  listColumn->addWidget(disable);
  inner->addTab(list, QText(FTexts.Message("ovListTabCaption")));
  column->addWidget(inner);
  return page;
}

void TfmParams::Load(const std::string& serviceFolder) {
  for (QCheckBox* box : findChildren<QCheckBox*>()) box->setChecked(FSettings.ReadBool(KeyOf(box)));
  for (QLineEdit* edit : findChildren<QLineEdit*>())
    if (edit->objectName() != "edtServiceDir")
      edit->setText(QString::fromStdString(FSettings.Read(KeyOf(edit))));
  std::string folder = serviceFolder;
  // One trailing slash is dropped, except when the folder is just "/".
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  findChild<QLineEdit*>("edtServiceDir")->setText(QString::fromStdString(folder));
  // Any stored value other than "1", including a missing one, checks radio 0.
  auto index = [this](const char* key) {
    const std::string v = FSettings.Read(key);
    return v == "1" ? 1 : 0;
  };
  FMessageBox->button(index("MessageBox"))->setChecked(true);
  FSelectDir->button(index("SelectDirectory"))->setChecked(true);
  auto* encoding = findChild<QComboBox*>("cboExportEncoding");
  // The combo selects UTF-8 only when the stored value equals kUtf8Encoding; anything else shows
  // UTF-16.
  encoding->setCurrentIndex(FSettings.Read(kExportEncodingKey) == kUtf8Encoding ? 1 : 0);
}

void TfmParams::Save() {
  for (QCheckBox* box : findChildren<QCheckBox*>())
    FSettings.WriteBool(KeyOf(box), box->isChecked());
  for (QLineEdit* edit : findChildren<QLineEdit*>()) {
    if (edit->objectName() == "edtServiceDir") continue;
    std::string value = NormalizedOption(KeyOf(edit), edit->text().toStdString());
    // Any '*' in the second extension makes the stored value "*.*".
    if (edit->objectName() == "edtDbfExt2" && value.find('*') != std::string::npos) value = "*.*";
    FSettings.Write(KeyOf(edit), value);
  }
  // checkedId is -1 when no radio is checked; max turns that into 0.
  FSettings.Write("MessageBox", std::to_string(std::max(0, FMessageBox->checkedId())));
  FSettings.Write("SelectDirectory", std::to_string(std::max(0, FSelectDir->checkedId())));
  auto* encoding = findChild<QComboBox*>("cboExportEncoding");
  // The item data is stored, not the caption, and Load compares against that same data.
  FSettings.Write(kExportEncodingKey, encoding->currentData().toString().toStdString());
}

TParamsPage TfmParams::CurrentPage() const {
  return static_cast<TParamsPage>(FPages->currentIndex());
}

}  // namespace orvane
