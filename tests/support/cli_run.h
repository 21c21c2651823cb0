#pragma once
// Runs the built orvanedbf-cli in a folder and collects its exit status and both outputs.

#include <string>

#include "support/temp_dir.h"

namespace orvane::test {

struct TCliResult {
  int Status = 0;
  std::string Out;
  std::string Err;
};

// args is shell text after the program name (quote paths); standard input is empty.
inline TCliResult RunCli(const std::string& cliPath, const TempDir& dir, const std::string& args) {
  const std::string errFile = dir.File("stderr.txt");
  TCliResult r;
  r.Status = RunCommand(
      "cd '" + dir.Path() + "' && '" + cliPath + "' " + args + " </dev/null 2>'" + errFile + "'",
      &r.Out);
  r.Err = ReadFileText(errFile);
  return r;
}

}  // namespace orvane::test
