// XML data packets (.XML, .CDS) and ADO persisted XML: our own data-packet export read back,
// packets and recordsets written by hand from the formats' descriptions (change logs, packed
// dates, every column type), and damaged files.

#include <gtest/gtest.h>

#include "../export/export_fixture.h"
#include "engine/core/code_page.h"
#include "engine/core/locale.h"
#include "export/xml_export.h"
#include "sources/ado_xml.h"
#include "sources/data_packet.h"
#include "sources/source_test_support.h"
#include "sources/xml_stream.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane::test {
namespace {

// Same setup as the HTML reader tests, with Open templated on the reader type, so one fixture
// serves both TDataPacketDataSet and TAdoXmlDataSet.
class XmlSourcesTest : public ::testing::Test {
 protected:
  void SetUp() override { EngineLocale() = TxbLocale(); }
  template <typename T>
  std::unique_ptr<T> Open(const std::string& name, const std::string& text) {
    WriteFileText(dir.File(name), text);
    auto data = std::make_unique<T>();
    data->SetFileName(dir.File(name));
    data->Open();
    return data;
  }
  EngineSettingsGuard guard;
  TempDir dir;
};

// The packet's METADATA carries the types, so AutoInc, Currency, Boolean, Time and Memo survive
// here, where the HTML read-back turned them into guessed types, and S keeps its size of 10.
TEST_F(XmlSourcesTest, OwnDataPacketExportReadsBackWithItsTypes) {
  auto source = MakeTypedDataSet();
  TExportOptions options;
  options.Settings = PlainSettings();
  std::string fileName = dir.File("typed.xml");
  ExportToDataPacketXml(source.get(), fileName, options);
  TDataPacketDataSet data;
  data.SetFileName(fileName);
  data.Open();
  EXPECT_EQ(
      FieldSignature(data),
      (std::vector<std::string>{"S:String", "W:String", "I:Integer", "SI:Integer", "WD:Integer",
                                "AI:AutoInc", "F:Float", "B:Float", "C:Currency", "L:Boolean",
                                "D:Date", "T:Time", "DT:DateTime", "M:Memo", "WM:Memo"}));
  EXPECT_EQ(data.FieldByName("S").Size(), 10);
  ExpectSameRecords(*source, data);
}

// Binary values of a packet (and of a bin.base64 recordset column) are base64: they read back
// as the bytes, and a value that is not base64 is an error of the file, not wrong bytes.
TEST_F(XmlSourcesTest, BinaryValuesAreBase64) {
  // The field is declared bin.hex, yet its values are read as base64. The blank inside "Zm9v YmE="
  // is skipped, and a ROW without the RAW attribute gives null.
  auto data = Open<TDataPacketDataSet>("bin.xml", R"(<?xml version="1.0" standalone="yes"?>
<DATAPACKET Version="2.0"><METADATA><FIELDS>
<FIELD attrname="RAW" fieldtype="bin.hex" SUBTYPE="Binary"/>
</FIELDS><PARAMS/></METADATA>
<ROWDATA><ROW RAW="AAH/"/><ROW RAW="Zm9v YmE="/><ROW/></ROWDATA></DATAPACKET>
)");
  EXPECT_EQ(data->FieldByName("RAW").AsString(), std::string("\x00\x01\xFF", 3));
  data->Next();
  EXPECT_EQ(data->FieldByName("RAW").AsString(), "fooba");
  data->Next();
  EXPECT_TRUE(data->FieldByName("RAW").IsNull());
  // The ADO form declares bin.base64 in the column's datatype and decodes to the same bytes.
  auto ado = Open<TAdoXmlDataSet>("bin-ado.xml", R"(<xml
  xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:rs='urn:schemas-microsoft-com:rowset'
  xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' xmlns:z='#RowsetSchema'>
<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>
<s:AttributeType name='RAW' rs:number='1'><s:datatype dt:type='bin.base64'/></s:AttributeType>
<s:extends type='rs:rowbase'/></s:ElementType></s:Schema>
<rs:data><z:row RAW='AAH/'/></rs:data></xml>
)");
  EXPECT_EQ(ado->FieldByName("RAW").AsString(), std::string("\x00\x01\xFF", 3));
  struct TCase {
    const char* Text;
    bool Valid;
  };
  // DecodeBase64 returns whether the whole text is base64. A short pad ("Zg="), three pad
  // characters ("Z==="), padding before more data ("Zg==Zg==") and a character outside the
  // alphabet ("!") all fail, while empty input is accepted.
  for (const TCase& c : {TCase{"Zg==", true}, TCase{"Zg=", false}, TCase{"Z===", false},
                         TCase{"Zg==Zg==", false}, TCase{"Zm9v!", false}, TCase{"", true}}) {
    std::string bytes;
    EXPECT_EQ(DecodeBase64(c.Text, bytes), c.Valid) << c.Text;
  }
}

const char* const kHandPacket = R"(<?xml version="1.0" standalone="yes"?>
<DATAPACKET Version="2.0"><METADATA><FIELDS>
<FIELD attrname="ID" fieldtype="i4" required="true"/>
<FIELD attrname="NAME" fieldtype="string" WIDTH="12"/>
<FIELD attrname="WNAME" fieldtype="string.uni" WIDTH="8"/>
<FIELD attrname="SMALL" fieldtype="i2"/>
<FIELD attrname="PRICE" fieldtype="fixed" WIDTH="10" DECIMALS="2"/>
<FIELD attrname="BORN" fieldtype="date"/>
<FIELD attrname="STAMP" fieldtype="dateTime"/>
<FIELD attrname="AT" fieldtype="time"/>
<FIELD attrname="OK" fieldtype="boolean"/>
<FIELD attrname="NOTE" fieldtype="bin.hex" SUBTYPE="Text" WIDTH="8"/>
</FIELDS><PARAMS CHANGE_LOG="1 0 4 2 0 8 3 0 2" LCID="1033"/></METADATA>
<ROWDATA>
<ROW ID="1" NAME="Tom &amp; Jerry" WNAME="&#x41F;&#x438;" SMALL="-3" PRICE="12.50" BORN="19991231" STAMP="20240131T13:45:10500" AT="08:30:00000" OK="TRUE" NOTE="a&#13;&#10;b"/>
<ROW RowState="1" ID="2" NAME="old name" SMALL="5"/>
<ROW RowState="8" NAME="new name"/>
<ROW RowState="4" ID="3" BORN="2024-02-29"/>
<ROW RowState="2" ID="4" NAME="deleted"/>
<ROW RowState="3" ID="5" NAME="deleted too"/>
</ROWDATA></DATAPACKET>
)";

