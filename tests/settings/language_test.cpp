// Language files: where they are found, how message texts load, and the shipped files in lang/
// (each parses and holds exactly the English file's keys, with the same placeholders).

#include "settings/language.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "support/temp_dir.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::ReadFileText;
using test::TempDir;
using test::WriteFileText;

// The UTF-8 byte-order mark plus CR LF, five bytes in all: enough for TUtf8IniFile to accept a
// file, and what every shipped file must begin with.
const std::string kMark = "\xEF\xBB\xBF\r\n";

// ProperCaseLanguage capitalizes the first letter of each run of letters and lowers the rest; a
// hyphen or a digit starts a new run, as "x2y" becoming "X2Y" shows, and an empty name stays
// empty.
TEST(LanguageTest, ProperCasesTheLanguageName) {
  struct {
    const char* In;
    const char* Out;
  } rows[] = {{"russian", "Russian"},
              {"GERMAN", "German"},
              {"", ""},
              {"south-african", "South-African"},
              {"x2y", "X2Y"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.In);
    EXPECT_EQ(ProperCaseLanguage(row.In), row.Out);
  }
}

TEST(LanguageTest, FindsTheFileInProgramServiceAndDataFolders) {
  TempDir dir;
  const std::string program = dir.Path() + "/prefix/bin";
  const std::string service = dir.Path() + "/service";
  const std::string data = dir.Path() + "/prefix/share/orvanedbf/lang";
  for (const std::string& f : {program, service, data}) fs::create_directories(f);
  // LanguageFolders lists the program folder, then the service folder, then the shared data folder
  // found from the program's prefix; further entries may follow.
  auto folders = LanguageFolders(program, service);
  ASSERT_GE(folders.size(), 3u);
  EXPECT_EQ(folders[0], program + "/");
  EXPECT_EQ(folders[1], service + "/");
  // Compared after lexical normalization, so a spelling of the data path with ".." parts or
  // doubled separators still matches.
  EXPECT_EQ(fs::path(folders[2]).lexically_normal(), fs::path(data + "/").lexically_normal());

  // The file is named xBase + language + .lng. Each write into an earlier folder changes the
  // result, so the program folder is searched first, then the service folder, then the data
  // folder.
  EXPECT_EQ(FindLanguageFile("Klingon", folders), "");
  WriteFileText(data + "/xBaseKlingon.lng", kMark);
  EXPECT_EQ(FindLanguageFile("Klingon", folders), folders[2] + "xBaseKlingon.lng");
  WriteFileText(service + "/xBaseKlingon.lng", kMark);
  EXPECT_EQ(FindLanguageFile("Klingon", folders), service + "/xBaseKlingon.lng");
  WriteFileText(program + "/xBaseKlingon.lng", kMark);
  EXPECT_EQ(FindLanguageFile("Klingon", folders), program + "/xBaseKlingon.lng");
  EXPECT_EQ(FindLanguageFile("", folders), "");
}

// LoadMessageTexts first puts reset keys back to English, then copies in each message the file
// holds; a key the file lacks keeps its current text.
TEST(LanguageTest, LoadsMessageTextsOverTheCurrentOnes) {
  TempDir dir;
  TKeyedTexts texts;
  texts.Set(kPublicSection, "xMsgDlgYes", "Oui");     // a reset key
  texts.Set(kPublicSection, "ovMsgReady", "Bereit");  // a key the file lacks
  texts.Set(kPublicSection, "ovDlgPack", "Packen?");  // a key the file replaces
  const std::string path = dir.File("xBaseTest.lng");
  WriteFileText(path, kMark +
                          "[TxPublicSection]\r\novDlgPack=Упаковать?\r\n"
                          "ovMsgDriversInfo=Драйверы:\r\n[TfmParams]\r\n"
                          "ovMesBoxItem1=В окне\r\n");
  TUtf8IniFile file(path);
  ASSERT_FALSE(file.Failed());
  LoadMessageTexts(texts, file);
  EXPECT_EQ(texts.Message("xMsgDlgYes"), "Yes");
  EXPECT_EQ(texts.Message("ovMsgReady"), "Bereit");
  EXPECT_EQ(texts.Message("ovDlgPack"), "Упаковать?");
  // The file's text ends in a colon, which is dropped on loading.
  EXPECT_EQ(texts.Message("ovMsgDriversInfo"), "Драйверы");
  // Keys of the [TfmParams] section load as messages too; ovMesBoxItem0, absent from the file,
  // keeps its built-in English.
  EXPECT_EQ(texts.Message("ovMesBoxItem1"), "В окне");
  EXPECT_EQ(texts.Message("ovMesBoxItem0"), "On status bar");
}

