// Data-packet and simple XML export: exact bytes, append, cancel, and reading the files back
// with libxml2 (and xmllint for well-formedness).

#include "export/xml_export.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include "dataset/table_create.h"
#include "dataset/xb_table.h"
#include "export_fixture.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane::test {
namespace {

using TXmlRow = std::vector<std::pair<std::string, std::string>>;

// Opening lines of every data packet in these tests; unlike the simple form it has no byte-order
// mark.
const char* kPacketHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<DATAPACKET Version=\"2.0\">\r\n"
    "  <METADATA>\r\n"
    "    <FIELDS>\r\n";
// Metadata of the numbered datasets: NAME as a string of width 10 and QTY as i4, then the opening
// of ROWDATA.
const char* kPacketNumberedMeta =
    "      <FIELD attrname=\"NAME\" fieldtype=\"string\" WIDTH=\"10\"/>\r\n"
    "      <FIELD attrname=\"QTY\" fieldtype=\"i4\"/>\r\n"
    "    </FIELDS>\r\n"
    "    <PARAMS LCID=\"1033\"/>\r\n"
    "  </METADATA>\r\n"
    "  <ROWDATA>\r\n";
const char* kPacketClosing = "  </ROWDATA>\r\n</DATAPACKET>\r\n";
// The simple form starts with the UTF-8 byte-order mark EF BB BF and uses ROWDATA as its root.
const char* kSimpleHead = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ROWDATA>\r\n";
const char* kSimpleClosing = "</ROWDATA>\r\n";

// Packet ROW lines for records from..to, record i having NAME "r<i>" and QTY i.
std::string PacketRows(int from, int to) {
  std::string rows;
  for (int i = from; i <= to; ++i)
    rows += "    <ROW NAME=\"r" + std::to_string(i) + "\" QTY=\"" + std::to_string(i) + "\"/>\r\n";
  return rows;
}

// The same records in the simple form, one child element per field.
std::string SimpleRows(int from, int to) {
  std::string rows;
  for (int i = from; i <= to; ++i)
    rows += "  <ROW>\r\n    <NAME>r" + std::to_string(i) + "</NAME>\r\n    <QTY>" +
            std::to_string(i) + "</QTY>\r\n  </ROW>\r\n";
  return rows;
}

// Takes ownership of a libxml2 string: copies it, frees it, and turns null into an empty string.
std::string Text(xmlChar* text) {
  std::string result = text == nullptr ? std::string() : reinterpret_cast<const char*>(text);
  xmlFree(text);
  return result;
}

// The ROW elements under ROWDATA, read by libxml2: attributes (data packets) or child
// elements (simple XML), each as name -> value in document order.
std::vector<TXmlRow> ParsedRows(const std::string& path, bool attributes) {
  std::vector<TXmlRow> rows;
  // XML_PARSE_NONET keeps the parser off the network; a file that does not parse is a test failure
  // and yields no rows.
  xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
  if (doc == nullptr) {
    ADD_FAILURE() << "libxml2 cannot parse " << path;
    return rows;
  }
  xmlNodePtr rowData = xmlDocGetRootElement(doc);
  // A data packet's root is DATAPACKET, so ROWDATA is looked up among its children; in the simple
  // form the root is ROWDATA itself. Without a ROWDATA child the pointer ends null and no rows are
  // read.
  if (attributes) {
    for (rowData = rowData->children; rowData != nullptr; rowData = rowData->next)
      if (rowData->type == XML_ELEMENT_NODE && xmlStrEqual(rowData->name, BAD_CAST "ROWDATA"))
        break;
  }
  for (xmlNodePtr row = rowData ? rowData->children : nullptr; row != nullptr; row = row->next) {
    // Skips the whitespace text nodes that the CR LF layout puts between elements.
    if (row->type != XML_ELEMENT_NODE) continue;
    TXmlRow values;
    if (attributes) {
      for (xmlAttrPtr a = row->properties; a != nullptr; a = a->next)
        values.emplace_back(reinterpret_cast<const char*>(a->name),
                            Text(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a))));
    } else {
      for (xmlNodePtr e = row->children; e != nullptr; e = e->next)
        if (e->type == XML_ELEMENT_NODE)
          values.emplace_back(reinterpret_cast<const char*>(e->name), Text(xmlNodeGetContent(e)));
    }
    rows.push_back(std::move(values));
  }
  xmlFreeDoc(doc);
  return rows;
}

