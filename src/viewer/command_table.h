#pragma once
// The command table of the main window: every item of the main menu `MainMenu` and of the
// pop-up menu `LocalMenu` with its control name, parent, built-in English caption, shortcut,
// Tag, hint and visibility. Plain data; main_window_menus.cpp builds the menus from it and the
// captions and hints reach the widgets through the keyed-text table (section "TfmOrvane", keys
// "Caption.<name>" and "Hint.<name>").

#include <span>

#include "settings/keyed_texts.h"

namespace orvane {

inline constexpr const char* kMainWindowSection = "TfmOrvane";

struct TMenuItemDef {
  const char* Name;      // control name, used as objectName
  const char* Parent;    // the menu it belongs to: a top-level menu, a sub-menu or "LocalMenu";
                         // "" for the top-level menus of MainMenu
  const char* Caption;   // built-in English caption; "-" for a separator
  const char* Shortcut;  // "Ctrl+O", or "" (pop-up items show their key in the caption)
  int Tag = 0;
  bool Visible = true;
  bool Checkable = false;
  int RadioGroup = 0;  // items of one group exclude each other
  const char* Hint = "";
};

// In menu order: a parent comes before its items.
std::span<const TMenuItemDef> MainMenuItems();
std::span<const TMenuItemDef> LocalMenuItems();
// The languages of the Language menu, in menu order; their items are named "mnuLanguage" +
// the language.
std::span<const char* const> MenuLanguages();

// Registers the built-in texts of the main window: its caption, every menu caption and hint,
// the banner and the SQL buttons' hints.
void RegisterMainWindowTexts(TKeyedTexts& texts);

}  // namespace orvane
