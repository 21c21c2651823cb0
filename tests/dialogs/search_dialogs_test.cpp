// The search, range, filter and visible-field dialogs, driven offscreen through their controls
// on a generated indexed table.

#include "dialogs/search_dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "dataset/field.h"
#include "dataset/mem_dataset.h"
#include "dataset/xb_table.h"
#include "dialogs/search_forms.h"
#include "engine/core/dbf_date.h"
#include "support/engine_settings_guard.h"
#include "support/people_table.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::SaveScreenshot;

// Answers of the dialogs' message boxes, written down instead of shown.
class TRecordedQuestions : public TCodePageQuestions {
 public:
  // Records the question with a "?" prefix, set apart from the "i:" and "e:" entries, and always
  // answers yes, so a dialog that asks goes on as if confirmed.
  bool AskYesNo(const std::string& text) override {
    Log.push_back("?" + text);
    return true;
  }
  void ShowInfo(const std::string& text) override { Log.push_back("i:" + text); }
  void ShowError(const std::string& text) override { Log.push_back("e:" + text); }
  // Every message in the order the dialog produced it, so a test can compare the whole sequence,
  // as the invalid-filter test does with a single "e:" entry.
  std::vector<std::string> Log;
};

// Runs op on the modal dialog once it is shown (the entry points run their dialogs modally).
void OnModal(std::function<void(QWidget&)> op) {
  // A zero-delay timer fires only once an event loop runs, which here is the modal loop of the
  // entry point called next; OnModal must therefore be called before that entry point. A failing
  // QVERIFY returns from the lambda only, so op is skipped but the failure is still recorded.
  QTimer::singleShot(0, [op] {
    QWidget* dialog = QApplication::activeModalWidget();
    QVERIFY(dialog != nullptr);
    op(*dialog);
  });
}

// Finds the button by object name anywhere under the dialog; on failure QVERIFY2 prints that name
// and returns before clicking.
void Click(QWidget& dialog, const char* button) {
  auto* b = dialog.findChild<QAbstractButton*>(button);
  QVERIFY2(b != nullptr, button);
  b->click();
}

// Reads the text of the item the grid holds at that row and column.
QString CellText(QTableWidget* grid, int row, int column) {
  return grid->item(row, column)->text();
}

}  // namespace

// Each slot runs between init and cleanup, so every test gets its own temporary directory with a
// freshly written people table and its own code-page settings.
class TSearchDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void SearchAnswersTheTypedValueOrNothing();
  void RangeBoundsAreCheckedAgainstTheField();
  void RangeDialogKeepsFailingBoundsAndExtendsTheHighOne();
  void PopupSearchMovesTheRecordAsLettersAreTyped();
  void FilterLinesFollowTypeAndDialect();
  void FilterDialogBuildsAFilterTheTableApplies();
  void FilterDialogKeepsAnInvalidFilterOpen();
  void FilterEditorReturnsTheEditedText();
  void VisibleFieldsHidesAndRestoresColumns();

 private:
  // Opens the table written by init; tag chooses the index order, and an empty tag opens it
  // without one, as the natural-order tests use it.
  std::unique_ptr<TxbTable> Open(const std::string& tag = std::string()) {
    return test::OpenPeople(FDir->Path(), "PEOPLE.DBF", tag);
  }
  std::unique_ptr<test::TempDir> FDir;
  std::unique_ptr<test::EngineSettingsGuard> FSettings;
};

// The settings guard comes first so the table is written under the 1252/437 code-page pair; the ÿ
// high-bound fill checked later depends on it.
void TSearchDialogsTest::init() {
  FSettings = std::make_unique<test::EngineSettingsGuard>(1252, 437);
  FDir = std::make_unique<test::TempDir>();
  test::WritePeopleTable(FDir->Path(), "PEOPLE.DBF");
}

