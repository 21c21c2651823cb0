/*
 * Lets the user give an open engine table a new language-driver byte while comparing its first
 * records under the current and the selected code page. The constructor builds the widgets,
 * applies the language file, copies the raw character-field bytes of up to kPreviewRecords records
 * into FRecords and selects the table's entry. From then on each list row change redraws the
 * preview from FRecords without touching the table. Change and Analyze act on the selection and
 * report through FQuestions.
 */
#include "dialogs/code_page_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "dataset/field.h"
#include "dataset/xb_table.h"
#include "dialogs/apply_texts.h"
#include "dialogs/box_questions.h"
#include "dialogs/code_page_list.h"
#include "engine/core/code_page.h"
#include "engine/table/language_driver.h"

namespace orvane {
namespace {

// The fixed texts of the analysis (it is offered only where the ANSI code page is 1251).
constexpr const char* kAnalyzeQuestion = "Проверить символы DBF и предложить подходящий Code Page?";
constexpr const char* kAnalyzeFailed = "Не удалось определить подходящий Code Page.";
constexpr const char* kChangeError = "Error of DBF Code Page:";
constexpr int kRussianAnsi = 1251;

// These hidden labels only carry translatable text: ShowPreview reads their captions as the
// preview's column titles, so Caption.lblCurrentPage and Caption.lblChosenPage in the language
// file reach the grid header.
QLabel* TitleLabel(const char* name, const char* caption, QWidget* parent) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(name);
  label->hide();
  return label;
}

}  // namespace

TfmCodePage::TfmCodePage(TxbTable& table, const TKeyedTexts& texts, QWidget* parent,
                         TCodePageQuestions* questions)
    : QDialog(parent), FTable(table), FTexts(texts), FQuestions(questions) {
  // Without outside questions the dialog makes and owns message boxes parented to itself;
  // FOwnQuestions frees them together with the dialog.
  if (!FQuestions) {
    FOwnQuestions = std::make_unique<TBoxQuestions>(this, texts);
    FQuestions = FOwnQuestions.get();
  }
  setObjectName("TfmCodePage");
  BuildLayout();
  // Texts are applied after the layout so every named widget exists, and before the first preview
  // so the column titles are built from the translated label captions.
  ApplyTexts(this);
  // FRecords must be filled before SelectDriver, whose row change already redraws the preview
  // through the currentRowChanged connection.
  ReadPreviewRecords();
  SelectDriver(FTable.LanguageDriver());
  ShowPreview();
}

TfmCodePage::~TfmCodePage() = default;

