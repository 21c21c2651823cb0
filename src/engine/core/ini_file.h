#pragma once
// TIniFile: an initialisation file held in memory: "[section]" lines and "key=value" lines,
// sections and keys compared without regard to ASCII case, values trimmed of blanks and tabs,
// lines starting with ';' kept as comments. Reading never fails: a missing or unreadable file
// reads as empty. The file is written only by UpdateFile, through a temporary file renamed over
// the old one, so a failed write leaves the old file intact.
//
// Edits keep the file's own layout: a changed key keeps its line, a new key goes after the last
// key of its section, a new section at the end. Text is bytes (UTF-8 for our own files).

#include <string>
#include <vector>

namespace orvane {

class TIniFile {
 public:
  explicit TIniFile(std::string fileName);

  const std::string& FileName() const { return FFileName; }
  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const;
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void DeleteKey(const std::string& section, const std::string& key);
  // The keys of a section in file order.
  std::vector<std::string> ReadSection(const std::string& section) const;
  bool Modified() const { return FModified; }
  // Writes the file. Returns false with the reason in `error` when it cannot be written.
  bool UpdateFile(std::string* error = nullptr);
  // Removes a leading UTF-8 byte-order mark from the first line (for UTF-8 files).
  void SkipByteOrderMark();

 private:
  struct TLine {
    std::string Text;     // the line as read or written, without line end
    std::string Section;  // section this line belongs to ("" before the first header)
    std::string Key;      // "" unless a key line
    std::string Value;
  };
  int FindKey(const std::string& section, const std::string& key) const;
  void Parse(const std::string& content);

  std::string FFileName;
  std::vector<TLine> FLines;
  bool FModified = false;
  bool FCrLf = true;
};

}  // namespace orvane
