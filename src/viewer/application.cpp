/*
 * Wraps Qt event dispatch so exceptions reach an installed handler, and copies the decimal, date
 * and time separators and the short date format from the desktop locale into the engine's locale.
 */
#include "viewer/application.h"

#include <QLocale>

#include "engine/core/locale.h"

namespace orvane {

TOrvaneApplication::TOrvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void TOrvaneApplication::SetExceptionHandler(std::function<void(const std::exception&)> handler) {
  FHandler = std::move(handler);
}

bool TOrvaneApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    // With no handler set, the exception propagates as in plain Qt.
    if (!FHandler) throw;
    FHandler(e);
  }
  return false;
}

void SetEngineLocaleFromDesktop() {
  QLocale locale;
  TxbLocale& engine = EngineLocale();
  // Keeps a separator only when it is one ASCII character; otherwise the fallback applies.
  auto single = [](const QString& text, char fallback) {
    return text.size() == 1 && text[0].unicode() < 0x80 ? static_cast<char>(text[0].unicode())
                                                        : fallback;
  };
  engine.DecimalSeparator = single(locale.decimalPoint(), '.');
  QString format = locale.dateFormat(QLocale::ShortFormat);
  engine.ShortDateFormat = format.toStdString();
  for (QChar c : format) {
    if (!c.isLetter()) {
      engine.DateSeparator = single(QString(c), '.');
      break;
    }
  }
  QString time = locale.timeFormat(QLocale::ShortFormat);
  for (QChar c : time) {
    if (!c.isLetter() && c != ' ') {
      engine.TimeSeparator = single(QString(c), ':');
      break;
    }
  }
  // A comma decimal point would clash with a comma list separator, so a semicolon is used in that
  // case.
  engine.ListSeparator = engine.DecimalSeparator == ',' ? ';' : ',';
}

}  // namespace orvane
