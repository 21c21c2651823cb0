/*
 * Maps a file's extension, or a format option, to a source kind, creates the matching reader and
 * builds the table reference text shown for a source. Only .XML files are opened here, to tell
 * data packets from ADO XML by their first bytes; every other kind follows from the name alone.
 * For HTML, both CreateSourceDataSet and SourceTableReference use the file's stem, the first as
 * the caption to look for.
 */
#include "sources/source_kind.h"

#include <libxml/xmlversion.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>

#include "dataset/unicode_text.h"
#include "sources/ado_xml.h"
#include "sources/data_packet.h"
#include "sources/delimited_text.h"
#include "sources/html_table.h"

namespace orvane {

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened counts as no data packet, so it falls to ADO XML; a file shorter
// than 128 bytes is checked over the bytes that were read.
bool NamesDataPacket(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  char head[128];
  const size_t n = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  std::string upper(head, n);
  // Only ASCII letters are upper-cased, which is enough to find DATAPACKET in any case.
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return upper.find("DATAPACKET") != std::string::npos;
}

bool PlainName(std::string_view name) {
  // A leading digit, or any character other than letters, digits, '_' and '#', calls for brackets;
  // '#' is allowed so that a reference such as data#csv stays unbracketed.
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (const char c : name) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !(c >= '0' && c <= '9') && c != '_' && c != '#') return false;
  }
  return true;
}

}  // namespace

TSourceFileKind SourceFileKindOfPath(const std::string& path) {
  // The format names are the extensions.
  const std::string ext = fs::path(path).extension().string();
  // The extension includes its dot, so a name without an extension gives None, and x.CSV passes
  // CSV.
  return ext.size() > 1 ? SourceFileKindOfFormat(ext.substr(1), path) : TSourceFileKind::None;
}

TSourceFileKind SourceFileKindOfFormat(std::string_view format, const std::string& path) {
  if (SameText(format, "csv")) return TSourceFileKind::Csv;
  if (SameText(format, "tab")) return TSourceFileKind::Tab;
  if (SameText(format, "html") || SameText(format, "htm")) return TSourceFileKind::Html;
  if (SameText(format, "cds")) return TSourceFileKind::Cds;
  if (SameText(format, "xml"))
    return NamesDataPacket(path) ? TSourceFileKind::DataPacket : TSourceFileKind::AdoXml;
  return TSourceFileKind::None;
}

bool IsTextKind(TSourceFileKind kind) {
  return kind == TSourceFileKind::Csv || kind == TSourceFileKind::Tab;
}

bool IsXmlKind(TSourceFileKind kind) {
  return kind == TSourceFileKind::DataPacket || kind == TSourceFileKind::AdoXml ||
         kind == TSourceFileKind::Cds;
}

std::unique_ptr<TSourceDataSet> CreateSourceDataSet(TSourceFileKind kind, const std::string& path) {
  std::unique_ptr<TSourceDataSet> data;
  switch (kind) {
    case TSourceFileKind::Csv:
    case TSourceFileKind::Tab:
      data = std::make_unique<TDelimitedTextDataSet>();
      break;
    case TSourceFileKind::Html: {
      auto html = std::make_unique<THtmlTableDataSet>();
      // The stem becomes the caption to look for: sales.html looks for a table captioned sales and
      // falls back to the first table.
      html->SetTableName(fs::path(path).stem().string());
      data = std::move(html);
      break;
    }
    case TSourceFileKind::DataPacket:
    case TSourceFileKind::Cds:
      data = std::make_unique<TDataPacketDataSet>();
      break;
    case TSourceFileKind::AdoXml:
      data = std::make_unique<TAdoXmlDataSet>();
      break;
    case TSourceFileKind::None:
      // DatabaseError raises here, so SetFileName below is reached only with a reader.
      DatabaseError(path + ": not a text, HTML or XML source");
  }
  data->SetFileName(path);
  return data;
}

std::string SourceTableReference(TSourceFileKind kind, const std::string& path) {
  const fs::path file(path);
  std::string name =
      kind == TSourceFileKind::Html ? file.stem().string() : file.filename().string();
  if (kind != TSourceFileKind::Html)
    for (char& c : name)
      if (c == '.') c = '#';
  return PlainName(name) ? name : "[" + name + "]";
}

std::vector<std::pair<std::string, std::string>> BuiltInReaders() {
  return {{"Text and HTML tables", "built in"},
          {"XML data packets and ADO XML", "built in"},
          {"libxml2", LIBXML_DOTTED_VERSION},
          {"zlib", zlibVersion()}};
}

}  // namespace orvane
