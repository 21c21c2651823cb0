#pragma once
// TfmCodePage: the code-page dialog ("Code pages of FoxPro/dBase DBF"). It changes the
// language-driver byte (DBF header byte 29) of an open engine table, and nothing else of the file.
//
// The list `lstCodePages` holds the entries of code_page_list.h; the entry of the table's byte is
// selected (the first entry when none has it). Beside it the grid `grdPreview` shows the first
// records' character fields decoded twice: with the code page the table uses now and with the
// page of the selected entry, so the user sees which page makes the text readable.
//
// "&Change" (`OKBtn`, or a double click on the list) ends with Rejected when the selected byte is
// the table's own; otherwise writes it through the dataset and ends with Accepted. A failure
// shows "Error of DBF Code Page:" and the message, and ends with Rejected. "&Analyze"
// (`AnalyzeButton`, shown where the ANSI code page is 1251) selects the entry of the page the
// engine's guess from the table's bytes names.
//
// The table must stay open while the dialog lives; the preview reads it when the dialog is made
// and puts the dataset back on its record.

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "settings/keyed_texts.h"

class QLabel;
class QListWidget;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace orvane {

class TxbTable;

// The dialog's questions and messages, behind an interface so that tests can answer them.
class TCodePageQuestions {
 public:
  virtual ~TCodePageQuestions() = default;
  virtual bool AskYesNo(const std::string& text) = 0;
  virtual void ShowInfo(const std::string& text) = 0;
  virtual void ShowError(const std::string& text) = 0;
};

class TfmCodePage : public QDialog {
  Q_OBJECT

 public:
  // Records shown in the preview.
  static constexpr int kPreviewRecords = 8;

  // `questions` may be nullptr: message boxes parented to the dialog.
  TfmCodePage(TxbTable& table, const TKeyedTexts& texts, QWidget* parent = nullptr,
              TCodePageQuestions* questions = nullptr);
  ~TfmCodePage() override;

  // The byte of the entry selected now.
  uint8_t SelectedDriver() const;
  void SelectDriver(uint8_t driver);
  // Writes the selected byte (the "&Change" button).
  void Change();
  // Guesses the table's code page and selects its entry (the "&Analyze" button).
  void Analyze();

 private:
  void BuildLayout();
  void ReadPreviewRecords();
  void ShowPreview();

  TxbTable& FTable;
  const TKeyedTexts& FTexts;
  std::unique_ptr<TCodePageQuestions> FOwnQuestions;
  TCodePageQuestions* FQuestions;
  std::vector<std::string> FRecords;  // the character fields of each record, table bytes
  QListWidget* FList = nullptr;
  QTableView* FPreview = nullptr;
  QStandardItemModel* FPreviewModel = nullptr;
  QLabel* FCurrentTitle = nullptr;
  QLabel* FChosenTitle = nullptr;
};

}  // namespace orvane