void TfmCodePage::BuildLayout() {
  setWindowTitle("Code pages of FoxPro/dBase DBF");
  auto* row = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  FList = new QListWidget(this);
  FList->setObjectName("lstCodePages");
  for (const TCodePageEntry& entry : CodePageEntries()) FList->addItem(entry.Text);
  FList->setMinimumWidth(FList->sizeHintForColumn(0) + 30);
  left->addWidget(FList, 1);
  auto* buttons = new QHBoxLayout;
  QPushButton* change = DialogButton("OKBtn", "&Change", this);
  QPushButton* close = DialogButton("CancelBtn", "C&lose", this);
  QPushButton* analyze = DialogButton("AnalyzeButton", "&Analyze", this);
  analyze->setVisible(AnsiCodePage() == kRussianAnsi);
  change->setDefault(true);
  buttons->addWidget(change);
  buttons->addWidget(close);
  buttons->addWidget(analyze);
  left->addLayout(buttons);
  row->addLayout(left);

  auto* right = new QVBoxLayout;
  auto* previewLabel = new QLabel("Preview of the first records:", this);
  previewLabel->setObjectName("lblPreview");
  FCurrentTitle = TitleLabel("lblCurrentPage", "Code page now", this);
  FChosenTitle = TitleLabel("lblChosenPage", "Selected code page", this);
  FPreview = new QTableView(this);
  FPreview->setObjectName("grdPreview");
  FPreviewModel = new QStandardItemModel(0, 2, FPreview);
  FPreview->setModel(FPreviewModel);
  FPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FPreview->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  FPreview->verticalHeader()->hide();
  right->addWidget(previewLabel);
  right->addWidget(FPreview, 1);
  right->addWidget(FCurrentTitle);
  right->addWidget(FChosenTitle);
  row->addLayout(right, 1);
  resize(900, 480);

  connect(change, &QPushButton::clicked, this, [this] { Change(); });
  connect(FList, &QListWidget::itemDoubleClicked, this, [this] { Change(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  connect(analyze, &QPushButton::clicked, this, [this] { Analyze(); });
  connect(FList, &QListWidget::currentRowChanged, this, [this] { ShowPreview(); });
}

// The character fields of the first live records, joined by " | ", as the table stores them.
void TfmCodePage::ReadPreviewRecords() {
  if (!FTable.Active()) return;
  std::vector<std::string> names;
  for (int i = 0; i < FTable.FieldCount(); ++i) {
    const std::string& name = FTable.Fields(i).FieldName();
    if (FTable.FieldTypeByName(name) == 'C') names.push_back(name);
  }
  if (names.empty()) return;
  TControlsDisabler quiet(FTable);
  TBookmark place = FTable.GetBookmark();
  FTable.First();
  // Stops at the end of the table or after kPreviewRecords lines, whichever comes first; a table
  // of 3 records gives 3 lines.
  while (!FTable.Eof() && static_cast<int>(FRecords.size()) < kPreviewRecords) {
    std::string line;
    for (const std::string& name : names) {
      std::string value = FTable.GetFieldRaw(name);
      while (!value.empty() && value.back() == ' ') value.pop_back();
      line += (line.empty() ? "" : " | ") + value;
    }
    FRecords.push_back(line);
    FTable.Next();
  }
  // With an empty bookmark the dataset is left on the record after the last one read.
  if (!place.empty()) FTable.GotoBookmark(place);
}

void TfmCodePage::ShowPreview() {
  const int current = FTable.CodePageInUse();
  const int chosen = CodePageOfDriver(SelectedDriver());
  // A page of 0 is shown as the system ANSI page: with ANSI 1252 and the caption "Code page now",
  // the title is "Code page now [1252]".
  auto title = [](QLabel* label, int codePage) {
    return label->text() + " [" + QString::number(codePage ? codePage : AnsiCodePage()) + "]";
  };
  FPreviewModel->setHorizontalHeaderLabels(
      {title(FCurrentTitle, current), title(FChosenTitle, chosen)});
  FPreviewModel->setRowCount(static_cast<int>(FRecords.size()));
  for (size_t r = 0; r < FRecords.size(); ++r) {
    const int row = static_cast<int>(r);
    FPreviewModel->setItem(
        row, 0, new QStandardItem(QString::fromStdString(DecodeToUtf8(FRecords[r], current))));
    FPreviewModel->setItem(
        row, 1, new QStandardItem(QString::fromStdString(DecodeToUtf8(FRecords[r], chosen))));
  }
}

uint8_t TfmCodePage::SelectedDriver() const {
  int row = FList->currentRow();
  auto entries = CodePageEntries();
  // With no row selected (currentRow -1) the first entry's byte, that of "None", is returned.
  return row >= 0 && row < static_cast<int>(entries.size())
             ? entries[static_cast<size_t>(row)].Driver
             : entries[0].Driver;
}

void TfmCodePage::SelectDriver(uint8_t driver) {
  FList->setCurrentRow(CodePageEntryIndex(driver));
}

void TfmCodePage::Change() {
  const uint8_t driver = SelectedDriver();
  // Choosing the table's own byte writes nothing and ends as Rejected, so Accepted is returned
  // only after a successful write.
  if (driver == FTable.LanguageDriver()) {
    reject();
    return;
  }
  try {
    FTable.SetLanguageDriver(driver);
  } catch (const std::exception& e) {
    FQuestions->ShowError(std::string(kChangeError) + "\n" + e.what());
    reject();
    return;
  }
  accept();
}

void TfmCodePage::Analyze() {
  if (!FQuestions->AskYesNo(kAnalyzeQuestion)) return;
  int codePage = 0;
  try {
    codePage = FTable.DetectCodePage();
  } catch (const std::exception&) {
    codePage = 0;
  }
  uint8_t driver = 0;
  if (codePage != 0) {
    driver = DriverOfCodePage(codePage, false);
    if (driver == 0) driver = DriverOfCodePage(codePage, true);
    // 0x65 and 0x26 are the list's FoxPro and dBase entries for page 866; a dBase IV table gets
    // the dBase one.
    if (FTable.IsDBase4() && driver == 0x65) driver = 0x26;
  }
  const auto entries = CodePageEntries();
  const int index = CodePageEntryIndex(driver);
  // CodePageEntryIndex answers 0 for an unknown byte, so the entry's byte is compared to tell a
  // real match from that fallback; byte 0 is excluded first because it matches entry 0 itself.
  if (driver == 0 || entries[static_cast<size_t>(index)].Driver != driver) {
    FQuestions->ShowInfo(kAnalyzeFailed);
    return;
  }
  // Only the selection changes here; the preview follows through the row-change connection, and
  // nothing is written until Change.
  FList->setCurrentRow(index);
}

}  // namespace orvane