// Torn down in reverse order of init: the directory goes first, then the settings are restored.
void TSearchDialogsTest::cleanup() {
  FDir.reset();
  FSettings.reset();
}

// The dialog's own controls are checked first; then the entry point is run twice, once with OK
// returning the edited text and once with Cancel returning an empty string although "ith" had been
// typed.
void TSearchDialogsTest::SearchAnswersTheTypedValueOrNothing() {
  {
    TfrmFindDBF dialog(nullptr, "NAME", "Sm");
    QCOMPARE(dialog.windowTitle(), QString("Search"));
    QCOMPARE(dialog.findChild<QLabel*>("lbDisplayLabel")->text(), QString("NAME:"));
    QCOMPARE(dialog.findChild<QLineEdit*>("edFindValue")->text(), QString("Sm"));
    SaveScreenshot(dialog, "search.png");
  }
  OnModal([](QWidget& dialog) {
    auto* edit = dialog.findChild<QLineEdit*>("edFindValue");
    edit->clear();
    QTest::keyClicks(edit, "Jones");
    Click(dialog, "OKBtn");
  });
  // The edit was cleared before typing, so "Jones" replaces the default "Sm" instead of extending
  // it.
  QCOMPARE(AskSearchValue(nullptr, "NAME", "Sm"), std::string("Jones"));
  OnModal([](QWidget& dialog) {
    QTest::keyClicks(dialog.findChild<QLineEdit*>("edFindValue"), "ith");
    Click(dialog, "CancelBtn");
  });
  QCOMPARE(AskSearchValue(nullptr, "NAME", "Sm"), std::string());
}

// Each row gives a field type and length, the typed text, whether it passes, and the text
// CheckRangeBound leaves behind. Passing text is rewritten in place: C loses trailing spaces but
// keeps leading ones, N is trimmed with its comma made a dot (" 12,5 " gives "12.5"), D becomes
// dd.mm.yyyy with "24" widened to 2024, and T gains seconds. Failing text stays as typed.
void TSearchDialogsTest::RangeBoundsAreCheckedAgainstTheField() {
  struct TRow {
    char Type;
    int Length;
    const char* Text;
    bool Passes;
    const char* After;  // the edit's text afterwards
  };
  const TRow rows[] = {
      {'C', 10, "", true, ""},
      {'C', 10, "  Smith   ", true, "  Smith"},
      {'C', 3, "ABCD", false, "ABCD"},
      {'N', 5, " 12,5 ", true, "12.5"},
      {'N', 5, "12a", false, "12a"},
      {'N', 3, "1234", false, "1234"},
      {'I', 4, "x", false, "x"},
      {'I', 4, "123456789012", true, "123456789012"},
      {'D', 8, "1/2/2024", true, "01.02.2024"},
      {'D', 8, "1.2.24", true, "01.02.2024"},
      {'D', 8, "2024", false, "2024"},
      {'D', 8, "31.02.2024", false, "31.02.2024"},
      {'T', 8, "01.02.2024 10:30", true, "01.02.2024 10:30:00"},
      {'T', 8, "tomorrow", false, "tomorrow"},
  };
  for (const TRow& row : rows) {
    std::string text = row.Text;
    const bool passes = CheckRangeBound(text, row.Type, RangeBoundLength(row.Type, row.Length));
    QVERIFY2(passes == row.Passes, row.Text);
    QCOMPARE(text, std::string(row.After));
  }
  // A D bound of length 8 may take 10 characters, which is exactly the dd.mm.yyyy form
  // CheckRangeBound produces.
  QCOMPARE(RangeBoundLength('D', 8), 10);
  QCOMPARE(RangeBoundLength('T', 8), 22);
  QCOMPARE(RangeBoundLength('I', 4), 12);
  // Numbers and dates are ordered by value, texts by their characters.
  QVERIFY(RangeBoundsInOrder("9", "10", 'N'));
  // Day-first reading: 2 January precedes 1 February, so this pair is in order and the swapped
  // pair below is not.
  QVERIFY(RangeBoundsInOrder("02.01.2024", "01.02.2024", 'D'));
  QVERIFY(!RangeBoundsInOrder("01.02.2024", "02.01.2024", 'D'));
  QVERIFY(!RangeBoundsInOrder("b", "a", 'C'));
  // C bounds compare by character code, so "B" sorts before "a" while "b" does not.
  QVERIFY(RangeBoundsInOrder("B", "a", 'C'));
}

