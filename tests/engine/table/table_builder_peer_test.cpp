// Tables made by each builder and filled through SetText, SetNumber and WriteMemo are read back
// by other programs: python3-dbfread, python3-dbf, Perl XBase and GDAL's ogrinfo. Each peer's
// values must equal ours, within what the peer can read:
// - GDAL reads no memo or general fields and none of the FoxPro binary types (I, B, Y, T);
// - python3-dbf reads no dBase IV memo files, no FoxPro 2 table with the Visual FoxPro types
//   and no general fields;
// - dbfread reads B as a double only in Visual FoxPro tables, and dBase IV memos with up to 8
//   bytes that follow them;
// - Perl XBase returns trailing garbage for a dBase III memo whose length is 511 more than a
//   multiple of 512 (it expects the end marker inside the memo's last block), and misreads
//   empty T fields and a block number 0 in a 10-character memo field.
// The FoxPro 2 builder writes whatever types it is given, so its table is made twice: with the
// FoxPro 2 types only, and with the Visual FoxPro types as well (which FoxPro 2 lacks).
// A peer that is not installed is skipped with a message.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/dbf_date.h"
#include "engine/core/locale.h"
#include "engine/table/fox_file.h"
#include "engine/table/table_builder.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string Num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", v);
  return buf;
}

// Milliseconds since 1 January of year 1 (day 1) for a T field.
double DateTimeMs(int year, int month, int day, int h, int m, int s) {
  const double dayNumber = EncodeDayNumber(year, month, day);
  return (dayNumber - 1721425) * 86400000.0 + ((h * 60 + m) * 60 + s) * 1000.0;
}

// One field of the test table: how it is filled and what a peer must read, per record.
struct TField {
  const char* name;
  char type;
  int length, decimals;
  int kind;  // 0 every table, 1 FoxPro tables (G), 2 tables with the Visual FoxPro types
  std::vector<std::string> input;     // SetText text, "#<number>" for SetNumber, memo bytes
  std::vector<std::string> expected;  // normalised as the peer scripts print values
};

std::string Memo(size_t n, const char* pattern) {
  std::string out;
  while (out.size() < n) out += pattern;
  out.resize(n);
  return out;
}

std::vector<TField> Fields() {
  const std::string memo1 = "first memo\r\nline two";
  const std::string memo2 = Memo(1023, "dBase III memo of 511 + 512 bytes. ");  // Perl's case
  const std::string memo3 = Memo(2000, "Long memo text\twith tabs, ~ and digits 0123456789.\r\n");
  std::string picture;
  for (int i = 0; i < 300; ++i) picture += static_cast<char>(i % 256);
  return {
      {"CNAME", 'C', 20, 0, 0, {"Alpha", "Beta", "Gamma"}, {"Alpha", "Beta", "Gamma"}},
      {"NNUM", 'N', 10, 2, 0, {"1234.5", "", "#-0.5"}, {Num(1234.5), Num(0), Num(-0.5)}},
      {"NINT", 'N', 6, 0, 0, {"-42", "#0", "999999"}, {Num(-42), Num(0), Num(999999)}},
      {"FNUM", 'F', 12, 3, 0, {"#3.125", "", "#-1000.125"}, {Num(3.125), Num(0), Num(-1000.125)}},
      {"DDATE", 'D', 8, 0, 0, {"01.02.2024", "", "31.12.1999"}, {"2024-02-01", "", "1999-12-31"}},
      {"LFLAG", 'L', 1, 0, 0, {"y", "", "n"}, {"T", "", "F"}},
      {"MNOTES", 'M', 10, 0, 0, {memo1, memo2, memo3}, {Hex(memo1), Hex(memo2), Hex(memo3)}},
      {"IINT", 'I', 4, 0, 2, {"#123456", "", "#7"}, {Num(123456), Num(0), Num(7)}},
      {"BDBL", 'B', 8, 2, 2, {"#-2.5", "", "#1e10"}, {Num(-2.5), Num(0), Num(1e10)}},
      {"YCUR", 'Y', 8, 4, 2, {"#12.3456", "", "#-99.99"}, {Num(12.3456), Num(0), Num(-99.99)}},
      {"TSTAMP",
       'T',
       8,
       0,
       2,
       {"#" + Num(DateTimeMs(2024, 2, 1, 13, 45, 30)), "",
        "#" + Num(DateTimeMs(1999, 12, 31, 23, 59, 59))},
       {"2024-02-01 13:45:30", "", "1999-12-31 23:59:59"}},
      {"GPIC", 'G', 10, 0, 1, {picture, "", "x"}, {Hex(picture), "", Hex("x")}},
  };
}

struct TFlavour {
  TCreateDbfType type;
  const char* name;
  bool vfpTypes;  // with the I, B, Y and T fields (FoxPro 2 itself has none of them)
};

