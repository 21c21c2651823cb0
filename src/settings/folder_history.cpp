/*
 * Keeps a usage history of folders in a Visual FoxPro table with index and memo files in the
 * service folder: one record per folder, with a use counter and a flag. The constructor removes an
 * incomplete set of files, creates the table when it is absent, opens it, ensures its index tags,
 * copies an earlier history into an empty table and records the service folder. A failure at any
 * of these steps stores a message and turns the history off, after which Update, Counter and Pack
 * do nothing. Folders are stored lower-cased in ASCII, cut to kHistoryFolderLength and without a
 * trailing slash, and are looked up through the DIRECTORY tag in that form.
 */
#include "settings/folder_history.h"

#include <filesystem>

#include "dataset/table_create.h"
#include "dataset/xb_table.h"
#include "engine/core/code_page.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Each message is followed by "\r" and the reason from the exception.
constexpr const char* kUnableCreate = "Unable to create History File:";
constexpr const char* kUnableOpen = "Unable to open History File:";
constexpr const char* kUnableIndexes = "Unable to create History File Indexes:";
constexpr const char* kUnableOrder = "Unable to set Index Tag of History File:";

struct TTagDef {
  const char* Name;
  const char* Key;
  bool Ascending;
};
constexpr TTagDef kDirectoryTag = {"DIRECTORY", "LOWER(DIRECTORY)", true};
// Descending; EnsureTags rebuilds a COUNTER tag it finds ascending.
constexpr TTagDef kCounterTag = {"COUNTER", "COUNTER", false};
constexpr TTagDef kFlagTag = {"FLAG", "FLAG", true};

bool Exists(const std::string& path) {
  std::error_code ec;
  // A filesystem error counts as absent instead of throwing.
  return fs::exists(path, ec);
}

