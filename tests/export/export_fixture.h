#pragma once
// Fixtures of the export tests: small in-memory datasets, a progress sink that records what a
// walk tells it and answers as scripted, and UTF-16 conversions through iconv (a converter
// independent of the one the writers use).

#include <memory>
#include <string>
#include <vector>

#include "dataset/mem_dataset.h"
#include "dataset/progress.h"
#include "export/export_settings.h"

namespace orvane::test {

// Fields, in order: S string(10), W wide string(8), I integer, SI smallint, WD word, AI autoinc,
// F float, B BCD(2), C currency, L Boolean, D date, T time, DT date-time, M memo, WM wide memo,
// PIC blob (never exported), HID string(4) hidden. Three records:
//   1  ordinary values ("Smith  " with trailing blanks, a memo with a line break)
//   2  every field null
//   3  quotes, delimiters, a tab, & < >, Cyrillic, CJK and an emoji, negative numbers
// The values are given as texts in the default engine locale ('.', "dd.MM.yyyy").
std::unique_ptr<TMemDataSet> MakeTypedDataSet();

// The names and the Text-style values of the typed fixture, row by row (what a CSV reader
// or an HTML parser should read back).
std::vector<std::vector<std::string>> TypedTextRows();
// The Xml-style values of the typed fixture by record: field name -> text ("" = left out).
std::vector<std::vector<std::pair<std::string, std::string>>> TypedXmlRows();

// NAME string(10) = "r1".."r<count>", QTY integer = 1..count; open, on the first record.
std::unique_ptr<TMemDataSet> MakeNumberedDataSet(int count);

// Comma, '.', quotes on, LCID 1033, whatever the machine's locale.
TExportSettings PlainSettings();

class TRecordingSink : public TProgressSink {
 public:
  // Polls (1-based) at which Esc is reported, and the answers to the questions asked.
  std::vector<int> EscAtPoll;
  std::vector<bool> Answers;

  std::vector<std::string> Texts;
  std::vector<std::string> Questions;
  std::vector<std::string> Errors;  // "title|message"
  int Polls = 0;

  void ShowText(const std::string& text) override { Texts.push_back(text); }
  bool CancelRequested() override;
  bool AskYesNo(const std::string& question) override;
  void ShowError(const std::string& title, const std::string& message) override {
    Errors.push_back(title + "|" + message);
  }
};

std::string Utf16FromUtf8(const std::string& utf8);
std::string Utf8FromUtf16(const std::string& utf16le);

// A JSON string literal of UTF-8 text.
std::string JsonString(const std::string& text);
// A JSON array of arrays of strings.
std::string JsonRows(const std::vector<std::vector<std::string>>& rows);

}  // namespace orvane::test
