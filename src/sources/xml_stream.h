#pragma once
// TXmlStream: libxml2's streaming reader over one file, with the file's errors turned into
// EDatabaseError "<file>: line <n>: <what libxml2 says>". The XML readers walk their files
// node by node with it, so that a file of millions of rows is never held as a document.
//
// The parser loads nothing from the network and no external DTD, and does not expand entities
// beyond the predefined ones and character references.
//
// Also here: the reading of the value texts that XML data packets and ADO XML hold (numbers
// with '.', Booleans, ISO and packed dates), shared by both readers.

#include <optional>
#include <string>
#include <string_view>

#include "dataset/value.h"

struct _xmlTextReader;

namespace orvane {

class TXmlStream {
 public:
  // Raises "<file>: <reason>" when the file cannot be opened.
  explicit TXmlStream(const std::string& fileName);
  ~TXmlStream();
  TXmlStream(const TXmlStream&) = delete;
  TXmlStream& operator=(const TXmlStream&) = delete;

  // Moves to the next node; false at the end of the document. Raises for malformed XML.
  bool Read();
  bool IsElement() const;     // a start tag (or an empty element)
  bool IsEndElement() const;  // an end tag
  bool IsEmptyElement() const;
  int Depth() const;
  // The element's name without its namespace prefix.
  std::string_view LocalName() const;
  // The value of the attribute with this local name (any prefix); none when absent.
  std::optional<std::string> Attribute(std::string_view localName) const;
  // The same for the attribute in namespace ("" for an unprefixed attribute).
  std::optional<std::string> Attribute(std::string_view localName,
                                       std::string_view namespaceUri) const;
  // Visits every attribute of the element: its qualified name and value. Namespace
  // declarations are left out.
  template <typename F>
  void ForEachAttribute(F&& visit) {
    while (MoveToNextAttribute()) visit(AttributeName(), AttributeValue());
    MoveToElement();
  }
  int Line() const;
  const std::string& FileName() const { return FFileName; }
  // Raises "<file>: line <n>: <reason>" with the current line.
  [[noreturn]] void Fail(const std::string& reason) const;

 private:
  friend struct TXmlErrorSink;
  bool MoveToNextAttribute();
  void MoveToElement();
  std::string_view AttributeName() const;
  std::string_view AttributeValue() const;

  std::string FFileName;
  _xmlTextReader* FReader = nullptr;
  std::string FError;
  int FErrorLine = 0;
};

// Reads an XML value text as a value of the field type. Numbers use '.', an exponent is
// allowed; Booleans are TRUE/FALSE, True/False, 1/0 or -1; dates "yyyymmdd" or "yyyy-mm-dd",
// date-times that with "T" and "hh:nn:ss" (seconds may carry ".fff" or the packed "fff" of
// data packets), times "hh:nn:ss" alone. Strings and memos are kept as they are. False (with
// reason) for a text that is no such value.
bool ReadXmlValue(std::string_view text, TFieldType type, TValue& value, std::string& reason);

// Bytes from base64 (RFC 4648; '=' padding, white space between groups ignored); false for a
// text that is not base64.
bool DecodeBase64(std::string_view text, std::string& bytes);
// The bytes of a base64 value; false (with reason) for a text that is not base64.
bool ReadBase64Value(std::string_view text, TValue& value, std::string& reason);

}  // namespace orvane
