// Password changes (table, memo and index files under the new key), renaming a table with its
// companions, and the OEM/ANSI conversion of a table's text.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "cursor_test_util.h"
#include "engine/core/code_page.h"
#include "engine/core/errors.h"
#include "engine/cursor/text_conversion.h"
#include "engine/table/table_cipher.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::CheckAllTags;

// Name and memo of every visible record in natural order.
std::vector<std::string> Contents(TxbHandler& table) {
  std::vector<std::string> out;
  for (table.GoTo(kPosFirst); !table.Eof(); table.Skip(1))
    out.push_back(table.GetDisplayByName("NAME") + "/" + table.ReadMemoBytes(4));
  return out;
}

const std::vector<std::string> kPeople = {"SMITH/third", "JONES/", "SMITHERS/sixth", "BROWN/",
                                          "DAVIS/eighth"};

struct TFlavour {
  const char* Name;
  TCreateDbfType Type;
};

class PasswordTest : public ::testing::TestWithParam<TFlavour> {
 protected:
  test::EngineSettingsGuard FSettings{1252, 437};
  test::TempDir FDir;
};

// Opens the table with password and checks contents and indexes.
void ExpectReadable(const std::string& path, const std::string& password) {
  TxbHandler table(path, false, false, password);
  table.SetUseDeleted(false);
  EXPECT_EQ(Contents(table), kPeople);
  ASSERT_EQ(table.OpenProductionIndex(), 0);
  table.SetOrder("NAME", false);
  table.SetExactSeek(true);
  EXPECT_TRUE(table.Seek("SMITHERS"));
  EXPECT_EQ(CheckAllTags(table), "");
}

TEST_P(PasswordTest, TableReopensOnlyWithTheRightPassword) {
  const std::string path = test::MakePeople(FDir.Path(), GetParam().Type);
  const test::Bytes plain = test::ReadFileBytes(path);
  {
    TxbFox table(path, false, true);
    ASSERT_EQ(table.OpenProductionIndex(), 0);
    table.SetOrder("CITY", false);
    table.GoTo(4);
    table.SetPassword("secret");
    EXPECT_TRUE(table.Encrypted());
    EXPECT_EQ(table.RecNo(), 4);
    EXPECT_EQ(table.OrderName(), "CITY");
    // Still usable after the change: a write goes under the new key into every index.
    table.SetText(1, "JONESY");
    table.WriteRecord(4);
    EXPECT_EQ(CheckAllTags(table), "");
    table.SetText(1, "JONES");
    table.WriteRecord(4);
  }
  const test::Bytes encrypted = test::ReadFileBytes(path);
  EXPECT_EQ(encrypted[15], 1);
  EXPECT_NE(std::vector<uint8_t>(encrypted.begin() + 32, encrypted.begin() + 64),
            std::vector<uint8_t>(plain.begin() + 32, plain.begin() + 64));
  const std::string file = path;
  try {
    TxbHandler table(path, false, false);
    FAIL() << "opened without a password";
  } catch (const ExbTableEncryption& e) {
    EXPECT_EQ(std::string(e.what()), "No Password for encrypted file " + file);
  }
  try {
    TxbHandler table(path, false, false, "wrong");
    FAIL() << "opened with a wrong password";
  } catch (const ExbTableEncryption& e) {
    EXPECT_EQ(std::string(e.what()), "Invalid Password for encrypted file " + file);
  }
  ExpectReadable(path, "secret");

  {
    TxbFox table(path, false, true, "secret");
    ASSERT_EQ(table.OpenProductionIndex(), 0);
    table.SetPassword("another");
  }
  EXPECT_THROW(TxbHandler(path, false, false, "secret"), ExbTableEncryption);
  ExpectReadable(path, "another");

  {
    TxbFox table(path, false, true, "another");
    ASSERT_EQ(table.OpenProductionIndex(), 0);
    table.SetPassword("");
    EXPECT_FALSE(table.Encrypted());
  }
  EXPECT_EQ(test::ReadFileBytes(path)[15], 0);
  ExpectReadable(path, "");
  EXPECT_FALSE(std::filesystem::exists(path + ".orvane-work"));
}

TEST_P(PasswordTest, NoChangeWritesNothing) {
  const std::string path = test::MakePeople(FDir.Path(), GetParam().Type);
  const test::Bytes before = test::ReadFileBytes(path);
  TxbHandler table(path, false, true);
  table.SetPassword("");
  EXPECT_EQ(test::ReadFileBytes(path), before);
}

