#pragma once
// The window's shared key handler as a plain decision: which action a key with its exact
// modifier state starts, given where the focus is and what is open. The grid, the memo-field
// editor, and, for keys they do not use themselves, the tree and the SQL editor hand their keys
// here. Keys of the main menu (Ctrl+O, Ctrl+W, Ctrl+H, F3 to F6, Alt+X) are the menu items'
// own shortcuts; the tree's own keys (Backspace, Ctrl+Backspace, Ctrl+R, Enter, "+", "-" ...)
// are handled by the tree.

#include <cstdint>

namespace orvane {

enum class TKey : uint8_t { Other, F7, F8, F9, C, I, J, K, O, P, T, V, W, Y, Delete };

// Modifier bits; a key matches a row only with exactly the row's modifiers.
enum TKeyModifier : uint8_t { kmNone = 0, kmShift = 1, kmCtrl = 2, kmAlt = 4 };

enum class TKeyFocus : uint8_t { Other, Tree, Grid, MemoField, SqlMemo };

enum class TKeyAction : uint8_t {
  None,
  NavigatorFind,
  NavigatorPrint,
  Sort,
  Size,
  Options,
  ClearSql,
  CloseTwice,
  KeyboardTips,
  SelectIndexFiles,
  ToggleNonCompoundIdx,
  DeleteConfirmed,    // Ctrl+Delete: ask first
  DeleteUnconfirmed,  // Shift+Delete: no question
  Copy,
  CopyRecord,
  Paste,
  Notice,
};

struct TKeyContext {
  TKeyFocus Focus = TKeyFocus::Other;
  bool DataSetOpen = false;
  bool DataSetWritable = false;
  bool SortEnabled = false;
  bool SizeEnabled = false;
  // An engine table without a structural index that is neither Visual FoxPro nor dBase IV is
  // open, and DbfNonCompoundIdx is not "1".
  bool IndexFilesAllowed = false;
};

TKeyAction DecideKey(TKey key, uint8_t modifiers, const TKeyContext& context);

}  // namespace orvane
