#pragma once
// TxbNavigator: the record navigator, a bar of thirteen buttons that moves through, edits,
// finds, filters, exports and refreshes the records of one dataset.
//
// Buttons, in their fixed order (the index is TxbNavigateBtn and is passed to every event),
// each with a caption and a hint from the keyed texts ("xBtnCap..." / "xBtnHint...") and a
// shortcut: First (Ctrl+1), Prior (Ctrl+2), Next (Ctrl+3), Last (Ctrl+4), Insert (Ctrl+5),
// Edit (Ctrl+6), Delete (Ctrl+7), Post (Ctrl+8), Cancel (Ctrl+9), Find (Ctrl+0), Filter
// (Ctrl+-), Print (Ctrl+=), Refresh (none).
//
// Every button has a normal action (left mouse button, keyboard, ClickNormal) and Insert, Find,
// Filter, Print and Refresh an alternate one (right mouse button, ClickAlternate): Insert
// duplicates the current record, Find opens the pop-up search over the grid's cell, Filter
// removes the order and chooses the visible fields. Find and Filter of a TxbTable use the
// table's FindInField and RangeByField (Filter with Alt held: an xBase filter expression);
// other datasets locate a value and take a filter text. Print writes the records (the grid's
// selected rows when there are several) to a workbook.
//
// States: the navigator follows its dataset through a data link. Each button has a computed
// state (enabled or not) from the dataset's open state, position and edit state; it is shown
// while ShowButtonStates is on (otherwise every button looks enabled), and a click on a button
// whose computed state is off does nothing. Prior and Next repeat while held (400 ms, then
// every 100 ms).
//
// Linked to a grid (SetLocateGrid), the navigator sorts by a column when its title is clicked
// and shows the sort marker in the header, and Find and Filter act on the grid's selected
// column. Owns its buttons and its data source; does not own the dataset, the texts or the grid.
// Failures of an action reach the caller of ClickNormal / ClickAlternate / HandleKey; a button
// click hands the action to Runner (by default: the error is shown in a box).

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dataset/db_types.h"

class QStatusBar;
class QTableView;
class QToolButton;

namespace orvane {

class TBookmarkList;
class TDataSet;
class TDataSource;
class TField;
class TKeyedTexts;
class TxbNavButton;
class TxbNavDataLink;

enum class TxbNavigateBtn {
  xbFirst = 0,
  xbPrior = 1,
  xbNext = 2,
  xbLast = 3,
  xbInsert = 4,
  xbEdit = 5,
  xbDelete = 6,
  xbPost = 7,
  xbCancel = 8,
  xbFind = 9,
  xbFilter = 10,
  xbPrint = 11,
  xbRefresh = 12
};
inline constexpr int kNavButtonCount = 13;

// Texts of the navigator that are not keyed texts.
inline constexpr const char* kMsgFilterEmpty = "Result of filter is empty!";
inline constexpr const char* kMsgFilterInvalid = "Filter error, invalid expression:";
inline constexpr const char* kMsgSearchNotFound = "Search value not found";
inline constexpr const char* kMsgNavDataSetEmpty = "Dataset is empty or not open.";
inline constexpr const char* kMsgUnsupportedFieldType = "Unsupported field type";
inline constexpr const char* kMsgNavLocateMissing = "Navigator LocateField's and DBGrid's Missing";

class TxbNavigator : public QWidget {
  Q_OBJECT

 public:
  using TNavClick = std::function<void(TxbNavigateBtn)>;
  using TDataSetEvent = std::function<void(TDataSet&)>;

  explicit TxbNavigator(const TKeyedTexts& texts, QWidget* parent = nullptr);
  ~TxbNavigator() override;

  // The dataset acted on (nullptr: none); the navigator follows its state from now on.
  void SetDataSet(TDataSet* dataSet);
  TDataSet* DataSet() const;

  // The grid whose selected column Find, Filter and Sort use and whose title clicks sort;
  // columnField answers the field of a column (nullptr for none).
  void SetLocateGrid(QTableView* grid, std::function<TField*(int column)> columnField);
  QTableView* LocateGrid() const { return FGrid; }
  // The field Find uses without a grid.
  TField* LocateField = nullptr;

  // Which buttons are shown (all by default); captions under the glyphs (buttons 40 x 35
  // instead of 30 x 25). The control is as wide as its visible buttons.
  void SetVisibleButtons(const std::vector<TxbNavigateBtn>& buttons);
  bool ButtonVisible(TxbNavigateBtn b) const;
  void SetShowCaption(bool show);
  bool ShowCaption() const { return FShowCaption; }
  // Per-button overrides of the keyed hints and captions; an empty entry keeps the keyed text.
  void SetHints(const std::vector<std::string>& hints);
  void SetCaptions(const std::vector<std::string>& captions);

