/*
 * Reads XML files forward through libxml2's text reader and turns element and attribute text into
 * dataset values. TXmlStream owns the reader: callers step with Read and inspect the current node.
 * On an element they may look up or walk its attributes and then return to the element.
 * TXmlErrorSink records libxml2's first error, and Read raises it through DatabaseError with the
 * file name and line. The free functions read XML forms of dates, times, numbers, booleans and
 * base64 into TValue, giving a reason text instead of raising.
 */
#include "sources/xml_stream.h"

#include <libxml/xmlreader.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dataset/db_types.h"
#include "sources/text_values.h"

namespace orvane {

// Collects the first error libxml2 reports while the stream reads.
struct TXmlErrorSink {
  // Only the first error is kept and later reports are ignored. Trailing newlines and blanks are
  // trimmed so the message fits into one error line.
  static void OnError(void* self, xmlErrorPtr error) {
    auto* stream = static_cast<TXmlStream*>(self);
    if (error == nullptr || !stream->FError.empty()) return;
    std::string message = error->message != nullptr ? error->message : "malformed XML";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
      message.pop_back();
    stream->FError = message;
    stream->FErrorLine = error->line;
  }
};

namespace {

// Absent names and values come from libxml2 as null and become an empty view.
std::string_view View(const xmlChar* text) {
  return text == nullptr ? std::string_view()
                         : std::string_view(reinterpret_cast<const char*>(text));
}

}  // namespace

TXmlStream::TXmlStream(const std::string& fileName) : FFileName(fileName) {
  // The file is opened once with fopen only so that a missing or unreadable file is reported with
  // the system's reason from strerror before libxml2 opens it.
  std::FILE* probe = std::fopen(fileName.c_str(), "rb");
  if (probe == nullptr) DatabaseError(fileName + ": " + std::strerror(errno));
  std::fclose(probe);
  // XML_PARSE_NONET keeps the parser from fetching external resources over the network.
  // XML_PARSE_NOWARNING suppresses warnings.
  FReader = xmlReaderForFile(fileName.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOWARNING);
  if (FReader == nullptr) DatabaseError(fileName + ": cannot be read as XML");
  // The handler gets this object as its context pointer, and libxml2 keeps that pointer as long as
  // the reader lives.
  xmlTextReaderSetStructuredErrorHandler(FReader, &TXmlErrorSink::OnError, this);
}

TXmlStream::~TXmlStream() {
  if (FReader != nullptr) xmlFreeTextReader(FReader);
}

bool TXmlStream::Read() {
  // The reader returns 1 for a node, 0 at the end and below 0 on failure. A recorded error raises
  // even when the result is 1, and the sink's line is preferred over the parser's current line.
  const int result = xmlTextReaderRead(FReader);
  if (result < 0 || !FError.empty()) {
    DatabaseError(FFileName + ": line " + std::to_string(FErrorLine > 0 ? FErrorLine : Line()) +
                  ": " + (FError.empty() ? "malformed XML" : FError));
  }
  return result == 1;
}

bool TXmlStream::IsElement() const {
  return xmlTextReaderNodeType(FReader) == XML_READER_TYPE_ELEMENT;
}

bool TXmlStream::IsEndElement() const {
  return xmlTextReaderNodeType(FReader) == XML_READER_TYPE_END_ELEMENT;
}

bool TXmlStream::IsEmptyElement() const {
  return xmlTextReaderIsEmptyElement(FReader) == 1;
}

int TXmlStream::Depth() const {
  return xmlTextReaderDepth(FReader);
}

std::string_view TXmlStream::LocalName() const {
  return View(xmlTextReaderConstLocalName(FReader));
}

std::optional<std::string> TXmlStream::Attribute(std::string_view localName) const {
  std::optional<std::string> found;
  // From the element, this steps through its attributes, namespace declarations included, until
  // one matches. MoveToElement afterwards puts the reader back on the element, so the next lookup
  // starts again from the first attribute.
  while (!found && xmlTextReaderMoveToNextAttribute(FReader) == 1) {
    if (View(xmlTextReaderConstLocalName(FReader)) == localName)
      found = std::string(View(xmlTextReaderConstValue(FReader)));
  }
  xmlTextReaderMoveToElement(FReader);
  return found;
}

std::optional<std::string> TXmlStream::Attribute(std::string_view localName,
                                                 std::string_view namespaceUri) const {
  std::optional<std::string> found;
  while (!found && xmlTextReaderMoveToNextAttribute(FReader) == 1) {
    // The local name and the namespace URI must both match; an attribute in no namespace has an
    // empty URI here, so "" finds unprefixed attributes.
    if (View(xmlTextReaderConstLocalName(FReader)) == localName &&
        View(xmlTextReaderConstNamespaceUri(FReader)) == namespaceUri)
      found = std::string(View(xmlTextReaderConstValue(FReader)));
  }
  xmlTextReaderMoveToElement(FReader);
  return found;
}

bool TXmlStream::MoveToNextAttribute() {
  // Skips xmlns declarations, so a caller walking attributes sees data attributes only.
  while (xmlTextReaderMoveToNextAttribute(FReader) == 1) {
    if (xmlTextReaderIsNamespaceDecl(FReader) != 1) return true;
  }
  return false;
}

void TXmlStream::MoveToElement() {
  xmlTextReaderMoveToElement(FReader);
}

// The qualified name, prefix included, unlike LocalName.
std::string_view TXmlStream::AttributeName() const {
  return View(xmlTextReaderConstName(FReader));
}

std::string_view TXmlStream::AttributeValue() const {
  return View(xmlTextReaderConstValue(FReader));
}

int TXmlStream::Line() const {
  return xmlTextReaderGetParserLineNumber(FReader);
}

void TXmlStream::Fail(const std::string& reason) const {
  DatabaseError(FFileName + ": line " + std::to_string(Line()) + ": " + reason);
}

namespace {

// "hh:nn:ss" with optional ".fff" or packed "fff" milliseconds, and an optional "Z".
bool ReadXmlTime(std::string_view text, double& time) {
  // A trailing Z is dropped without any offset arithmetic; any other zone suffix makes the text
  // fail.
  if (!text.empty() && text.back() == 'Z') text.remove_suffix(1);
  if (text.size() < 8 || !ParseDateTimeWithFormat(text.substr(0, 8), "hh:nn:ss", time))
    return false;
  std::string_view rest = text.substr(8);
  // Milliseconds may follow a '.' or ',' or come packed right after the seconds. One to three
  // digits are scaled by their count, so "12:00:00.5" adds 500 ms.
  if (!rest.empty() && (rest.front() == '.' || rest.front() == ',')) rest.remove_prefix(1);
  if (rest.empty()) return true;
  int milliseconds = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), milliseconds);
  if (error != std::errc() || end != rest.data() + rest.size() || rest.size() > 3) return false;
  time += milliseconds * std::pow(10.0, 3 - static_cast<double>(rest.size())) / 86400000.0;
  return true;
}

