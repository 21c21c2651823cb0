#pragma once
// What every subcommand of orvanedbf-cli shares: the parsed global options, the argument
// cursor of the subcommand, usage errors and opening a table.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/table/fox_file.h"

namespace orvane::cli {

// Bad usage: reported as "orvanedbf-cli: <text>" with exit status 2.
class EUsage : public std::runtime_error {
 public:
  explicit EUsage(const std::string& text) : std::runtime_error(text) {}
};

// A failure that is not an engine error ("not found", unsupported option): exit status 1.
class EFailure : public std::runtime_error {
 public:
  explicit EFailure(const std::string& text) : std::runtime_error(text) {}
};

struct TGlobalOptions {
  std::string Password;  // never printed
  bool HasPassword = false;
  bool Shared = false;
};

// The arguments of one subcommand, read front to back.
class TArgs {
 public:
  TArgs(std::string command, std::vector<std::string> args)
      : FCommand(std::move(command)), FArgs(std::move(args)) {}
  const std::string& Command() const { return FCommand; }
  bool Done() const { return FPos >= FArgs.size(); }
  const std::string& Peek() const { return FArgs[FPos]; }
  std::string Next() { return FArgs[FPos++]; }
  // The value of option `name`, which must follow it.
  std::string Value(const std::string& name);
  int IntValue(const std::string& name, int minimum);
  bool HelpRequested() const;

 private:
  std::string FCommand;
  std::vector<std::string> FArgs;
  size_t FPos = 0;
};

// A table as the commands open it directly: what the index builds report of their progress
// goes to Report when one is set.
class TCliTable : public TxbFoxFile {
 public:
  using TxbFoxFile::TxbFoxFile;
  std::function<void(int phase, int64_t position, int64_t total)> Report;
  void Progress(int phase, int64_t position, int64_t total) override {
    if (Report) Report(phase, position, total);
  }
};

// Opens a table shared and read-only (readWrite false) or for maintenance (exclusive unless
// --shared was given).
std::unique_ptr<TCliTable> OpenTable(const TGlobalOptions& options, const std::string& path,
                                     bool readWrite);

// "a,b , c" -> {"a", "b", "c"}; blanks around names are dropped, empty names skipped.
std::vector<std::string> SplitFieldList(const std::string& list);

// Text of a table's field name in UTF-8: names are ANSI text, but some writers store UTF-8.
std::string FieldNameText(const std::string& name);

}  // namespace orvane::cli
