/*
 * Lists a folder for the data-source tree and provides the path helpers the tree needs.
 * ReadEntries reads the folder once into entries that carry upper-case extensions. ListFolder then
 * makes one pass over them for each output section, so the section order comes from the call
 * order, not from the folder. The rule from SecondDbfExtension picks the last section. ReadEntries
 * and the existence tests take file-system failures as error codes, so a failure yields fewer
 * entries rather than an exception.
 */
#include "viewer/folder_listing.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr const char* kKnownGroups[] = {".CDS", ".CSV", ".DBF", ".HTM", ".TAB", ".XML"};
constexpr const char* kKnownFiles[] = {".CDS", ".CSV",  ".DB",  ".DBF",
                                       ".HTM", ".HTML", ".TAB", ".XML"};
// Extensions that belong to other sources or to database kinds that the engine never opens.
constexpr const char* kNotXBase[] = {".BDE", ".DBC",  ".DSN", ".FDB", ".GDB", ".MDB",
                                     ".MDF", ".UDL",  ".XLS", ".CDS", ".CSV", ".DB",
                                     ".HTM", ".HTML", ".MYD", ".TAB", ".XML"};

// Compares the upper-cased names first and breaks ties with the names as written, so "a.dbf" and
// "A.DBF" still get a fixed order, with "A.DBF" first.
bool LessNoCase(const std::string& a, const std::string& b) {
  std::string ua = UpperAscii(a), ub = UpperAscii(b);
  return ua != ub ? ua < ub : a < b;
}

struct TEntry {
  std::string Name;
  std::string UpperExt;
  bool Directory = false;
};

std::vector<TEntry> ReadEntries(const std::string& folder) {
  std::vector<TEntry> entries;
  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  // increment(ec) ends the loop at the first error and keeps the entries read so far.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code typeError;
    bool directory = it->is_directory(typeError);
    // An entry whose type cannot be read is kept as a file.
    entries.push_back({name, UpperAscii(FileExtension(name)), directory && !typeError});
  }
  return entries;
}

bool InGroup(const TEntry& entry, const std::string& groupExt) {
  if (entry.Directory) return false;
  return entry.UpperExt == groupExt || (groupExt == ".HTM" && entry.UpperExt == ".HTML");
}

void AddSorted(std::vector<TListedEntry>& out, std::vector<std::string> names, TNodeKind kind) {
  std::sort(names.begin(), names.end(), LessNoCase);
  for (std::string& name : names) out.push_back({kind, std::move(name)});
}

bool AllFilesCandidate(const TEntry& entry, const std::vector<std::string>& exclusions) {
  const std::string& ext = entry.UpperExt;
  // The extension includes its point: ".DB" (3 characters) passes, while ".HTML" (5) and a name
  // with no extension fail.
  if (entry.Directory || ext.size() < 2 || ext.size() > 4) return false;
  std::string second = ext.substr(1, 2);
  // The two characters after the point: for ".YG2" this is "YG", so the file is left out.
  if (second == "XG" || second == "YG") return false;
  // binary_search needs the exclusions sorted; LoadExtensionList returns them sorted.
  return !std::binary_search(exclusions.begin(), exclusions.end(), ext);
}

void AddAllFiles(std::vector<TListedEntry>& out, const std::vector<TEntry>& entries,
                 const std::vector<std::string>& exclusions) {
  std::vector<std::pair<std::string, std::string>> keyed;  // sort key, name
  for (const TEntry& e : entries) {
    if (!AllFilesCandidate(e, exclusions)) continue;
    std::string key = e.UpperExt;
    // Extensions are at most 4 characters here, so padding to 7 blanks never cuts them. The blank
    // sorts below letters, so the key ".DB    X.DB" comes before ".DBF   A.DBF".
    key.resize(7, ' ');
    keyed.emplace_back(key + UpperAscii(e.Name), e.Name);
  }
  std::sort(keyed.begin(), keyed.end());
  for (auto& [key, name] : keyed) out.push_back({TNodeKind::SecondExtFile, std::move(name)});
}

bool Contains(const char* const* begin, const char* const* end, const std::string& upperExt) {
  return std::any_of(begin, end, [&](const char* e) { return upperExt == e; });
}

}  // namespace

std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return text;
}

bool SameTextNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && UpperAscii(a) == UpperAscii(b);
}

std::string FileExtension(const std::string& fileName) {
  size_t slash = fileName.rfind('/');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = fileName.rfind('.');
  // A dot at the start of the name, as in ".profile", or one inside a folder part, as in
  // "dir.x/file", gives no extension.
  if (dot == std::string::npos || dot <= start) return std::string();
  return fileName.substr(dot);
}

TSecondExt SecondDbfExtension(const std::string& setting) {
  TSecondExt result;
  std::string value = UpperAscii(setting);
  if (value == "*.*") {
    result.Mode = TExt2Mode::AllFiles;
    return result;
  }
  // These leave Mode at None and set no rewrite.
  if (value.empty() || value == "~~~") return result;
  std::string bare;
  for (char c : value)
    if (c != '.') bare += c;
  // ".dbk" becomes ".DBK", then "DBK"; the lengths differ, so Rewritten is "DBK" and Ext is
  // ".DBK".
  if (bare.size() != value.size()) {
    result.Rewrite = true;
    result.Rewritten = bare;
  }
  // A value made only of points, such as "...", asks for a rewrite to "" but selects no extension.
  if (bare.empty()) return result;
  result.Mode = TExt2Mode::Single;
  result.Ext = "." + bare;
  return result;
}

