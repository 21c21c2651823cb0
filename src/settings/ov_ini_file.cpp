/*
 * Holds the settings-file wrapper and the reader for UTF-8 initialisation files. TovIniFile writes
 * every missing default key as soon as it opens and saves at once, so the file on disk is complete
 * from then on; the destructor writes again only when a key changed. TUtf8IniFile checks the first
 * three bytes for the UTF-8 byte-order mark and creates a missing file holding only the mark. A
 * failure sets a flag that makes every later read return its default, and it passes the message to
 * one process-wide error hook that all instances share.
 */
#include "settings/ov_ini_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "engine/core/code_page.h"

namespace orvane {
namespace {

// A function-local static exists before its first use whatever the order of static initialisation,
// and SetErrorHook replaces it for every instance at once.
TUtf8IniFile::TErrorHook& ErrorHook() {
  static TUtf8IniFile::TErrorHook hook;
  return hook;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> DefaultSettings() {
  // The four text-export keys share this one query text.
  const std::string query = "SELECT TOP 1000 * FROM %s";
  return {
      {"Language", "English"},
      {"ShowSQLPanel", "1"},
      {"MultiSelect", "0"},
      {"ShowDeleted", "0"},
      {"HideTree", "0"},
      {"HideCaption", "0"},
      {"HideHint", "0"},
      {"ReadOnly", "1"},
      {"Exclusive", "0"},
      {"QuickOpen", "0"},
      {"NoMaximize", "1"},
      {"FlatInterface", "0"},
      {"SelectDirectory", "0"},
      {"MessageBox", "0"},
      {"SingleClick", "0"},
      {"FontName", "Tahoma"},
      {"FontSize", "8"},
      {"FontStyle", "0"},
      {"DbfExt2", "~~~"},
      {"GridColSize", "16"},
      // Where the comma is the decimal separator (Russian Windows), lists use ';'.
      {"Delimiter", AnsiCodePage() == 1251 ? ";" : ","},
      {"DecimalSep", "."},
      {"NoHeader", "0"},
      {"CheckCharSet", "0"},
      {"RecordCount", "1"},
      {"DbfNonCompoundIdx", "1"},
      {"DbfExportToDbase3", "1"},
      {"ForceFoxPro", "1"},
      {"CSV", query},
      {"TAB", query},
      {"HTM", query},
      {"HTML", query},
  };
}

TovIniFile::TovIniFile(const std::string& section, const std::string& fileName)
    : FSection(section), FIni(fileName) {
  if (fileName.empty()) throw EovIniFileError("Name of initialization file is empty.");
  // Only absent keys are written, so values the user already has are kept, and an existing file
  // gains any default key it lacks.
  for (const auto& [key, value] : DefaultSettings())
    if (!FIni.ValueExists(FSection, key)) FIni.WriteString(FSection, key, value);
  // Saving here makes an unwritable file raise EovIniFileError from the constructor, where the
  // caller can handle it.
  Save();
}

TovIniFile::~TovIniFile() {
  // The result is not checked and no reason is asked for, because a destructor must not throw; a
  // failed write at this point is lost.
  if (FIni.Modified()) FIni.UpdateFile();
}

void TovIniFile::Save() {
  std::string error;
  if (!FIni.UpdateFile(&error)) throw EovIniFileError(error);
}

bool TovIniFile::HasKey(const std::string& key) const {
  return FIni.ValueExists(FSection, key);
}

std::string TovIniFile::ReadKey(const std::string& key) const {
  return FIni.ReadString(FSection, key, std::string());
}

void TovIniFile::WriteKey(const std::string& key, const std::string& value) {
  FIni.WriteString(FSection, key, value);
}

void TUtf8IniFile::SetErrorHook(TErrorHook hook) {
  ErrorHook() = std::move(hook);
}

TUtf8IniFile::TUtf8IniFile(const std::string& fileName) : FIni(fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (in) {
    char mark[3] = {};
    in.read(mark, 3);
    // A file shorter than three bytes, including an empty one, counts as having no mark.
    if (in.gcount() < 3 || std::memcmp(mark, "\xEF\xBB\xBF", 3) != 0) {
      Fail("UTF8 BOM bytes not found in " + fileName);
      return;
    }
    FIni.SkipByteOrderMark();
    return;
  }
  // Reached only when the file cannot be opened for reading; once created with the mark, the next
  // open passes the check.
  std::ofstream out(fileName, std::ios::binary);
  out.write("\xEF\xBB\xBF", 3);
  out.close();
  // Closing flushes the written bytes, so a write failure shows in the stream state only after
  // close(); errno supplies the system's reason.
  if (!out) Fail("Cannot write UTF8 BOM bytes to " + fileName + "\r" + std::strerror(errno));
}

void TUtf8IniFile::Fail(const std::string& message) {
  FFailed = true;
  FFailMessage = message;
  // Each constructor path calls Fail at most once, so the hook sees a given failure one time.
  if (ErrorHook()) ErrorHook()(message);
}

std::string TUtf8IniFile::ReadText(const std::string& section, const std::string& key,
                                   const std::string& defaultValue) const {
  // Once failed, every read gives the caller's default, so callers fall back to built-in texts
  // without having to check Failed first.
  if (FFailed) return defaultValue;
  return FIni.ReadString(section, key, defaultValue);
}

std::vector<std::string> TUtf8IniFile::ReadSection(const std::string& section) const {
  if (FFailed) return {};
  return FIni.ReadSection(section);
}

}  // namespace orvane