// A file without the byte-order mark reports once through the error hook and changes nothing: the
// built-in ovDlgPack and the set ovMsgReady both survive.
TEST(LanguageTest, MalformedFileLoadsNothing) {
  TempDir dir;
  std::vector<std::string> shown;
  TUtf8IniFile::SetErrorHook([&](const std::string& m) { shown.push_back(m); });
  const std::string path = dir.File("xBaseBad.lng");
  WriteFileText(path, "[TxPublicSection]\r\novDlgPack=Packen?\r\n");
  TKeyedTexts texts;
  texts.Set(kPublicSection, "ovMsgReady", "Bereit");
  TUtf8IniFile file(path);
  LoadMessageTexts(texts, file);
  // The hook captures shown by reference, so it is cleared before shown goes out of scope.
  TUtf8IniFile::SetErrorHook(nullptr);
  EXPECT_EQ(shown, std::vector<std::string>{"UTF8 BOM bytes not found in " + path});
  EXPECT_EQ(texts.Message("ovDlgPack"), "Pack the file?");
  EXPECT_EQ(texts.Message("ovMsgReady"), "Bereit");
}

// --- the shipped files

using TKeys = std::map<std::string, std::map<std::string, std::string>>;

// Maps section to key to text for seven sections; a section without keys gets no entry, which the
// test below reports as a missing section when English has keys there.
TKeys ReadKeys(const std::string& path) {
  TKeys keys;
  TUtf8IniFile file(path);
  EXPECT_FALSE(file.Failed()) << path;
  for (const char* section : {kPublicSection, kParamsSection, "TfmOrvane", "TfmHistory",
                              "TfmCodePage", "TfmDrvsInfo", kInfoSection})
    for (const std::string& key : file.ReadSection(section))
      keys[section][key] = file.ReadText(section, key, "");
  return keys;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  // Each search restarts one character past the last match, so overlapping matches are counted
  // too.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(LanguageFilesTest, EveryFileHoldsTheEnglishKeysAndPlaceholders) {
  const std::string folder = std::string(ORVANE_SOURCE_DIR) + "/lang/";
  const TKeys english = ReadKeys(folder + "xBaseEnglish.lng");
  ASSERT_GT(english.at(kPublicSection).size(), 150u);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string path = entry.path().string();
    SCOPED_TRACE(path);
    ++files;
    // Every entry in lang/, the English file included, must start with the five bytes of kMark.
    EXPECT_EQ(ReadFileText(path).substr(0, 5), kMark);
    const TKeys keys = ReadKeys(path);
    for (const auto& [section, texts] : english) {
      ASSERT_TRUE(keys.count(section)) << section;
      std::set<std::string> want, got;
      for (const auto& [key, text] : texts) want.insert(key);
      for (const auto& [key, text] : keys.at(section)) got.insert(key);
      EXPECT_EQ(got, want) << section;
      for (const auto& [key, text] : texts) {
        // A missing key is already reported by the set comparison; skipping it keeps at() from
        // throwing.
        if (!keys.at(section).count(key)) continue;
        const std::string& translated = keys.at(section).at(key);
        for (const char* mark : {"%s", "%d", "#13"})
          EXPECT_EQ(Count(translated, mark), Count(text, mark)) << section << "." << key;
        if (key == "Caption.mnuCreateDBF") {
          EXPECT_NE(translated.find("DBF"), std::string::npos);
        }
      }
    }
  }
  // The folder must hold exactly 15 entries, each of them read as a language file above.
  EXPECT_EQ(files, 15);
}

}  // namespace
}  // namespace orvane
