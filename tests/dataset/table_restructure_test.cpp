// Changing the structure of an open table (RestructureTable): what the records hold afterwards.

#include "dataset/table_restructure.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dataset/field.h"
#include "dataset/table_create.h"
#include "dataset/xb_table.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

// A Visual FoxPro table with nullable C, N and D fields and a plain C field: record 1 holds
// nulls in the nullable fields, record 2 values.
void MakeNullableTable(TxbTable& table, const std::string& folder) {
  table.SetDatabaseName(folder);
  table.SetTableName("nulls.dbf");
  TxbTableCreate create;
  create.DbfTable = &table;
  create.DbfType = TCreateDbfType::VFP3;
  create.CodePage = 1252;
  create.CreateFields = {"NAME;C;10;0;N", "QTY;N;6;0;N", "BORN;D;8;0;N", "CODE;C;4;0"};
  ASSERT_TRUE(create.Execute());
  table.Close();
  table.SetReadOnly(false);
  table.SetExclusive(true);
  table.Open();
  table.Append();
  table.SetFieldNull("NAME");
  table.FieldByName("QTY").Clear();
  table.FieldByName("BORN").Clear();
  table.SetFieldTyped("CODE", "A1");
  table.Post();
  table.Append();
  table.SetFieldTyped("NAME", "Ann");
  table.SetFieldTyped("QTY", "0");
  table.SetFieldTyped("BORN", "2001-02-03");
  table.SetFieldTyped("CODE", "B2");
  table.Post();
}

// "<record>\t<field>" -> value as python3-dbf reads the table (null: ""); empty when the
// peer is not installed.
std::map<std::string, std::string> ReadWithPythonDbf(const std::string& path) {
  std::string output;
  test::RunCommand(std::string("/usr/bin/python3 '") + ORVANE_SOURCE_DIR +
                       "/tests/peers/readback_dbf.py' '" + path + "' 2>&1",
                   &output);
  std::map<std::string, std::string> values;
  std::stringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("V\t", 0) != 0) continue;
    const size_t value = line.find('\t', line.find('\t', 2) + 1);
    values[line.substr(2, value - 2)] = line.substr(value + 1);
  }
  return values;
}

// Nulls of nullable fields stay null through a structure change that keeps the fields
// nullable (widened, moved, with a new field), and values stay values: a null that came back
// as blanks and zeros would be indistinguishable from a real 0 or empty name.
TEST(TableRestructure, NullsStayNullAndValuesStayValues) {
  test::TempDir dir;
  TxbTable table;
  MakeNullableTable(table, dir.Path());
  RestructureTable(table, {{"CODE", 'C', 4, 0, "CODE", false},
                           {"NAME", 'C', 20, 0, "NAME", true},
                           {"QTY", 'N', 8, 0, "QTY", true},
                           {"BORN", 'D', 8, 0, "BORN", true},
                           {"EXTRA", 'C', 5, 0, "", true}});
  ASSERT_TRUE(table.Active());
  table.First();
  // The file's null flags, as Visual FoxPro reads them (a blank C field alone is not .NULL.).
  for (const char* name : {"NAME", "QTY", "BORN"}) EXPECT_TRUE(table.FieldNullFlag(name)) << name;
  EXPECT_FALSE(table.FieldNullFlag("CODE"));
  EXPECT_TRUE(table.FieldByName("NAME").IsNull());
  EXPECT_TRUE(table.IsNullableField("QTY"));
  EXPECT_TRUE(table.FieldByName("QTY").IsNull());
  EXPECT_TRUE(table.FieldByName("BORN").IsNull());
  EXPECT_EQ(table.FieldByName("CODE").AsString(), "A1");
  table.Next();
  EXPECT_EQ(table.FieldByName("NAME").AsString(), "Ann");
  EXPECT_FALSE(table.FieldByName("QTY").IsNull());
  EXPECT_EQ(table.FieldByName("QTY").AsString(), "0");
  EXPECT_FALSE(table.FieldByName("BORN").IsNull());
  for (const char* name : {"NAME", "QTY", "BORN"}) EXPECT_FALSE(table.FieldNullFlag(name)) << name;
  const std::string path = table.FileName();
  table.Close();
  const auto peer = ReadWithPythonDbf(path);
  if (peer.empty()) GTEST_SKIP() << "python3-dbf is not installed";
  EXPECT_EQ(peer.at("1\tQTY"), "");
  EXPECT_EQ(peer.at("2\tQTY"), "0.000000");
  EXPECT_EQ(peer.at("2\tBORN"), "2001-02-03");
  EXPECT_EQ(peer.at("1\tCODE"), "A1");
}

}  // namespace
}  // namespace orvane
