#pragma once
// The SQL panel's text rules, as plain functions: the statement sent for the editor's lines,
// the classification of a statement, the templates, the quoting of names and values dragged
// into the editor, and the decoding of loaded SQL files. No widget is involved, so the rules
// are tested as tables.
//
// Dialects: 0 none, 1 xBase through the FoxPro and dBase drivers, 2 Jet, 6 the database
// engine, 3 SQLite (this program's back end: identifiers in double quotes when they need
// quoting, dates 'yyyy-mm-dd').

#include <optional>
#include <string>
#include <vector>

namespace orvane {

class TField;

inline constexpr int kDialectNone = 0;
inline constexpr int kDialectXBase = 1;
inline constexpr int kDialectJet = 2;
inline constexpr int kDialectSqlite = 3;
inline constexpr int kDialectEngine = 6;

// The editor's lines, each trimmed and followed by one blank, joined and trimmed: one line.
std::string SqlStatementText(const std::vector<std::string>& lines);
// Run SELECT takes statements holding "SELECT " (any case); Run statement the others.
bool IsSelectStatement(const std::string& statement);
// A statement that changes the folder's tables ("CREATE " or "DROP ", any case).
bool IsStructureStatement(const std::string& statement);

// Template expansion of the editor's text: the last character (one trailing line break
// ignored), upper-cased, picks the lines appended in its place ("S", "I", "U", "D"). The text
// is unchanged for another letter and for an empty text.
std::string ExpandSqlTemplate(const std::string& text);

// Whether a name needs quoting: empty, starting with a digit, or holding a character of set A
// (blank and ! " # $ % & ' ( ) * + , - . / : ; < = > ? @ \ ^ ` { | } ~ and the byte 0xB9);
// set B is set A without '.'.
bool NameNeedsQuoting(const std::string& name, bool setB);
// The identifier quote pair of a dialect: Jet [ ], the database engine ' ', SQLite " ";
// none for the others.
std::string OpenQuote(int dialect);
std::string CloseQuote(int dialect);
// A field name for a statement: between the quote pair when it needs quoting under set A; for
// SQLite in double quotes (inner ones doubled) also when it is one of SQLite's keywords or holds
// any character but letters, digits and '_'.
std::string QuotedFieldName(const std::string& name, int dialect);
// The table reference of a file name. SQLite: the name the folder's back end gives the file's
// table (the base name; "sales#csv" for sales.csv), quoted as a field name. The others: the
// name unchanged when it needs no quoting under set A, else cut at its first '.'.
std::string SqlTableReference(const std::string& fileName, int dialect);
// Field nodes dragged from the tree: each field name quoted as a field name and, unless it holds
// a '.', prefixed by the table reference of tableFile and '.'; joined by ", ".
std::string SqlFieldListText(const std::string& tableFile, const std::vector<std::string>& fields,
                             int dialect);
// The line that a table dragged into an empty editor adds: the quick-open template when there is
// one, else "SELECT * FROM %s", with the table reference in place of the first %s.
std::string SqlTableQueryLine(const std::string& reference, const std::string& quickTemplate);
// A text value in single quotes with inner single quotes doubled.
std::string QuotedTextValue(const std::string& text);
// The date literal of a date serial: SQLite 'yyyy-mm-dd'; xBase {^yyyy-mm-dd}; Jet
// #mm/dd/yyyy#; the database engine 'mm/dd/yyyy'.
std::string SqlDateLiteral(double serial, int dialect);

// The value of the active record's field dragged from the grid, as SQL: text in single quotes,
// numbers as they are (with a point), dates as the date literal (SQLite: date-times as
// 'yyyy-mm-dd hh:mm:ss', so that they compare equal to the column), logicals as 1 or 0 for SQLite
// and as their text for the others; no value is NULL. Nothing for memo and binary fields.
std::optional<std::string> SqlFieldValueText(const TField& field, int dialect);

// The text of a loaded SQL file as UTF-8: UTF-8 (with or without its BOM), UTF-16 with a
// BOM of either byte order, anything else as text of the ANSI code page.
std::string DecodeSqlFileText(const std::string& bytes, int ansiCodePage);

}  // namespace orvane
