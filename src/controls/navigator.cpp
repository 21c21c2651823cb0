// TxbNavigator: the bar, its buttons, texts, computed states, keys and the data link.

#include "controls/navigator.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

#include "dataset/data_source.h"
#include "dataset/dataset.h"
#include "dataset/xb_table.h"
#include "dialogs/apply_texts.h"
#include "settings/keyed_texts.h"

namespace orvane {
namespace {

// One entry of the button table below; its position in kButtons is the button's TxbNavigateBtn
// index.
struct TButtonDef {
  const char* Name;     // the object name, after the glyph resource "XB_..."
  const char* Caption;  // keyed text of the caption
  const char* Hint;     // keyed text of the hint
  // The key typed with Ctrl for this button, appended to its hint by AppendShortcuts; an empty
  // text means no shortcut, as Refresh has.
  const char* Shortcut;
  QStyle::StandardPixmap Glyph;
};

// The order must match TxbNavigateBtn: BuildButtons casts the index to the enum, and HandleKey
// maps Ctrl+1 to Ctrl+9 onto indices 0 to 8 by arithmetic.
const TButtonDef kButtons[kNavButtonCount] = {
    {"xb_top", "xBtnCapFirstRecord", "xBtnHintFirstRecord", "1", QStyle::SP_MediaSkipBackward},
    {"xb_previous", "xBtnCapPriorRecord", "xBtnHintPriorRecord", "2", QStyle::SP_ArrowUp},
    {"xb_next", "xBtnCapNextRecord", "xBtnHintNextRecord", "3", QStyle::SP_ArrowDown},
    {"xb_bottom", "xBtnCapLastRecord", "xBtnHintLastRecord", "4", QStyle::SP_MediaSkipForward},
    {"xb_append", "xBtnCapInsertRecord", "xBtnHintInsertRecord", "5", QStyle::SP_FileIcon},
    {"xb_edit", "xBtnCapEditRecord", "xBtnHintEditRecord", "6", QStyle::SP_FileDialogDetailedView},
    {"xb_delete", "xBtnCapDeleteRecord", "xBtnHintDeleteRecord", "7", QStyle::SP_TrashIcon},
    {"xb_save", "xBtnCapPostEdit", "xBtnHintPostEdit", "8", QStyle::SP_DialogSaveButton},
    {"xb_cancel", "xBtnCapCancelEdit", "xBtnHintCancelEdit", "9", QStyle::SP_DialogCancelButton},
    {"xb_find", "xBtnCapFindRecord", "xBtnHintFindRecord", "0", QStyle::SP_FileDialogContentsView},
    {"xb_filter", "xBtnCapFilterRecord", "xBtnHintFilterRecord", "-",
     QStyle::SP_FileDialogListView},
    {"xb_print", "xBtnCapPrintRecord", "xBtnHintPrintRecord", "=", QStyle::SP_DriveFDIcon},
    {"xb_refresh", "xBtnCapRefreshRecord", "xBtnHintRefreshRecord", "", QStyle::SP_BrowserReload},
};

constexpr int kButtonWidth = 30;
constexpr int kButtonHeight = 25;
constexpr int kCaptionButtonWidth = 40;
constexpr int kCaptionButtonHeight = 35;
// Prior and Next only: the first repeat follows after 400 ms, then one every 100 ms while the
// button is held.
constexpr int kRepeatDelayMs = 400;
constexpr int kRepeatIntervalMs = 100;
constexpr int kCaptionPointSize = 7;
// Tool tips are cut to this many bytes of the short part of the hint.
constexpr int kMaxHintLength = 128;

bool IsTable(TDataSet& dataSet) {
  return dynamic_cast<TxbTable*>(&dataSet) != nullptr;
}

// A detail's records are the master's range: a filter of its own would fight the link.
bool IsDetailOfActiveMaster(TDataSet& dataSet) {
  // Only a TxbTable with master fields and a master source counts; any other dataset is never a
  // detail here.
  auto* table = dynamic_cast<TxbTable*>(&dataSet);
  if (table == nullptr || table->MasterFields().empty() || table->MasterSource() == nullptr)
    return false;
  TDataSet* master = table->MasterSource()->DataSet();
  // A closed or empty master leaves the detail free to be filtered.
  return master != nullptr && master->Active() && !master->IsEmpty();
}

}  // namespace

// A speed button that also reports presses of the right mouse button (the alternate action)
// and the keys held at the press.
class TxbNavButton : public QToolButton {
 public:
  // A left click arrives through clicked, so auto-repeat on Prior and Next also calls
  // ButtonClicked once per repeat; the modifiers are those captured at the last press.
  TxbNavButton(TxbNavigator& owner, TxbNavigateBtn b) : QToolButton(&owner), FOwner(owner), FB(b) {
    connect(this, &QToolButton::clicked, this,
            [this] { FOwner.ButtonClicked(FB, false, FPressModifiers); });
  }

