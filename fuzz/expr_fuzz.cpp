// Compiles arbitrary text as an xBase expression against a small table and evaluates it on the
// table's record, with the canonical text and the field list. The first byte picks the comparison
// settings. Engine errors are fine; a crash, a hang, a sanitizer report or any other exception is
// not.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/bytes.h"
#include "engine/core/errors.h"
#include "engine/core/variant.h"
#include "engine/expr/dbf_scope.h"
#include "engine/expr/exp_handler.h"

namespace {

struct TFixtureField {
  const char* Name;
  char Type;
  int Length;
  int Decimals;
  const char* Value;
};

// One record of each field type that has a text form in a dBase III table.
constexpr TFixtureField kFields[] = {
    {"NAME", 'C', 10, 0, "Smith     "}, {"AMOUNT", 'N', 10, 2, "    150.50"},
    {"QTY", 'N', 5, 0, "    3"},        {"BORN", 'D', 8, 0, "19700215"},
    {"ACTIVE", 'L', 1, 0, "T"},         {"NOTE", 'C', 12, 0, "a*b?c$d[e]f"},
    {"CODE", 'X', 4, 0, "\x01\x02zz"},
};

std::string WriteFixture() {
  const std::string path = "/tmp/orvane-expr-fuzz-" + std::to_string(getpid()) + ".dbf";
  const int fieldCount = static_cast<int>(std::size(kFields));
  const int headerLength = 32 + 32 * fieldCount + 1;
  int recordLength = 1;
  for (const TFixtureField& f : kFields) recordLength += f.Length;
  std::vector<uint8_t> header(static_cast<size_t>(headerLength), 0);
  header[0] = 0x03;
  orvane::PutLE32(&header[4], 1);
  orvane::PutLE16(&header[8], static_cast<uint16_t>(headerLength));
  orvane::PutLE16(&header[10], static_cast<uint16_t>(recordLength));
  std::string record = " ";
  for (int i = 0; i < fieldCount; ++i) {
    uint8_t* d = &header[static_cast<size_t>(32 + 32 * i)];
    std::memcpy(d, kFields[i].Name, std::strlen(kFields[i].Name));
    d[11] = static_cast<uint8_t>(kFields[i].Type);
    d[16] = static_cast<uint8_t>(kFields[i].Length);
    d[17] = static_cast<uint8_t>(kFields[i].Decimals);
    record.append(kFields[i].Value, static_cast<size_t>(kFields[i].Length));
  }
  header.back() = 0x0D;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(header.data()), headerLength);
  out << record << '\x1A';
  return path;
}

struct TFixture {
  TFixture()
      : Path(WriteFixture()), Table(Path, true, false), Scope(orvane::RegisterTableNames(Table)) {
    Table.GoTo(1);
    std::remove(Path.c_str());
  }
  std::string Path;
  orvane::TxbFoxFile Table;
  std::unique_ptr<orvane::TxbDBFExpUserLink> Scope;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TFixture fixture;
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    orvane::TxbExpHandler handler(fixture.Scope.get(), (flags & 1) != 0, (flags & 2) != 0);
    handler.SetCaseInsensitive((flags & 4) != 0);
    handler.SetWildcards((flags & 8) == 0);
    handler.SetExpression(text);
    (void)handler.ExpressionText();
    (void)handler.FieldList(17);
    orvane::TxbExpValue value;
    handler.Evaluate(value);
    (void)value.AsText();
    orvane::TxbVariant cell;
    handler.EvaluateToCell(cell);
  } catch (const orvane::ExbEngineError&) {
  }
  return 0;
}