void TSearchDialogsTest::RangeDialogKeepsFailingBoundsAndExtendsTheHighOne() {
  TxbKeyRangeQuestion question;
  // The label is spliced between "Values of " and ":", giving the text checked below.
  question.Label = "\"NAME\" ";
  question.Low = "Smith";
  question.High = "Smith";
  question.FieldLength = 10;
  question.FieldType = 'C';
  {
    TfrmFilterDBF dialog(nullptr, question);
    QCOMPARE(dialog.findChild<QLabel*>("lblFieldName")->text(), QString("Values of \"NAME\" :"));
    auto* low = dialog.findChild<QLineEdit*>("edMin");
    auto* high = dialog.findChild<QLineEdit*>("edMax");
    QCOMPARE(low->text(), QString("Smith"));
    SaveScreenshot(dialog, "index-filter.png");
    // The low bound above the high one: the dialog stays.
    low->setText("Z");
    high->setText("AB");
    Click(dialog, "OKBtn");
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // With A below AB the same OK accepts; the high bound comes back padded because it is shorter
    // than the field's 10 characters.
    low->setText("A");
    Click(dialog, "OKBtn");
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.Low(), std::string("A"));
    // A short C high bound gets the greatest character of the ANSI code page.
    QCOMPARE(dialog.High(), std::string("ABÿ"));
  }
  // Under the 1252/437 settings this combination of arguments gives "z".
  QCOMPARE(HighBoundFill(true, true), std::string("z"));
  {
    // This guard switches to 1251/866 only until the closing brace, so the numeric cases below run
    // under init's settings again.
    test::EngineSettingsGuard russian(1251, 866);
    QCOMPARE(HighBoundFill(false, true), std::string("я"));
    QCOMPARE(HighBoundFill(true, false), std::string("я"));
  }
  // A numeric field refuses a bound that is no number, then one too long, focusing its edit.
  question.FieldType = 'N';
  // A length of 3 makes "20" valid but "2x" invalid, so the first OK fails on the high edit.
  question.FieldLength = 3;
  question.Low = "1";
  question.High = "2x";
  {
    TfrmFilterDBF dialog(nullptr, question);
    dialog.show();
    // The window must be active for focusWidget to report the edit that the failing check focused.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    Click(dialog, "OKBtn");
    QVERIFY(dialog.isVisible());
    QCOMPARE(QApplication::focusWidget(), dialog.findChild<QLineEdit*>("edMax"));
    // Now the low bound fails while the high one is valid, so focus moves to edMin: each failing
    // edit gets the focus.
    dialog.findChild<QLineEdit*>("edMin")->setText("1x");
    dialog.findChild<QLineEdit*>("edMax")->setText("20");
    Click(dialog, "OKBtn");
    QVERIFY(dialog.isVisible());
    QCOMPARE(QApplication::focusWidget(), dialog.findChild<QLineEdit*>("edMin"));
  }
  // Through the entry point: the answers, and an empty bound making the answer Cancel.
  question.Low = "5";
  question.High = "9";
  // With low 5, 10 passes because N bounds are compared by value; AskKeyRange returns true and
  // writes both answers back into question.
  OnModal([](QWidget& dialog) {
    dialog.findChild<QLineEdit*>("edMax")->setText("10");
    Click(dialog, "OKBtn");
  });
  QVERIFY(AskKeyRange(nullptr, question));
  QCOMPARE(question.Low, std::string("5"));
  QCOMPARE(question.High, std::string("10"));
  // An empty low bound makes AskKeyRange return false, as if cancelled.
  OnModal([](QWidget& dialog) {
    dialog.findChild<QLineEdit*>("edMin")->clear();
    Click(dialog, "OKBtn");
  });
  QVERIFY(!AskKeyRange(nullptr, question));
}

