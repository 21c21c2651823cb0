// TDataSetGridModel over an in-memory dataset and over engine tables with deleted records, an
// index order and edits, checked against a plain walk of the same dataset.

#include "viewer/grid_model.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "dataset/mem_dataset.h"
#include "dataset/xb_cursor.h"
#include "dataset/xb_table.h"
#include "support/dbf_builder.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

constexpr int kRecords = 1000;

// NAME C10 "N0000".."N0999" (written in reverse so that the index order differs from the
// natural one), QTY N5; every third record deleted when asked.
void WriteNumbers(const std::string& path, bool deleteEveryThird) {
  test::TDbfLayout layout;
  layout.Fields = {{"NAME", 'C', 10}, {"QTY", 'N', 5}};
  char record[32];
  for (int i = 0; i < kRecords; ++i) {
    const bool deleted = deleteEveryThird && i % 3 == 2;
    std::snprintf(record, sizeof record, "%cN%04d     %5d", deleted ? '*' : ' ', kRecords - 1 - i,
                  i);
    layout.Records.push_back(record);
  }
  test::WriteDbf(path, layout);
}

// What a plain walk of the dataset reads: the first column of every record in order.
std::vector<QString> Walk(TDataSet& dataSet) {
  std::vector<QString> names;
  for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
    names.push_back(QString::fromStdString(dataSet.Fields(0).DisplayText()));
  dataSet.First();
  return names;
}

QString Cell(TDataSetGridModel& model, int row, int column = 0) {
  return model.data(model.index(row, column)).toString();
}

}  // namespace

class TDataSetGridModelTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void ShowsAMemoryDataSetAndEditsIt();
  void LearnsTheRowCountWhenDeletedRecordsAreHidden();
  void ReachesFarRowsThroughTheEventLoop();
  void FollowsAnIndexOrderFromBothEnds();
  void PostsEditsToTheFileAndFollowsAMovedRecord();
  void ReportsFailedEditsAndCancelsThem();

 private:
  std::unique_ptr<TxbTable> OpenTable(bool deleteEveryThird, const std::string& order = "");

  std::unique_ptr<test::TempDir> FDir;
};

void TDataSetGridModelTest::init() {
  FDir = std::make_unique<test::TempDir>();
}

void TDataSetGridModelTest::cleanup() {
  FDir.reset();
}

std::unique_ptr<TxbTable> TDataSetGridModelTest::OpenTable(bool deleteEveryThird,
                                                           const std::string& order) {
  WriteNumbers(FDir->File("numbers.dbf"), deleteEveryThird);
  auto table = std::make_unique<TxbTable>();
  table->SetDatabaseName(FDir->Path());
  table->SetTableName("numbers.dbf");
  table->Open();
  if (!order.empty()) {
    int collation = 1;
    table->Cursor()->CreateIndex(FDir->File("numbers.cdx"), order, collation, kIndexAscending, 1,
                                 "", order);
    table->Cursor()->OpenIndex(FDir->File("numbers.cdx"));
    table->Cursor()->SetOrder(order, false);
    table->First();
  }
  return table;
}

