/*
 * Checks DecideKey, which turns a key, an exact set of modifiers and a TKeyContext of focus and
 * enabled features into a TKeyAction. A table of cases runs against a grid context with an open
 * dataset and sorting, and against a default tree context. The grid's writable, size and
 * index-file flags are then switched on, so actions refused in the table are granted.
 */
#include "viewer/key_table.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(KeyTableTest, KeysByFocusAndExactModifiers) {
  TKeyContext grid;
  grid.Focus = TKeyFocus::Grid;
  grid.DataSetOpen = true;
  grid.SortEnabled = true;
  TKeyContext tree;
  tree.Focus = TKeyFocus::Tree;
  struct TCase {
    const char* What;
    TKey Key;
    uint8_t Mods;
    // A reference to grid or tree; the table is checked before the flags below change.
    const TKeyContext& Context;
    TKeyAction Action;
  };
  // Modifiers must match exactly: F7 alone finds but Shift+F7 gives None, and Shift+Ctrl+O opens
  // Options while Ctrl+O is left to the menu.
  const uint8_t sc = kmShift | kmCtrl;
  const TCase cases[] = {
      {"F7 anywhere", TKey::F7, kmNone, tree, TKeyAction::NavigatorFind},
      {"Shift+F7 is no row", TKey::F7, kmShift, tree, TKeyAction::None},
      {"Ctrl+P", TKey::P, kmCtrl, tree, TKeyAction::NavigatorPrint},
      {"F8 in the grid", TKey::F8, kmNone, grid, TKeyAction::Sort},
      {"F8 in the tree", TKey::F8, kmNone, tree, TKeyAction::None},
      {"F9 needs Size enabled", TKey::F9, kmNone, grid, TKeyAction::None},
      {"Shift+Ctrl+O", TKey::O, sc, tree, TKeyAction::Options},
      {"Ctrl+O is the menu's", TKey::O, kmCtrl, tree, TKeyAction::None},
      {"Shift+Ctrl+Y", TKey::Y, sc, tree, TKeyAction::ClearSql},
      {"Shift+Ctrl+W", TKey::W, sc, grid, TKeyAction::CloseTwice},
      {"Shift+Ctrl+T", TKey::T, sc, tree, TKeyAction::KeyboardTips},
      {"Shift+Ctrl+I not allowed", TKey::I, sc, grid, TKeyAction::None},
      {"Shift+Ctrl+J", TKey::J, sc, tree, TKeyAction::ToggleNonCompoundIdx},
      {"Ctrl+Delete", TKey::Delete, kmCtrl, grid, TKeyAction::DeleteConfirmed},
      {"Shift+Delete", TKey::Delete, kmShift, grid, TKeyAction::DeleteUnconfirmed},
      {"Delete alone", TKey::Delete, kmNone, grid, TKeyAction::None},
      {"Ctrl+C in the grid", TKey::C, kmCtrl, grid, TKeyAction::Copy},
      {"Shift+Ctrl+C in the grid", TKey::C, sc, grid, TKeyAction::CopyRecord},
      {"Shift+Ctrl+C in the tree", TKey::C, sc, tree, TKeyAction::None},
      {"Ctrl+V read-only grid", TKey::V, kmCtrl, grid, TKeyAction::None},
      {"Ctrl+Shift+Alt+K", TKey::K, kmShift | kmCtrl | kmAlt, tree, TKeyAction::Notice},
  };
  for (const TCase& row : cases) {
    // Labels any failure with the case's description.
    SCOPED_TRACE(row.What);
    EXPECT_EQ(DecideKey(row.Key, row.Mods, row.Context), row.Action);
  }
  // With these flags, Ctrl+V, F9 and Shift+Ctrl+I, each None in the table, give Paste, Size and
  // SelectIndexFiles.
  grid.DataSetWritable = true;
  grid.SizeEnabled = true;
  grid.IndexFilesAllowed = true;
  EXPECT_EQ(DecideKey(TKey::V, kmCtrl, grid), TKeyAction::Paste);
  EXPECT_EQ(DecideKey(TKey::F9, kmNone, grid), TKeyAction::Size);
  EXPECT_EQ(DecideKey(TKey::I, sc, grid), TKeyAction::SelectIndexFiles);
}

}  // namespace
}  // namespace orvane