const TFlavour kFlavours[] = {{TCreateDbfType::DbaseIII, "dbase3", false},
                              {TCreateDbfType::DbaseIV, "dbase4", false},
                              {TCreateDbfType::FoxPro2, "foxpro2", false},
                              {TCreateDbfType::FoxPro2, "foxpro2x", true},
                              {TCreateDbfType::VFP3, "vfp", true}};

bool HasField(const TFlavour& flavour, const TField& field) {
  const bool fox = flavour.type == TCreateDbfType::FoxPro2 || flavour.type == TCreateDbfType::VFP3;
  return field.kind == 0 || (field.kind == 1 && fox) || (field.kind == 2 && flavour.vfpTypes);
}

// Builds and fills the table of a flavour; returns its path.
std::string MakeTable(const test::TempDir& dir, const TFlavour& flavour) {
  // ORVANE_KEEP_TABLES names a folder that keeps the tables for a look with other programs.
  const char* keep = std::getenv("ORVANE_KEEP_TABLES");
  const std::string folder = keep != nullptr && *keep != 0 ? keep : dir.Path();
  const std::string path = folder + "/" + flavour.name + ".dbf";
  std::vector<TField> fields = Fields();
  {
    auto b = NewDbfBuild(flavour.type, path);
    for (const TField& f : fields)
      if (HasField(flavour, f)) b->AddField(f.name, f.type, f.decimals, f.length);
    b->Build();
  }
  TxbFoxFile t(path, false, true);
  for (size_t r = 0; r < 3; ++r) {
    t.BlankRecord();
    for (const TField& f : fields) {
      const int n = t.FieldNoByName(f.name);
      if (n == 0) continue;
      const std::string& in = f.input[r];
      if (f.type == 'M' || f.type == 'G')
        t.WriteMemo(n, in.data(), static_cast<int64_t>(in.size()));
      else if (!in.empty() && in[0] == '#')
        t.SetNumber(n, std::stod(in.substr(1)));
      else if (!in.empty())
        t.SetText(n, in);
    }
    t.AppendRecord();
  }
  return path;
}

// field -> record -> value, as a peer script printed them. "NOPEER <why>" (the peer is not
// installed) sets skipPeer, "NOTABLE <why>" (it cannot open this table) skipTable.
std::map<std::string, std::map<int, std::string>> RunPeer(const std::string& command,
                                                          std::string& skipPeer,
                                                          std::string& skipTable,
                                                          std::string& output) {
  std::map<std::string, std::map<int, std::string>> values;
  const int rc = test::RunCommand(command + " 2>&1", &output);
  if (output.rfind("NOPEER", 0) == 0) {
    skipPeer = output.substr(7);
    return values;
  }
  if (output.rfind("NOTABLE", 0) == 0) {
    skipTable = output.substr(8);
    return values;
  }
  EXPECT_EQ(rc, 0) << command << "\n" << output;
  std::stringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("V\t", 0) != 0) continue;
    std::stringstream cells(line);
    std::string v, rec, name, value;
    std::getline(cells, v, '\t');
    std::getline(cells, rec, '\t');
    std::getline(cells, name, '\t');
    std::getline(cells, value);
    values[name][std::stoi(rec)] = value;
  }
  return values;
}

struct TPeer {
  const char* name;
  const char* command;  // the script below tests/peers, run with its interpreter
  // Flavours the peer cannot open at all (its script answers NOTABLE).
  std::function<bool(const TFlavour&)> cannotOpen;
  // Fields the peer cannot read in a flavour, and single values it misreads.
  std::function<bool(const TFlavour&, const TField&, int record)> skip;
  // Whether the peer's value stands for the expected one where it reads a format its own way.
  std::function<bool(const TFlavour&, const TField&, const std::string& expected,
                     const std::string& value)>
      sameAs;
  bool omitsEmpty;  // prints no line for a field without a value
};

bool Equal(const TFlavour&, const TField&, const std::string& expected, const std::string& value) {
  return value == expected;
}

bool IsBinaryFoxType(char type) {
  return type == 'I' || type == 'B' || type == 'Y' || type == 'T';
}