void TDataSetGridModelTest::ShowsAMemoryDataSetAndEditsIt() {
  TMemDataSet data;
  data.FieldDefs().Add("CITY", TFieldType::ftString, 20);
  data.FieldDefs().Add("PEOPLE", TFieldType::ftInteger);
  data.Open();
  for (int i = 0; i < 300; ++i) {
    data.Append();
    data.Fields(0).SetAsString("City " + std::to_string(i));
    data.Fields(1).SetAsInteger(i * 10);
    data.Post();
  }
  data.First();
  TDataSetGridModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
  model.Attach(&data);
  QCOMPARE(model.rowCount(), 300);
  QCOMPARE(model.columnCount(), 2);
  QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QString("PEOPLE"));
  QCOMPARE(Cell(model, 0), QString("City 0"));
  QCOMPARE(Cell(model, 299, 1), QString("2990"));
  QCOMPARE(Cell(model, 150), QString("City 150"));
  QVERIFY(model.data(model.index(0, 1), Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
  QCOMPARE(model.CurrentRow(), 0);  // reading rows left the current record alone
  QCOMPARE(data.Fields(0).AsString(), std::string("City 0"));

  QVERIFY(model.flags(model.index(7, 0)) & Qt::ItemIsEditable);
  QVERIFY(model.setData(model.index(7, 0), "Renamed"));
  QCOMPARE(model.CurrentRow(), 7);
  QCOMPARE(data.Fields(0).AsString(), std::string("Renamed"));
  QCOMPARE(Cell(model, 7), QString("Renamed"));
  model.SetEditable(false);
  QVERIFY(!(model.flags(model.index(7, 0)) & Qt::ItemIsEditable));
  model.Attach(nullptr);
  QCOMPARE(model.rowCount(), 0);
}

void TDataSetGridModelTest::LearnsTheRowCountWhenDeletedRecordsAreHidden() {
  auto table = OpenTable(true);
  const std::vector<QString> expected = Walk(*table);
  QCOMPARE(static_cast<int>(expected.size()), 667);
  TDataSetGridModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
  model.Attach(table.get());
  QCOMPARE(model.rowCount(), kRecords);  // the physical count until the rows are known
  // The last row is the last visible record at once, the first row the first one.
  QCOMPARE(Cell(model, kRecords - 1), expected.back());
  QCOMPARE(Cell(model, kRecords - 2), expected[expected.size() - 2]);
  QCOMPARE(Cell(model, 0), expected.front());
  QCOMPARE(table->Fields(0).AsString(), expected.front().toStdString());
  // Walking on from the start meets the rows known from the end: the count becomes exact.
  for (int row = 0; row < 660; row += 30) QCOMPARE(Cell(model, row), expected[row]);
  Cell(model, 660);                      // its block reaches the first row read from the end
  QCOMPARE(model.rowCount(), kRecords);  // the view learns the count from the event loop
  QVERIFY(model.ProcessPendingWork());
  QCOMPARE(model.rowCount(), 667);
  for (int row = 0; row < 667; ++row) QCOMPARE(Cell(model, row), expected[row]);
  QVERIFY(model.MoveToRow(666));
  QCOMPARE(QString::fromStdString(table->Fields(0).AsString()), expected.back());
}

void TDataSetGridModelTest::ReachesFarRowsThroughTheEventLoop() {
  auto table = OpenTable(false);
  const std::vector<QString> expected = Walk(*table);
  TDataSetGridModel model;
  model.SetSyncSteps(50);
  model.Attach(table.get());
  QCOMPARE(model.rowCount(), kRecords);
  QCOMPARE(Cell(model, 0), expected[0]);
  QCOMPARE(Cell(model, 500), QString(TDataSetGridModel::kPlaceholder));
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  QTRY_VERIFY(changed.count() > 0);
  QCOMPARE(Cell(model, 500), expected[500]);
  QCOMPARE(Cell(model, 501), expected[501]);
  QCOMPARE(model.CurrentRow(), 0);
  QCOMPARE(QString::fromStdString(table->Fields(0).AsString()), expected[0]);
}

void TDataSetGridModelTest::FollowsAnIndexOrderFromBothEnds() {
  auto table = OpenTable(true, "NAME");
  const std::vector<QString> expected = Walk(*table);
  QCOMPARE(expected.front(), QString("N0000"));
  TDataSetGridModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
  model.Attach(table.get());
  QCOMPARE(Cell(model, 0), expected.front());
  QCOMPARE(Cell(model, kRecords - 1), expected.back());
  QCOMPARE(Cell(model, kRecords - 40), expected[expected.size() - 40]);
  // From the end backwards the walk reaches the first record: the count becomes exact.
  for (int k = 0; k < 700; k += 20) Cell(model, kRecords - 1 - k);
  model.ProcessPendingWork();
  QCOMPARE(model.rowCount(), static_cast<int>(expected.size()));
  for (int row = 0; row < model.rowCount(); row += 7) QCOMPARE(Cell(model, row), expected[row]);
}

void TDataSetGridModelTest::PostsEditsToTheFileAndFollowsAMovedRecord() {
  auto table = OpenTable(false, "NAME");
  TDataSetGridModel model;
  model.Attach(table.get());
  QVERIFY(model.setData(model.index(3, 1), "777"));
  {
    TxbTable check;
    check.SetDatabaseName(FDir->Path());
    check.SetTableName("numbers.dbf");
    check.SetReadOnly(true);
    check.AutoOpenIndexes = false;
    check.Open();
    check.SetRecNo(kRecords - 3);  // N0003 is record 997
    QCOMPARE(check.FieldByName("QTY").AsInteger(), 777);
  }
  // A new key moves the record to the end of the order; the grid follows it there.
  QVERIFY(model.setData(model.index(0, 0), "ZZZ"));
  QCOMPARE(model.CurrentRow(), kRecords - 1);
  QCOMPARE(Cell(model, kRecords - 1), QString("ZZZ"));
  QCOMPARE(Cell(model, 0), QString("N0001"));
  QCOMPARE(table->FieldByName("NAME").AsString(), std::string("ZZZ"));
}

void TDataSetGridModelTest::ReportsFailedEditsAndCancelsThem() {
  auto table = OpenTable(false);
  TDataSetGridModel model;
  std::vector<std::string> errors;
  model.OnError = [&](const std::string& text) { errors.push_back(text); };
  model.Attach(table.get());
  QVERIFY(!model.setData(model.index(2, 1), "abc"));
  QCOMPARE(errors.size(), size_t(1));
  QVERIFY2(errors[0].find("abc") != std::string::npos, errors[0].c_str());
  QCOMPARE(table->State(), TDataSetState::dsBrowse);
  QCOMPARE(Cell(model, 2, 1), QString("2"));
  table->SetReadOnly(true);  // takes effect at the next open
  table->Close();
  table->Open();
  model.Attach(table.get());
  QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
}

}  // namespace orvane

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  orvane::TDataSetGridModelTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "grid_model_test.moc"
