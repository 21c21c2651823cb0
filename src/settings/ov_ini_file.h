#pragma once
// The program's settings file and UTF-8 initialisation files.
//
// TovIniFile: the settings file, one section of key=value lines. Opening it writes every known
// key that is missing with its default and saves the file; destruction saves it again when a
// key changed. Values are trimmed. Booleans are "1" and "0" (anything but "1" is false).
//
// TUtf8IniFile: a read-only view of a UTF-8 initialisation file (language files) that must start
// with the UTF-8 byte-order mark. A missing file is created holding only the mark. A file
// without the mark, or one that cannot be created, sets Failed (callers then use built-in
// texts) and reports the message through the error hook, once.

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/ini_file.h"

namespace orvane {

class EovIniFileError : public std::runtime_error {
 public:
  explicit EovIniFileError(const std::string& message) : std::runtime_error(message) {}
};

// The settings keys and their defaults, in the order they are written to a new file.
std::vector<std::pair<std::string, std::string>> DefaultSettings();

class TovIniFile {
 public:
  // Raises EovIniFileError "Name of initialization file is empty." for an empty name, and with
  // the system's reason when the file cannot be written.
  TovIniFile(const std::string& section, const std::string& fileName);
  ~TovIniFile();
  TovIniFile(const TovIniFile&) = delete;
  TovIniFile& operator=(const TovIniFile&) = delete;

  bool HasKey(const std::string& key) const;
  std::string ReadKey(const std::string& key) const;  // "" when missing
  void WriteKey(const std::string& key, const std::string& value);
  bool ReadBool(const std::string& key) const { return ReadKey(key) == "1"; }
  const std::string& Section() const { return FSection; }
  const std::string& FileName() const { return FIni.FileName(); }
  // Saves now; raises EovIniFileError with the reason when the file cannot be written.
  void Save();

 private:
  std::string FSection;
  TIniFile FIni;
};

class TUtf8IniFile {
 public:
  // Shows a failure message to the user (an error box captioned "Error" in the viewer).
  using TErrorHook = std::function<void(const std::string& message)>;
  static void SetErrorHook(TErrorHook hook);

  explicit TUtf8IniFile(const std::string& fileName);
  bool Failed() const { return FFailed; }
  const std::string& FailMessage() const { return FFailMessage; }
  // The value as UTF-8 text, or `defaultValue` when the key is missing or the file failed.
  std::string ReadText(const std::string& section, const std::string& key,
                       const std::string& defaultValue) const;
  std::vector<std::string> ReadSection(const std::string& section) const;

 private:
  void Fail(const std::string& message);
  TIniFile FIni;
  bool FFailed = false;
  std::string FFailMessage;
};

}  // namespace orvane