void ExpectWellFormed(const std::string& path) {
  std::string out;
  // The path is quoted for the shell, and xmllint's output is shown when the check fails.
  EXPECT_EQ(RunCommand("xmllint --noout '" + path + "' 2>&1", &out), 0) << out;
}

// The typed rows without the values that are left out.
std::vector<TXmlRow> NonEmptyTypedRows() {
  std::vector<TXmlRow> rows = TypedXmlRows();
  // The exporters leave out null and empty values, as the bare ROW of the second typed record
  // shows, so empty pairs are dropped before comparing.
  for (TXmlRow& row : rows)
    std::erase_if(row, [](const auto& value) { return value.second.empty(); });
  return rows;
}

class XmlExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineLocale() = TxbLocale();
    SetAnsiCodePage(1252);
    options.Settings = PlainSettings();
  }
  EngineSettingsGuard guard;
  TempDir dir;
  TExportOptions options;
};

TEST_F(XmlExportTest, DataPacketBytes) {
  auto data = MakeTypedDataSet();
  data->FieldByName("I").SetRequired(true);
  data->FieldByName("C").SetReadOnly(true);
  std::string fileName = dir.File("typed");
  EXPECT_EQ(ExportToDataPacketXml(data.get(), fileName, options).Rows, 3);
  // A name without an extension gets ".XML" added in upper case.
  EXPECT_EQ(fileName, dir.File("typed.XML"));
  // In attributes CR and LF become &#13;&#10;, quotes &quot; and tab &#9;. The all-empty second
  // record is a bare <ROW/>, and the empty SI, WD, B and T of the third record are left out. The
  // time-only T is written on date 1899-12-30, and the money field C has two decimals.
  const std::string expected =
      std::string(kPacketHead) +
      "      <FIELD attrname=\"S\" fieldtype=\"string\" WIDTH=\"10\"/>\r\n"
      "      <FIELD attrname=\"W\" fieldtype=\"string\" WIDTH=\"8\"/>\r\n"
      "      <FIELD attrname=\"I\" fieldtype=\"i4\" required=\"true\"/>\r\n"
      "      <FIELD attrname=\"SI\" fieldtype=\"i4\"/>\r\n"
      "      <FIELD attrname=\"WD\" fieldtype=\"i4\"/>\r\n"
      "      <FIELD attrname=\"AI\" fieldtype=\"i4\" SUBTYPE=\"Autoinc\"/>\r\n"
      "      <FIELD attrname=\"F\" fieldtype=\"r8\"/>\r\n"
      "      <FIELD attrname=\"B\" fieldtype=\"r8\"/>\r\n"
      "      <FIELD attrname=\"C\" fieldtype=\"r8\" SUBTYPE=\"Money\" readonly=\"true\"/>\r\n"
      "      <FIELD attrname=\"L\" fieldtype=\"boolean\"/>\r\n"
      "      <FIELD attrname=\"D\" fieldtype=\"date\"/>\r\n"
      "      <FIELD attrname=\"T\" fieldtype=\"time\"/>\r\n"
      "      <FIELD attrname=\"DT\" fieldtype=\"datetime\"/>\r\n"
      "      <FIELD attrname=\"M\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\" WIDTH=\"80\"/>\r\n"
      "      <FIELD attrname=\"WM\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\" WIDTH=\"80\"/>\r\n"
      "    </FIELDS>\r\n"
      "    <PARAMS LCID=\"1033\"/>\r\n"
      "  </METADATA>\r\n"
      "  <ROWDATA>\r\n"
      "    <ROW S=\"Smith\" W=\"\xC5\x81\xC3\xB3\x64\xC5\xBA\" I=\"42\" SI=\"-7\" WD=\"65535\" "
      "AI=\"1\" F=\"3.5\" B=\"12.5\" C=\"1234.50\" L=\"TRUE\" D=\"2024-01-31T00:00:00\" "
      "T=\"1899-12-30T13:45:10\" DT=\"2024-01-31T13:45:10\" M=\"line1&#13;&#10;line2\" "
      "WM=\"wide\"/>\r\n"
      "    <ROW/>\r\n"
      "    <ROW S=\"say &quot;hi&quot;\" W=\"a,b;c&#9;d\" I=\"-1\" AI=\"3\" F=\"-0.25\" "
      "C=\"0.00\" L=\"FALSE\" D=\"1999-12-31T00:00:00\" DT=\"2000-01-01T00:00:00\" "
      "M=\"&lt;b&gt;&amp;amp;&lt;/b&gt; &gt; x\" WM=\"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5"
      "\xD1\x82, \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x8E\x89\"/>\r\n" +
      kPacketClosing;
  EXPECT_EQ(ReadFileText(fileName), expected);
  ExpectWellFormed(fileName);
  // Reading the file back checks that the escapes restore the original values.
  EXPECT_EQ(ParsedRows(fileName, true), NonEmptyTypedRows());
}

