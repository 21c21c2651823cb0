#pragma once
// The texts of the six status panels and of the window caption, and the rule that fits the
// panels into the window's width. Plain C++; status_bar.h measures and shows them.
//
// Panels, in order: "DriverInfo", "DatabaseInfo", "TableInfo", "RecordInfo", "FieldInfo",
// "HintsInfo" (the first five centred).

#include <array>
#include <string>

#include "settings/keyed_texts.h"

namespace orvane {

inline constexpr int kStatusPanelCount = 6;
inline constexpr std::array<const char*, kStatusPanelCount> kStatusPanelNames = {
    "DriverInfo", "DatabaseInfo", "TableInfo", "RecordInfo", "FieldInfo", "HintsInfo"};
enum TStatusPanel { spDriver = 0, spDatabase, spTable, spRecord, spField, spHints };

using TStatusTexts = std::array<std::string, kStatusPanelCount>;

// A non-empty panel text as written: one blank on each side.
std::string PaddedPanelText(const std::string& text);

// Width estimate of a text of `chars` characters measuring `measured` pixels:
// E = averageCharWidth * (chars - chars / 10); (measured + E) / 2 when measured < E, else E.
int EstimatePanelWidth(int chars, int averageCharWidth, int measured);

// Which panels keep their text: when the widths of the non-empty panels (0 for empty ones) add
// up to more than `clientWidth`, panels are blanked from the last one backwards until the rest
// fits.
std::array<bool, kStatusPanelCount> FitStatusPanels(
    const std::array<int, kStatusPanelCount>& widths, int clientWidth);

// "  Ready" and "  Wait..." of the hints panel.
std::string ReadyHint(const TKeyedTexts& texts);
std::string WaitHint(const TKeyedTexts& texts);

// "RecordInfo" of an engine table: "<recNo>-<count>", or "0-0" for an empty table, a record
// number outside 1..count, or the insertion row.
std::string RecordInfoText(long long recNo, long long count, bool onInsertRow);

// Facts of an open engine table for "TableInfo".
struct TTableInfoFacts {
  std::string TableType;  // the data set's table-type text
  int RecordLength = 0;
  int FieldCount = 0;
  int CodePage = 0;
  int LanguageByte = 0;        // shown in parentheses when the code page is 0
  int Collation = 1;           // 1 Machine, 2 General, 3 Russian, other Unknown; 0 None
  std::string IndexTag;        // the active order's tag, empty for natural order
  bool OrderFiltered = false;  // the active order has a filter condition
  bool DataSetFiltered = false;
};
std::string TableInfoText(const TTableInfoFacts& facts, const TKeyedTexts& texts);

// The caption when something with a display name is open: "<display name> - <source folder>";
// otherwise "<last component of the current folder> - <current folder>".
std::string WindowCaption(const std::string& displayName, const std::string& sourceFolder,
                          const std::string& currentFolder);

}  // namespace orvane