void TSearchDialogsTest::PopupSearchMovesTheRecordAsLettersAreTyped() {
  QWidget grid;
  grid.resize(400, 300);
  // Ordered by NAME, the table starts on Adams, the record Escape must later restore.
  auto table = Open("NAME");
  QCOMPARE(table->FieldByName("NAME").AsString(), std::string("Adams"));
  {
    // SeeksInTag holds because the table's order is on the searched field, so each keystroke seeks
    // in the index.
    TfrmSearch search(&grid, "", "NAME", *table, QRect(10, 20, 120, 22));
    QVERIFY(search.SeeksInTag());
    auto* edit = search.findChild<QLineEdit*>("edtSearch");
    // After each letter the current record is checked: "s" through "smith" stay on Smith, "smithe"
    // reaches SMITHERS, and "smithex" finds no key, so the record stays on SMITHERS.
    const std::pair<const char*, const char*> steps[] = {
        {"s", "Smith"}, {"m", "Smith"},    {"i", "Smith"},   {"t", "Smith"},
        {"h", "Smith"}, {"e", "SMITHERS"}, {"x", "SMITHERS"}};  // no key after SMITHEX: last
    for (const auto& [letter, name] : steps) {
      QTest::keyClicks(edit, letter);
      QCOMPARE(table->FieldByName("NAME").AsString(), std::string(name));
    }
    // A soft seek: no name starts with "bz", so the next greater key is shown.
    edit->clear();
    QTest::keyClicks(edit, "bz");
    QCOMPARE(table->FieldByName("NAME").AsString(), std::string("jones"));
    // Escape rejects and puts the record back on Adams, where it was before the search began.
    QTest::keyClick(edit, Qt::Key_Escape);
    QCOMPARE(search.result(), int(QDialog::Rejected));
    QCOMPARE(table->FieldByName("NAME").AsString(), std::string("Adams"));
  }
  // Not ordered by the field: the records are compared, without case; Enter stays there.
  auto natural = Open("AGE");
  TfrmSearch search(&grid, "j", "NAME", *natural, QRect(10, 20, 120, 22));
  QVERIFY(!search.SeeksInTag());
  QCOMPARE(natural->FieldByName("NAME").AsString(), std::string("jones"));
  auto* edit = search.findChild<QLineEdit*>("edtSearch");
  edit->clear();
  QTest::keyClicks(edit, "SMITHE");
  QCOMPARE(natural->FieldByName("NAME").AsString(), std::string("SMITHERS"));
  // Enter accepts and keeps the record the search found.
  QTest::keyClick(edit, Qt::Key_Return);
  QCOMPARE(search.result(), int(QDialog::Accepted));
  QCOMPARE(natural->FieldByName("NAME").AsString(), std::string("SMITHERS"));
  // The entry point shows the edit as a pop-up over the cell until Enter.
  grid.show();
  QVERIFY(QTest::qWaitForWindowExposed(&grid));
  QRect placed;
  // Runs inside RunPopupSearch's loop: it records the pop-up's geometry, then types "b" and Enter.
  // It works on the NAME-ordered table, which Escape left on Adams, so "b" reaches Brown.
  QTimer::singleShot(0, [&placed] {
    QWidget* popup = QApplication::activePopupWidget();
    QVERIFY(popup != nullptr);
    placed = popup->geometry();
    auto* typed = popup->findChild<QLineEdit*>("edtSearch");
    QTest::keyClicks(typed, "b");
    QTest::keyClick(typed, Qt::Key_Enter);
  });
  RunPopupSearch(&grid, "", "NAME", *table, QRect(10, 20, 120, 22));
  QCOMPARE(table->FieldByName("NAME").AsString(), std::string("Brown"));
  QCOMPARE(placed.size(), QSize(120, 22));
  QCOMPARE(placed.topLeft(), grid.mapToGlobal(QPoint(10, 20)));
}

