#pragma once
// Converting a table's text between its OEM and ANSI code pages (the "convert" command): every
// C field and every text memo of every live record is converted from the code page in use to
// the system ANSI code page when the table's text is OEM, otherwise to the system OEM code page
// (through Unicode; a character the target page lacks becomes '?'), and the table is then
// marked with that code page. On a system whose ANSI code page is 1251 the field names are
// converted too.
//
// Deleted records are not converted. The table must not be encrypted unless password is given.
// Errors raise as the record wrapper (dbf_wrapper.h) raises; a failure part way leaves the
// records before it converted.

#include <string>

namespace orvane {

// Returns the code page the table is marked with afterwards.
int ConvertTableText(const std::string& tableName, const std::string& password = std::string());

}  // namespace orvane
