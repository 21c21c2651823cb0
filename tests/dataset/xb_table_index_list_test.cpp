// The index files of TxbTable: AddIndex, DeleteIndexFile, CloseIndexFiles, the list's change
// event and the index-list file ("._ID") that remembers the list of a table without a
// production index.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dataset/xb_table.h"
#include "dataset_fixture.h"
#include "engine/core/file.h"
#include "engine/cursor/fox_handler.h"
#include "engine/table/table_builder.h"
#include "support/engine_settings_guard.h"
#include "support/people_table.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::ErrorOf;

// T.DBF is dBase III with no production index, so the list of open index files is kept in the
// separate T._ID file.
class TxbTableIndexListTest : public ::testing::Test {
 protected:
  // T.DBF, dBase III: NAME C8, CODE C4, four records.
  void SetUp() override {
    {
      std::unique_ptr<TxbDbfBuild> build =
          NewDbfBuild(TCreateDbfType::DbaseIII, FDir.File("T.DBF"));
      build->AddField("NAME", 'C', 0, 8);
      build->AddField("CODE", 'C', 0, 4);
      build->Build();
    }
    // Rows are written straight through the handler. SetRaw numbers fields from 1, and each row
    // string splits at column 8, so "delta   D" gives NAME "delta   " and CODE "D".
    TxbFox table(FDir.File("T.DBF"), false, true);
    for (const char* row : {"delta   D", "alpha   A", "charlie C", "bravo   B"}) {
      table.BlankRecord();
      table.SetRaw(1, std::string(row).substr(0, 8));
      table.SetRaw(2, std::string(row).substr(8));
      table.AppendRecord();
    }
  }

  std::unique_ptr<TxbTable> Open() {
    auto table = std::make_unique<TxbTable>();
    table->SetDatabaseName(FDir.Path());
    table->SetTableName("T.DBF");
    table->SetExclusive(true);  // the engine builds indexes in exclusive use only
    table->Open();
    return table;
  }

  // Concatenates the CODE values in the current order, so the result reads as the order itself,
  // e.g. "ABCD" for ascending NAME.
  static std::string Names(TxbTable& table) {
    std::string all;
    for (table.First(); !table.Eof(); table.Next()) all += table.FieldByName("CODE").AsString();
    return all;
  }

  test::EngineSettingsGuard FSettings{1252, 437};
  test::TempDir FDir;
};

TEST_F(TxbTableIndexListTest, TheListFileRemembersAddedIndexFiles) {
  auto table = Open();
  // Before any AddIndex no list file exists.
  EXPECT_FALSE(table->KeepsIndexList() && FileExists(table->IndexListFileName()));
  // The file name is stored uppercased and the key expression is accepted in lowercase. The fourth
  // argument false on the next line makes CODE descending.
  table->AddIndex("name.ntx", "NAME", 0, true, false, "", "name");
  table->AddIndex("CODE.NTX", "CODE", 0, false, false, "", "CODE");  // descending
  EXPECT_EQ(table->IndexFiles(), (std::vector<std::string>{"NAME.NTX", "CODE.NTX"}));
  EXPECT_EQ(table->IndexListFileName(), FDir.File("T._ID"));
  // One file name per line, each ended by CRLF, in the order the files were added.
  EXPECT_EQ(test::ReadFileText(FDir.File("T._ID")), "NAME.NTX\r\nCODE.NTX\r\n");
  table->SetIndexName("CODE");
  EXPECT_EQ(Names(*table), "DCBA");
  // A range on a descending tag: the keys between the bounds, given either way round.
  table->SetKeyRange("B", "C");
  EXPECT_EQ(Names(*table), "CB");
  table->SetKeyRange("C", "B");
  EXPECT_EQ(Names(*table), "CB");
  table->CancelKeyRange();
  table->Close();

  // A new dataset opens the files of the list.
  table = Open();
  EXPECT_EQ(table->IndexCount(), 2);
  table->SetIndexName("NAME");
  EXPECT_EQ(Names(*table), "ABCD");
  // The name matches without regard to case. The file is removed from disk and from both the open
  // list and T._ID.
  EXPECT_TRUE(table->DeleteIndexFile("code.ntx"));
  EXPECT_FALSE(FileExists(FDir.File("CODE.NTX")));
  EXPECT_EQ(test::ReadFileText(FDir.File("T._ID")), "NAME.NTX\r\n");
  EXPECT_EQ(table->IndexCount(), 1);
  table->CloseIndexFiles();
  EXPECT_EQ(table->IndexCount(), 0);
  EXPECT_EQ(table->IndexName(), "");
  // Without an order the records come in append order: delta, alpha, charlie, bravo.
  EXPECT_EQ(Names(*table), "DACB");  // natural order
  table->ChangeIndexFiles({"NAME.NTX"});
  EXPECT_TRUE(table->DeleteIndexFile("NAME.NTX"));
  EXPECT_FALSE(FileExists(FDir.File("T._ID")));  // an empty list leaves no file
}

