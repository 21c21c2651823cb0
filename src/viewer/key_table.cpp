/*
 * Maps a key, with its exact modifier bits and the focus context, to one action. DecideKey first
 * handles the keys that act wherever the focus is. It passes every Shift+Ctrl key to ShiftCtrlKey
 * and leaves the rest to GridKey, which acts only while the grid has the focus.
 */
#include "viewer/key_table.h"

namespace orvane {
namespace {

// Compared with ==, so Shift+Ctrl+Alt does not match this state.
constexpr uint8_t kShiftCtrl = kmShift | kmCtrl;

TKeyAction ShiftCtrlKey(TKey key, const TKeyContext& c) {
  switch (key) {
    case TKey::O:
      return TKeyAction::Options;
    case TKey::Y:
      return TKeyAction::ClearSql;
    case TKey::W:
      return TKeyAction::CloseTwice;
    case TKey::T:
      return TKeyAction::KeyboardTips;
    case TKey::I:
      return c.IndexFilesAllowed ? TKeyAction::SelectIndexFiles : TKeyAction::None;
    case TKey::J:
      return TKeyAction::ToggleNonCompoundIdx;
    case TKey::C:
      // Shift+Ctrl+C copies the record only from the grid; with any other focus it gives None.
      return c.Focus == TKeyFocus::Grid ? TKeyAction::CopyRecord : TKeyAction::None;
    default:
      return TKeyAction::None;
  }
}

TKeyAction GridKey(TKey key, uint8_t modifiers, const TKeyContext& c) {
  if (c.Focus != TKeyFocus::Grid) return TKeyAction::None;
  if (modifiers == kmNone && key == TKey::F8 && c.SortEnabled) return TKeyAction::Sort;
  if (modifiers == kmNone && key == TKey::F9 && c.SizeEnabled) return TKeyAction::Size;
  // Delete with no modifier, or with Shift and Ctrl together, gives None.
  if (key == TKey::Delete && c.DataSetOpen) {
    if (modifiers == kmCtrl) return TKeyAction::DeleteConfirmed;
    if (modifiers == kmShift) return TKeyAction::DeleteUnconfirmed;
  }
  if (modifiers == kmCtrl && key == TKey::C) return TKeyAction::Copy;
  if (modifiers == kmCtrl && key == TKey::V && c.DataSetWritable) return TKeyAction::Paste;
  return TKeyAction::None;
}

}  // namespace

TKeyAction DecideKey(TKey key, uint8_t modifiers, const TKeyContext& c) {
  if (key == TKey::F7 && modifiers == kmNone) return TKeyAction::NavigatorFind;
  if (key == TKey::P && modifiers == kmCtrl) return TKeyAction::NavigatorPrint;
  // Every Shift+Ctrl key ends here, so GridKey never sees that modifier state, and an unlisted key
  // gives None.
  if (modifiers == kShiftCtrl) return ShiftCtrlKey(key, c);
  if (key == TKey::K && modifiers == (kmShift | kmCtrl | kmAlt)) return TKeyAction::Notice;
  return GridKey(key, modifiers, c);
}

}  // namespace orvane