TEST_F(XmlSourcesTest, HandWrittenPacketWithChangeLog) {
  // A .cds name is read by the same packet reader as .xml.
  auto data = Open<TDataPacketDataSet>("hand.cds", kHandPacket);
  EXPECT_EQ(FieldSignature(*data),
            (std::vector<std::string>{"ID:Integer", "NAME:String", "WNAME:WideString",
                                      "SMALL:Smallint", "PRICE:BCD", "BORN:Date", "STAMP:DateTime",
                                      "AT:Time", "OK:Boolean", "NOTE:Memo"}));
  EXPECT_TRUE(data->FieldByName("ID").Required());
  const std::vector<std::vector<std::string>> rows = RowTexts(*data, true);
  // Of the six ROWs, three records remain. The ROW with RowState 8 carries only NAME and ends up
  // in the record of ID 2, which keeps its SMALL of 5. The ROWs with RowState 2 and 3 are left
  // out.
  ASSERT_EQ(rows.size(), 3u);
  // Entities and character references come back as UTF-8, the fixed value "12.50" prints as
  // "12.5", and the date-time text drops the milliseconds that the value keeps.
  EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "Tom & Jerry", "\xD0\x9F\xD0\xB8", "-3", "12.5",
                                               "31.12.1999", "31.01.2024 13:45:10", "08:30:00",
                                               "True", "a\r\nb"}));
  EXPECT_EQ(rows[1][0], "2");
  EXPECT_EQ(rows[1][1], "new name");
  EXPECT_EQ(rows[1][3], "5");
  EXPECT_EQ(rows[2][0], "3");
  // Row 3's BORN was written "2024-02-29", so the dashed form is read as well, leap day included.
  EXPECT_EQ(rows[2][5], "29.02.2024");
  // That ROW has no NAME attribute, which makes the field null rather than empty.
  EXPECT_EQ(rows[2][1], "<null>");
  data->First();
  // 45322.0 is the value the engine gives 31.01.2024. The fraction is (13 * 3600 + 45 * 60 + 10.5)
  // / 86400 = 49510.5 / 86400, about 0.5730, so the 500 ms survive in the value.
  EXPECT_NEAR(data->FieldByName("STAMP").AsDateTime(),
              45322.0 + (13 * 3600 + 45 * 60 + 10.5) / 86400, 1e-9);
}

