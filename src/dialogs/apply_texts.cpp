/*
 * Applies texts from a language file to a window's captions, grid column titles, hints and dialog
 * titles, and reads those texts back. For each named component, each property yields a TTextSlot,
 * a getter and setter chosen by the component's Qt type. VisitSlots passes the window's own title
 * under "Caption" first, then each property across all components under keys such as "Hint.<object
 * name>". ApplyTexts writes the file's values from the section named after the window; WindowTexts
 * collects the current texts in the same order. A caption set by SetPatternText keeps its pattern
 * in a property: the file sees the pattern while the component shows it filled.
 */
#include "dialogs/apply_texts.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTabWidget>
#include <functional>

#include "settings/keyed_texts.h"
#include "settings/language.h"

namespace orvane {
namespace {

using TGetter = std::function<QString()>;
using TSetter = std::function<void(const QString&)>;

// A slot with no Get means the component lacks that text; VisitSlots skips it.
struct TTextSlot {
  TGetter Get;
  TSetter Set;
};

// Dynamic property names: SetPatternText stores the pattern and its argument, and a DialogTitle
// holder keeps its title.
constexpr const char* kPatternProperty = "orvanePattern";
constexpr const char* kArgumentProperty = "orvanePatternArgument";
constexpr const char* kDialogTitleProperty = "orvaneDialogTitle";

// The title of a grid column, standing for the data set field the column shows.
class TColumnTitle : public QObject {
 public:
  // The object is parented to owner, so Qt deletes it with the owner. The QPointer makes Text
  // empty and SetText a no-op once the model is gone.
  TColumnTitle(QObject* owner, QAbstractItemModel* model, int column)
      : QObject(owner), FModel(model), FColumn(column) {}
  QString Text() const {
    return FModel ? FModel->headerData(FColumn, Qt::Horizontal).toString() : QString();
  }
  void SetText(const QString& text) {
    if (FModel) FModel->setHeaderData(FColumn, Qt::Horizontal, text);
  }

