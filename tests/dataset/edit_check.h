#pragma once
// The check every editing test ends with: the table's indexes pass the tag checker, and
// python3-dbfread reads the same values from the table as our engine does.
//
// Values are compared in the form tests/peers/readback_dbfread.py prints them: texts without
// trailing blanks (bytes shown as Latin-1), numbers as %.6f, dates yyyy-mm-dd, date-times
// yyyy-mm-dd hh:mm:ss, logicals T/F, memo and general fields as the hex of their bytes, no value
// as nothing; live records only, in file order. dbfread takes the length in a dBase IV memo
// block header (which counts the 8 header bytes) as the data length, so for dBase IV memos its
// bytes need only start with ours and run at most 8 bytes longer.
//
// Requires: no other object holds the table exclusively. When dbfread is not installed the peer
// comparison is skipped with a note.

#include <string>
#include <vector>

namespace orvane::test {

// tablePath: the DBF file. indexFiles: index files to check besides the production index
// (names as TxbHandler::OpenIndex takes them). Reports failures through GoogleTest.
void ExpectTableSound(const std::string& tablePath,
                      const std::vector<std::string>& indexFiles = {});

}  // namespace orvane::test
