#pragma once
// TSqlQuery: the result of a SELECT on a TSqlFolder as a read-only dataset, for the grid's
// query mode. Open runs the statement and keeps every row in memory (TMemDataSet).
//
// Field types, by the values of each column: whole numbers that fit 32 bits -> ftInteger,
// numbers -> ftFloat, blobs only -> ftBlob, anything else (texts, mixed kinds) -> ftString as
// wide as the longest text (at least one character); a column of NULLs only is ftString too.
// Failures raise ESqlError and leave the dataset closed.

#include <string>
#include <vector>

#include "dataset/mem_dataset.h"
#include "sql/sql_value.h"

namespace orvane {

class TSqlFolder;

class TSqlQuery : public TMemDataSet {
 public:
  TSqlQuery() { SetReadOnly(true); }
  ~TSqlQuery() override;

  // Runs statement on folder and opens with its rows. Requires: closed.
  void OpenQuery(TSqlFolder& folder, const std::string& statement);

 protected:
  void InternalOpen() override;

 private:
  void DefineFields();

  std::vector<std::string> FNames;
  std::vector<std::vector<TSqlValue>> FRows;
};

}  // namespace orvane
