// index list|create|drop|check and reindex: the index files of a table from the shell.

#include <cstdio>
#include <iostream>

#include "cli/cli_index.h"
#include "cli/cli_output.h"
#include "cli/cli_progress.h"
#include "cli/commands.h"
#include "engine/core/errors.h"
#include "engine/core/text.h"
#include "engine/expr/exp_scope.h"
#include "engine/index/index_factory.h"
#include "engine/index/tag_checker.h"

namespace orvane::cli {

const char* const kIndexHelp =
    "Usage: orvanedbf-cli index list TABLE [--index FILE]...\n"
    "       orvanedbf-cli index create TABLE --tag NAME --key EXPR [--for EXPR] [--unique]\n"
    "                     [--descending] [--file FILE.CDX|.IDX|.MDX|.NTX|.NDX]\n"
    "                     [--collation machine|general|russian]\n"
    "       orvanedbf-cli index drop TABLE --tag NAME [--file FILE]\n"
    "       orvanedbf-cli index check TABLE [--index FILE]...\n"
    "\n"
    "list    prints one CSV line per tag of the production index and the named files: file,\n"
    "        tag, key, FOR condition, unique, descending, collation, key type and length.\n"
    "create  builds a tag from the table's records; the production index (the table's name\n"
    "        with .CDX, .MDX for dBase IV tables, created when missing) unless --file names\n"
    "        another file. A tag of the same name is replaced; the one tag of an .IDX, .NTX or\n"
    "        .NDX file is written anew, in .NTX and .NDX files named after the file (.NDX: no\n"
    "        FOR condition, ascending only). Collations are those of .CDX and .IDX files:\n"
    "        GENERAL needs a table in code page 1252 or 437, RUSSIAN one in 1251 or 866; other\n"
    "        requests fall back to the table's own or MACHINE.\n"
    "drop    removes a tag (from the production index unless --file is given); dropping the\n"
    "        tag of an .IDX, .NTX or .NDX file deletes the file.\n"
    "check   runs the tag checker on every tag: key order, sibling links, interior keys\n"
    "        against their pages, key counts, and one entry with the current key for every\n"
    "        record that passes the FOR condition. Prints each problem as FILE TAG: text and\n"
    "        exits with 1 when there is any.\n"
    "\n"
    "Tables are opened exclusively for create and drop unless --shared is given.\n";

const char* const kReindexHelp =
    "Usage: orvanedbf-cli reindex TABLE [--index FILE]...\n"
    "\n"
    "Builds every tag of the production index (and of the named files) again from its\n"
    "definition; the file is rewritten compactly. Opens the table exclusively unless --shared\n"
    "is given.\n";

namespace {

// Holds every option any index action accepts. ReadArgs fills it the same way for list, create,
// drop, check and reindex, and each action reads only the fields it needs.
struct TIndexArgs {
  std::string Table;
  std::string Tag;
  std::string Key;
  std::string For;
  std::string File;
  std::string Collation;
  std::vector<std::string> Indexes;
  bool Unique = false;
  bool Descending = false;
};

// Allows exactly one plain argument, TABLE, and requires it. The command text prefixes each usage
// error so the message names the action.
TIndexArgs ReadArgs(TArgs& args, const std::string& command) {
  TIndexArgs a;
  while (!args.Done()) {
    std::string arg = args.Next();
    if (arg == "--tag")
      a.Tag = args.Value(arg);
    else if (arg == "--key")
      a.Key = args.Value(arg);
    else if (arg == "--for")
      a.For = args.Value(arg);
    else if (arg == "--file")
      a.File = args.Value(arg);
    else if (arg == "--collation")
      a.Collation = args.Value(arg);
    else if (arg == "--index")
      a.Indexes.push_back(args.Value(arg));
    else if (arg == "--unique")
      a.Unique = true;
    else if (arg == "--descending")
      a.Descending = true;
    else if (!arg.empty() && arg[0] == '-')
      throw EUsage(command + ": unknown option " + arg);
    else if (a.Table.empty())
      a.Table = arg;
    else
      throw EUsage(command + ": only one TABLE may be given");
  }
  if (a.Table.empty()) throw EUsage(command + ": TABLE is missing");
  return a;
}

// Builds the production index file name from the table's base name plus an extension that
// CompanionExtension derives from the table path: .MDX for a dBase IV table, otherwise .CDX.
std::string TableBaseFile(const TxbFoxFile& table) {
  return BaseName(table.Path()) +
         CompanionExtension(table.Path(), table.IsDBase4() ? ".MDX" : ".CDX");
}

// The collation column of index list: CDX and IDX tags have one.
std::string CollationText(const TxbIndexTag& tag) {
  // A tag that is not a TxbCDXTag gets an empty collation column. A collation of Unknown is
  // printed as OTHER, not as a name.
  const auto* cdx = dynamic_cast<const TxbCDXTag*>(&tag);
  if (cdx == nullptr) return std::string();
  return cdx->Collation() == TxbCollation::Unknown ? "OTHER" : CollationName(cdx->Collation());
}

// Prints a header row, then one CSV row per tag in file order, then tag order.
int List(const TGlobalOptions& options, TArgs& args) {
  const TIndexArgs a = ReadArgs(args, "index list");
  auto table = OpenTable(options, a.Table, false);
  TCliIndexes indexes(*table, options, a.Indexes, true);
  WriteCsvRow(std::cout,
              {"FILE", "TAG", "KEY", "FOR", "UNIQUE", "DESCENDING", "COLLATION", "TYPE", "LENGTH"});
  for (const auto& file : indexes.Files()) {
    for (int i = 0; i < file->TagCount(); ++i) {
      const TxbIndexTag& tag = *file->TagByIndex(i);
      // DESCENDING is T when the tag reports either Reversed or Descending. TYPE is the single
      // key-type character, and LENGTH is the key length in bytes.
      WriteCsvRow(std::cout, {file->FileName(), tag.TagName(), FieldNameText(tag.KeyExpr()),
                              FieldNameText(tag.HasFor() ? tag.ForExpr() : std::string()),
                              tag.Unique() ? "T" : "F",
                              tag.Reversed() || tag.Descending() ? "T" : "F", CollationText(tag),
                              std::string(1, tag.KeyType()), std::to_string(tag.KeyLength())});
    }
  }
  return 0;
}

int Create(const TGlobalOptions& options, TArgs& args) {
  const TIndexArgs a = ReadArgs(args, "index create");
  if (a.Tag.empty()) throw EUsage("index create: --tag is missing");
  if (a.Key.empty()) throw EUsage("index create: --key is missing");
  // With no --collation the request is MACHINE. ChooseCollation later turns the request into what
  // the table's code page allows.
  const TxbCollation requested =
      a.Collation.empty() ? TxbCollation::Machine : CollationOfName(a.Collation);
  // The bar outlives the table that reports to it.
  auto progress = TTerminalProgress::ForStandardError("index", 0);
  auto table = OpenTable(options, a.Table, true);
  // No --index files are loaded: only the file opened below is involved.
  TCliIndexes indexes(*table, options, {}, false);
  const std::string fileName = a.File.empty() ? TableBaseFile(*table) : a.File;
  const std::string key = ExpressionTextForTable(*table, a.Key);
  const std::string condition = ExpressionTextForTable(*table, a.For);
  // Checked before the file is opened: opening creates a missing one.
  CheckNewTag(IndexKindOfExtension(fileName), MakeIndexScope(*table).get(), table->OemText(), a.Tag,
              key, condition);
  TxbIndexFile& file = indexes.Open(fileName, true);
  if (!file.Lock()) throw EFailure("index create: cannot lock " + file.FileName());
  // The total is known only once the table is open. The bar is created earlier so that it is
  // destroyed after the table.
  progress->SetTotal(table->RecordCount());
  table->Report = progress->HandlerReport();
  // The flag after Unique is passed as !Descending, so the tag is ascending unless --descending is
  // given. Kind and collation are passed as plain ints.
  file.CreateTag(a.Tag, key, static_cast<int>(file.Kind()),
                 static_cast<int>(ChooseCollation(*table, requested)), a.Unique, !a.Descending,
                 condition);
  // The file is flushed before the lock is released, so another user never sees a half-written
  // tag.
  FlushIndexFile(file);
  progress->Finish(true);
  table->Report = nullptr;
  // A failure here comes after the tag has been written and flushed, so the tag stays even though
  // the exit is an error.
  if (!file.Unlock()) throw EFailure("index create: cannot unlock " + file.FileName());
  return 0;
}

int Drop(const TGlobalOptions& options, TArgs& args) {
  const TIndexArgs a = ReadArgs(args, "index drop");
  if (a.Tag.empty()) throw EUsage("index drop: --tag is missing");
  auto table = OpenTable(options, a.Table, true);
  TCliIndexes indexes(*table, options, {}, false);
  TxbIndexFile& file = indexes.Open(a.File.empty() ? TableBaseFile(*table) : a.File, false);
  // An unknown tag raises an error before anything is closed or deleted. The tag name is shown in
  // upper case.
  if (file.TagByName(a.Tag) == nullptr) RaiseTableMsg(TxbMsg::TagNotFound, UpperText(a.Tag));
  // A file of one tag goes with it.
  if (file.Kind() == TxbIndexKind::IDX || file.Kind() == TxbIndexKind::NTX ||
      file.Kind() == TxbIndexKind::NDX) {
    // The path is saved before Close because the file object is no longer used after it. The
    // handle is released before std::remove deletes the file.
    const std::string path = file.File()->Path();
    file.File()->Close();
    if (std::remove(path.c_str()) != 0) throw EFailure("index drop: cannot delete " + path);
    return 0;
  }
  // No index lock here: removing the last tag empties the file under the whole-file lock.
  file.DeleteTag(a.Tag);
  return 0;
}

// Checks every tag of the production index and the --index files. Problems go to standard output,
// and per-tag statistics and the totals go to standard error.
int Check(const TGlobalOptions& options, TArgs& args) {
  const TIndexArgs a = ReadArgs(args, "index check");
  auto table = OpenTable(options, a.Table, false);
  TCliIndexes indexes(*table, options, a.Indexes, true);
  int64_t problems = 0;
  int tags = 0;
  for (const auto& file : indexes.Files()) {
    for (int i = 0; i < file->TagCount(); ++i) {
      TxbIndexTag& tag = *file->TagByIndex(i);
      const TxbTagCheckReport report = CheckTag(tag);
      ++tags;
      problems += report.ProblemCount;
      for (const std::string& text : report.Problems)
        std::cout << file->FileName() << " " << tag.TagName() << ": " << text << "\n";
      // A report can count more problems than it lists. For example, ProblemCount 12 with 10 texts
      // prints the 10 texts and then "2 more problems".
      if (report.ProblemCount > static_cast<int64_t>(report.Problems.size()))
        std::cout << file->FileName() << " " << tag.TagName() << ": "
                  << report.ProblemCount - static_cast<int64_t>(report.Problems.size())
                  << " more problems\n";
      // When the key or FOR expression has fallen back, the record-by-record comparison is
      // skipped, and this line says so.
      std::cerr << file->FileName() << " " << tag.TagName() << ": " << report.Entries
                << " entries, " << report.Pages << " pages, " << report.Depth << " levels"
                << (tag.KeyFallback()   ? ", key expression does not compile: records not checked"
                    : tag.ForFallback() ? ", FOR expression does not compile: records not checked"
                                        : "")
                << "\n";
    }
  }
  std::cerr << tags << " tags checked, " << problems << " problems\n";
  // The status is 1 when any tag has a problem, counted across all files.
  return problems == 0 ? 0 : 1;
}

}  // namespace

int RunIndex(const TGlobalOptions& options, TArgs& args) {
  // The action word is taken first. The remaining arguments go to that action's own ReadArgs.
  if (args.Done()) throw EUsage("index: list, create, drop or check is missing");
  const std::string action = args.Next();
  if (action == "list") return List(options, args);
  if (action == "create") return Create(options, args);
  if (action == "drop") return Drop(options, args);
  if (action == "check") return Check(options, args);
  throw EUsage("index: unknown action '" + action + "' (list, create, drop or check)");
}

// Every loaded index file is rebuilt in turn while one progress bar counts records.
int RunReindex(const TGlobalOptions& options, TArgs& args) {
  const TIndexArgs a = ReadArgs(args, "reindex");
  auto progress = TTerminalProgress::ForStandardError("reindex", 0);
  auto table = OpenTable(options, a.Table, true);
  TCliIndexes indexes(*table, options, a.Indexes, true);
  // Fails before the bar's total is set when neither a production index nor an --index file was
  // found.
  if (indexes.Files().empty()) throw EFailure("reindex: the table has no index file");
  progress->SetTotal(table->RecordCount());
  // The table's Report handler feeds the bar during the rebuild. It is cleared afterwards so that
  // it does not point at a finished bar.
  table->Report = progress->HandlerReport();
  for (const auto& file : indexes.Files()) file->Reindex();
  progress->Finish(true);
  table->Report = nullptr;
  return 0;
}

}  // namespace orvane::cli
