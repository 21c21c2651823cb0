// The SQL panel's text rules: statement text, classification, templates, quoting of dragged
// names and values, date literals and the decoding of loaded SQL files.

#include "viewer/sql_text.h"

#include <gtest/gtest.h>

#include "engine/core/dbf_date.h"

namespace orvane {
namespace {

// SqlStatementText trims each line and joins the results with one blank each, which turns a
// multi-line statement into one line.
TEST(SqlTextTest, StatementIsOneLineAndClassifiedByItsWords) {
  EXPECT_EQ(SqlStatementText({"  select *", "\tfrom T  ", " where A = 1 "}),
            "select * from T where A = 1");
  // An empty line still adds its blank.
  EXPECT_EQ(SqlStatementText({"a", "", "b"}), "a  b");
  // No lines at all give an empty statement rather than a blank.
  EXPECT_EQ(SqlStatementText({}), "");
  struct TCase {
    const char* Text;
    bool Select;
    bool Structure;
  };
  // Classification goes by whole words, so "SELECTED" is no select. An INSERT that contains a
  // SELECT counts as a select. UPDATE is neither kind, while CREATE and DROP mark structure
  // statements.
  const TCase cases[] = {
      {"select * from t", true, false}, {"UPDATE t SET a = 1", false, false},
      {"SELECTED", false, false},       {"create table x (a)", false, true},
      {"DROP TABLE x", false, true},    {"INSERT INTO t SELECT * FROM u", true, false},
  };
  for (const TCase& c : cases) {
    // The trace labels a failure with the case text, since every case reports the same source
    // line.
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(IsSelectStatement(c.Text), c.Select);
    EXPECT_EQ(IsStructureStatement(c.Text), c.Structure);
  }
}

// ExpandSqlTemplate acts only when the text ends in a single letter, in either case, after an
// optional trailing newline. That letter is replaced by a clause skeleton and earlier lines such
// as "-- a note" are kept. Other letters ("x"), longer text and empty text come back unchanged.
TEST(SqlTextTest, TemplatesReplaceTheLastLetter) {
  struct TCase {
    const char* Text;
    const char* Expanded;
  };
  const TCase cases[] = {
      {"", ""},
      {"u", "UPDATE \nSET \nWHERE "},
      {"s\n", "SELECT \nFROM \nWHERE \nGROUP BY \nORDER BY "},
      {"-- a note\nI", "-- a note\nINSERT INTO \nVALUES "},
      {"D", "DELETE FROM \nWHERE "},
      {"x", "x"},
      {"SELECT 1", "SELECT 1"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(ExpandSqlTemplate(c.Text), c.Expanded);
  }
}

TEST(SqlTextTest, NamesAndValuesAreQuotedForTheDialect) {
  struct TCase {
    const char* Name;
    int Dialect;
    const char* Table;
    const char* Field;
  };
  // For SQLite the table reference drops ".dbf" and double-quotes the stem when it has a blank,
  // starts with a digit, is a keyword or holds a quote, which is doubled. The field form keeps the
  // whole name, and ".csv" becomes "#csv" in the table reference. xBase leaves both forms bare,
  // and Jet brackets only the field name.
  const TCase cases[] = {
      {"PEOPLE.DBF", kDialectSqlite, "PEOPLE", "\"PEOPLE.DBF\""},
      {"my table.dbf", kDialectSqlite, "\"my table\"", "\"my table.dbf\""},
      {"2024.dbf", kDialectSqlite, "\"2024\"", "\"2024.dbf\""},
      {"a\"b.dbf", kDialectSqlite, "\"a\"\"b\"", "\"a\"\"b.dbf\""},
      {"NAME", kDialectSqlite, "NAME", "NAME"},
      {"order.dbf", kDialectSqlite, "\"order\"", "\"order.dbf\""},
      {"ORDER", kDialectSqlite, "\"ORDER\"", "\"ORDER\""},
      {"sales.csv", kDialectSqlite, "\"sales#csv\"", "\"sales.csv\""},
      {"my table.dbf", kDialectXBase, "my table", "my table.dbf"},
      {"NO-GO", kDialectJet, "NO-GO", "[NO-GO]"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(SqlTableReference(c.Name, c.Dialect), c.Table);
    EXPECT_EQ(QuotedFieldName(c.Name, c.Dialect), c.Field);
  }
  // The second argument lets a dot pass unquoted, while the single high byte needs quoting either
  // way.
  EXPECT_TRUE(NameNeedsQuoting("a.b", false));
  EXPECT_FALSE(NameNeedsQuoting("a.b", true));
  EXPECT_TRUE(NameNeedsQuoting("\xB9", true));
  EXPECT_EQ(QuotedTextValue("O'Brien"), "'O''Brien'");

  // Field nodes dragged from the tree, qualified by their table.
  EXPECT_EQ(SqlFieldListText("my table.dbf", {"NAME", "QTY"}, kDialectXBase),
            "my table.NAME, my table.QTY");
  // Fields are qualified by the quoted stem and quoted on their own when they are keywords. A
  // dotted field is quoted but not qualified.
  EXPECT_EQ(SqlFieldListText("my table.dbf", {"NAME", "GROUP", "a.b"}, kDialectSqlite),
            "\"my table\".NAME, \"my table\".\"GROUP\", \"a.b\"");
  EXPECT_EQ(SqlTableQueryLine("data#csv", ""), "SELECT * FROM data#csv");
  // An empty pattern gives "SELECT * FROM name", and otherwise the name replaces %s.
  EXPECT_EQ(SqlTableQueryLine("t", "SELECT TOP 1000 * FROM %s"), "SELECT TOP 1000 * FROM t");

  // The added half day must not show, so every dialect prints the date alone.
  const double serial = DateSerialFromDayNumber(EncodeDayNumber(2024, 2, 9)) + 0.5;
  EXPECT_EQ(SqlDateLiteral(serial, kDialectSqlite), "'2024-02-09'");
  EXPECT_EQ(SqlDateLiteral(serial, kDialectXBase), "{^2024-02-09}");
  EXPECT_EQ(SqlDateLiteral(serial, kDialectJet), "#02/09/2024#");
  EXPECT_EQ(SqlDateLiteral(serial, kDialectEngine), "'02/09/2024'");
}

TEST(SqlTextTest, LoadedFilesAreDecodedByTheirForm) {
  struct TCase {
    const char* Label;
    std::string Bytes;
    const char* Text;
  };
  const TCase cases[] = {
      {"UTF-8", "SELECT 'caf\xC3\xA9'", "SELECT 'caf\xC3\xA9'"},
      {"UTF-8 with BOM", "\xEF\xBB\xBFSELECT 1", "SELECT 1"},
      {"UTF-16LE", std::string("\xFF\xFES\0\xE9\0", 6), "S\xC3\xA9"},
      {"UTF-16BE with a pair", std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6), "\xF0\x9F\x98\x80"},
      {"ANSI 1252", "caf\xE9", "caf\xC3\xA9"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    // A BOM chooses the form and is stripped, valid UTF-8 passes unchanged, and anything else is
    // read in code page 1252.
    EXPECT_EQ(DecodeSqlFileText(c.Bytes, 1252), c.Text);
  }
}

}  // namespace
}  // namespace orvane