TEST_F(XmlExportTest, MemoWidthComesFromTheCurrentRecord) {
  TMemDataSet data;
  data.FieldDefs().Add("NOTE", TFieldType::ftMemo);
  data.Open();
  // The second memo is longer, so the WIDTH shows which record it came from.
  for (size_t length : {10u, 95u}) {
    data.Append();
    data.FieldByName("NOTE").SetAsString(std::string(length, 'x'));
    data.Post();
  }
  std::string fileName = dir.File("memo.xml");
  ExportToDataPacketXml(&data, fileName, options);  // on the record of 95 characters
  EXPECT_NE(ReadFileText(fileName).find("SUBTYPE=\"Text\" WIDTH=\"95\"/>"), std::string::npos);
}

// Visual FoxPro varbinary and blob values go into both XML forms in base64, declared as the
// binary fields of client datasets are; a null or empty value is left out like any other.
TEST_F(XmlExportTest, VarbinaryAndBlobValuesAreWrittenInBase64) {
  // The table is created on disk in the temporary folder with RAW, PIC and a five-character NOTE.
  TxbTable table;
  table.SetDatabaseName(dir.Path());
  table.SetTableName("BIN");
  TxbTableCreate create;
  create.DbfTable = &table;
  create.DbfType = TCreateDbfType::VFP3;
  create.CreateFields = {"RAW;Q;8;0", "PIC;W;4;0;N", "NOTE;C;5;0"};
  ASSERT_TRUE(create.Execute());
  table.Append();
  // The value holds a zero byte, so its length is given explicitly; without it the string would
  // end at the zero.
  table.FieldByName("RAW").SetAsString(std::string("\x00\x01\xFF", 3));
  table.FieldByName("PIC").SetAsString(std::string("\x89PNG\x00\x01", 6));
  table.FieldByName("NOTE").SetAsString("a");
  table.Post();
  // The second record sets only NOTE, so RAW and PIC are null and left out of its ROW in both
  // forms.
  table.Append();
  table.FieldByName("NOTE").SetAsString("b");
  table.Post();
  std::string packet = dir.File("bin.xml");
  EXPECT_EQ(ExportToDataPacketXml(&table, packet, options).Rows, 2);
  const std::string text = ReadFileText(packet);
  // Both binary fields are declared as bin.hex with SUBTYPE Binary and no WIDTH, while NOTE keeps
  // its string width 5.
  EXPECT_NE(text.find("      <FIELD attrname=\"RAW\" fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"/>\r\n"
                      "      <FIELD attrname=\"PIC\" fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"/>\r\n"
                      "      <FIELD attrname=\"NOTE\" fieldtype=\"string\" WIDTH=\"5\"/>\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("    <ROW RAW=\"AAH/\" PIC=\"iVBORwAB\" NOTE=\"a\"/>\r\n"
                      "    <ROW NOTE=\"b\"/>\r\n"),
            std::string::npos)
      << text;
  std::string simple = dir.File("bin-simple.xml");
  // The simple form carries the same base64 text as element content.
  ExportToSimpleXml(&table, simple, options);
  EXPECT_EQ(ParsedRows(simple, false),
            (std::vector<TXmlRow>{{{"RAW", "AAH/"}, {"PIC", "iVBORwAB"}, {"NOTE", "a"}},
                                  {{"NOTE", "b"}}}));
}

