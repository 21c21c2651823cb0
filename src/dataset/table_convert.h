#pragma once
// Converting the text of a closed table between its OEM and ANSI code pages, all or nothing.
//
// The conversion itself is the engine's (text_conversion.h: every C field and text memo of the
// live records, the code-page mark, and the field names under ANSI code page 1251). Here it
// runs on copies: the table and the files given (its memo and index files) are copied into
// the table's rewrite folder (table_rewrite.h), the copy is converted, every tag of the copied
// index files is built again from its definition (key, FOR condition, uniqueness, order:
// converted text changes the keys), and the new files replace the old ones together. A
// failure, or the process being killed at any moment, leaves every old file; once the commit
// record is written, the next open of the table finishes the replacement.
//
// Requires: the table is closed in this program (the copy needs it unchanging). Raises the
// engine's errors and EDatabaseError of opening the copy; the old files stay.

#include <functional>
#include <string>
#include <vector>

namespace orvane {

// companions: the memo and index files of the table that exist; index files other than the
// production index are opened on the copy by name. onStatus: progress of the index builds,
// as TxbTable::OnStatus. Answers the code page the table is marked with afterwards.
int ConvertTableCodePage(const std::string& tablePath, const std::vector<std::string>& companions,
                         const std::string& password,
                         const std::function<void(int, int, int)>& onStatus);

// The companions for ConvertTableCodePage among candidates (the memo and index file names a
// table reports, full or relative to the table's folder; empty names are skipped): those that
// exist, each once, by full name.
std::vector<std::string> ExistingCompanions(const std::string& tablePath,
                                            const std::vector<std::string>& candidates);

}  // namespace orvane