// Each refused AddIndex throws before anything is created, so the count and T._ID still show only
// the first file.
TEST_F(TxbTableIndexListTest, AddIndexRefusesBadNamesAndDuplicates) {
  auto table = Open();
  table->AddIndex("NAME.NTX", "NAME", 0, true, false, "", "NAME");
  const std::string existing = FDir.File("NAME.NTX");
  struct TCase {
    const char* File;
    const char* Tag;
    const char* Key;
    std::string Error;
  } const cases[] = {
      {".NTX", "X", "CODE", "Missing name for index file"},
      {"CODEX", "X", "CODE", "CODEX - missing extension for index file"},
      {"OTHER.NTX", "NAME", "CODE", "Tag NAME with expression CODE already exists"},
      {"OTHER.NTX", "OTHER", "name", "Tag OTHER with expression NAME already exists"},
      {"NAME.NTX", "NAME2", "CODE", "The index file " + existing + " already exists."},
  };
  // The duplicate check covers both the tag name (NAME) and the key expression; "name" is compared
  // to the existing NAME key without regard to case and reported uppercased.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    EXPECT_EQ(ErrorOf([&] { table->AddIndex(c.File, c.Tag, 0, true, false, "", c.Key); }), c.Error);
  }
  EXPECT_EQ(table->IndexCount(), 1);
  EXPECT_EQ(test::ReadFileText(FDir.File("T._ID")), "NAME.NTX\r\n");
}