bool ReadXmlDateTime(std::string_view text, double& serial) {
  // A ':' at index 2 marks a time alone, which reads as a serial below 1.
  if (text.size() >= 8 && text[2] == ':') {
    serial = 0;
    return ReadXmlTime(text, serial);
  }
  // A '-' at index 4 selects "yyyy-mm-dd"; otherwise the compact eight-digit "yyyymmdd" is tried.
  size_t dateLength = text.size() >= 10 && text[4] == '-' ? 10 : 8;
  if (text.size() < dateLength ||
      !ParseDateTimeWithFormat(text.substr(0, dateLength),
                               dateLength == 10 ? "yyyy-mm-dd" : "yyyymmdd", serial))
    return false;
  std::string_view rest = text.substr(dateLength);
  if (rest.empty()) return true;
  if (rest.front() != 'T' && rest.front() != ' ') return false;
  double time = 0;
  if (!ReadXmlTime(rest.substr(1), time)) return false;
  // A negative serial carries its time fraction with the same sign, so the time is subtracted
  // there: day -1 at 06:00 gives -1.25.
  serial += serial < 0 ? -time : time;
  return true;
}

}  // namespace

// Each group of four digits becomes three bytes, taken from the top of the 24-bit group. '='
// counts as a zero digit and drops one byte of its group, so a group ending in "==" keeps one byte
// and one ending in "=" keeps two. Blanks and line breaks are skipped anywhere.
bool DecodeBase64(std::string_view text, std::string& bytes) {
  bytes.clear();
  uint32_t group = 0;
  int count = 0;    // digits in the group
  int padding = 0;  // '=' seen
  for (const char c : text) {
    int digit = -1;
    if (c >= 'A' && c <= 'Z') digit = c - 'A';
    if (c >= 'a' && c <= 'z') digit = c - 'a' + 26;
    if (c >= '0' && c <= '9') digit = c - '0' + 52;
    if (c == '+') digit = 62;
    if (c == '/') digit = 63;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '=') {
      // Padding needs at least two real digits in its group, and a padding sign that starts a
      // group is refused.
      if (count < 2) return false;
      ++padding;
      digit = 0;
    } else if (digit < 0 || padding > 0) {
      return false;  // no base64 digit, or a digit after the padding
    }
    group = group << 6 | static_cast<uint32_t>(digit);
    if (++count < 4) continue;
    const int kept = 3 - padding;
    for (int k = 0; k < kept; ++k) bytes += static_cast<char>((group >> (16 - 8 * k)) & 0xFF);
    group = 0;
    count = 0;
  }
  // A final group of fewer than four digits is refused.
  return count == 0;
}

