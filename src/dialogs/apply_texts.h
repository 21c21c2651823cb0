#pragma once
// Applying a language file to a window: the one call every window and dialog makes when it is
// created (and the main window again when the language changes).
//
// The window's section in the file is its objectName, the window class ("TfmParams"). Keys:
//   Caption                  the window's title
//   Caption.<component>      menu items and menus, buttons, check boxes, labels, group boxes
//                            and the pages of a page control (their tab text)
//   DisplayLabel.<component> the title of a grid column named as a component of its own
//                            (NameColumnTitle), as a field of a data set on the window would be
//   Hint.<component>         tool tips (menu items: tool tip and status tip)
//   Title.<component>        the title of a file dialog the window opens (DialogTitle)
// applied in that order of properties, and for each property to the components in creation
// order. An empty or missing value leaves the component's text as it is, so a window built with
// its English texts keeps them for every key a file lacks.
//
// A caption that names something of the moment ("Structure of %s") is kept as its pattern
// (SetPatternText): the file holds and replaces the pattern, the window shows it filled.
//
// WindowTexts walks the same components and answers the keys with the texts shown now: the
// English language file is generated from it.

#include <QString>
#include <string>
#include <utility>
#include <vector>

#include "settings/ov_ini_file.h"

class QAbstractItemModel;
class QObject;
class QWidget;

namespace orvane {

inline constexpr const char* kDataTextProperty = "orvaneDataText";

// Applies CurrentLanguageFile(); nothing when none is current. A failure shows an error box
// "Load Resources failed: <message>" and leaves the remaining texts as they are.
void ApplyTexts(QWidget* window);
void ApplyTexts(QWidget* window, const TUtf8IniFile* file);

// The window's keys and current texts in the order ApplyTexts visits them; only non-empty texts.
std::vector<std::pair<std::string, std::string>> WindowTexts(QWidget* window);

// Shows `pattern` with its "%s" replaced by `argument` as the window's title (window = the
// component) or the component's caption, and keeps the pattern for the language file.
void SetPatternText(QObject* component, const QString& pattern, const QString& argument);

// Names the title of column `column` of `model` as the component `name` (owned by `owner`, a
// child of the window), so that the key "DisplayLabel.<name>" translates it.
void NameColumnTitle(QObject* owner, const char* name, QAbstractItemModel* model, int column);

// The title of a file dialog as the component `name` owned by `owner` ("Title.<name>"); read it
// with DialogTitleText when the dialog is opened.
QObject* DialogTitle(QObject* owner, const char* name, const QString& title);
QString DialogTitleText(const QObject* holder);

// A keyed text for a widget: "#13" and "#9" made line break and tab.
QString QText(const std::string& text);

}  // namespace orvane
