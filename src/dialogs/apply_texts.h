#pragma once
// Applying a language file to a window: the one call every window and dialog makes when it is
// created (and the main window again when the language changes).
//
// The window's section in the file is its objectName, the window class ("TfmParams"). Keys:
//   Caption                  the window's title
//   Caption.<component>      menu items and menus, buttons, check boxes, labels, group boxes
//                            and the pages of a page control (their tab text)
//   Hint.<component>         tool tips (menu items: tool tip and status tip)
// applied in that order of properties, and for each property to the components in creation
// order. An empty or missing value leaves the component's text as it is, so a window built with
// its English texts keeps them for every key a file lacks.
//
// WindowTexts walks the same components and answers the keys with the texts shown now: the
// English language file is generated from it.

#include <QString>
#include <string>
#include <utility>
#include <vector>

#include "settings/ov_ini_file.h"

class QWidget;

namespace orvane {

inline constexpr const char* kDataTextProperty = "orvaneDataText";

// Applies CurrentLanguageFile(); nothing when none is current. A failure shows an error box
// "Load Resources failed: <message>" and leaves the remaining texts as they are.
void ApplyTexts(QWidget* window);
void ApplyTexts(QWidget* window, const TUtf8IniFile* file);

// The window's keys and current texts in the order ApplyTexts visits them; only non-empty texts.
std::vector<std::pair<std::string, std::string>> WindowTexts(QWidget* window);

// A keyed text for a widget: "#13" and "#9" made line break and tab.
QString QText(const std::string& text);

}  // namespace orvane
