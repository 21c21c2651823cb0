/*
 * Keeps an initialisation file as a list of lines. Each line carries its raw text and its section,
 * and key lines also carry their trimmed key and value. The constructor reads the whole file and
 * Parse splits it. Lookups scan the list in file order and compare names with SameNoCase. Edits
 * change or insert lines and set FModified, and only UpdateFile turns the list back into a file.
 */
#include "engine/core/ini_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/text.h"

namespace orvane {
namespace {

// Compares ASCII letters only: bytes outside a–z are compared as they are, so accented letters in
// different cases do not match.
bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : FFileName(std::move(fileName)) {
  std::ifstream in(FFileName, std::ios::binary);
  if (in) Parse(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

void TIniFile::Parse(const std::string& content) {
  // CRLF line ends are used when any appear, and also for content with no line break at all, such
  // as an empty or one-line file.
  FCrLf = content.find("\r\n") != std::string::npos || content.find('\n') == std::string::npos;
  std::string section;
  size_t pos = 0;
  while (pos < content.size()) {
    size_t end = content.find('\n', pos);
    if (end == std::string::npos) end = content.size();
    std::string text = content.substr(pos, end - pos);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    pos = end + 1;
    // Each line starts in the current section; a header line is then moved into the section it
    // opens.
    TLine line{text, section, std::string(), std::string()};
    std::string trimmed = std::string(TrimControls(text));
    if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
      section = std::string(TrimControls(std::string_view(trimmed).substr(1, trimmed.size() - 2)));
      line.Section = section;
    } else if (!trimmed.empty() && trimmed[0] != ';') {
      // The key is what lies before the first '=', so "a=b=c" gives key "a" and value "b=c". A
      // line with '=' first or with no '=' keeps an empty key, which every lookup skips.
      size_t eq = trimmed.find('=');
      if (eq != std::string::npos && eq > 0) {
        line.Key = std::string(TrimControls(std::string_view(trimmed).substr(0, eq)));
        line.Value = std::string(TrimControls(std::string_view(trimmed).substr(eq + 1)));
      }
    }
    FLines.push_back(std::move(line));
  }
}

void TIniFile::SkipByteOrderMark() {
  if (FLines.empty()) return;
  TLine& first = FLines.front();
  if (first.Text.rfind("\xEF\xBB\xBF", 0) != 0) return;
  // The lines are joined with '\n' and parsed again, so a header or key on the first line is
  // recognised once the mark is gone.
  std::vector<TLine> lines = std::move(FLines);
  FLines.clear();
  std::string content;
  for (size_t i = 0; i < lines.size(); ++i) {
    content += i == 0 ? lines[i].Text.substr(3) : lines[i].Text;
    content += '\n';
  }
  Parse(content);
}

// Returns the first match in file order, so a later duplicate key of the same section is never
// found.
int TIniFile::FindKey(const std::string& section, const std::string& key) const {
  for (size_t i = 0; i < FLines.size(); ++i) {
    const TLine& l = FLines[i];
    if (!l.Key.empty() && SameNoCase(l.Section, section) && SameNoCase(l.Key, key))
      return static_cast<int>(i);
  }
  return -1;
}

bool TIniFile::SectionExists(const std::string& section) const {
  // Any line of the section counts, so "" is found whenever lines come before the first header.
  for (const TLine& l : FLines)
    if (SameNoCase(l.Section, section)) return true;
  return false;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  return FindKey(section, key) >= 0;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
  int i = FindKey(section, key);
  return i < 0 ? defaultValue : FLines[static_cast<size_t>(i)].Value;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  // The line is rewritten as "key=value" without spaces. An existing "Key = 1" set again to "1" is
  // still rewritten and marks the file modified, because its text differs.
  const std::string k = std::string(TrimControls(key));
  const std::string v = std::string(TrimControls(value));
  const std::string text = k + "=" + v;
  int i = FindKey(section, k);
  if (i >= 0) {
    TLine& l = FLines[static_cast<size_t>(i)];
    if (l.Value == v && l.Text == text) return;
    l.Text = text;
    l.Value = v;
    FModified = true;
    return;
  }
  // After the last non-blank line of the section, or a new section at the end.
  int insertAt = -1;
  for (size_t j = 0; j < FLines.size(); ++j) {
    // Header and comment lines of the section count too, so a section holding only its header
    // takes the new key right after that header.
    if (SameNoCase(FLines[j].Section, section) && !TrimControls(FLines[j].Text).empty())
      insertAt = static_cast<int>(j) + 1;
  }
  TLine line{text, section, k, v};
  if (insertAt < 0) {
    // The blank separator line keeps the previous section's name, so it stays with that section.
    if (!FLines.empty() && !TrimControls(FLines.back().Text).empty())
      FLines.push_back({std::string(), FLines.back().Section, std::string(), std::string()});
    FLines.push_back({"[" + section + "]", section, std::string(), std::string()});
    FLines.push_back(std::move(line));
  } else {
    FLines.insert(FLines.begin() + insertAt, std::move(line));
  }
  FModified = true;
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  int i = FindKey(section, key);
  if (i < 0) return;
  // Only the first matching line is removed; the header stays even when the section is left empty.
  FLines.erase(FLines.begin() + i);
  FModified = true;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  std::vector<std::string> keys;
  for (const TLine& l : FLines)
    if (!l.Key.empty() && SameNoCase(l.Section, section)) keys.push_back(l.Key);
  return keys;
}

bool TIniFile::UpdateFile(std::string* error) {
  std::string content;
  for (const TLine& l : FLines) content += l.Text + (FCrLf ? "\r\n" : "\n");
  const std::string temp = FFileName + ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0;
  int err = errno;
  if (ok) {
    size_t done = 0;
    // write may store fewer bytes than asked, so the loop continues from done. An interrupted call
    // is retried, and a zero return counts as a failure.
    while (ok && done < content.size()) {
      ssize_t n = ::write(fd, content.data() + done, content.size() - done);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) done += static_cast<size_t>(n);
    }
    err = errno;
    // The data is flushed to disk before the rename, which replaces the name in one step, so
    // readers see either the old file or the complete new one.
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    if (ok && ::rename(temp.c_str(), FFileName.c_str()) != 0) {
      err = errno;
      ok = false;
    }
    if (!ok) ::unlink(temp.c_str());
  }
  if (!ok && error) *error = std::strerror(err);
  if (ok) FModified = false;
  return ok;
}

}  // namespace orvane
