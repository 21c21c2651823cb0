/*
 * Reads non-DBF inputs (CSV, TAB, HTML and XML kinds) as datasets for import and for the info,
 * record and count commands. InputSourceKind picks the kind from --format or from the path.
 * OpenSourceInput checks that text and HTML files exist, ensures a schema.ini section for them,
 * then opens the dataset. The print functions write a description, the records as CSV, or the
 * count to standard output. CheckEveryRecord and CheckValuesFit walk the source once and leave it
 * on its first record.
 */
#include "cli/cli_sources.h"

#include <filesystem>
#include <iostream>
#include <sstream>

#include "cli/cli_dataset.h"
#include "cli/cli_output.h"
#include "export/export_values.h"
#include "export/schema_ini.h"

namespace orvane::cli {

namespace {

const char* KindName(TSourceFileKind kind) {
  switch (kind) {
    case TSourceFileKind::Csv:
      return "CSV text";
    case TSourceFileKind::Tab:
      return "TAB text";
    case TSourceFileKind::Html:
      return "HTML table";
    case TSourceFileKind::DataPacket:
      return "XML data packet";
    case TSourceFileKind::Cds:
      return "client data set (XML)";
    case TSourceFileKind::AdoXml:
      return "ADO XML";
    case TSourceFileKind::None:
      break;
  }
  // TSourceFileKind::None has no name and yields "".
  return "";
}

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

TSourceFileKind InputSourceKind(const std::string& command, const std::string& path,
                                const std::string& formatOption) {
  // Without --format the kind comes from the path.
  if (formatOption.empty()) return SourceFileKindOfPath(path);
  // "dbf" in any case yields None, meaning a DBF table rather than a source file. Any other format
  // that maps to None is refused below.
  if (LowerAscii(formatOption) == "dbf") return TSourceFileKind::None;
  const TSourceFileKind kind = SourceFileKindOfFormat(formatOption, path);
  if (kind == TSourceFileKind::None)
    throw EUsage(command + ": the input format must be csv, tab, html, xml, cds or dbf, not '" +
                 formatOption + "'");
  return kind;
}

std::unique_ptr<TSourceDataSet> OpenSourceInput(const std::string& path, TSourceFileKind kind) {
  const std::string absolute = std::filesystem::absolute(path).string();
  // Only text and HTML inputs are checked for existence and get a schema.ini section ensured, with
  // default export settings; XML kinds are opened directly.
  if (IsTextKind(kind) || kind == TSourceFileKind::Html) {
    if (!std::filesystem::exists(absolute)) throw EFailure(path + ": no such file");
    EnsureSchemaIniSection(absolute, kind == TSourceFileKind::Html, kind == TSourceFileKind::Tab,
                           false, TExportSettings::Defaults());
  }
  auto data = CreateSourceDataSet(kind, absolute);
  data->Open();
  return data;
}

void CheckEveryRecord(TDataSet& data) {
  // The loop body is empty: any error raised while stepping through a record escapes from here,
  // before the caller uses the rewound dataset.
  for (data.First(); !data.Eof(); data.Next()) {
  }
  data.First();
}

void CheckValuesFit(TDataSet& source, TDataSet& destination, const std::string& fileName) {
  struct TPair {
    const TField* From;
    TValueKind Kind;
  };
  std::vector<TPair> pairs;
  for (int i = 0; i < source.FieldCount(); ++i) {
    const TField& field = source.Fields(i);
    // Only source fields holding text can fail to convert, so only they are checked.
    if (FieldTypeValueKind(field.DataType()) != TValueKind::vkText) continue;
    TField* target = destination.FindField(field.FieldName());
    if (target == nullptr) {
      try {
        // When the plain name has no counterpart, the name's safe form is tried next.
        target = destination.FindField(MakeSafeName(field.FieldName()));
      } catch (const std::exception&) {
        // A name without a safe form has no counterpart, as in the transfer.
      }
    }
    // A source field with no destination field counts as text and is skipped.
    const TValueKind kind = target ? FieldTypeValueKind(target->DataType()) : TValueKind::vkText;
    if (kind != TValueKind::vkText && kind != TValueKind::vkNull) pairs.push_back({&field, kind});
  }
  if (pairs.empty()) return;
  // Rows count data records from 1, without the header, so row 3 is the third record.
  int row = 1;
  for (source.First(); !source.Eof(); source.Next(), ++row) {
    for (const TPair& pair : pairs) {
      // Null values are skipped, since they need no conversion.
      if (pair.From->IsNull()) continue;
      const TValue text(pair.From->AsString());
      try {
        if (pair.Kind == TValueKind::vkBoolean) text.AsBoolean();
        if (pair.Kind == TValueKind::vkInteger) text.AsInteger();
        if (pair.Kind == TValueKind::vkFloat) text.AsFloat();
        if (pair.Kind == TValueKind::vkDateTime) text.AsDateTime();
      } catch (const std::exception& e) {
        // The message names the file, row and column, as "in.csv: row 3, column AGE: " followed by
        // the conversion error.
        throw EFailure(fileName + ": row " + std::to_string(row) + ", column " +
                       pair.From->FieldName() + ": " + e.what());
      }
    }
  }
  // The source is rewound so that the transfer starts at its first record.
  source.First();
}

int PrintSourceInfo(const std::string& path, TSourceFileKind kind, bool json) {
  auto data = OpenSourceInput(path, kind);
  std::ostringstream o;
  if (json) {
    o << "{\"file\":" << JsonText(path) << ",\"kind\":" << JsonText(KindName(kind))
      << ",\"records\":" << data->RecordCount() << ",\"fields\":[";
    for (int i = 0; i < data->FieldCount(); ++i) {
      const TField& f = data->Fields(i);
      o << (i ? "," : "") << "{\"name\":" << JsonText(f.FieldName())
        << ",\"type\":" << JsonText(FieldTypeName(f.DataType())) << ",\"size\":" << f.Size() << "}";
    }
    o << "]}\n";
  } else {
    o << "File:     " << path << "\n"
      << "Kind:     " << KindName(kind) << "\n"
      << "Records:  " << data->RecordCount() << "\n"
      << "Fields:   " << data->FieldCount() << "\n";
    for (int i = 0; i < data->FieldCount(); ++i) {
      const TField& f = data->Fields(i);
      o << "  " << f.FieldName() << "  " << FieldTypeName(f.DataType());
      // A size of 0 is left out: the text shows only the type name, while JSON still writes
      // "size":0.
      if (f.Size() > 0) o << "(" << f.Size() << ")";
      o << "\n";
    }
  }
  std::cout << o.str();
  return 0;
}

int PrintSourceRecords(const std::string& path, TSourceFileKind kind, const std::string& fields,
                       long long limit) {
  auto data = OpenSourceInput(path, kind);
  std::vector<TField*> shown;
  if (fields.empty()) {
    for (int i = 0; i < data->FieldCount(); ++i) shown.push_back(&data->Fields(i));
  } else {
    for (const std::string& name : SplitFieldList(fields))
      shown.push_back(&data->FieldByName(name));
  }
  std::ostream& out = std::cout;
  std::vector<std::string> row;
  for (const TField* field : shown) row.push_back(field->FieldName());
  WriteCsvRow(out, row);
  long long printed = 0;
  // A negative limit prints every record, and a limit of 0 prints only the header row.
  for (data->First(); !data->Eof() && (limit < 0 || printed < limit); data->Next(), ++printed) {
    row.clear();
    for (const TField* field : shown) row.push_back(field->AsString());
    WriteCsvRow(out, row);
  }
  out.flush();
  return 0;
}

int CountSourceRecords(const std::string& path, TSourceFileKind kind) {
  auto data = OpenSourceInput(path, kind);
  std::cout << data->RecordCount() << '\n';
  std::cout.flush();
  return 0;
}

}  // namespace orvane::cli