bool IsKnownFile(const std::string& fileName, const TSecondExt& ext2) {
  if (ext2.Mode == TExt2Mode::AllFiles) return true;
  std::string ext = UpperAscii(FileExtension(fileName));
  if (ext.empty()) return false;
  if (ext2.Mode == TExt2Mode::Single && ext == ext2.Ext) return true;
  return Contains(std::begin(kKnownFiles), std::end(kKnownFiles), ext);
}

bool IsXBaseFile(const std::string& fileName, const TSecondExt& ext2) {
  std::string ext = UpperAscii(FileExtension(fileName));
  if (ext == ".DBF") return true;
  if (ext2.Mode == TExt2Mode::Single) return ext == ext2.Ext;
  // With ".DBF" already handled, any extension missing from kNotXBase counts here, including none
  // at all.
  if (ext2.Mode == TExt2Mode::AllFiles)
    return !Contains(std::begin(kNotXBase), std::end(kNotXBase), ext);
  return false;
}

std::vector<std::string> LoadExtensionList(const std::string& path) {
  std::vector<std::string> list;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty() && line[0] == '.') list.push_back(UpperAscii(line));
  }
  std::sort(list.begin(), list.end());
  return list;
}

std::vector<TListedEntry> ListFolder(const std::string& folder, const TListingOptions& options) {
  std::vector<TEntry> entries = ReadEntries(folder);
  std::vector<TListedEntry> out;
  std::vector<std::string> names;
  for (const TEntry& e : entries)
    if (e.Directory) names.push_back(e.Name);
  AddSorted(out, std::move(names), TNodeKind::Folder);
  for (const char* group : kKnownGroups) {
    // The vector was moved from in the previous call; clear() makes it empty before it is reused.
    names.clear();
    for (const TEntry& e : entries)
      if (InGroup(e, group)) names.push_back(e.Name);
    AddSorted(out, std::move(names), TNodeKind::File);
  }
  // When the second extension is also a known group, such as ".CSV", those files appear in both
  // sections.
  if (options.Ext2.Mode == TExt2Mode::Single) {
    names.clear();
    for (const TEntry& e : entries)
      if (!e.Directory && e.UpperExt == options.Ext2.Ext) names.push_back(e.Name);
    AddSorted(out, std::move(names), TNodeKind::SecondExtFile);
  } else if (options.Ext2.Mode == TExt2Mode::AllFiles) {
    AddAllFiles(out, entries, options.Exclusions);
  }
  return out;
}

std::vector<std::string> DriveRoots() {
  // "/" always comes first and is added without the existence test.
  std::vector<std::string> drives{"/"};
  auto add = [&drives](const std::string& path) {
    std::string p = WithoutFinalSlash(path);
    std::error_code ec;
    if (p.empty() || !fs::is_directory(p, ec)) return;
    // Each path is kept once; a mount point at "/" is never added twice.
    if (std::find(drives.begin(), drives.end(), p) == drives.end()) drives.push_back(p);
  };
  if (const char* home = std::getenv("HOME")) add(home);
  std::ifstream mounts("/proc/self/mounts");
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string device, mountPoint;
    fields >> device >> mountPoint;
    // Mount points with blanks are written with octal escapes; such volumes are left out.
    if (device.rfind("/dev/", 0) == 0 && mountPoint.find('\\') == std::string::npos)
      add(mountPoint);
  }
  return drives;
}

std::string WithoutFinalSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string WithFinalSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

TRootNode RootNodeFor(const std::string& folder, const std::vector<std::string>& drives) {
  std::string f = WithoutFinalSlash(folder);
  if (f.empty()) f = "/";
  // A drive root has an empty path and its whole path as its name: for "/home/u" the node is {"",
  // "/home/u"}.
  if (std::find(drives.begin(), drives.end(), f) != drives.end()) return {std::string(), f};
  size_t slash = f.rfind('/');
  // For "/data/tables/" the trimmed folder is "/data/tables", the last slash is at index 5, and
  // the node is {"/data/", "tables"}.
  return {f.substr(0, slash + 1), f.substr(slash + 1)};
}

std::string ExistingFolderAnyCase(const std::string& path) {
  std::error_code ec;
  if (path.empty()) return std::string();
  if (fs::is_directory(path, ec)) return path;
  fs::path found = fs::path(path).root_path();
  for (const fs::path& part : fs::path(path).relative_path()) {
    if (part.empty()) continue;
    fs::path next = found / part;
    // A component missing as written is looked up in its parent without regard to case. The first
    // match the iterator yields is taken, so with both "Data" and "DATA" either may be chosen.
    if (!fs::is_directory(next, ec)) {
      next.clear();
      for (const auto& entry : fs::directory_iterator(found, ec)) {
        if (entry.is_directory(ec) &&
            SameTextNoCase(entry.path().filename().string(), part.string())) {
          next = entry.path();
          break;
        }
      }
      if (next.empty()) return std::string();
    }
    found = next;
  }
  return found.string();
}

}  // namespace orvane