// A column with rs:name is known by that name, so c1 becomes "Full Name". rs:data mixes plain rows
// with insert, update (original and new row) and delete blocks.
const char* const kAdoRecordset = R"(<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'
  xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'
  xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>
<s:Schema id='RowsetSchema'>
  <s:ElementType name='row' content='eltOnly' rs:updatable='true'>
    <s:AttributeType name='ID' rs:number='1'>
      <s:datatype dt:type='int' dt:maxLength='4' rs:precision='10' rs:fixedlength='true' rs:maybenull='false'/>
    </s:AttributeType>
    <s:AttributeType name='c1' rs:name='Full Name' rs:number='2' rs:nullable='true'>
      <s:datatype dt:type='string' rs:dbtype='str' dt:maxLength='30'/>
    </s:AttributeType>
    <s:AttributeType name='Price' rs:number='3'>
      <s:datatype dt:type='number' rs:dbtype='currency' dt:maxLength='8' rs:precision='19'/>
    </s:AttributeType>
    <s:AttributeType name='Ratio' rs:number='4'><s:datatype dt:type='float' dt:maxLength='8'/></s:AttributeType>
    <s:AttributeType name='Born' rs:number='5'><s:datatype dt:type='dateTime' rs:dbtype='timestamp'/></s:AttributeType>
    <s:AttributeType name='Active' rs:number='6'><s:datatype dt:type='boolean' dt:maxLength='2'/></s:AttributeType>
    <s:AttributeType name='Notes' rs:number='7'><s:datatype dt:type='string' dt:maxLength='1073741823' rs:long='true'/></s:AttributeType>
    <s:AttributeType name='Small' rs:number='8'><s:datatype dt:type='i2'/></s:AttributeType>
    <s:extends type='rs:rowbase'/>
  </s:ElementType>
</s:Schema>
<rs:data>
  <z:row ID='1' c1='Smith &amp; Sons' Price='12.3400' Ratio='1.5E-3' Born='2001-02-03T04:05:06' Active='True' Notes='line1&#x0D;&#x0A;line2' Small='-2'/>
  <z:row ID='2'/>
  <rs:insert><z:row ID='3' c1='inserted' Active='False'/></rs:insert>
  <rs:update><rs:original><z:row ID='4' c1='before'/></rs:original><z:row ID='4' c1='after'/></rs:update>
  <rs:delete><z:row ID='5' c1='gone'/></rs:delete>
</rs:data>
</xml>
)";