// Whether two keys scramble every byte position alike. The cipher XORs with (position OR key
// byte), so a key byte that differs only in bits every position using it already sets (the low
// three bits of the last byte of an 8-byte key) is the same key: such a password reads and
// writes the table exactly as the right one does.
bool SameKey(const std::string& a, const std::string& b) {
  const size_t n = 256 * std::max(a.size(), b.size()) * std::min(a.size(), b.size());
  std::vector<uint8_t> x(n, 0);
  std::vector<uint8_t> y(n, 0);
  Crypt(a, x.data(), x.data(), n, true);
  Crypt(b, y.data(), y.data(), n, true);
  return x == y;
}

// How many of the given passwords open the encrypted table at path (each should be refused),
// leaving out those that are the same key as right.
int Accepted(const std::string& path, const std::string& right,
             const std::vector<std::string>& passwords) {
  int accepted = 0;
  for (const std::string& password : passwords) {
    if (SameKey(password, right)) continue;
    try {
      TxbHandler table(path, false, false, password);
      ++accepted;
      std::printf("accepted the near-miss password \"%s\"\n", password.c_str());
    } catch (const ExbTableEncryption&) {
    }
  }
  return accepted;
}

// Every password that differs from `right` in one letter or digit.
std::vector<std::string> OneCharacterVariants(const std::string& right) {
  const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::vector<std::string> out;
  for (size_t i = 0; i < right.size(); ++i) {
    for (char c : alphabet) {
      if (c == right[i]) continue;
      std::string variant = right;
      variant[i] = c;
      out.push_back(variant);
    }
  }
  return out;
}

std::vector<std::string> RandomPasswords(std::mt19937& random, int count) {
  std::vector<std::string> out;
  for (int n = 0; n < count; ++n) {
    std::string password(1 + random() % 12, ' ');
    for (char& c : password) c = static_cast<char>(' ' + random() % 95);
    out.push_back(password);
  }
  return out;
}

// The runs are repeatable: a fixed seed, or ORVANE_PASSWORD_SEED to explore others (a small
// sample of generated tables accepts a varying share of near misses, so a random seed per run
// would make the bound below fail now and then).
unsigned TestSeed(unsigned fixed) {
  const char* given = std::getenv("ORVANE_PASSWORD_SEED");
  return given != nullptr && *given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10))
                                    : fixed;
}

// A wrong key that differs from the right one only in bits the byte position already sets
// (letter case, mostly) decrypts most bytes correctly; the table must still refuse it.
TEST_P(PasswordTest, NearMissPasswordsAreRefused) {
  const unsigned seed = TestSeed(20261213u);
  std::printf("NearMissPasswordsAreRefused seed %u\n", seed);
  std::mt19937 random(seed);
  const std::string path = test::MakePeople(FDir.Path(), GetParam().Type);
  const std::string right = "Secret9x";
  {
    TxbFox table(path, false, true);
    ASSERT_EQ(table.OpenProductionIndex(), 0);
    table.SetPassword(right);
  }
  // A variant that changes only letters of names and of text into other letters reads as
  // well-formed; the rate is kept below a few in a thousand and printed.
  const std::vector<std::string> variants = OneCharacterVariants(right);
  const int accepted = Accepted(path, right, variants);
  std::printf("%d of %zu one-character variants accepted\n", accepted, variants.size());
  EXPECT_LE(accepted * 200, static_cast<int>(variants.size()));
  EXPECT_EQ(Accepted(path, right, RandomPasswords(random, 500)), 0) << "of 500 random passwords";
  ExpectReadable(path, right);
}

