/*
 * Maps the tags of the Import and Export menu items to file kinds and builds the texts and file
 * lists those commands use. TransferRow turns a tag into a row, and TransferKindOfRow reads the
 * two parallel tables below at that row. ExtensionLetters cuts a kind's default extension down for
 * the file dialog. TableFamily lists the files on disk that belong with a table.
 */
#include "viewer/transfer_kinds.h"

#include <array>
#include <filesystem>

#include "viewer/folder_listing.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Indexed by row and kept parallel to kFilters; rows 5 and 6 hold empty strings in both tables.
constexpr std::array<const char*, 8> kExtensions = {"*.CSV", "*.TAB", "*.HTM", "*.XML",
                                                    "*.DBF", "",      "",      "*.CDS"};
constexpr std::array<const char*, 8> kFilters = {"CSV Text Files (*.csv)|*.CSV",
                                                 "TAB Text Files (*.tab)|*.TAB",
                                                 "HTM Files (*.htm;*.html)|*.HTM;*.HTML",
                                                 "XML Files (*.xml)|*.XML",
                                                 "FoxPro Files (*.dbf)|*.DBF",
                                                 "",
                                                 "",
                                                 "Borland CDS Files (*.cds)|*.CDS"};

constexpr std::array<const char*, 7> kCompanions = {".FPT", ".DBT", ".CDX", ".MDX",
                                                    ".IDX", ".NTX", ".NDX"};

}  // namespace

int TransferRow(int tag) {
  // Tags 0 to 7 are rows already; larger tags give their tens digit as the row, so 31 gives 3,
  // while 8 and 9 give row 0.
  return tag > 7 ? tag / 10 : tag;
}

TTransferKind TransferKindOfRow(int row) {
  // Any row outside 0..7 gives an empty kind, the same as rows 5 and 6.
  if (row < 0 || row >= static_cast<int>(kExtensions.size())) return {};
  return {kExtensions[static_cast<size_t>(row)], kFilters[static_cast<size_t>(row)]};
}

std::string ExtensionLetters(const std::string& defaultExt) {
  // rfind takes the last dot: "*.CSV" gives "CSV", a text without a dot comes back unchanged, and
  // an empty text stays empty.
  const size_t dot = defaultExt.rfind('.');
  return dot == std::string::npos ? defaultExt : defaultExt.substr(dot + 1);
}

std::string TransferResultText(int count, const std::string& path, const std::string& ok) {
  // Only the last path component is kept: 12, "/data/out.csv" and "OK" give "[12] : out.csv : OK".
  return "[" + std::to_string(count) + "] : " + fs::path(path).filename().string() + " : " + ok;
}

std::vector<std::string> TableFamily(const std::string& tablePath) {
  // The table itself comes first; its own extension is not in kCompanions, so it is never listed
  // twice.
  std::vector<std::string> family{tablePath};
  const fs::path table(tablePath);
  const std::string stem = table.stem().string();
  std::error_code ec;
  // With the error_code overload, a folder that cannot be listed ends the loop at once and leaves
  // only the table in the list.
  for (const auto& entry : fs::directory_iterator(table.parent_path(), ec)) {
    const fs::path& p = entry.path();
    if (!SameTextNoCase(p.stem().string(), stem)) continue;
    for (const char* extension : kCompanions)
      if (SameTextNoCase(p.extension().string(), extension)) family.push_back(p.string());
  }
  return family;
}

}  // namespace orvane