void TSearchDialogsTest::FilterLinesFollowTypeAndDialect() {
  TMemDataSet data;
  data.FieldDefs().Add("NAME", TFieldType::ftString, 20);
  data.FieldDefs().Add("1ST", TFieldType::ftInteger);
  data.FieldDefs().Add("MY FIELD", TFieldType::ftFloat);
  data.FieldDefs().Add("OK", TFieldType::ftBoolean);
  data.FieldDefs().Add("BORN", TFieldType::ftDate);
  data.FieldDefs().Add("NOTE", TFieldType::ftMemo);
  data.Open();
  // One row per field except the memo; names starting with a digit or containing a space come back
  // in brackets.
  const std::vector<TFilterCondition> rows = FilterConditions(data, "");
  QCOMPARE(rows.size(), size_t(5));  // the memo has no row
  QCOMPARE(rows[1].FieldName, std::string("[1ST]"));
  QCOMPARE(rows[2].FieldName, std::string("[MY FIELD]"));
  QCOMPARE(rows[0].FieldName, std::string("NAME"));
  // Copies a field's condition row and fills in the operator, value and the and/or word joining it
  // to the next row.
  auto row = [&](int field, const char* criteria, const char* value, const char* andOr) {
    TFilterCondition r = rows[static_cast<size_t>(field)];
    r.Criteria = criteria;
    r.Value = value;
    r.AndOr = andOr;
    return r;
  };
  // The xBase date case expects this day number instead of quoted text.
  const int born = EncodeDayNumber(2024, 2, 1);
  struct TCase {
    TFilterDialect Dialect;
    std::vector<TFilterCondition> Rows;
    const char* Text;
  };
  // Traced results: OleDb turns = on text into like with %, xBase into = with *; a quote in the
  // value switches to double quotes; НЕТ and Нет read as false and "maybe" as true; "1,5" becomes
  // 1.5. The last row's and/or never appears, "or" is followed by two spaces, and rows with no
  // operator or no value are dropped, which can leave an empty text.
  const TCase cases[] = {
      {TFilterDialect::OleDb,
       {row(1, ">", "5", "or"), row(0, "=", "Sm", "and")},
       "([1ST] > 5) or  (NAME like 'Sm%')"},
      {TFilterDialect::xBase,
       {row(1, ">", "5", "or"), row(0, "=", "Sm", "and")},
       "([1ST] > 5) or  (NAME = 'Sm*')"},
      {TFilterDialect::xBase, {row(0, "=", "O'Brien", "and")}, "(NAME = \"O'Brien*\")"},
      {TFilterDialect::xBase, {row(3, "=", "НЕТ", "and")}, "(OK = .F.)"},
      {TFilterDialect::Client, {row(3, "=", "Нет", "and")}, "(OK = 'False')"},
      {TFilterDialect::DatabaseEngine, {row(3, "=", "maybe", "and")}, "(OK = 'True')"},
      {TFilterDialect::xBase, {row(2, ">=", "1,5", "and")}, "([MY FIELD] >= 1.5)"},
      {TFilterDialect::xBase, {row(4, "<", "1/2/2024", "and")}, nullptr},  // the day number, below
      {TFilterDialect::OleDb, {row(4, "<", "1/2/2024", "and")}, "(BORN < '01.02.2024')"},
      {TFilterDialect::xBase, {row(0, "", "x", "and"), row(1, "=", "", "and")}, ""},
  };
  for (const TCase& c : cases) {
    // A null error callback is passed since none of these cases has a bad value.
    const std::string text = JoinFilterLines(FilterLines(data, c.Dialect, c.Rows, nullptr));
    const std::string expected =
        c.Text != nullptr ? c.Text : "(BORN < " + std::to_string(born) + ")";
    QCOMPARE(text, expected);
  }
  // A date that is no date leaves its row out and says why.
  std::vector<std::string> errors;
  // The bad date drops only its own row and reports once through the callback; the message carries
  // a carriage return between its two parts.
  const auto lines = FilterLines(data, TFilterDialect::xBase,
                                 {row(4, "=", "someday", "and"), row(1, "=", "1", "and")},
                                 [&](const std::string& message) { errors.push_back(message); });
  QCOMPARE(JoinFilterLines(lines), std::string("([1ST] = 1)"));
  QCOMPARE(errors.size(), size_t(1));
  QCOMPARE(errors[0],
           std::string("Filter error, invalid expression:\r'someday' is not a valid date"));
}