 private:
  QPointer<QAbstractItemModel> FModel;
  int FColumn;
};

// The page of a page control whose tab shows the widget (a page's parent is the control's
// stack of pages); -1 when it is no page.
int PageIndex(QWidget* widget, QTabWidget** tabs) {
  // A QTabWidget keeps its pages in an inner stack, so the tab control is the grandparent. tabs is
  // written only when a control is found.
  QWidget* stack = widget->parentWidget();
  auto* control = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
  if (!control) return -1;
  *tabs = control;
  return control->indexOf(widget);
}

// Separators and actions that carry a submenu get no caption here, since the QMenu gives its own
// title. Any other widget has a caption only as a tab control page, through its tab text.
TTextSlot CaptionSlot(QObject* o) {
  if (auto* menu = qobject_cast<QMenu*>(o))
    return {[menu] { return menu->title(); }, [menu](const QString& t) { menu->setTitle(t); }};
  if (auto* action = qobject_cast<QAction*>(o)) {
    if (action->isSeparator() || action->menu()) return {};
    return {[action] { return action->text(); },
            [action](const QString& t) { action->setText(t); }};
  }
  if (auto* button = qobject_cast<QAbstractButton*>(o))
    return {[button] { return button->text(); },
            [button](const QString& t) { button->setText(t); }};
  if (auto* label = qobject_cast<QLabel*>(o))
    return {[label] { return label->text(); }, [label](const QString& t) { label->setText(t); }};
  if (auto* group = qobject_cast<QGroupBox*>(o))
    return {[group] { return group->title(); }, [group](const QString& t) { group->setTitle(t); }};
  if (auto* widget = qobject_cast<QWidget*>(o)) {
    QTabWidget* tabs = nullptr;
    int index = PageIndex(widget, &tabs);
    // The page index is looked up on every call, so the slot stays right if pages are moved.
    if (index >= 0)
      return {[tabs, widget] { return tabs->tabText(tabs->indexOf(widget)); },
              [tabs, widget](const QString& t) { tabs->setTabText(tabs->indexOf(widget), t); }};
  }
  return {};
}

TTextSlot DisplayLabelSlot(QObject* o) {
  // Only TColumnTitle objects made by NameColumnTitle have a DisplayLabel.
  auto* title = dynamic_cast<TColumnTitle*>(o);
  if (!title) return {};
  return {[title] { return title->Text(); }, [title](const QString& t) { title->SetText(t); }};
}

TTextSlot TitleSlot(QObject* o) {
  // Only holders made by DialogTitle carry this property.
  if (!o->property(kDialogTitleProperty).isValid()) return {};
  return {[o] { return o->property(kDialogTitleProperty).toString(); },
          [o](const QString& t) { o->setProperty(kDialogTitleProperty, t); }};
}

TTextSlot HintSlot(QObject* o) {
  // The hint is read from the status tip and written to both the tooltip and the status tip. Other
  // widgets use their tooltip.
  if (auto* action = qobject_cast<QAction*>(o)) {
    if (action->isSeparator() || action->menu()) return {};
    return {[action] { return action->statusTip(); },
            [action](const QString& t) {
              action->setToolTip(t);
              action->setStatusTip(t);
            }};
  }
  if (auto* widget = qobject_cast<QWidget*>(o))
    return {[widget] { return widget->toolTip(); },
            [widget](const QString& t) { widget->setToolTip(t); }};
  return {};
}

struct TProperty {
  const char* Name;
  TTextSlot (*Slot)(QObject*);
  bool Patterned;  // a caption kept as its pattern (SetPatternText) is read and set as such
};

// The array's order is the key order: all captions, then display labels, hints and titles.
constexpr TProperty kProperties[] = {
    {"Caption", CaptionSlot, true},
    {"DisplayLabel", DisplayLabelSlot, false},
    {"Hint", HintSlot, false},
    {"Title", TitleSlot, false},
};

// Every "%s" is replaced; for example, "Table %s" with "CUST" becomes "Table CUST".
QString Filled(QString pattern, const QString& argument) {
  return pattern.replace("%s", argument);
}

// A caption kept as its pattern: the file reads and replaces the pattern, the component shows
// it filled with its argument.
TTextSlot WithPattern(QObject* o, TTextSlot slot) {
  // The slot is returned unchanged when it is empty or the component has no pattern.
  if (!slot.Get || !o->property(kPatternProperty).isValid()) return slot;
  TSetter show = slot.Set;
  return {[o] { return o->property(kPatternProperty).toString(); },
          [o, show](const QString& t) {
            o->setProperty(kPatternProperty, t);
            show(Filled(t, o->property(kArgumentProperty).toString()));
          }};
}

TTextSlot WindowTitleSlot(QWidget* window) {
  return {[window] { return window->windowTitle(); },
          [window](const QString& t) { window->setWindowTitle(t); }};
}

// The components of a window with a name of their own, in creation order, each name once
// (a menu and its own action share the menu's name).
QList<QObject*> Components(QWidget* window) {
  // Skips unnamed objects, Qt's "qt_" internals, names already taken (the first in findChildren
  // order wins), objects whose kDataTextProperty is true, and actions that own a menu.
  QList<QObject*> found;
  QStringList names;
  for (QObject* o : window->findChildren<QObject*>()) {
    QString name = o->objectName();
    if (name.isEmpty() || name.startsWith("qt_") || names.contains(name)) continue;
    if (o->property(kDataTextProperty).toBool()) continue;
    if (auto* action = qobject_cast<QAction*>(o); action && action->menu()) continue;
    names << name;
    found << o;
  }
  return found;
}

// Visits every (key, slot) of the window in the order of the properties.
void VisitSlots(QWidget* window, const std::function<void(const std::string&, TTextSlot&)>& f) {
  TTextSlot title = WithPattern(window, WindowTitleSlot(window));
  f("Caption", title);
  QList<QObject*> components = Components(window);
  for (const TProperty& property : kProperties) {
    for (QObject* o : components) {
      TTextSlot slot = property.Slot(o);
      if (property.Patterned) slot = WithPattern(o, slot);
      if (!slot.Get) continue;
      f(std::string(property.Name) + "." + o->objectName().toStdString(), slot);
    }
  }
}

}  // namespace

// Both properties are stored so that ApplyTexts can later replace the pattern, and the filled text
// is shown at once. A top-level window shows it as its window title.
void SetPatternText(QObject* component, const QString& pattern, const QString& argument) {
  component->setProperty(kPatternProperty, pattern);
  component->setProperty(kArgumentProperty, argument);
  auto* window = qobject_cast<QWidget*>(component);
  TTextSlot slot = window && window->isWindow() ? WindowTitleSlot(window) : CaptionSlot(component);
  if (slot.Set) slot.Set(Filled(pattern, argument));
}

// The title object is owned by owner, and its name makes the key "DisplayLabel.<name>".
void NameColumnTitle(QObject* owner, const char* name, QAbstractItemModel* model, int column) {
  auto* title = new TColumnTitle(owner, model, column);
  title->setObjectName(name);
}

// The holder is owned by owner; DialogTitleText reads the title as ApplyTexts may have replaced
// it.
QObject* DialogTitle(QObject* owner, const char* name, const QString& title) {
  auto* holder = new QObject(owner);
  holder->setObjectName(name);
  holder->setProperty(kDialogTitleProperty, title);
  return holder;
}

QString DialogTitleText(const QObject* holder) {
  return holder->property(kDialogTitleProperty).toString();
}

QString QText(const std::string& text) {
  return QString::fromStdString(DisplayText(text));
}

void ApplyTexts(QWidget* window) {
  // The shared pointer keeps the file alive while the texts are applied.
  std::shared_ptr<const TUtf8IniFile> file = CurrentLanguageFile();
  ApplyTexts(window, file.get());
}

void ApplyTexts(QWidget* window, const TUtf8IniFile* file) {
  // A missing or failed file leaves every text as it is.
  if (!file || file->Failed()) return;
  const std::string section = window->objectName().toStdString();
  try {
    // An empty or absent value keeps the built-in text.
    VisitSlots(window, [&](const std::string& key, TTextSlot& slot) {
      std::string value = file->ReadText(section, key, std::string());
      if (!value.empty()) slot.Set(QString::fromStdString(value));
    });
  } catch (const std::exception& e) {
    // A failure is shown in a message box instead of being passed to the caller.
    QMessageBox::critical(window, "Error", QString("Load Resources failed: ") + e.what());
  }
}

std::vector<std::pair<std::string, std::string>> WindowTexts(QWidget* window) {
  std::vector<std::pair<std::string, std::string>> texts;
  VisitSlots(window, [&texts](const std::string& key, TTextSlot& slot) {
    QString text = slot.Get();
    // Empty texts are left out, so the list holds only texts the window shows.
    if (!text.isEmpty()) texts.emplace_back(key, text.toStdString());
  });
  return texts;
}

}  // namespace orvane