 protected:
  // The modifiers are kept at the press, because the click is reported only at the release.
  void mousePressEvent(QMouseEvent* event) override {
    FPressModifiers = event->modifiers();
    // A right press is not passed on to QToolButton, so it never emits clicked; the button is only
    // drawn as pressed.
    if (event->button() == Qt::RightButton) {
      FRightDown = true;
      setDown(true);
      return;
    }
    QToolButton::mousePressEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The alternate action fires only when the release falls inside the button, so dragging off
    // cancels it, as for a left click.
    if (event->button() == Qt::RightButton && FRightDown) {
      FRightDown = false;
      setDown(false);
      if (rect().contains(event->position().toPoint()))
        FOwner.ButtonClicked(FB, true, FPressModifiers);
      return;
    }
    QToolButton::mouseReleaseEvent(event);
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Space on a focused button clicks it, so the keys held then are recorded for that click.
    FPressModifiers = event->modifiers();
    QToolButton::keyPressEvent(event);
  }

 private:
  TxbNavigator& FOwner;
  TxbNavigateBtn FB;
  bool FRightDown = false;
  Qt::KeyboardModifiers FPressModifiers = Qt::NoModifier;
};

// Tells the navigator when its dataset opens or closes, scrolls, changes data or edit state.
class TxbNavDataLink : public TDataLink {
 public:
  explicit TxbNavDataLink(TxbNavigator& owner) : FOwner(owner) {}

 protected:
  // Each notification only recomputes the button states; scrolling and data changes take the same
  // path.
  void ActiveChanged() override { FOwner.ActiveChanged(); }
  void EditingChanged() override { FOwner.EditingChanged(); }
  void DataSetChanged() override { FOwner.DataChanged(); }
  void DataSetScrolled(int) override { FOwner.DataChanged(); }