bool ReadBase64Value(std::string_view text, TValue& value, std::string& reason) {
  std::string bytes;
  if (!DecodeBase64(text, bytes)) {
    // At most 40 characters of the text are quoted in the reason.
    reason = "'" + std::string(text.substr(0, 40)) + "' is not valid base64";
    return false;
  }
  value = TValue(std::move(bytes));
  return true;
}

bool ReadXmlValue(std::string_view text, TFieldType type, TValue& value, std::string& reason) {
  const std::string quoted = "'" + std::string(text) + "'";
  const auto fail = [&](const char* kind) {
    reason = quoted + " is not a valid " + kind;
    return false;
  };
  switch (FieldTypeValueKind(type)) {
    case TValueKind::vkText:
      value = TValue(text);
      return true;
    case TValueKind::vkBoolean:
      // The Bit reader with a default format accepts true/false, yes/no, on/off and 1/0/-1. A
      // blank text reads as null there and is refused here.
      if (!ReadTextValue(text, TTextColumnType::Bit, {}, value) || value.IsNull())
        return fail("boolean value");
      return true;
    case TValueKind::vkInteger: {
      int64_t integer = 0;
      // std::from_chars takes no leading '+' or blanks, so " 5" and "+5" are refused, as is an
      // empty text.
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), integer);
      if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return fail("integer value");
      value = TValue(integer);
      return true;
    }
    case TValueKind::vkFloat: {
      double number = 0;
      // Exponents and the words nan and inf are accepted, as std::from_chars reads them.
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
      if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return fail("floating point value");
      value = TValue(number);
      return true;
    }
    case TValueKind::vkDateTime: {
      double serial = 0;
      if (!ReadXmlDateTime(text, serial)) return fail("date and time");
      // ftDate keeps only whole days and ftTime only the fraction, so "2024-01-31T06:00:00" in a
      // time field becomes 0.25.
      if (type == TFieldType::ftDate) serial = std::floor(serial);
      if (type == TFieldType::ftTime) serial -= std::floor(serial);
      value = TValue::DateTime(serial);
      return true;
    }
    // Kinds without a reader end below with a reason and no value.
    case TValueKind::vkNull:
      break;
  }
  reason = "the field's type cannot be read";
  return false;
}

}  // namespace orvane