void TSearchDialogsTest::FilterDialogBuildsAFilterTheTableApplies() {
  auto table = Open("NAME");  // on Adams
  // Only the focus field AGE gets the record's value (19 for Adams); the others keep it in
  // HiddenValue for the edit button.
  const std::vector<TFilterCondition> rows = FilterConditions(*table, "AGE");
  QCOMPARE(rows.size(), size_t(4));
  QCOMPARE(rows[1].Value, std::string("19"));  // the focus field only
  QCOMPARE(rows[0].Value, std::string());
  QCOMPARE(rows[0].HiddenValue, std::string("Adams"));
  TRecordedQuestions questions;
  TfrmFilterDlg dialog(nullptr, *table, TFilterDialect::xBase, rows, &questions);
  auto* grid = dialog.findChild<QTableWidget*>("grdFilt");
  // The grid opens on the focus field's row in the value column, and field names are read-only.
  QCOMPARE(grid->currentRow(), 1);
  QCOMPARE(grid->currentColumn(), 2);
  QCOMPARE(CellText(grid, 0, 0), QString("NAME"));
  QVERIFY(!(grid->item(0, 0)->flags() & Qt::ItemIsEditable));
  // The edit button copies the field's value into the row and moves on.
  grid->setCurrentCell(0, 2);
  // sbEdit copies the hidden value into the current row and steps to the next row.
  Click(dialog, "sbEdit");
  QCOMPARE(CellText(grid, 0, 2), QString("Adams"));
  QCOMPARE(grid->currentRow(), 1);
  // A second condition on AGE through a copy of its row.
  grid->item(1, 1)->setText(">=");
  grid->item(1, 2)->setText("25");
  // sbInsert adds a copy of the current AGE row, taking the grid from 4 rows to 5.
  Click(dialog, "sbInsert");
  QCOMPARE(grid->rowCount(), 5);
  grid->item(2, 1)->setText("<");
  grid->item(2, 2)->setText("41");
  grid->item(0, 2)->setText("S");
  grid->item(0, 3)->setText("or");
  SaveScreenshot(dialog, "filter.png");
  // The rows left without a value are omitted, so the text holds the NAME row joined by "or" and
  // the two AGE rows.
  Click(dialog, "btnOK");
  QCOMPARE(dialog.result(), int(QDialog::Accepted));
  // An empty log shows OK neither asked nor warned for a valid filter.
  QVERIFY(questions.Log.empty());
  const std::string text = JoinFilterLines(dialog.Lines());
  QCOMPARE(text, std::string("(NAME = 'S*') or  (AGE >= 25) and (AGE < 41)"));
  table->SetFilterText(text);
  table->SetFiltered(true);
  QCOMPARE(test::ShownNames(*table),
           (std::vector<std::string>{"Brown", "jones", "Smith", "SMITHERS"}));
  // Dates, logicals and numbers as the engine reads them.
  std::vector<TFilterCondition> typed = rows;
  typed[0].Value.clear();
  typed[1].Value = "41,0";
  typed[1].Criteria = "<>";
  typed[2].Value = "1.1.1985";
  typed[2].Criteria = "<";
  typed[3].Value = "yes";
  const std::string typedText =
      JoinFilterLines(FilterLines(*table, TFilterDialect::xBase, typed, nullptr));
  table->SetFilterText(typedText);
  QCOMPARE(test::ShownNames(*table), (std::vector<std::string>{"smith"}));
  // Delete never removes the last row.
  TfrmFilterDlg one(nullptr, *table, TFilterDialect::xBase, {rows[0]}, &questions);
  Click(one, "sbDelete");
  QCOMPARE(one.findChild<QTableWidget*>("grdFilt")->rowCount(), 1);
}

