// The index definitions of TxbTable, from the open tags of every index format, and which fields
// the current order's key reads.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dataset/xb_table.h"
#include "engine/cursor/fox_handler.h"
#include "engine/table/table_builder.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using enum TIndexOption;

// One tag built in every format that can hold it. Direction, Unique and Key go to CreateIndex; the
// last two fields are what IndexDefs is expected to report for that tag.
struct TTagCase {
  const char* Tag;
  const char* Key;
  int Direction;
  bool Unique;
  // What the definition says.
  const char* Fields;
  // ixExpression marks a key that does not reduce to a list of field names, ixUnique a unique tag
  // and ixDescending a descending one; a plain ascending field key expects an empty set.
  TIndexOptions Options;
};

// "ID + ITEM" and "ID-ITEM" are both expected to be reported as the field list "ID;ITEM", while
// "ID+DTOS(DAY)" and "UPPER(NAME)" stay expressions. DID is skipped for formats without descending
// tags.
const TTagCase kTags[] = {
    {"NAME", "NAME", kIndexAscending, false, "NAME", {}},
    {"UNAME", "UPPER(NAME)", kIndexAscending, false, "UPPER(NAME)", {ixExpression}},
    {"IDITEM", "ID + ITEM", kIndexAscending, true, "ID;ITEM", {ixUnique}},
    {"IDDAY", "ID+DTOS(DAY)", kIndexAscending, false, "ID+DTOS(DAY)", {ixExpression}},
    {"DID", "ID-ITEM", kIndexDescending, false, "ID;ITEM", {ixDescending}},
};

struct TFormat {
  TCreateDbfType Type;
  const char* Table;
  const char* Ext;
  // True puts every tag into one file named after the table's first letter, e.g. "F.DBF" with
  // ".CDX" gives "F.CDX". False gives each tag its own file named after the tag, e.g. "NAME.IDX".
  bool Compound;
  bool Descending;  // the format keeps descending tags
};

class TxbTableIndexDefsTest : public ::testing::Test {
 protected:
  // Creates the four-field table and then each tag through the handler. It returns the index files
  // to open, and a compound file is listed only once.
  std::vector<std::string> Build(const TFormat& format) {
    const std::string path = FDir.File(format.Table);
    {
      std::unique_ptr<TxbDbfBuild> build = NewDbfBuild(format.Type, path);
      build->AddField("ID", 'C', 0, 4);
      build->AddField("ITEM", 'C', 0, 6);
      build->AddField("NAME", 'C', 0, 10);
      build->AddField("DAY", 'D', 0, 8);
      build->Build();
    }
    TxbFox table(path, false, true);
    std::vector<std::string> files;
    const std::string stem = std::string(format.Table).substr(0, 1);
    for (const TTagCase& tag : kTags) {
      if (tag.Direction == kIndexDescending && !format.Descending) continue;
      const std::string file = (format.Compound ? stem : std::string(tag.Tag)) + format.Ext;
      int collation = 0;
      // The fifth argument is 0 for a unique tag and 1 otherwise.
      table.CreateIndex(FDir.File(file), tag.Tag, collation, tag.Direction, tag.Unique ? 0 : 1, "",
                        tag.Key);
      // A compound format adds its single file on the first tag only; single-tag formats add every
      // file.
      if (!format.Compound || files.empty()) files.push_back(file);
    }
    return files;
  }

  test::EngineSettingsGuard FSettings{1252, 437};
  test::TempDir FDir;
};

TEST_F(TxbTableIndexDefsTest, DescribeEveryOpenTag) {
  const TFormat formats[] = {
      {TCreateDbfType::FoxPro2, "F.DBF", ".CDX", true, true},
      {TCreateDbfType::FoxPro2, "X.DBF", ".IDX", false, false},
      {TCreateDbfType::DbaseIV, "M.DBF", ".MDX", true, true},
      {TCreateDbfType::DbaseIII, "N.DBF", ".NTX", false, true},
      {TCreateDbfType::DbaseIII, "D.DBF", ".NDX", false, false},
  };
  for (const TFormat& format : formats) {
    SCOPED_TRACE(format.Ext);
    const std::vector<std::string> files = Build(format);
    TxbTable table;
    table.SetDatabaseName(FDir.Path());
    table.SetTableName(format.Table);
    // Before Open no tag is read, so the list is empty.
    EXPECT_EQ(table.IndexDefs().Count(), 0);  // closed
    table.SetIndexFiles(files);
    table.SetIndexName("IDITEM");
    table.Open();
    const TIndexDefs& defs = table.IndexDefs();
    int n = 0;
    for (const TTagCase& tag : kTags) {
      if (tag.Direction == kIndexDescending && !format.Descending) continue;
      SCOPED_TRACE(tag.Tag);
      ++n;
      // Stops the case before defs[-1] could be read for a missing tag.
      const int at = defs.IndexOf(tag.Tag);
      ASSERT_GE(at, 0);
      const TIndexDef& def = defs[at];
      // IndexTagName counts tags from 1, so the definition at 0-based position at is tag at+1.
      EXPECT_EQ(def.Name, table.IndexTagName(at + 1));  // numbered as the tags
      EXPECT_EQ(def.Fields, tag.Fields);
      // Expression is filled only for expression tags, and then equals Fields.
      EXPECT_EQ(def.Expression, def.Options.Contains(ixExpression) ? tag.Fields : "");
      EXPECT_EQ(def.Options, tag.Options);
    }
    EXPECT_EQ(defs.Count(), n);
    // Tag lookup ignores case.
    EXPECT_EQ(defs.IndexOf("iditem"), defs.IndexOf("IDITEM"));
    EXPECT_EQ(defs.IndexOf("NOPE"), -1);

    // The order's key reads ID and ITEM.
    EXPECT_TRUE(table.GetIsIndexField(table.FieldByName("ITEM")));
    // With order IDITEM the key reads ID and ITEM but not NAME. Once the order is cleared, no
    // field counts as an index field.
    EXPECT_FALSE(table.GetIsIndexField(table.FieldByName("NAME")));
    table.SetIndexName("");
    EXPECT_FALSE(table.GetIsIndexField(table.FieldByName("ID")));

    // Closing the index files leaves no definition; the list follows the files opened.
    table.CloseIndexFiles();
    EXPECT_EQ(table.IndexDefs().Count(), 0);
    table.ChangeIndexFiles({files[0]});
    // A compound file brings back all n tags. A single-tag format reopens only files[0], which
    // holds NAME because NAME comes first in kTags.
    EXPECT_EQ(table.IndexDefs().Count(), format.Compound ? n : 1);
    EXPECT_GE(table.IndexDefs().IndexOf("NAME"), 0);
  }
}

}  // namespace
}  // namespace orvane