 private:
  TxbNavigator& FOwner;
};

TxbNavigator::TxbNavigator(const TKeyedTexts& texts, QWidget* parent)
    : QWidget(parent),
      FTexts(texts),
      FSource(std::make_unique<TDataSource>()),
      FLink(std::make_unique<TxbNavDataLink>(*this)) {
  // The small font is set before BuildButtons so the buttons inherit it for their captions.
  setObjectName("xbNav");
  // Every button starts visible; FStates stays all false, so ApplyStates at the end disables every
  // button until a dataset is set.
  FVisible.fill(true);
  QFont small = font();
  small.setPointSize(kCaptionPointSize);
  setFont(small);
  BuildButtons();
  // Texts come before placing, so the captions exist when PlaceButtons switches on text under
  // icons.
  ApplyLanguage();
  FLink->SetDataSource(FSource.get());
  PlaceButtons();
  ApplyStates();
}

TxbNavigator::~TxbNavigator() {
  // The link is detached from the source first; the members are then freed in reverse order, link
  // before source.
  FLink->SetDataSource(nullptr);
}

void TxbNavigator::BuildButtons() {
  for (int i = 0; i < kNavButtonCount; ++i) {
    auto* button = new TxbNavButton(*this, static_cast<TxbNavigateBtn>(i));
    button->setObjectName(kButtons[i].Name);
    // Captions and hints come from the keyed texts of the public section, not from the
    // window's own section of a language file.
    button->setProperty(kDataTextProperty, true);
    button->setIcon(style()->standardIcon(kButtons[i].Glyph));
    // Tab focus only, so a mouse click does not pull the focus away from the grid.
    button->setFocusPolicy(Qt::TabFocus);
    // The navigator watches each button's keys so Left and Right move between buttons, as
    // eventFilter does.
    button->installEventFilter(this);
    if (i == Index(TxbNavigateBtn::xbPrior) || i == Index(TxbNavigateBtn::xbNext)) {
      button->setAutoRepeat(true);
      button->setAutoRepeatDelay(kRepeatDelayMs);
      button->setAutoRepeatInterval(kRepeatIntervalMs);
    }
    FButtons[i] = button;
  }
}

// Visible buttons side by side from the left; the control is as wide as they are.
void TxbNavigator::PlaceButtons() {
  // Example: all 13 buttons visible and no captions give 13 x 30 = 390 by 25 pixels; with
  // captions, 13 x 40 = 520 by 35.
  const int w = FShowCaption ? kCaptionButtonWidth : kButtonWidth;
  const int h = FShowCaption ? kCaptionButtonHeight : kButtonHeight;
  int count = 0;
  for (bool v : FVisible) count += v ? 1 : 0;
  // With no visible button the control still keeps one button's width.
  const int width = std::max(1, count) * w;
  int x = 0;
  for (int i = 0; i < kNavButtonCount; ++i) {
    TxbNavButton* button = FButtons[i];
    button->setToolButtonStyle(FShowCaption ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    button->setVisible(FVisible[i]);
    // Hidden buttons are parked at the right edge, outside the fixed size, so they never overlap a
    // visible one.
    button->setGeometry(FVisible[i] ? x : width, 0, w, h);
    if (FVisible[i]) x += w;
  }
  setFixedSize(width, h);
}

void TxbNavigator::SetVisibleButtons(const std::vector<TxbNavigateBtn>& buttons) {
  // Buttons missing from the list are hidden; a duplicate entry just sets the same flag again.
  FVisible.fill(false);
  for (TxbNavigateBtn b : buttons) FVisible[Index(b)] = true;
  PlaceButtons();
}

bool TxbNavigator::ButtonVisible(TxbNavigateBtn b) const {
  return FVisible[Index(b)];
}

void TxbNavigator::SetShowCaption(bool show) {
  FShowCaption = show;
  PlaceButtons();
}

QToolButton* TxbNavigator::Button(TxbNavigateBtn b) const {
  return FButtons[Index(b)];
}

void TxbNavigator::SetDataSet(TDataSet* dataSet) {
  FSource->SetDataSet(dataSet);
  // The states are recomputed at once, not left until the link reports a change.
  ActiveChanged();
}

TDataSet* TxbNavigator::DataSet() const {
  return FSource->DataSet();
}

void TxbNavigator::SetLocateGrid(QTableView* grid, std::function<TField*(int)> columnField) {
  // Only the header of the previous grid is disconnected, so it no longer sorts this navigator's
  // dataset.
  if (FGrid != nullptr) FGrid->horizontalHeader()->disconnect(this);
  FGrid = grid;
  FColumnField = std::move(columnField);
  if (FGrid == nullptr) return;
  FGrid->horizontalHeader()->setSectionsClickable(true);
  connect(FGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    // The modifiers are read at the click, because Runner may run the sort later.
    const Qt::KeyboardModifiers modifiers = QApplication::keyboardModifiers();
    if (Runner)
      Runner([this, column, modifiers] { SortByColumn(column, modifiers); });
    else
      SortByColumn(column, modifiers);
  });
}

// --- texts

void TxbNavigator::SetHints(const std::vector<std::string>& hints) {
  FHints = hints;
  ApplyTexts();
}

void TxbNavigator::SetCaptions(const std::vector<std::string>& captions) {
  FCaptions = captions;
  ApplyTexts();
}

void TxbNavigator::ApplyLanguage() {
  // The language file's texts for this widget are applied first; ApplyTexts then sets the buttons,
  // whose captions and hints are marked as keyed texts.
  orvane::ApplyTexts(this);
  ApplyTexts();
}

// The keyed texts, overridden by non-empty entries of Hints and Captions (the first thirteen).
void TxbNavigator::ApplyTexts() {
  for (int i = 0; i < kNavButtonCount; ++i) {
    std::string caption = FTexts.Message(kButtons[i].Caption);
    std::string hint = FTexts.Message(kButtons[i].Hint);
    // Index i of the override vectors is button i; entries past thirteen are never read.
    if (i < static_cast<int>(FCaptions.size()) && !FCaptions[i].empty()) caption = FCaptions[i];
    if (i < static_cast<int>(FHints.size()) && !FHints[i].empty()) hint = FHints[i];
    FButtons[i]->setText(QString::fromStdString(caption));
    FHintTexts[i] = hint;
  }
  // Rebuilding the hints drops any appended shortcuts, so the flag is cleared and AppendShortcuts
  // runs again on the fresh texts.
  const bool appended = FShortcutsAppended;
  FShortcutsAppended = false;
  if (appended) AppendShortcuts();
  // The new hints reach the tool tips, keeping the current show or hide setting.
  ShowHints(FShowHints);
}

// " (Ctrl+<key>)" after each hint; a hint "short|long" receives it at the end of the short part
// unless that part already holds a "(".
void TxbNavigator::AppendShortcuts() {
  // Shortcuts are appended once; HandleKey calls this on every key.
  if (FShortcutsAppended) return;
  FShortcutsAppended = true;
  // A first hint that already contains "(Ctrl+" marks texts that carry the shortcuts, so nothing
  // is added to any button.
  if (FHintTexts[0].find("(Ctrl+") != std::string::npos) return;
  for (int i = 0; i < kNavButtonCount; ++i) {
    if (kButtons[i].Shortcut[0] == '\0') continue;
    const std::string suffix = std::string(" (Ctrl+") + kButtons[i].Shortcut + ")";
    std::string& hint = FHintTexts[i];
    const size_t bar = hint.find('|');
    // Example: "Next|Go to next record" becomes "Next (Ctrl+3)|Go to next record"; "Next (N)|..."
    // is left as it is.
    if (bar == std::string::npos)
      hint += suffix;
    else if (hint.substr(0, bar).find('(') == std::string::npos)
      hint.insert(bar, suffix);
  }
  ShowHints(FShowHints);
}

// Tool tips show the short part of a hint (before "|"); hidden tips show nothing.
void TxbNavigator::ShowHints(bool show) {
  FShowHints = show;
  for (int i = 0; i < kNavButtonCount; ++i) {
    std::string tip = FHintTexts[i];
    const size_t bar = tip.find('|');
    if (bar != std::string::npos) tip.resize(bar);
    if (tip.size() > static_cast<size_t>(kMaxHintLength)) tip.resize(kMaxHintLength);
    // A hint of zero or one byte shows no tool tip.
    FButtons[i]->setToolTip(show && tip.size() > 1 ? QString::fromStdString(tip) : QString());
  }
}

// --- computed states

void TxbNavigator::ActiveChanged() {
  // With the link closed or the navigator disabled, every computed state goes off.
  if (!FLink->Active() || !isEnabled()) {
    FStates.fill(false);
    ApplyStates();
    return;
  }
  // DataChanged sets the navigation states; EditingChanged then overrides the edit-related ones
  // for the current edit state.
  DataChanged();
  EditingChanged();
}

void TxbNavigator::DataChanged() {
  TDataSet* ds = DataSet();
  const bool active = isEnabled() && FLink->Active() && ds != nullptr;
  if (!active) {
    FStates.fill(false);
    ApplyStates();
    return;
  }
  const bool editing = FLink->Editing();
  // While editing no bookmark is taken, so the empty here skips both bookmark comparisons below.
  const TBookmark here = editing ? TBookmark() : ds->GetBookmark();
  if (ds->Bof()) FBofMark = here;
  if (ds->Eof()) FEofMark = here;
  const bool empty = ds->Bof() && ds->Eof();
  // Example: after First, Bof holds and FBofMark is that record; the grid then reads rows and
  // comes back, Bof is false, but here still equals FBofMark, so First and Prior stay off.
  const bool bof = ds->Bof() || ds->IsEmpty() || (!here.empty() && here == FBofMark);
  const bool eof = ds->Eof() || ds->IsEmpty() || (!here.empty() && here == FEofMark);
  const bool modifiable = ds->CanModify();
  const bool found = !empty && !ds->IsEmpty() && !editing;
  auto set = [this](TxbNavigateBtn b, bool on) { FStates[Index(b)] = on; };
  set(TxbNavigateBtn::xbFirst, !bof && !editing);
  set(TxbNavigateBtn::xbPrior, !bof && !editing);
  set(TxbNavigateBtn::xbNext, !eof && !editing);
  set(TxbNavigateBtn::xbLast, !eof && !editing);
  set(TxbNavigateBtn::xbFind, found);
  set(TxbNavigateBtn::xbPrint, found);
  set(TxbNavigateBtn::xbRefresh, found);
  set(TxbNavigateBtn::xbFilter, IsTable(*ds) ? found && !IsDetailOfActiveMaster(*ds) : !editing);
  set(TxbNavigateBtn::xbEdit, found && modifiable);
  set(TxbNavigateBtn::xbDelete, found && modifiable);
  set(TxbNavigateBtn::xbInsert, (found || ds->IsEmpty()) && modifiable && !editing);
  set(TxbNavigateBtn::xbPost, modifiable && editing);
  set(TxbNavigateBtn::xbCancel, modifiable && editing);
  ApplyStates();
}

void TxbNavigator::EditingChanged() {
  TDataSet* ds = DataSet();
  const bool active = isEnabled() && FLink->Active() && ds != nullptr;
  const bool editing = FLink->Editing();
  const bool modifiable = active && ds->CanModify();
  // These three can only be switched off here; switching them on is left to DataChanged.
  for (TxbNavigateBtn b :
       {TxbNavigateBtn::xbInsert, TxbNavigateBtn::xbEdit, TxbNavigateBtn::xbDelete})
    FStates[Index(b)] = FStates[Index(b)] && modifiable && !editing;
  FStates[Index(TxbNavigateBtn::xbPost)] = modifiable && editing;
  FStates[Index(TxbNavigateBtn::xbCancel)] = modifiable && editing;
  // While editing, navigation and the search, filter, print and refresh commands are disabled;
  // after editing ends, DataChanged recomputes the full set.
  if (editing)
    for (TxbNavigateBtn b :
         {TxbNavigateBtn::xbFirst, TxbNavigateBtn::xbPrior, TxbNavigateBtn::xbNext,
          TxbNavigateBtn::xbLast, TxbNavigateBtn::xbFind, TxbNavigateBtn::xbFilter,
          TxbNavigateBtn::xbPrint, TxbNavigateBtn::xbRefresh})
      FStates[Index(b)] = false;
  else if (active)
    DataChanged();
  ApplyStates();
}

void TxbNavigator::ApplyStates() {
  for (int i = 0; i < kNavButtonCount; ++i)
    FButtons[i]->setEnabled(!FShowButtonStates || FStates[i]);
}

void TxbNavigator::SetShowButtonStates(bool show) {
  FShowButtonStates = show;
  ApplyStates();
}

// --- clicks and keys

void TxbNavigator::ButtonClicked(TxbNavigateBtn b, bool alternate,
                                 Qt::KeyboardModifiers modifiers) {
  // The button and modifiers are captured by value, so Runner may call the action later.
  auto action = [this, b, alternate, modifiers] { Run(b, alternate, modifiers); };
  if (Runner) {
    Runner(action);
    return;
  }
  try {
    action();
  } catch (const std::exception& error) {
    QMessageBox::critical(this, QString(), QString::fromStdString(error.what()));
  }
}

void TxbNavigator::ClickNormal(TxbNavigateBtn b, Qt::KeyboardModifiers modifiers) {
  Run(b, false, modifiers);
}

void TxbNavigator::ClickAlternate(TxbNavigateBtn b) {
  Run(b, true, Qt::NoModifier);
}

bool TxbNavigator::KeyAllowed(TxbNavigateBtn b) const {
  // Keys obey visibility as well as state, unlike ClickNormal, which checks only the state.
  return FVisible[Index(b)] && FStates[Index(b)];
}

bool TxbNavigator::HandleKey(int key, Qt::KeyboardModifiers modifiers) {
  // Any key, key 0 included, appends the shortcut texts to the hints.
  AppendShortcuts();
  if (key == 0) return false;
  // Only Shift, Ctrl and Alt are compared, so keypad and other modifier flags do not block a
  // match.
  const Qt::KeyboardModifiers mods =
      modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  auto act = [this](TxbNavigateBtn b, bool alternate, Qt::KeyboardModifiers held) {
    if (KeyAllowed(b)) Run(b, alternate, held);
    // A recognised shortcut is consumed even when its button is hidden or disabled.
    return true;
  };
  // Ctrl+Delete or Shift+Delete deletes only when no grid is linked; Shift is passed on and skips
  // the delete question.
  if (key == Qt::Key_Delete && FGrid == nullptr &&
      (mods == Qt::ControlModifier || mods == Qt::ShiftModifier))
    return act(TxbNavigateBtn::xbDelete, false, mods);
  if (mods == Qt::ControlModifier) {
    if (key >= Qt::Key_1 && key <= Qt::Key_9)
      return act(static_cast<TxbNavigateBtn>(key - Qt::Key_1), false, Qt::NoModifier);
    if (key == Qt::Key_0) return act(TxbNavigateBtn::xbFind, false, Qt::NoModifier);
    if (key == Qt::Key_Minus) return act(TxbNavigateBtn::xbFilter, false, Qt::NoModifier);
    if (key == Qt::Key_Equal) return act(TxbNavigateBtn::xbPrint, false, Qt::NoModifier);
  }
  if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
    // Shifted digits may arrive as their symbols, so both codes are accepted: Ctrl+Shift+5 as '%',
    // 0 as ')', '-' as '_'. These run the alternate actions.
    if (key == Qt::Key_5 || key == Qt::Key_Percent)
      return act(TxbNavigateBtn::xbInsert, true, Qt::NoModifier);
    if (key == Qt::Key_0 || key == Qt::Key_ParenRight)
      return act(TxbNavigateBtn::xbFind, true, Qt::NoModifier);
    if (key == Qt::Key_Minus || key == Qt::Key_Underscore)
      return act(TxbNavigateBtn::xbFilter, true, Qt::NoModifier);
  }
  // Ctrl+Alt+- passes Alt to the normal Filter, which makes a table's filter an expression filter.
  if (mods == (Qt::ControlModifier | Qt::AltModifier) && key == Qt::Key_Minus)
    return act(TxbNavigateBtn::xbFilter, false, Qt::AltModifier);
  return false;
}

// Left and Right move the focus between the visible buttons (Space clicks, as buttons do).
bool TxbNavigator::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) {
      MoveFocus(key->key() == Qt::Key_Left ? -1 : 1);
      // Left and Right are consumed so the button does not handle them; all other events pass on.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TxbNavigator::MoveFocus(int direction) {
  // With no focused button the search starts from First.
  int current = 0;
  for (int i = 0; i < kNavButtonCount; ++i)
    if (FButtons[i]->hasFocus()) current = i;
  // The search stops at either end rather than wrapping; hidden buttons are skipped, e.g. Left
  // from Next with Prior hidden lands on First.
  for (int i = current + direction; i >= 0 && i < kNavButtonCount; i += direction) {
    if (FVisible[i]) {
      FButtons[i]->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

}  // namespace orvane
