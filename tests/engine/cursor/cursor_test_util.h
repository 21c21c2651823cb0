#pragma once
// Helpers of the table handler tests: new tables of a flavour filled through the handler,
// visible record numbers in the current order, and the tag checker over every open tag.

#include <memory>
#include <string>
#include <vector>

#include "engine/cursor/fox_handler.h"
#include "engine/table/table_builder.h"

namespace orvane::test {

struct TField {
  std::string Name;
  char Type;
  int Length;
  int Decimals;
};

// Builds an empty table (memo file included when a field needs one).
void MakeTable(const std::string& path, TCreateDbfType type, const std::vector<TField>& fields);

// Appends one record through the handler: values by field position as a user types them
// (SetText; M fields get the text as their memo). deleted marks the record deleted.
void AppendRow(TxbHandler& table, const std::vector<std::string>& values, bool deleted = false);

// Record numbers of the visible records from the first to the end, and from the last back.
std::vector<int> WalkForward(TxbHandler& table);
std::vector<int> WalkBackward(TxbHandler& table);

// The problems the tag checker finds in every open tag, "" when there are none.
std::string CheckAllTags(TxbHandler& table);

// The people fixture: NAME C10, CITY C10, AGE N3, NOTE M; records 1, 2 and 5 deleted.
//   1 ADAMS BOSTON 40 *    2 BAKER CHICAGO 25 *   3 SMITH BOSTON 35     4 JONES DENVER 50
//   5 CLARK AUSTIN 28 *    6 SMITHERS ELPASO 61   7 BROWN BOSTON 19     8 DAVIS CHICAGO 33
// With a production CDX (PEOPLE.CDX) of the tags NAME (NAME), CITY (CITY+NAME), AGE (AGE) and
// YOUNG (NAME FOR AGE < 30), all MACHINE.
// Without withIndexes the table has no index file.
std::string MakePeople(const std::string& folder, TCreateDbfType type = TCreateDbfType::FoxPro2,
                       bool withIndexes = true);

}  // namespace orvane::test
