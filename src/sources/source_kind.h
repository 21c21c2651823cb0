#pragma once
// Which reader opens a file that is not an xBase table, and the names the program shows for
// such sources.
//
// Kinds by extension (any case): .CSV and .TAB delimited text, .HTM and .HTML HTML tables,
// .CDS client data sets (XML data packets), .XML data packets when the upper-case form of the
// file's first 128 bytes contains "DATAPACKET", any other .XML ADO persisted XML.
//
// Table reference (the table command text of text and HTML sources): for text files the file
// name with every "." replaced by "#" (data.csv -> data#csv), for HTML files the name without
// extension; either in brackets when it holds a character other than letters, digits and "_"
// (or starts with a digit).

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sources/source_dataset.h"

namespace orvane {

enum class TSourceFileKind : uint8_t { None, Csv, Tab, Html, DataPacket, AdoXml, Cds };

// The kind by the file's extension (and, for .XML, its first bytes); None for other files.
TSourceFileKind SourceFileKindOfPath(const std::string& path);
// The kind named by a format option: "csv", "tab", "html", "htm", "xml" (decided by the file's
// first bytes as above), "cds"; None for any other name.
TSourceFileKind SourceFileKindOfFormat(std::string_view format, const std::string& path);

bool IsTextKind(TSourceFileKind kind);  // Csv, Tab
bool IsXmlKind(TSourceFileKind kind);   // DataPacket, AdoXml, Cds

// A closed reader for path of the kind, its file name set (and, for HTML, the table name of
// the table reference). Requires kind != None.
std::unique_ptr<TSourceDataSet> CreateSourceDataSet(TSourceFileKind kind, const std::string& path);

std::string SourceTableReference(TSourceFileKind kind, const std::string& path);

// The readers and libraries this build contains, with their versions, for the driver report:
// ("Text and HTML tables", "built in"), ("XML data packets and ADO XML", "built in"),
// ("libxml2", "2.9.14"), ("zlib", "1.2.13").
std::vector<std::pair<std::string, std::string>> BuiltInReaders();

}  // namespace orvane