std::string WithSlash(std::string folder) {
  // Example: "data" becomes "data/"; "data/" stays as it is.
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string LowerAscii(std::string text) {
  // Only A-Z change; every other byte, including those of UTF-8 sequences, is left alone.
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

void CreateTag(TxbTable& table, const std::string& indexPath, const TTagDef& tag) {
  table.CreateIndexTag(indexPath, tag.Name, tag.Key, tag.Ascending);
}

}  // namespace

TFolderHistory::TFolderHistory(const std::string& serviceFolder, const TKeyedTexts& texts,
                               const std::vector<std::string>& earlierFolders)
    : FTexts(texts), FFolder(WithSlash(serviceFolder)), FPath(FFolder + kHistoryBaseName + ".dbf") {
  // A false result means Off has already stored the message.
  if (!RemoveBroken()) return;
  const std::string cdx = FFolder + kHistoryBaseName + ".cdx";
  // Taken before Create, so a newly created table counts as having no index and gets all three
  // tags.
  bool indexExisted = Exists(FPath) && Exists(cdx);
  if (!Exists(FPath)) {
    try {
      std::error_code ec;
      fs::remove(cdx, ec);  // an index left without its table belongs to no table
      Create();
    } catch (const std::exception& e) {
      Off(std::string(kUnableCreate) + "\r" + e.what());
      return;
    }
  }
  try {
    OpenTable(false);
  } catch (const std::exception& e) {
    Off(std::string(kUnableOpen) + "\r" + e.what());
    return;
  }
  try {
    EnsureTags(indexExisted);
  } catch (const std::exception& e) {
    Off(std::string(kUnableIndexes) + "\r" + e.what());
    return;
  }
  // Set before the last two steps; a failure in RecordServiceFolder turns the history off again.
  FActive = true;
  TakeOverEarlier(earlierFolders);
  try {
    RecordServiceFolder(serviceFolder);
  } catch (const std::exception& e) {
    Off(std::string(kUnableOrder) + "\r" + e.what());
  }
}

TFolderHistory::~TFolderHistory() = default;

void TFolderHistory::Off(const std::string& message) {
  FMessage = message;
  FActive = false;
  // The table object is kept after closing, which is why Pack checks FTable before using it.
  if (FTable) FTable->Close();
}

// A table without its index or memo file cannot be trusted to match them: the three files go,
// and the table is made anew below.
bool TFolderHistory::RemoveBroken() {
  const std::string cdx = FFolder + kHistoryBaseName + ".cdx";
  const std::string fpt = FFolder + kHistoryBaseName + ".fpt";
  // Nothing is removed when there is no table yet or all three files exist; a table with its index
  // but no memo file loses all three.
  if (!Exists(FPath) || (Exists(cdx) && Exists(fpt))) return true;
  for (const std::string& path : {FPath, cdx, fpt}) {
    std::error_code ec;
    // Stops at the first file that cannot be removed; files removed before it stay removed.
    if (Exists(path) && !fs::remove(path, ec)) {
      Off(FormatText(FTexts.Message("ovErrNotDelete"), {path}));
      return false;
    }
  }
  return true;
}

void TFolderHistory::Create() {
  TxbTable table;
  table.SetDatabaseName(FFolder);
  table.SetTableName(fs::path(FPath).filename().string());
  TxbTableCreate create;
  create.DbfTable = &table;
  create.DbfType = TCreateDbfType::VFP3;
  create.CodePage = AnsiCodePage();
  // DIRECTORY2 is a memo field, so the table comes with the .fpt file that RemoveBroken checks
  // for.
  create.CreateFields = {"DIRECTORY;C;" + std::to_string(kHistoryFolderLength) + ";0",
                         "COUNTER;N;6;0", "FLAG;N;2;0", "DIRECTORY2;M;4;0"};
  create.Execute();
  table.Close();
}

void TFolderHistory::OpenTable(bool exclusive) {
  FTable = std::make_unique<TxbTable>();
  FTable->SetDatabaseName(FFolder);
  FTable->SetTableName(fs::path(FPath).filename().string());
  FTable->SetExclusive(exclusive);
  // Index problems are reported silently by the table, then turned into an exception here so the
  // caller can turn the history off.
  FTable->SilentIndexErrors = true;
  FTable->Open();
  if (FTable->IndexError()) throw EDatabaseError(FTable->IndexErrorText());
}

void TFolderHistory::EnsureTags(bool indexExisted) {
  TxbTable& table = *FTable;
  const std::string cdx = FFolder + kHistoryBaseName + ".cdx";
  if (indexExisted) {
    // A result of 0 is treated as no such tag.
    const int counter = table.IndexOfTag(kCounterTag.Name);
    // A descending COUNTER tag leaves the index untouched and also skips the reopening and First
    // below.
    if (counter != 0 && !table.IndexIsAscending(counter)) return;
    if (counter != 0) table.DeleteIndexTag(kCounterTag.Name);
    CreateTag(table, cdx, kCounterTag);
  } else {
    for (const TTagDef& tag : {kDirectoryTag, kCounterTag, kFlagTag}) CreateTag(table, cdx, tag);
    // Marks the new index as the table's production index so it opens with the table.
    FTable->SetProductionFlag(true);
    // The engine names a new Visual FoxPro index with an upper-case extension; the service
    // files keep the lower-case names of their table.
    const std::string upper = FFolder + kHistoryBaseName + ".CDX";
    std::error_code ec;
    if (upper != cdx && Exists(upper) && !Exists(cdx)) fs::rename(upper, cdx, ec);
  }
  // Reopened so that the tags just created are in use.
  table.OpenProductionIndex();
  table.First();
}

void TFolderHistory::TakeOverEarlier(const std::vector<std::string>& earlierFolders) {
  // Only an empty history takes over an earlier one.
  if (!FTable->IsEmpty()) return;
  for (const std::string& folder : earlierFolders) {
    const std::string path = WithSlash(folder) + kHistoryBaseName + ".dbf";
    std::error_code ec;
    // An earlier folder whose table is this same file is skipped; if the comparison fails, the
    // files count as different.
    if (!Exists(path) || fs::equivalent(path, FPath, ec)) continue;
    try {
      TxbTable earlier;
      earlier.SetDatabaseName(folder);
      earlier.SetTableName(fs::path(path).filename().string());
      earlier.SetReadOnly(true);
      earlier.SilentIndexErrors = true;
      earlier.Open();
      for (; !earlier.Eof(); earlier.Next()) {
        FTable->Append();
        // Copies up to the first four fields by position, as far as both tables have them.
        for (int i = 0; i < 4 && i < earlier.FieldCount() && i < FTable->FieldCount(); ++i)
          FTable->Fields(i).SetAsString(earlier.Fields(i).AsString());
        FTable->Post();
      }
    } catch (const std::exception&) {
      // An unreadable earlier history ends the copy; what was copied stays.
      if (FTable->State() != TDataSetState::dsBrowse) FTable->Cancel();
    }
    // Only the first earlier table found is used, whether its copy succeeded or not.
    return;
  }
}

void TFolderHistory::RecordServiceFolder(const std::string& serviceFolder) {
  FTable->SetIndexName(kDirectoryTag.Name);
  const std::string folder = RecordedFolder(serviceFolder);
  // A result of 0 or less means the folder has no record; an existing record is not counted up
  // here.
  if (FindFolder(folder) <= 0) {
    FTable->Append();
    FTable->FieldByName("DIRECTORY").SetAsString(folder);
    FTable->FieldByName("COUNTER").SetAsInteger(1);
    FTable->FieldByName("FLAG").SetAsInteger(0);
    FTable->Post();
  }
  FTable->First();
}

std::string TFolderHistory::DirectoryKey(const std::string& recorded) const {
  // The key comes from the table for the DIRECTORY tag, not from the raw text.
  return FTable->TagKeyText(kDirectoryTag.Name, recorded);
}

int TFolderHistory::FindFolder(const std::string& recorded) const {
  return FTable->KeyRecNo(kDirectoryTag.Name, DirectoryKey(recorded), true);
}

std::string TFolderHistory::RecordedFolder(const std::string& folder) {
  // Example: "/Data/Work/" becomes "/data/work"; a lone "/" is kept, since only a longer text
  // loses its slash.
  std::string text = LowerAscii(folder.substr(0, kHistoryFolderLength));
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

void TFolderHistory::Update(const std::string& folder) {
  if (!FActive) return;
  const std::string recorded = RecordedFolder(folder);
  // Repeated uses of the same folder count once; FLastFolder changes only after a successful Post.
  if (recorded == FLastFolder) return;
  try {
    FTable->SetIndexName(kDirectoryTag.Name);
    const int recNo = FindFolder(recorded);
    if (recNo > 0) {
      FTable->SetRecNo(recNo);
      FTable->Edit();
      TField& counter = FTable->FieldByName("COUNTER");
      // Counter + 1 on the found record; a new folder starts at 1 with FLAG 0.
      counter.SetAsInteger(counter.AsInteger() + 1);
    } else {
      FTable->Append();
      FTable->FieldByName("DIRECTORY").SetAsString(recorded);
      FTable->FieldByName("COUNTER").SetAsInteger(1);
      FTable->FieldByName("FLAG").SetAsInteger(0);
    }
    FTable->Post();
    FLastFolder = recorded;
  } catch (const std::exception&) {
    // A history that cannot be written (locked by another program) just misses this use.
    if (FTable->State() != TDataSetState::dsBrowse) FTable->Cancel();
  }
}

int TFolderHistory::Counter(const std::string& folder) {
  if (!FActive) return 0;
  const int recNo = FindFolder(RecordedFolder(folder));
  if (recNo <= 0) return 0;
  // Leaves the found record current.
  FTable->SetRecNo(recNo);
  return static_cast<int>(FTable->FieldByName("COUNTER").AsInteger());
}

void TFolderHistory::Pack() {
  if (!FActive) return;
  try {
    // Packing needs the table open exclusively; if that fails, the table is still reopened shared
    // below.
    FTable->Close();
    OpenTable(true);
    FTable->Pack();
  } catch (const std::exception&) {
    // Another program holds the table: it is packed another time.
  }
  try {
    if (FTable) FTable->Close();
    OpenTable(false);
    FTable->SetIndexName(kDirectoryTag.Name);
    FTable->First();
  } catch (const std::exception& e) {
    // A table that cannot be reopened turns the history off.
    Off(std::string(kUnableOpen) + "\r" + e.what());
  }
}

}  // namespace orvane