std::vector<TPeer> Peers() {
  return {
      {"python3-dbfread", "/usr/bin/python3 tests/peers/readback_dbfread.py",
       [](const TFlavour&) { return false; },
       // dbfread reads an 8-byte B field as a double only in Visual FoxPro tables.
       [](const TFlavour& fl, const TField& f, int) {
         return fl.type != TCreateDbfType::VFP3 && f.type == 'B';
       },
       // dbfread takes the dBase IV block header's length (which counts the 8 header bytes) as
       // the data length, so it returns up to 8 bytes that follow the memo.
       [](const TFlavour& fl, const TField& f, const std::string& expected,
          const std::string& value) {
         if (fl.type == TCreateDbfType::DbaseIV && f.type == 'M')
           return value.compare(0, expected.size(), expected) == 0 &&
                  value.size() <= expected.size() + 16;
         return value == expected;
       },
       false},
      {"python3-dbf", "/usr/bin/python3 tests/peers/readback_dbf.py",
       // python3-dbf opens no dBase IV table with memos, and no FoxPro 2 table with the Visual
       // FoxPro types.
       [](const TFlavour& fl) {
         return fl.type == TCreateDbfType::DbaseIV ||
                (fl.type == TCreateDbfType::FoxPro2 && fl.vfpTypes);
       },
       // It decodes general fields as text in the table's code page and fails on them.
       [](const TFlavour&, const TField& f, int) { return f.type == 'G'; }, Equal, false},
      {"Perl XBase", "/usr/bin/perl tests/peers/readback_xbase.pl",
       [](const TFlavour&) { return false; },
       [](const TFlavour& fl, const TField& f, int record) {
         const bool empty = f.expected[static_cast<size_t>(record - 1)].empty();
         // Garbage after a dBase III memo of 511 + 512 bytes; a T field of zero bytes read as
         // a date before year 1; a block number 0 in a 10-character memo field read as
         // block -1 (it expects spaces there).
         return (fl.type == TCreateDbfType::DbaseIII && f.type == 'M' && record == 2) ||
                (f.type == 'T' && empty) ||
                ((f.type == 'M' || f.type == 'G') && empty && fl.type != TCreateDbfType::VFP3);
       },
       Equal, false},
      {"GDAL ogrinfo", "/usr/bin/python3 tests/peers/readback_ogr.py",
       [](const TFlavour&) { return false; },
       // GDAL reads the dBase types C N F D L only: memo and general fields come as block
       // numbers, the FoxPro binary types as raw bytes.
       [](const TFlavour&, const TField& f, int) {
         return f.type == 'M' || f.type == 'G' || IsBinaryFoxType(f.type);
       },
       Equal, true},
  };
}

class TxbDbfBuildPeerTest : public ::testing::TestWithParam<size_t> {
 protected:
  void SetUp() override {
    EngineLocale().ShortDateFormat = "dd.MM.yyyy";
    EngineLocale().DateSeparator = '.';
    EngineLocale().DecimalSeparator = '.';
    DBFDate().SetFourDigitYear(true);
  }
  test::EngineSettingsGuard FGuard;
  test::TempDir FDir;
};

TEST_P(TxbDbfBuildPeerTest, PeersReadBackWhatWeWrote) {
  const TPeer peer = Peers()[GetParam()];
  int compared = 0;
  for (const TFlavour& flavour : kFlavours) {
    SCOPED_TRACE(flavour.name);
    const std::string path = MakeTable(FDir, flavour);
    std::string skipPeer, skipTable, output;
    auto values = RunPeer(
        std::string("cd '") + ORVANE_SOURCE_DIR + "' && " + peer.command + " '" + path + "'",
        skipPeer, skipTable, output);
    if (!skipPeer.empty()) GTEST_SKIP() << skipPeer;
    if (!skipTable.empty()) {
      EXPECT_TRUE(peer.cannotOpen(flavour)) << "the peer failed: " << skipTable;
      std::printf("%s cannot open the %s table: %s", peer.name, flavour.name, skipTable.c_str());
      continue;
    }
    for (const TField& f : Fields()) {
      if (!HasField(flavour, f)) continue;
      for (int r = 1; r <= 3; ++r) {
        if (peer.skip(flavour, f, r)) continue;
        SCOPED_TRACE(testing::Message() << f.name << " record " << r);
        const std::string& expected = f.expected[static_cast<size_t>(r - 1)];
        std::string value;
        auto field = values.find(f.name);
        if (field != values.end() && field->second.count(r)) {
          value = field->second.at(r);
        } else {
          ASSERT_TRUE(peer.omitsEmpty) << "the peer did not read the value\n" << output;
        }
        EXPECT_TRUE(peer.sameAs(flavour, f, expected, value))
            << "expected " << expected.substr(0, 80) << "\n     got " << value.substr(0, 80);
        ++compared;
      }
    }
  }
  std::printf("%s: %d values compared\n", peer.name, compared);
}

std::string PeerTestName(const ::testing::TestParamInfo<size_t>& param) {
  const char* names[] = {"Dbfread", "Dbf", "PerlXBase", "Ogrinfo"};
  return names[param.param];
}

INSTANTIATE_TEST_SUITE_P(Peers, TxbDbfBuildPeerTest, ::testing::Values(0, 1, 2, 3), PeerTestName);

}  // namespace
}  // namespace orvane