void TSearchDialogsTest::FilterDialogKeepsAnInvalidFilterOpen() {
  auto table = Open();
  std::vector<TFilterCondition> rows = FilterConditions(*table, "AGE");
  TRecordedQuestions questions;
  TfrmFilterDlg dialog(nullptr, *table, TFilterDialect::xBase, rows, &questions);
  dialog.show();
  auto* grid = dialog.findChild<QTableWidget*>("grdFilt");
  // "abc" is no number for AGE; OK reports the error through ShowError, keeps the dialog open as
  // Rejected and leaves the table unfiltered.
  grid->item(1, 2)->setText("abc");
  Click(dialog, "btnOK");
  QVERIFY(dialog.isVisible());
  QCOMPARE(dialog.result(), int(QDialog::Rejected));
  QCOMPARE(questions.Log, (std::vector<std::string>{"e:There ABC is not Function Name"}));
  QVERIFY(!table->Filtered());
  // With no filter applied, all six records are still shown.
  QCOMPARE(test::ShownNames(*table).size(), size_t(6));
  // Corrected, it closes.
  grid->item(1, 2)->setText("19");
  Click(dialog, "btnOK");
  QCOMPARE(dialog.result(), int(QDialog::Accepted));
  QCOMPARE(JoinFilterLines(dialog.Lines()), std::string("(AGE = 19)"));
  // Esc closes with Cancel.
  TfrmFilterDlg other(nullptr, *table, TFilterDialect::xBase, rows, &questions);
  other.show();
  QTest::keyClick(&other, Qt::Key_Escape);
  QCOMPARE(other.result(), int(QDialog::Rejected));
}

void TSearchDialogsTest::FilterEditorReturnsTheEditedText() {
  auto table = Open();
  TRecordedQuestions questions;
  // The memo shows one line per entry, while Text joins them without the newlines.
  TfrmFilterDlg2 editor(nullptr, *table, TFilterDialect::xBase,
                        {"(AGE = 30) and ", "(NAME = 'S*')"}, &questions);
  auto* memo = editor.findChild<QPlainTextEdit*>("memFilt");
  QCOMPARE(memo->toPlainText(), QString("(AGE = 30) and \n(NAME = 'S*')"));
  // btnSave follows the memo: enabled with text, disabled once it is cleared.
  QVERIFY(editor.findChild<QPushButton*>("btnSave")->isEnabled());
  QCOMPARE(editor.Text(), std::string("(AGE = 30) and (NAME = 'S*')"));
  const QString file = QString::fromStdString(FDir->File("FILTER.TXT"));
  editor.SaveFile(file);
  memo->clear();
  QVERIFY(!editor.findChild<QPushButton*>("btnSave")->isEnabled());
  // An unbalanced parenthesis makes OK show an error and keeps the editor open.
  memo->setPlainText("(AGE = ");
  editor.show();
  Click(editor, "btnOK");
  QVERIFY(editor.isVisible());
  QCOMPARE(questions.Log.size(), size_t(1));
  QCOMPARE(questions.Log[0], std::string("e:Missing closing parentheses"));
  // Loading the saved file restores the valid text, so the next OK accepts.
  editor.LoadFile(file);
  Click(editor, "btnOK");
  QCOMPARE(editor.result(), int(QDialog::Accepted));
  QCOMPARE(editor.Text(), std::string("(AGE = 30) and (NAME = 'S*')"));
  // "&3 Next..." hands the lines to the editor.
  TfrmFilterDlg dialog(nullptr, *table, TFilterDialect::xBase, FilterConditions(*table, "AGE"),
                       &questions);
  // btnAdvanced closes with NextChosen set; the natural-order table starts on a record whose AGE
  // is 30.
  Click(dialog, "btnAdvanced");
  QVERIFY(dialog.NextChosen());
  QCOMPARE(dialog.Lines(), std::vector<std::string>{"(AGE = 30)"});
}