// Unlike attributes, element content keeps quotes, tabs and LF as they are and escapes only CR as
// &#13;; the empty record becomes a ROW element with nothing inside.
TEST_F(XmlExportTest, SimpleXmlBytes) {
  auto data = MakeTypedDataSet();
  std::string fileName = dir.File("typed.sxml");
  EXPECT_EQ(ExportToSimpleXml(data.get(), fileName, options).Rows, 3);
  std::string expected = std::string(kSimpleHead) +
                         "  <ROW>\r\n"
                         "    <S>Smith</S>\r\n"
                         "    <W>\xC5\x81\xC3\xB3\x64\xC5\xBA</W>\r\n"
                         "    <I>42</I>\r\n"
                         "    <SI>-7</SI>\r\n"
                         "    <WD>65535</WD>\r\n"
                         "    <AI>1</AI>\r\n"
                         "    <F>3.5</F>\r\n"
                         "    <B>12.5</B>\r\n"
                         "    <C>1234.50</C>\r\n"
                         "    <L>TRUE</L>\r\n"
                         "    <D>2024-01-31T00:00:00</D>\r\n"
                         "    <T>1899-12-30T13:45:10</T>\r\n"
                         "    <DT>2024-01-31T13:45:10</DT>\r\n"
                         "    <M>line1&#13;\nline2</M>\r\n"
                         "    <WM>wide</WM>\r\n"
                         "  </ROW>\r\n"
                         "  <ROW>\r\n"
                         "  </ROW>\r\n"
                         "  <ROW>\r\n"
                         "    <S>say \"hi\"</S>\r\n"
                         "    <W>a,b;c\td</W>\r\n"
                         "    <I>-1</I>\r\n"
                         "    <AI>3</AI>\r\n"
                         "    <F>-0.25</F>\r\n"
                         "    <C>0.00</C>\r\n"
                         "    <L>FALSE</L>\r\n"
                         "    <D>1999-12-31T00:00:00</D>\r\n"
                         "    <DT>2000-01-01T00:00:00</DT>\r\n"
                         "    <M>&lt;b&gt;&amp;amp;&lt;/b&gt; &gt; x</M>\r\n"
                         "    <WM>\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, "
                         "\xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x8E\x89</WM>\r\n"
                         "  </ROW>\r\n" +
                         kSimpleClosing;
  EXPECT_EQ(ReadFileText(fileName), expected);
  ExpectWellFormed(fileName);
  EXPECT_EQ(ParsedRows(fileName, false), NonEmptyTypedRows());
}

TEST_F(XmlExportTest, AppendReplacesTheClosingLines) {
  struct Row {
    bool Simple;
    std::string Expected;
  };
  // After two records, appending three more keeps one head and one metadata block, continues with
  // r1 to r3 and ends with a single closing.
  const Row rows[] = {
      {false, kPacketHead + std::string(kPacketNumberedMeta) + PacketRows(1, 2) + PacketRows(1, 3) +
                  kPacketClosing},
      {true, kSimpleHead + SimpleRows(1, 2) + SimpleRows(1, 3) + kSimpleClosing},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Simple);
    // Both exporters share one signature, so each case picks the function to call.
    auto export_ = row.Simple ? ExportToSimpleXml : ExportToDataPacketXml;
    std::string fileName = dir.File(row.Simple ? "s.xml" : "p.xml");
    auto data = MakeNumberedDataSet(2);
    // The fixture's options persist across the loop, so without this reset the second case's first
    // export would run in append mode.
    options.Append = false;
    export_(data.get(), fileName, options);
    auto more = MakeNumberedDataSet(3);
    options.Append = true;
    EXPECT_EQ(export_(more.get(), fileName, options).Rows, 3);
    EXPECT_EQ(ReadFileText(fileName), row.Expected);
    ExpectWellFormed(fileName);
    // Five rows parse back: two from the first export and three appended.
    EXPECT_EQ(ParsedRows(fileName, !row.Simple).size(), 5u);
  }
}