// The same on generated tables: random fields of the types with a checked form and a few
// random records, each encrypted with a random password.
TEST_P(PasswordTest, NearMissPasswordsAreRefusedOnGeneratedTables) {
  const unsigned seed = TestSeed(20261213u);
  std::printf("NearMissPasswordsAreRefusedOnGeneratedTables seed %u\n", seed);
  std::mt19937 random(seed);
  const char kTypes[] = {'C', 'C', 'N', 'D', 'L'};
  int tried = 0;
  int accepted = 0;
  for (int t = 0; t < 8; ++t) {
    const std::string path = FDir.File("GEN" + std::to_string(t) + ".DBF");
    std::vector<test::TField> fields;
    const int fieldCount = 1 + static_cast<int>(random() % 5);
    for (int f = 0; f < fieldCount; ++f) {
      const char type = t % 4 == 0 ? 'C' : kTypes[random() % 5];  // some tables text only
      const int length = type == 'C' ? 1 + static_cast<int>(random() % 20) : 6;
      fields.push_back(
          {"F" + std::string(1, static_cast<char>('A' + random() % 26)) + std::to_string(f), type,
           length, type == 'N' ? 2 : 0});
    }
    test::MakeTable(path, GetParam().Type, fields);
    std::string password(4 + random() % 8, ' ');
    for (char& c : password) c = static_cast<char>('A' + random() % 58);
    {
      TxbHandler table(path, false, true);
      const int records = 1 + static_cast<int>(random() % 10);
      for (int r = 0; r < records; ++r) {
        std::vector<std::string> values;
        for (const test::TField& f : fields) {
          if (f.Type == 'C') values.push_back(std::string(1 + random() % 3, 'A' + random() % 26));
          if (f.Type == 'N') values.push_back(std::to_string(random() % 1000));
          if (f.Type == 'D') values.push_back("0" + std::to_string(1 + random() % 9) + ".03.2001");
          if (f.Type == 'L') values.push_back(random() % 2 ? "T" : "F");
        }
        test::AppendRow(table, values, random() % 4 == 0);
      }
      table.SetPassword(password);
    }
    SCOPED_TRACE(path + " " + password);
    std::vector<std::string> candidates = OneCharacterVariants(password);
    tried += static_cast<int>(candidates.size());
    accepted += Accepted(path, password, candidates);
    TxbHandler reopened(path, false, false, password);
    EXPECT_GT(reopened.RecordCount(), 0);
  }
  // Near misses that only turn letters of names and text into other letters pass; on small
  // generated Visual FoxPro tables up to 0.7% were seen, hence a bound of 1 in 100.
  std::printf("%d of %d one-character variants accepted\n", accepted, tried);
  EXPECT_LE(accepted * 100, tried);
}