TEST_F(TxbTableIndexListTest, ListChangesOpenTheFilesAnewOrReportWhatFailed) {
  auto table = Open();
  table->AddIndex("NAME.NTX", "NAME", 0, true, false, "", "NAME");
  table->AddIndex("CODE.NTX", "CODE", 0, true, false, "", "CODE");
  // Repeated names and the blank entry are dropped, leaving two files in first-seen order.
  table->ChangeIndexFiles({"NAME.NTX", "CODE.NTX", "NAME.NTX", " "});
  EXPECT_EQ(table->IndexFiles(), (std::vector<std::string>{"NAME.NTX", "CODE.NTX"}));
  EXPECT_EQ(table->IndexCount(), 2);
  // The message is kMsgErrorOpeningIndex followed by the missing file's full path. The failure
  // leaves no index file open, even the ones that did exist.
  EXPECT_EQ(ErrorOf([&] {
              table->ChangeIndexFiles({"NAME.NTX", "GONE.NTX"});
            }),
            std::string(kMsgErrorOpeningIndex) + "Cannot find file " + FDir.File("GONE.NTX"));
  EXPECT_EQ(table->IndexCount(), 0);  // a failure closes every index file
  // With SilentIndexErrors the same failure does not throw; IndexError and IndexErrorText hold it
  // instead.
  table->SilentIndexErrors = true;
  table->ChangeIndexFiles({"GONE.NTX"});
  EXPECT_TRUE(table->IndexError());
  EXPECT_EQ(table->IndexErrorText(),
            std::string(kMsgErrorOpeningIndex) + "Cannot find file " + FDir.File("GONE.NTX"));
  table->Close();

  // A list file of more than 128 names fails the open.
  std::string list;
  // 129 names, one over the limit of 128. The list file is read during Open, so Open itself
  // throws.
  for (int i = 0; i < 129; ++i) list += "I" + std::to_string(i) + ".NTX\r\n";
  test::WriteFileText(FDir.File("T._ID"), list);
  EXPECT_EQ(ErrorOf([&] { Open(); }),
            std::string(kMsgErrorOpeningIndex) + "Number of indexes must be <= 128.");
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// Records the questions and answers them from a list (true/false, the name typed).
struct TAnswers {
  // Answers in the order they are consumed, front first: whether the user agrees and the name
  // typed. Asked records "Caption|Text|Proposal" for each question.
  std::vector<std::pair<bool, std::string>> Given;
  std::vector<std::string> Asked;
  TxbIndexQuestionEvent Event() {
    return [this](const TxbIndexQuestion& q, std::string& answer) {
      Asked.push_back(q.Caption + "|" + q.Text + "|" + q.Proposal);
      // With no answer left the question counts as declined.
      if (Given.empty()) return false;
      const auto [yes, typed] = Given.front();
      Given.erase(Given.begin());
      // An empty typed name leaves the proposed answer in place.
      if (!typed.empty()) answer = typed;
      return yes;
    };
  }
};

TEST_F(TxbTableIndexListTest, OrderByFieldTakesAKeyedTagOrBuildsOneWhenTheUserAgrees) {
  auto table = Open();
  // Without index creation allowed, OrderByField could not build the missing tag.
  table->SetIndexCreate(true);
  TAnswers answers;
  table->OnIndexQuestion = answers.Event();
  // From the first record, two steps land on the third: charlie.
  table->MoveBy(2);  // charlie
  // No index at all: the compound index is offered first, then a file name.
  answers.Given = {{false, ""}, {true, "code.ntx"}};
  ASSERT_TRUE(table->OrderByField("code", false));
  EXPECT_EQ(answers.Asked, (std::vector<std::string>{
                               "|Create FoxPro Compound Index for field CODE?|",
                               "Index for field CODE|Index file name with extension:|CODE.IDX"}));
  EXPECT_EQ(table->IndexName(), "CODE");
  // Building the tag keeps the dataset on the record it was on.
  EXPECT_EQ(table->FieldByName("NAME").AsString(), "charlie");  // back on its record
  EXPECT_EQ(Names(*table), "ABCD");
  EXPECT_EQ(test::ReadFileText(FDir.File("T._ID")), "CODE.NTX\r\n");
  // With a Clipper index listed, a new tag goes to another .NTX; declined: no order.
  answers.Asked.clear();
  // Given is now empty, so the question is declined and no order is set; the proposal follows the
  // listed Clipper file's extension.
  EXPECT_FALSE(table->OrderByField("NAME", false));
  EXPECT_EQ(answers.Asked,
            (std::vector<std::string>{"Index for field NAME|Clipper Index File name:|NAME.NTX"}));
  // A tag keyed on the field is taken without a question.
  table->AddIndex("N.NTX", "N", 0, true, false, "", "UPPER(NAME)");
  table->SetIndexName("");
  answers.Asked.clear();
  EXPECT_TRUE(table->OrderByField("NAME", false));
  EXPECT_TRUE(answers.Asked.empty());
  EXPECT_EQ(table->IndexName(), "N");
  EXPECT_EQ(table->SortTagName, "N");
  EXPECT_EQ(Names(*table), "ABCD");
}

TEST_F(TxbTableIndexListTest, OrderByFieldRefusesTypesNoIndexCanHold) {
  {
    std::unique_ptr<TxbDbfBuild> build = NewDbfBuild(TCreateDbfType::FoxPro2, FDir.File("F.DBF"));
    build->AddField("QTY", 'N', 0, 3);
    build->AddField("OK", 'L', 0, 1);
    build->AddField("NOTE", 'M', 0, 10);
    build->Build();
  }
  {
    TxbFox handler(FDir.File("F.DBF"), false, true);
    // QTY values are raw and right-aligned to width 3.
    for (const char* qty : {"  3", "  1", "  2"}) {
      handler.BlankRecord();
      handler.SetRaw(1, qty);
      handler.AppendRecord();
    }
  }
  auto table = std::make_unique<TxbTable>();
  table->SetDatabaseName(FDir.Path());
  table->SetTableName("F.DBF");
  table->SetExclusive(true);
  table->SetIndexCreate(true);
  table->Open();
  EXPECT_EQ(ErrorOf([&] { table->OrderByField("OK", false); }),
            "\"L\" - type not supported for index");
  EXPECT_EQ(ErrorOf([&] { table->OrderByField("NOTE", false); }),
            "\"M\" - type not supported for index");
  // With the second argument true, the unsupported type gives false instead of throwing.
  EXPECT_FALSE(table->OrderByField("OK", true));
  // No OnIndexQuestion handler is set, so nobody agrees, and no F.CDX is written.
  EXPECT_FALSE(table->OrderByField("QTY", false));  // nobody says Yes
  EXPECT_FALSE(FileExists(FDir.File("F.CDX")));
  TAnswers answers;
  answers.Given = {{true, ""}};
  table->OnIndexQuestion = answers.Event();
  // One accepted question builds a tag in the FoxPro compound index F.CDX.
  ASSERT_TRUE(table->SortByField("QTY"));
  EXPECT_EQ(answers.Asked,
            (std::vector<std::string>{"|Create FoxPro Compound Index for field QTY?|"}));
  EXPECT_TRUE(FileExists(FDir.File("F.CDX")));
  std::string order;
  for (table->First(); !table->Eof(); table->Next())
    order += std::to_string(table->FieldByName("QTY").AsInteger());
  EXPECT_EQ(order, "123");
  // The tag lives in the production index, so no list file is written.
  EXPECT_FALSE(FileExists(FDir.File("F._ID")));  // a compound index needs no list
}

// The engine builds a tag in shared use too: another dataset over the table keeps showing and
// maintaining its own order while the new tag joins the production index.
TEST_F(TxbTableIndexListTest, SortingASharedTableBuildsTheMissingTag) {
  test::WritePeopleTable(FDir.Path(), "P.DBF");
  // other shows the NAME order, while table is shared and shows no order until the tag is built.
  auto other = test::OpenPeople(FDir.Path(), "P.DBF", "NAME");
  auto table = test::OpenPeople(FDir.Path(), "P.DBF");
  ASSERT_FALSE(table->Exclusive());
  table->SetIndexCreate(true);
  TAnswers answers;
  answers.Given = {{true, ""}};
  table->OnIndexQuestion = answers.Event();
  ASSERT_TRUE(table->SortByField("BORN"));
  EXPECT_EQ(table->IndexName(), "BORN");
  using Names = std::vector<std::string>;
  EXPECT_EQ(test::ShownNames(*table),
            (Names{"smith", "SMITHERS", "Smith", "Brown", "jones", "Adams"}));
  // other's first record in NAME order is Adams, which the rename to Zed moves to the end of that
  // order.
  other->First();
  other->Edit();
  other->FieldByName("NAME").SetAsString("Zed");  // Adams
  other->Post();
  EXPECT_EQ(test::ShownNames(*other),
            (Names{"Brown", "jones", "Smith", "smith", "SMITHERS", "Zed"}));
  // BORN is unchanged, so after Refresh Zed takes Adams' place in table's BORN order.
  table->Refresh();
  EXPECT_EQ(test::ShownNames(*table),
            (Names{"smith", "SMITHERS", "Smith", "Brown", "jones", "Zed"}));
}

}  // namespace
}  // namespace orvane
namespace orvane {
namespace {

TEST_F(TxbTableIndexListTest, SelectIndexFilesOffersTheSingleIndexFilesBesideTheTable) {
  auto table = Open();
  table->AddIndex("code.ntx", "C", 0, true, false, "", "CODE");
  table->AddIndex("NAME.NDX", "N", 0, true, false, "", "NAME");
  table->AddIndex("B.NTX", "B", 0, true, false, "", "NAME+CODE");
  table->AddIndex("Z.IDX", "Z", 0, true, false, "", "CODE+NAME");
  // Only single-tag files beside the table are candidates, uppercased and listed by extension,
  // then by name.
  EXPECT_EQ(table->IndexFileCandidates(),
            (std::vector<std::string>{"Z.IDX", "NAME.NDX", "B.NTX", "CODE.NTX"}));
  // With no OnSelectIndexFiles handler the selection is declined.
  EXPECT_FALSE(table->SelectIndexFiles());  // nobody answers
  TxbIndexSelection asked;
  table->OnSelectIndexFiles = [&](TxbIndexSelection& selection) {
    asked = selection;
    // The entries chosen are trimmed and uppercased, and they replace the open list and T._ID.
    selection.Selected = {"name.ndx ", "Z.IDX"};
    return true;
  };
  ASSERT_TRUE(table->SelectIndexFiles());
  EXPECT_EQ(asked.CaptionPrefix, "T.DBF: ");
  // The handler receives the list of files currently open.
  EXPECT_EQ(asked.Selected.size(), 4u);  // the list it started from
  EXPECT_EQ(table->IndexFiles(), (std::vector<std::string>{"NAME.NDX", "Z.IDX"}));
  EXPECT_EQ(table->IndexCount(), 2);
  EXPECT_EQ(test::ReadFileText(FDir.File("T._ID")), "NAME.NDX\r\nZ.IDX\r\n");
  table->OnSelectIndexFiles = [](TxbIndexSelection& selection) {
    // 129 entries exceed the 128 limit and throw.
    selection.Selected.assign(129, "X.NTX");
    return true;
  };
  EXPECT_EQ(ErrorOf([&] { table->SelectIndexFiles(); }), "Number of indexes must be <= 128.");
  // A declined selection leaves the two open files as they are.
  table->OnSelectIndexFiles = [](TxbIndexSelection&) { return false; };
  EXPECT_FALSE(table->SelectIndexFiles());
  EXPECT_EQ(table->IndexCount(), 2);
  table->NoIndexSelection = true;
  // This handler would throw if called; with NoIndexSelection set, SelectIndexFiles returns false
  // without calling it.
  table->OnSelectIndexFiles = [](TxbIndexSelection&) -> bool { throw std::logic_error("asked"); };
  EXPECT_FALSE(table->SelectIndexFiles());
  table->NoIndexSelection = false;
  // In output-folder mode nothing is offered and the selection returns false.
  table->OutputFolderMode = true;
  EXPECT_TRUE(table->IndexFileCandidates().empty());
  EXPECT_FALSE(table->SelectIndexFiles());
}

}  // namespace
}  // namespace orvane