TEST_F(XmlSourcesTest, AdoRecordsetWrittenFromTheFormatDescription) {
  auto data = Open<TAdoXmlDataSet>("ado.xml", kAdoRecordset);
  // dt:maxLength 30 gives Full Name its size, rs:dbtype currency makes Price a Currency field, and
  // rs:long makes Notes a Memo.
  EXPECT_EQ(FieldSignature(*data),
            (std::vector<std::string>{"ID:Integer", "Full Name:String", "Price:Currency",
                                      "Ratio:Float", "Born:DateTime", "Active:Boolean",
                                      "Notes:Memo", "Small:Smallint"}));
  EXPECT_EQ(data->FieldByName("Full Name").Size(), 30);
  // Inserted rows count as records, an update yields its row after rs:original, and a deleted row
  // yields none. The row with ID 2 holds only its ID and is null everywhere else.
  EXPECT_EQ(RowTexts(*data, true),
            (std::vector<std::vector<std::string>>{
                {"1", "Smith & Sons", "12.34", "0.0015", "03.02.2001 04:05:06", "True",
                 "line1\r\nline2", "-2"},
                {"2", "<null>", "<null>", "<null>", "<null>", "<null>", "<null>", "<null>"},
                {"3", "inserted", "<null>", "<null>", "<null>", "False", "<null>", "<null>"},
                {"4", "after", "<null>", "<null>", "<null>", "<null>", "<null>", "<null>"}}));
}

TEST_F(XmlSourcesTest, DamagedFilesAreClearErrors) {
  struct TBad {
    const char* Name;
    bool Ado;
    std::string Text;
    // dir.File joins this text to the test folder, giving the whole expected message.
    std::string Error;  // after "<folder>/"
  };
  const std::string fields =
      "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/></FIELDS></METADATA>";
  const TBad cases[] = {
      {"unknown field type", false,
       "<DATAPACKET>\n<METADATA><FIELDS>\n<FIELD attrname=\"N\" "
       "fieldtype=\"nested\"/></FIELDS></METADATA></DATAPACKET>",
       "b.xml: line 3: the field 'N' has the unknown type 'nested'"},
      {"invalid XML", false, fields + "<ROWDATA>\n<ROW A=\"1\">\n</ROWDATA></DATAPACKET>",
       "b.xml: line 3: Opening and ending tag mismatch: ROW line 2 and ROWDATA"},
      {"not a packet", false, "<root/>", "b.xml: line 1: no DATAPACKET in this file"},
      {"row attribute without field", false,
       fields + "<ROWDATA><ROW B=\"1\"/></ROWDATA></DATAPACKET>",
       "b.xml: line 1: the ROW attribute 'B' names no field of the METADATA"},
      {"bad value", false, fields + "<ROWDATA><ROW A=\"1\"/><ROW A=\"x\"/></ROWDATA></DATAPACKET>",
       "b.xml: row 2, column A: 'x' is not a valid integer value"},
      {"binary client data set", false, std::string("\x96\x19\xE0\xBD\x01\x00\x00\x00", 8),
       "b.xml: binary client data sets are not supported; save the file as XML"},
      {"not ADO", true, "<xml><a/></xml>", "b.xml: no ADO recordset schema in this file"},
      {"unknown ADO type", true,
       "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' "
       "xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'>\n"
       "<s:Schema><s:ElementType><s:AttributeType name='A'>\n<s:datatype "
       "dt:type='variant'/></s:AttributeType></s:ElementType></s:Schema></xml>",
       "b.xml: line 3: the column 'A' has the unknown type 'variant'"},
      {"truncated packet", false,
       fields + "<ROWDATA>\n<ROW A=\"1\"/>\n<ROW A=", "b.xml: line 3: AttValue: \" or ' expected"},
  };
  for (const TBad& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every row is read as well as opened, so a case fails wherever the reader detects the fault,
    // at Open or while moving through rows; the bad value sits in row 2.
    const std::string error = ErrorOf([&] {
      if (c.Ado)
        RowTexts(*Open<TAdoXmlDataSet>("b.xml", c.Text));
      else
        RowTexts(*Open<TDataPacketDataSet>("b.xml", c.Text));
    });
    EXPECT_EQ(error, dir.File(c.Error));
  }
}

}  // namespace
}  // namespace orvane::test