INSTANTIATE_TEST_SUITE_P(Flavours, PasswordTest,
                         ::testing::Values(TFlavour{"FoxPro2", TCreateDbfType::FoxPro2},
                                           TFlavour{"dBaseIII", TCreateDbfType::DbaseIII},
                                           TFlavour{"VisualFoxPro", TCreateDbfType::VFP3}),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(HandlerRenameTest, TableMemoAndSameNamedIndexesFollow) {
  test::EngineSettingsGuard settings{1252, 437};
  test::TempDir dir;
  const std::string path = test::MakePeople(dir.Path());
  {
    TxbHandler table(path, false, true);
    int collation = 1;
    table.CreateIndex("PEOPLE.IDX", "X", collation, kIndexAscending, 1, "", "AGE");
    table.CreateIndex("OTHER.IDX", "X", collation, kIndexAscending, 1, "", "AGE");
    ASSERT_EQ(table.OpenIndexes("PEOPLE.CDX OTHER.IDX", "NAME"), 0);
    table.Rename(dir.File("FOLKS.DBF"));
    EXPECT_EQ(table.FindIndexFile("FOLKS.CDX"), 1);
    EXPECT_EQ(table.OrderName(), "NAME");
    test::AppendRow(table, {"EVANS", "FARGO", "44", "after"});
    EXPECT_EQ(CheckAllTags(table), "");
  }
  for (const char* gone : {"PEOPLE.DBF", "PEOPLE.FPT", "PEOPLE.CDX", "PEOPLE.IDX"})
    EXPECT_FALSE(std::filesystem::exists(dir.File(gone))) << gone;
  for (const char* there : {"FOLKS.DBF", "FOLKS.FPT", "FOLKS.CDX", "FOLKS.IDX", "OTHER.IDX"})
    EXPECT_TRUE(std::filesystem::exists(dir.File(there))) << there;
  TxbHandler table(dir.File("FOLKS.DBF"), false, false);
  ASSERT_EQ(table.OpenProductionIndex(), 0);
  EXPECT_EQ(CheckAllTags(table), "");
  table.GoTo(9);
  EXPECT_EQ(table.ReadMemoBytes(4), "after");
}

std::vector<std::string> FolderFiles(const test::TempDir& dir);

// Every companion takes the letter case of the new name, as new companions do: open and
// unopened indexes alike; a mixed-case name leaves each extension as it was.
TEST(HandlerRenameTest, CompanionsTakeTheLetterCaseOfTheNewName) {
  test::EngineSettingsGuard settings{1252, 437};
  struct TCase {
    const char* NewName;
    std::vector<std::string> Files;
  };
  const TCase cases[] = {
      {"folks.dbf", {"OTHER.IDX", "folks.cdx", "folks.dbf", "folks.fpt", "folks.idx", "folks.ntx"}},
      {"Folks.Dbf", {"Folks.CDX", "Folks.Dbf", "Folks.FPT", "Folks.IDX", "Folks.NTX", "OTHER.IDX"}},
      {"FOLKS", {"FOLKS.CDX", "FOLKS.DBF", "FOLKS.FPT", "FOLKS.IDX", "FOLKS.NTX", "OTHER.IDX"}},
  };
  for (const TCase& c : cases) {
    test::TempDir dir;
    const std::string path = test::MakePeople(dir.Path());
    {
      TxbHandler table(path, false, true);
      int collation = 1;
      table.CreateIndex("PEOPLE.IDX", "X", collation, kIndexAscending, 1, "", "AGE");
      table.CreateIndex("PEOPLE.NTX", "X", collation, kIndexAscending, 1, "", "NAME");
      table.CreateIndex("OTHER.IDX", "X", collation, kIndexAscending, 1, "", "AGE");
      table.CloseIndexes();
      ASSERT_EQ(table.OpenIndexes("PEOPLE.CDX PEOPLE.IDX", "NAME"), 0);  // the NTX stays shut
      table.Rename(dir.File(c.NewName));
      test::AppendRow(table, {"EVANS", "FARGO", "44", "after"});
      EXPECT_EQ(CheckAllTags(table), "") << c.NewName;
    }
    EXPECT_EQ(FolderFiles(dir), c.Files) << c.NewName;
  }
}

std::vector<std::string> FolderFiles(const test::TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A rename is all or nothing: a target that exists under any of the names the table's files
// would take stops it before anything moves, and a failure in the middle moves back.
TEST(HandlerRenameTest, NothingMovesWhenOneTargetCannotBeTaken) {
  test::EngineSettingsGuard settings{1252, 437};
  test::TempDir dir;
  const std::string path = test::MakePeople(dir.Path());
  {
    TxbHandler table(path, false, true);
    int collation = 1;
    table.CreateIndex("PEOPLE.NTX", "X", collation, kIndexAscending, 1, "", "AGE");
  }
  const std::vector<std::string> before = FolderFiles(dir);
  const std::vector<std::string> contents = [&] {
    TxbHandler table(path, false, false);
    return Contents(table);
  }();
  struct Case {
    const char* blocker;  // an existing file of the new name
    const char* message;
  };
  for (const Case& c : {Case{"folks.fpt", "folks.fpt"}, Case{"FOLKS.CDX", "FOLKS.CDX"},
                        Case{"folks.ntx", "folks.ntx"}}) {
    SCOPED_TRACE(c.blocker);
    test::WriteFileText(dir.File(c.blocker), "foreign");
    {
      TxbHandler table(path, false, true);
      ASSERT_EQ(table.OpenProductionIndex(), 0);
      try {
        table.Rename(dir.File("FOLKS.DBF"));
        ADD_FAILURE() << "renamed onto an existing file";
      } catch (const ExbTableError& e) {
        EXPECT_EQ(std::string(e.what()), "File already exists - " + dir.File(c.message));
      }
      EXPECT_EQ(table.Path(), path);
      EXPECT_EQ(Contents(table), contents);
    }
    std::filesystem::remove(dir.File(c.blocker));
    EXPECT_EQ(FolderFiles(dir), before);
  }
  {
    SCOPED_TRACE("the last index file cannot move: the table, memo and index move back");
    // An immutable file cannot be renamed even by root; without chattr the case is skipped.
    if (test::RunCommand("chattr +i '" + dir.File("PEOPLE.NTX") + "' 2>/dev/null") != 0)
      GTEST_SKIP() << "chattr +i is not available here";
    {
      TxbHandler table(path, false, true);
      ASSERT_EQ(table.OpenProductionIndex(), 0);
      EXPECT_THROW(table.Rename(dir.File("FOLKS.DBF")), ExbTableError);
      EXPECT_EQ(table.Path(), path);
      EXPECT_EQ(Contents(table), contents);
    }
    test::RunCommand("chattr -i '" + dir.File("PEOPLE.NTX") + "'");
    EXPECT_EQ(FolderFiles(dir), before);
    TxbHandler table(path, false, false);
    ASSERT_EQ(table.OpenProductionIndex(), 0);
    EXPECT_EQ(CheckAllTags(table), "");
    EXPECT_EQ(Contents(table), contents);
  }
}

// New index files take the letter case of the table's file name (other Linux programs look for
// that name); existing ones are found whatever their case.
TEST(HandlerCompanionTest, NewIndexFilesFollowTheTableCase) {
  test::EngineSettingsGuard settings{1252, 437};
  struct Case {
    const char* table;
    TCreateDbfType type;
    const char* index;  // as given to CreateIndex
    const char* written;
    const char* memo;  // a dBase IV table is one (0x8B) with a memo field
  };
  for (const Case& c : {Case{"t.dbf", TCreateDbfType::VFP3, "t", "t.cdx", ""},
                        Case{"T.DBF", TCreateDbfType::VFP3, "T", "T.CDX", ""},
                        Case{"d.dbf", TCreateDbfType::DbaseIV, "d", "d.mdx", "d.dbt"},
                        Case{"c.dbf", TCreateDbfType::DbaseIII, "byname.ntx", "byname.ntx", ""}}) {
    SCOPED_TRACE(c.table);
    test::TempDir dir;
    std::vector<test::TField> fields = {{"NAME", 'C', 8, 0}};
    if (*c.memo != 0) fields.push_back({"NOTE", 'M', 10, 0});
    test::MakeTable(dir.File(c.table), c.type, fields);
    {
      TxbHandler table(dir.File(c.table), false, true);
      test::AppendRow(table, {"one"});
      int collation = 1;
      table.CreateIndex(c.index, "NAME", collation, kIndexAscending, 1, "", "NAME");
    }
    std::vector<std::string> expected = {c.table, c.written};
    if (*c.memo != 0) expected.push_back(c.memo);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderFiles(dir), expected);
    TxbHandler table(dir.File(c.table), false, true);
    EXPECT_EQ(table.OpenIndexes(c.written, ""), 0);
    EXPECT_EQ(CheckAllTags(table), "");
  }
}

// "Привет" and "мир" in code page 866 and in code page 1251.
const std::string kHello866 = "\x8F\xE0\xA8\xA2\xA5\xE2";
const std::string kHello1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
const std::string kWorld866 = "\xAC\xA8\xE0";
const std::string kWorld1251 = "\xEC\xE8\xF0";

TEST(TableTextConversionTest, CharacterAndMemoFieldsChangeCodePage) {
  test::EngineSettingsGuard settings{1251, 866};
  test::TempDir dir;
  const std::string path = dir.File("RU.DBF");
  test::MakeTable(path, TCreateDbfType::DbaseIII,
                  {{"NAME", 'C', 8, 0}, {"AGE", 'N', 3, 0}, {"NOTE", 'M', 10, 0}});
  {
    TxbHandler table(path, false, true);
    table.SetCodePage(866);
    for (int i = 0; i < 3; ++i) {
      table.BlankRecord();
      table.SetRaw(1, kHello866);
      table.SetRaw(2, std::to_string(i));
      const std::string memo = kWorld866 + " " + kHello866;
      table.WriteMemo(3, memo.data(), static_cast<int64_t>(memo.size()));
      table.AppendRecord();
    }
    table.GoTo(2);
    table.DeleteRecord();
    EXPECT_TRUE(table.OemText());
  }
  EXPECT_EQ(ConvertTableText(path), 1251);
  {
    TxbHandler table(path, false, false);
    EXPECT_EQ(table.CodePage(), 1251);
    EXPECT_FALSE(table.OemText());
    EXPECT_EQ(table.Header()[29], 0xC9);
    for (int r : {1, 3}) {
      table.GoTo(r);
      EXPECT_EQ(table.GetDisplay(1), kHello1251);
      EXPECT_EQ(table.ReadMemoBytes(3), kWorld1251 + " " + kHello1251);
    }
    table.GoTo(2);  // deleted records are left as they are
    EXPECT_EQ(table.GetDisplay(1), kHello866);
  }
  EXPECT_EQ(ConvertTableText(path), 866);
  TxbHandler table(path, false, false);
  EXPECT_TRUE(table.OemText());
  table.GoTo(3);
  EXPECT_EQ(table.GetDisplay(1), kHello866);
  EXPECT_EQ(table.ReadMemoBytes(3), kWorld866 + " " + kHello866);
}

}  // namespace
}  // namespace orvane
