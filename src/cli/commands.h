/*
 * Declares the command entry TCommand and the run function and help text of every subcommand;
 * main's kCommands pairs each name with one Run function and one help text. A Run function
 * receives the global options already parsed and a TArgs holding only the words after the command
 * name, and it returns the exit status. Errors travel as exceptions: main turns EUsage into status
 * 2 and other standard exceptions into 1. WritesRecords decides whether "COMMAND --help" appends
 * kIndexUpkeepHelp.
 */
#pragma once
// The subcommands of orvanedbf-cli. Each reads its own arguments and returns the exit status.

#include <iosfwd>

#include "cli/cli_context.h"

namespace orvane::cli {

// An aggregate filled by brace lists; entries given with four values leave WritesRecords false.
struct TCommand {
  const char* Name;
  const char* Summary;
  const char* Help;  // full text for "orvanedbf-cli NAME --help"
  // Called only after main has checked that the command's arguments do not ask for help.
  int (*Run)(const TGlobalOptions& options, TArgs& args);
  bool WritesRecords = false;  // the help ends with kIndexUpkeepHelp
};

// What a command that writes records keeps current: the help of every such command ends so.
extern const char* const kIndexUpkeepHelp;

// Each function parses its own arguments from TArgs and throws EUsage for a missing or unknown
// one.
int RunInfo(const TGlobalOptions& options, TArgs& args);
int RunCat(const TGlobalOptions& options, TArgs& args);
int RunEval(const TGlobalOptions& options, TArgs& args);
int RunCount(const TGlobalOptions& options, TArgs& args);
int RunCreate(const TGlobalOptions& options, TArgs& args);
int RunAppend(const TGlobalOptions& options, TArgs& args);
int RunUpdate(const TGlobalOptions& options, TArgs& args);
int RunDelete(const TGlobalOptions& options, TArgs& args);
int RunRecall(const TGlobalOptions& options, TArgs& args);
int RunIndex(const TGlobalOptions& options, TArgs& args);
int RunReindex(const TGlobalOptions& options, TArgs& args);
int RunSeek(const TGlobalOptions& options, TArgs& args);
int RunPack(const TGlobalOptions& options, TArgs& args);
int RunZap(const TGlobalOptions& options, TArgs& args);
int RunRename(const TGlobalOptions& options, TArgs& args);
int RunCodepage(const TGlobalOptions& options, TArgs& args);
int RunConvert(const TGlobalOptions& options, TArgs& args);
int RunPassword(const TGlobalOptions& options, TArgs& args);
int RunExport(const TGlobalOptions& options, TArgs& args);
int RunImport(const TGlobalOptions& options, TArgs& args);
int RunSql(const TGlobalOptions& options, TArgs& args);

// Defined in each command's source file; main prints the matching one verbatim for "COMMAND
// --help".
extern const char* const kInfoHelp;
extern const char* const kCatHelp;
extern const char* const kEvalHelp;
extern const char* const kCountHelp;
extern const char* const kCreateHelp;
extern const char* const kAppendHelp;
extern const char* const kUpdateHelp;
extern const char* const kDeleteHelp;
extern const char* const kRecallHelp;
extern const char* const kIndexHelp;
extern const char* const kReindexHelp;
extern const char* const kSeekHelp;
extern const char* const kPackHelp;
extern const char* const kZapHelp;
extern const char* const kRenameHelp;
extern const char* const kCodepageHelp;
extern const char* const kConvertHelp;
extern const char* const kPasswordHelp;
extern const char* const kExportHelp;
extern const char* const kImportHelp;
extern const char* const kSqlHelp;

}  // namespace orvane::cli