void TSearchDialogsTest::VisibleFieldsHidesAndRestoresColumns() {
  auto table = Open();
  // The list shows the display label instead of the field name.
  table->FieldByName("BORN").SetDisplayLabel("Born on");
  {
    // The fixed field NAME is the first item: current, disabled and exempt from Hide.
    TfrmVsbleFlds dialog(nullptr, *table, "NAME");
    auto* list = dialog.findChild<QListWidget*>("lstColumns");
    QCOMPARE(list->count(), 4);
    QCOMPARE(list->item(2)->text(), QString("Born on"));
    QCOMPARE(list->currentRow(), 0);
    QVERIFY(!(list->item(0)->flags() & Qt::ItemIsEnabled));
    // Hide unchecks every item except the fixed one; item 1 is then checked again by hand.
    Click(dialog, "RadioHide");
    for (int i = 0; i < 4; ++i)
      QCOMPARE(list->item(i)->checkState(), i == 0 ? Qt::Checked : Qt::Unchecked);
    list->item(1)->setCheckState(Qt::Checked);
    SaveScreenshot(dialog, "visible-fields.png");
    Click(dialog, "OKBtn");
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Apply, called after acceptance, writes the check states into each field's Visible flag.
    dialog.Apply();
  }
  const auto visible = [&] {
    std::vector<bool> out;
    for (int i = 0; i < table->FieldCount(); ++i) out.push_back(table->Fields(i).Visible());
    return out;
  };
  QCOMPARE(visible(), (std::vector<bool>{true, true, false, false}));
  // Cancel changes nothing; Show brings every column back, order kept.
  OnModal([](QWidget& dialog) {
    Click(dialog, "RadioShow");
    Click(dialog, "CancelBtn");
  });
  ChooseVisibleFields(nullptr, *table, "NAME");
  QCOMPARE(visible(), (std::vector<bool>{true, true, false, false}));
  // Show with OK makes every field visible and keeps their order, with BORN still third.
  OnModal([](QWidget& dialog) {
    Click(dialog, "RadioShow");
    Click(dialog, "OKBtn");
  });
  ChooseVisibleFields(nullptr, *table, "NAME");
  QCOMPARE(visible(), (std::vector<bool>{true, true, true, true}));
  QCOMPARE(table->Fields(2).FieldName(), std::string("BORN"));
  // The fixed field keeps its state even under "Hide".
  OnModal([](QWidget& dialog) {
    QCOMPARE(dialog.objectName(), QString("TfrmVsbleFlds"));
    Click(dialog, "RadioHide");
    auto* list = dialog.findChild<QListWidget*>("lstColumns");
    QCOMPARE(list->item(0)->checkState(), Qt::Unchecked);
    Click(dialog, "OKBtn");
  });
  ChooseVisibleFields(nullptr, *table, "AGE");
  QCOMPARE(visible(), (std::vector<bool>{false, true, false, false}));
}

}  // namespace orvane

int main(int argc, char** argv) {
  // The platform must be chosen before QApplication is built; a platform already set in the
  // environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  orvane::TSearchDialogsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "search_dialogs_test.moc"
