#pragma once
// Test helper: a small FoxPro table of people with a production CDX, for the filter, search and
// range tests. Header-only: the target that includes it links the engine.
//
//   NAME C10   AGE N3   BORN D   ACTIVE L
//   tags: NAME on UPPER(NAME), AGE on AGE (both ascending, duplicates allowed)

#include <memory>
#include <string>
#include <vector>

#include "dataset/xb_table.h"
#include "engine/cursor/fox_handler.h"
#include "engine/table/table_builder.h"

namespace orvane::test {

struct TPerson {
  std::string Name;
  int Age = 0;
  std::string Born;  // yyyymmdd
  bool Active = false;
};

inline const std::vector<TPerson>& DefaultPeople() {
  static const std::vector<TPerson> people = {
      {"Smith", 30, "19900102", true},    {"jones", 25, "19951231", false},
      {"SMITHERS", 41, "19830615", true}, {"Brown", 30, "19900301", false},
      {"smith", 52, "19720704", true},    {"Adams", 19, "20050911", false},
  };
  return people;
}

// Writes folder/name (FoxPro 2 table, upper-case name gives an upper-case .CDX) with the people.
inline void WritePeopleTable(const std::string& folder, const std::string& name,
                             const std::vector<TPerson>& people = DefaultPeople()) {
  const std::string path = folder + "/" + name;
  {
    std::unique_ptr<TxbDbfBuild> build = NewDbfBuild(TCreateDbfType::FoxPro2, path);
    build->AddField("NAME", 'C', 0, 10);
    build->AddField("AGE", 'N', 0, 3);
    build->AddField("BORN", 'D', 0, 8);
    build->AddField("ACTIVE", 'L', 0, 1);
    build->Build();
  }
  TxbFox table(path, false, true);
  for (const TPerson& p : people) {
    table.BlankRecord();
    table.SetRaw(1, p.Name);
    std::string age = std::to_string(p.Age);
    table.SetRaw(2, std::string(3 - age.size(), ' ') + age);
    table.SetRaw(3, p.Born);
    table.SetRaw(4, p.Active ? "T" : "F");
    table.AppendRecord();
  }
  const std::string cdx = path.substr(0, path.size() - 4) + ".CDX";
  int collation = 0;
  table.CreateIndex(cdx, "NAME", collation, kIndexAscending, 1, "", "UPPER(NAME)");
  table.CreateIndex(cdx, "AGE", collation, kIndexAscending, 1, "", "AGE");
}

// An open dataset over the table, in the order of tag (natural order when empty).
inline std::unique_ptr<TxbTable> OpenPeople(const std::string& folder, const std::string& name,
                                            const std::string& tag = std::string()) {
  auto table = std::make_unique<TxbTable>();
  table->SetDatabaseName(folder);
  table->SetTableName(name);
  table->SetIndexName(tag);
  table->Open();
  return table;
}

// The NAME of every record the dataset shows, in its order; the position is not restored.
inline std::vector<std::string> ShownNames(TDataSet& table) {
  std::vector<std::string> names;
  for (table.First(); !table.Eof(); table.Next())
    names.push_back(table.FieldByName("NAME").AsString());
  return names;
}

}  // namespace orvane::test
