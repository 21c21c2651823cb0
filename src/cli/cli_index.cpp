/*
 * Maps index file names to kinds, encodes command-line text for a table and picks tag collations.
 * TCliIndexes owns the index files a command opens on one table. The constructor opens the
 * production index when the header flags one, the file exists and its extension is .CDX or .MDX,
 * then each named file. Open resolves the path, reuses an already-open file with the same resolved
 * path, and otherwise creates a CDX object or asks the factory for one. The table and options are
 * held by reference, so both must outlive the object.
 */
#include "cli/cli_index.h"

#include "engine/core/code_page.h"
#include "engine/core/errors.h"
#include "engine/core/file.h"
#include "engine/core/text.h"
#include "engine/index/index_factory.h"

namespace orvane::cli {

namespace {

std::string Extension(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  const size_t dot = last.find_last_of('.');
  // Only the text after the last slash is searched, so "old.dir/idx" has no extension. The result
  // keeps the dot and is upper-cased: "t.cdx" gives ".CDX".
  return dot == std::string::npos ? std::string() : UpperText(last.substr(dot));
}

}  // namespace

TxbIndexKind IndexKindOfName(const std::string& name) {
  const std::string ext = Extension(name);
  // A bare name or a .DCX counts as a compound index. IndexKindOfExtension decides every other
  // name, and Other means refused.
  if (ext.empty() || ext == ".DCX") return TxbIndexKind::CDX;
  if (const TxbIndexKind kind = IndexKindOfExtension(name); kind != TxbIndexKind::Other)
    return kind;
  throw EFailure("'" + name + "' is not an index file (.CDX, .IDX, .NTX, .NDX or .MDX)");
}

std::string ExpressionText(bool oemText, int codePageInUse, const std::string& utf8) {
  const bool systemOem = oemText && codePageInUse == OemCodePage();
  // For a table in the system OEM code page with OEM text, the text goes out in the ANSI code page
  // because the compiler converts its literals to OEM; every other table gets its own code page.
  return EncodeFromUtf8(utf8, systemOem ? AnsiCodePage() : codePageInUse);
}

std::string ExpressionTextForTable(const TxbFoxFile& table, const std::string& utf8) {
  return ExpressionText(table.OemText(), table.CodePageInUse(), utf8);
}

std::string KeyTextForTable(const TxbFoxFile& table, const std::string& utf8) {
  // Keys are not compiled, so they are always encoded straight into the table's code page in use.
  return EncodeFromUtf8(utf8, table.CodePageInUse());
}

TxbCollation CollationOfName(const std::string& name) {
  const std::string upper = UpperText(name);
  if (upper == "MACHINE") return TxbCollation::Machine;
  if (upper == "GENERAL") return TxbCollation::General;
  if (upper == "RUSSIAN") return TxbCollation::Russian;
  throw EUsage("option --collation needs machine, general or russian, not '" + name + "'");
}

TxbCollation ChooseCollation(const TxbFoxFile& table, TxbCollation requested) {
  TxbCollation allowed = TxbCollation::Machine;
  switch (table.CodePageInUse()) {
    case 1251:
    case 866:
      allowed = TxbCollation::Russian;
      break;
    case 1252:
    case 437:
      allowed = TxbCollation::General;
      break;
    default:
      // For any other code page only MACHINE is possible, whatever was requested.
      return TxbCollation::Machine;
  }
  // Example: code page 866 with GENERAL requested gives allowed RUSSIAN, and GENERAL is neither
  // MACHINE nor RUSSIAN, so RUSSIAN is chosen. MACHINE requested stays MACHINE.
  return requested == TxbCollation::Machine || requested == allowed ? requested : allowed;
}

TCliIndexes::TCliIndexes(TxbFoxFile& table, const TGlobalOptions& options,
                         const std::vector<std::string>& files, bool withProduction)
    : FTable(table), FOptions(options) {
  const std::string production = Extension(table.ProductionIndexPath());
  if (withProduction && table.ProductionFlag() && !table.ProductionIndexMissing() &&
      (production == ".CDX" || production == ".MDX"))
    Open(table.ProductionIndexPath(), false);
  for (const std::string& file : files) Open(file, false);
}

TxbIndexFile& TCliIndexes::Open(const std::string& name, bool create, TxbCollation collation) {
  const TxbIndexKind kind = IndexKindOfName(name);
  std::string path = name;
  // A name without a slash is placed in the table's folder: "name.cdx" beside "/data/t.dbf"
  // becomes "/data/name.cdx".
  if (path.find('/') == std::string::npos) {
    const size_t slash = FTable.Path().find_last_of('/');
    if (slash != std::string::npos) path = FTable.Path().substr(0, slash + 1) + path;
  }
  // A name without an extension gets a default from CompanionExtension on the table path, given
  // .IDX for the IDX kind and .CDX for every other kind.
  path = DefaultExt(path,
                    CompanionExtension(FTable.Path(), kind == TxbIndexKind::IDX ? ".IDX" : ".CDX"));
  // A file whose path matches the resolved absolute path is returned instead of being opened
  // twice. Entries without an underlying file are skipped.
  for (const auto& file : FFiles)
    if (file->File() != nullptr && file->File()->Path() == FindFileNoCase(ExpandFileName(path)))
      return *file;
  // A .DCX holds a compound index under another name.
  std::unique_ptr<TxbIndexFile> file =
      kind == TxbIndexKind::CDX || kind == TxbIndexKind::IDX
          ? std::make_unique<TxbCDXFile>(&FTable, kind, collation, create, FTable.Shared(),
                                         FTable.ReadWrite(), path, FOptions.Password)
          : OpenIndexFileByExtension(&FTable, path, create, FTable.Shared(), FTable.ReadWrite(),
                                     collation, FOptions.Password);
  // An object with no underlying file is reported as file not found, with the absolute path,
  // before its header is checked.
  if (file->File() == nullptr) RaiseError(kErrFileNotFound, kLocOpen, ExpandFileName(path));
  // A file that opened but failed its header checks is refused with the reason taken from the
  // index object.
  if (!IndexFileOpened(*file)) throw EFailure(IndexFileErrorText(*file));
  FFiles.push_back(std::move(file));
  return *FFiles.back();
}

}  // namespace orvane::cli