TEST_F(XmlExportTest, AppendRefusesAFileOfTheOtherForm) {
  auto data = MakeNumberedDataSet(1);
  std::string fileName = dir.File("p.xml");
  ExportToDataPacketXml(data.get(), fileName, options);
  const std::string before = ReadFileText(fileName);
  options.Append = true;
  // Appending the simple form to a data packet throws, and the file is left byte for byte as it
  // was.
  EXPECT_THROW(ExportToSimpleXml(data.get(), fileName, options), EDatabaseError);
  EXPECT_EQ(ReadFileText(fileName), before);
}

TEST_F(XmlExportTest, CancelledExportStillWritesTheFooter) {
  for (bool simple : {false, true}) {
    SCOPED_TRACE(simple);
    auto data = MakeNumberedDataSet(4);
    TRecordingSink sink;
    // The Esc at the third poll is answered yes; two rows are written and the closing lines still
    // follow, so the file stays well-formed.
    sink.EscAtPoll = {3};
    sink.Answers = {true};
    options.Progress = &sink;
    std::string fileName = dir.File("c.xml");
    const TExportResult result =
        (simple ? ExportToSimpleXml : ExportToDataPacketXml)(data.get(), fileName, options);
    EXPECT_TRUE(result.Cancelled);
    EXPECT_EQ(result.Rows, 2);
    ExpectWellFormed(fileName);
    EXPECT_EQ(ParsedRows(fileName, !simple).size(), 2u);
  }
}

TEST_F(XmlExportTest, FieldNamesBecomeValidDistinctXmlNames) {
  // Field names of text and SQL sources need not be XML names; raw ones would make files that
  // XML readers reject (or duplicate attributes once made valid).
  TMemDataSet data;
  const char* names[] = {"Unit Price",        "1st", "a:b", "Unit_Price", "-x",
                         "\xC3\xA9t\xC3\xA9", "n.o"};
  for (const char* name : names) data.FieldDefs().Add(name, TFieldType::ftString, 5);
  data.Open();
  data.Append();
  for (int i = 0; i < data.FieldCount(); ++i) data.Fields(i).SetAsString(std::to_string(i));
  data.Post();
  // Spaces and colons become underscores, and a name starting with a digit or hyphen gets a
  // leading underscore. The field named "Unit_Price" becomes "Unit_Price_2" because the converted
  // "Unit Price" already took that name. Letters beyond ASCII and dots are kept.
  const TXmlRow expected = {{"Unit_Price", "0"},   {"_1st", "1"}, {"a_b", "2"},
                            {"Unit_Price_2", "3"}, {"_-x", "4"},  {"\xC3\xA9t\xC3\xA9", "5"},
                            {"n.o", "6"}};
  for (bool simple : {false, true}) {
    SCOPED_TRACE(simple);
    std::string fileName = dir.File(simple ? "names-simple.xml" : "names-packet.xml");
    (simple ? ExportToSimpleXml : ExportToDataPacketXml)(&data, fileName, options);
    ExpectWellFormed(fileName);
    const std::vector<TXmlRow> rows = ParsedRows(fileName, !simple);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], expected);
    if (!simple) {
      // The metadata uses the same renamed attribute names as the rows.
      EXPECT_NE(ReadFileText(fileName).find("<FIELD attrname=\"Unit_Price_2\""), std::string::npos);
    }
  }
}

TEST_F(XmlExportTest, ErrorsOfTheRunAreExportErrors) {
  auto data = MakeNumberedDataSet(2);
  // Reading QTY's text throws on every record.
  data->FieldByName("QTY").OnGetText = [](const TField&, std::string&, bool) {
    throw EDatabaseError("cannot read");
  };
  std::string fileName = dir.File("e.xml");
  try {
    ExportToSimpleXml(data.get(), fileName, options);
    ADD_FAILURE() << "no error";
  } catch (const EDatabaseError& e) {
    // The field's message is wrapped with an "Error of Export:" prefix and CR LF.
    EXPECT_STREQ(e.what(), "Error of Export:\r\ncannot read");
  }
  // The failed export leaves the dataset on record 1.
  EXPECT_EQ(data->RecNo(), 1);
}

}  // namespace
}  // namespace orvane::test
