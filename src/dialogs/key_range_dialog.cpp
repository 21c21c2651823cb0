// "Index Filter": the low and high bound of a key range, checked against the field.

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cerrno>
#include <cstdlib>

#include "dataset/search_text.h"
#include "dataset/xb_table.h"
#include "dialogs/apply_texts.h"
#include "dialogs/box_questions.h"
#include "dialogs/search_forms.h"
#include "engine/core/code_page.h"
#include "engine/core/dbf_date.h"
#include "engine/core/locale.h"
#include "engine/core/text.h"

namespace orvane {

namespace {

// These field types have their bounds read and compared as numbers.
bool IsNumericType(char type) {
  return type == 'N' || type == 'F' || type == 'I' || type == 'Y' || type == 'B';
}

// A number written with the locale's decimal separator, nothing else around it.
bool ReadNumber(const std::string& text, double& value) {
  // The locale's decimal separator is changed to '.' before strtod, so with ',' the text "3,5"
  // reads as 3.5. At least one digit is required, so "-" or "." alone fail. The end pointer must
  // reach the whole string, so "12abc" fails, and errno rejects out-of-range values.
  std::string plain = text;
  for (char& c : plain)
    if (c == EngineLocale().DecimalSeparator) c = '.';
  if (plain.empty() || plain.find_first_of("0123456789") == std::string::npos) return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtod(plain.c_str(), &end);
  return errno == 0 && end == plain.c_str() + plain.size();
}

// The serial of a date or date-time bound for comparisons; false when it does not read.
bool ReadMoment(const std::string& text, char type, double& serial) {
  // 'D' bounds compare by day number; any other type is read as a date-time serial.
  if (type == 'D') {
    int32_t day = 0;
    if (!TryParseDate(text, day)) return false;
    serial = day;
    return true;
  }
  return TryParseDateTime(text, serial);
}

// For C fields leading spaces are kept and only trailing spaces are cut; every other type is
// trimmed on both sides.
std::string TrimmedBound(const std::string& text, char type) {
  if (type != 'C') return std::string(TrimSpaces(text));
  std::string out = text;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

QLineEdit* BoundEdit(const char* name, const std::string& text, int maxLength, QWidget* parent) {
  auto* edit = new QLineEdit(QString::fromStdString(text), parent);
  edit->setObjectName(name);
  edit->setMaxLength(maxLength);
  return edit;
}

}  // namespace

int RangeBoundLength(char type, int fieldLength) {
  if (type == 'B' || type == 'T' || type == 'Y') return 22;
  if (type == 'I') return 12;
  return type == 'D' ? fieldLength + 2 : fieldLength;
}

// An empty bound passes unchanged. Otherwise the text is rewritten in normalized form even when
// the check fails, and the caller shows that form. Length is counted in QString units. A D bound
// must fill the edit exactly, so with length 10 a 9-character date fails.
bool CheckRangeBound(std::string& text, char type, int maxLength) {
  if (text.empty()) return true;
  text = TrimmedBound(text, type);
  double value = 0;
  if (type == 'D') {
    text = NormalizeDateText(text);
    int32_t day = 0;
    if (!TryParseDate(text, day)) return false;
  } else if (type == 'T') {
    text = NormalizeDateTimeText(text);
    if (!TryParseDateTime(text, value)) return false;
  } else if (IsNumericType(type)) {
    text = NormalizeNumberText(text);
    if (!ReadNumber(text, value)) return false;
  }
  const int length = QString::fromStdString(text).size();
  if (length > maxLength) return false;
  return type != 'D' || length == maxLength;
}

// Numbers are compared as numbers when both bounds read as numbers, dates and date-times by serial
// when both read. Every other case falls back to a case-sensitive QString comparison.
bool RangeBoundsInOrder(const std::string& low, const std::string& high, char type) {
  double a = 0;
  double b = 0;
  if (IsNumericType(type) && ReadNumber(low, a) && ReadNumber(high, b)) return a <= b;
  if ((type == 'D' || type == 'T') && ReadMoment(low, type, a) && ReadMoment(high, type, b))
    return a <= b;
  return QString::fromStdString(low).compare(QString::fromStdString(high)) <= 0;
}

// The field type, edit length and high-bound fill are fixed here, once for the dialog's lifetime.
TfrmFilterDBF::TfrmFilterDBF(QWidget* parent, const TxbKeyRangeQuestion& question)
    : QDialog(parent),
      FType(question.FieldType),
      FMaxLength(RangeBoundLength(question.FieldType, question.FieldLength)),
      FHighFill(HighBoundFill(question.GeneralCollation, question.OemText)) {
  setObjectName("TfrmFilterDBF");
  setWindowTitle("Index Filter");
  auto* layout = new QVBoxLayout(this);
  auto* field = new QLabel(this);
  field->setObjectName("lblFieldName");
  SetPatternText(field, "Values of %s:", QString::fromStdString(question.Label));
  auto* minLabel = new QLabel("Minimum:", this);
  minLabel->setObjectName("lblMin");
  auto* maxLabel = new QLabel("Maximum:", this);
  maxLabel->setObjectName("lblMax");
  FMin = BoundEdit("edMin", question.Low, FMaxLength, this);
  FMax = BoundEdit("edMax", question.High, FMaxLength, this);
  minLabel->setBuddy(FMin);
  maxLabel->setBuddy(FMax);
  layout->addWidget(field);
  layout->addWidget(minLabel);
  layout->addWidget(FMin);
  layout->addWidget(maxLabel);
  layout->addWidget(FMax);
  QPushButton* ok = AddOkCancelRow(*this, *layout);
  connect(ok, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  TakeDialogFonts(*this, parent, nullptr);
  // The bound edits take the parent's font, or the dialog's when there is no parent, after
  // TakeDialogFonts has run.
  FMin->setFont(parent != nullptr ? parent->font() : font());
  FMax->setFont(FMin->font());
  ApplyTexts(this);
  setMinimumWidth(320);
  FMin->setFocus();
}

// Both normalized bounds are written back before the verdict, so the user sees the reformatted
// text. On failure, focus goes to the minimum edit if the low bound failed, otherwise to the
// maximum edit, which also covers bounds out of order.
void TfrmFilterDBF::OKBtnClick() {
  std::string low = FMin->text().toStdString();
  std::string high = FMax->text().toStdString();
  const bool lowPasses = CheckRangeBound(low, FType, FMaxLength);
  FMin->setText(QString::fromStdString(low));
  const bool highPasses = CheckRangeBound(high, FType, FMaxLength);
  FMax->setText(QString::fromStdString(high));
  if (lowPasses && highPasses && RangeBoundsInOrder(low, high, FType)) {
    accept();
    return;
  }
  (lowPasses ? FMax : FMin)->setFocus();
}

// A C high bound shorter than the field gets the greatest character after it, so that every
// key beginning with the bound is in the range: "z" where an OEM table sorts by the GENERAL
// collation, else the character of byte 0xFF in the ANSI code page ("я" in 1251, "ÿ" in 1252).
std::string HighBoundFill(bool generalCollation, bool oemText) {
  return generalCollation && oemText ? std::string("z") : DecodeToUtf8("\xFF", AnsiCodePage());
}

std::string TfrmFilterDBF::Low() const {
  return FMin->text().toStdString();
}

// Only a non-empty C bound shorter than the edit length gets the fill appended: with length 10,
// "abc" becomes "abc" plus FHighFill. Low is returned as typed.
std::string TfrmFilterDBF::High() const {
  std::string high = FMax->text().toStdString();
  if (FType == 'C' && !high.empty() && FMax->text().size() < FMaxLength) high += FHighFill;
  return high;
}

}  // namespace orvane