  // Runs a button's action as a left or right click would; nothing when there is no open
  // dataset or the button's computed state is off. `modifiers` are the keys held (Shift skips
  // the delete question, Alt makes Filter of a TxbTable an expression filter).
  void ClickNormal(TxbNavigateBtn b, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  void ClickAlternate(TxbNavigateBtn b);
  // The shortcut keys; true when the key was consumed. Key 0 only appends the shortcut texts
  // to the hints (once).
  bool HandleKey(int key, Qt::KeyboardModifiers modifiers);
  // Sorts by the grid's column (the title click): a TxbTable is ordered by the column's field,
  // or back in natural order when it already is; the header shows the sort marker.
  void SortByColumn(int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

  void SetShowButtonStates(bool show);
  bool ShowButtonStates() const { return FShowButtonStates; }
  void ShowHints(bool show);
  // Takes the keyed texts again (after a language change) and the language file's own texts.
  void ApplyLanguage();

  // The computed state of a button and the button itself (for tests and the window).
  bool ButtonState(TxbNavigateBtn b) const { return FStates[Index(b)]; }
  QToolButton* Button(TxbNavigateBtn b) const;
  std::string Hint(TxbNavigateBtn b) const { return FHintTexts[Index(b)]; }

  // Properties of the actions.
  bool ConfirmDelete = true;
  // 0: the grid's own title click is never called; 1: before sorting; 2: after sorting.
  int TitleClickChain = 0;
  std::function<void(int column)> GridTitleClick;
  std::string XlsBookName;  // the workbook of Print (default: the dataset's name)
  std::string XlsCaption;   // the title above the sheet
  // The bar that shows Print's progress (its last panel); nullptr: the progress window.
  QStatusBar* ProgressStatusBar = nullptr;
  // Events: BeforeAction may return false to cancel the action; OnClick runs after every action,
  // also one that failed.
  std::function<bool(TxbNavigateBtn)> BeforeAction;
  TNavClick OnClick;
  // After a sort by a column changed the order (title click, SortByColumn).
  std::function<void()> OnSorted;
  TDataSetEvent OnFindClick, OnFilterClick, OnPrintClick;
  TDataSetEvent OnInsertRightClick, OnFindRightClick, OnFilterRightClick, OnPrintRightClick,
      OnRefreshRightClick;
  // The grid's selected rows as a list on the source (Delete and Print use them when it holds
  // more than one); none when unassigned or when it answers nullptr.
  std::function<std::unique_ptr<TBookmarkList>(TDataSource& source)> SelectedRows;
  // Questions and messages; by default message boxes.
  std::function<bool(const std::string& question)> AskYesNo;
  std::function<void(const std::string& text)> ShowMessage;
  // Asks for a filter text of the dialect (focused on the field); by default the filter
  // dialog. False when cancelled.
  std::function<bool(TDataSet& dataSet, int dialect, std::string& text, const std::string& field)>
      AskFilter;
  // Runs a button's action and handles its failure; by default an error box.
  std::function<void(const std::function<void()>& action)> Runner;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class TxbNavDataLink;
  friend class TxbNavButton;
  static int Index(TxbNavigateBtn b) { return static_cast<int>(b); }

  // navigator.cpp: the bar, its texts, states and keys
  void BuildButtons();
  void PlaceButtons();
  void ApplyTexts();
  void AppendShortcuts();
  void DataChanged();
  void EditingChanged();
  void ActiveChanged();
  void ApplyStates();
  void ButtonClicked(TxbNavigateBtn b, bool alternate, Qt::KeyboardModifiers modifiers);
  void MoveFocus(int direction);
  bool KeyAllowed(TxbNavigateBtn b) const;
  // navigator_actions.cpp
  void Run(TxbNavigateBtn b, bool alternate, Qt::KeyboardModifiers modifiers);
  void NormalAction(TxbNavigateBtn b, TDataSet& dataSet, Qt::KeyboardModifiers modifiers);
  void AlternateAction(TxbNavigateBtn b, TDataSet& dataSet);
  void DeleteAction(TDataSet& dataSet, Qt::KeyboardModifiers modifiers);
  void FindAction(TDataSet& dataSet);
  void FilterAction(TDataSet& dataSet, Qt::KeyboardModifiers modifiers);
  void ExpressionFilter(TDataSet& dataSet);
  bool TryFilterVariants(TDataSet& dataSet, const std::string& text);
  void PrintAction(TDataSet& dataSet);
  void DuplicateRecord(TDataSet& dataSet);
  void PopupSearch(TDataSet& dataSet);
  void ChooseFields(TDataSet& dataSet);
  void FocusGrid();
  int SelectedColumn() const;
  TField* SelectedField() const;
  std::string SelectedFieldName() const;
  void SetSortMarker(int column, bool ascending);
  void ClearSortMarkers();
  std::unique_ptr<TBookmarkList> TakeSelectedRows();
  bool AskFilterText(TDataSet& dataSet, int dialect, std::string& text);
  void Tell(const std::string& text);
  bool Ask(const std::string& question);

  const TKeyedTexts& FTexts;
  std::unique_ptr<TDataSource> FSource;
  std::unique_ptr<TxbNavDataLink> FLink;
  QTableView* FGrid = nullptr;
  std::function<TField*(int)> FColumnField;
  std::array<TxbNavButton*, kNavButtonCount> FButtons{};
  std::array<bool, kNavButtonCount> FStates{};
  std::array<bool, kNavButtonCount> FVisible{};
  std::array<std::string, kNavButtonCount> FHintTexts;
  std::vector<std::string> FHints;
  std::vector<std::string> FCaptions;
  bool FShowCaption = false;
  bool FShowButtonStates = true;
  bool FShowHints = true;
  bool FShortcutsAppended = false;
  bool FPopupRunning = false;
  // The records last seen at the beginning and at the end: the grid reads rows by moving the
  // dataset and coming back, which forgets the dataset's own Bof and Eof.
  TBookmark FBofMark;
  TBookmark FEofMark;
};

}  // namespace orvane
