/*
 * Turns exceptions into the main window's error texts and into the decision of its exception
 * handler. Both the class name and the class test go by the exception's dynamic type through
 * dynamic_cast, and the first test that matches wins, so the order of the tests decides the result
 * when an exception passes several. DecideExceptionAction checks the message text first, then the
 * class, then the data set state. The only state is the "System Error" counter, which the caller
 * owns and passes in on each call.
 */
#include "viewer/error_rules.h"

#include <new>

#include "engine/core/errors.h"
#include "settings/ov_ini_file.h"

namespace orvane {

std::string MergeLastError(const std::string& old, const std::string& fresh) {
  if (old.empty()) return fresh;
  // Containment either way counts as the same error. For example, old "Table not found: A.DBF" and
  // fresh "Table not found" keep the old, longer text.
  bool related = old.find(fresh) != std::string::npos || fresh.find(old) != std::string::npos;
  return related ? old : fresh;
}

std::string ExceptionClassName(const std::exception& e) {
  if (dynamic_cast<const ExbTableExpression*>(&e)) return "ExbTableExpression";
  if (dynamic_cast<const ExbTableEncryption*>(&e)) return "ExbTableEncryption";
  if (dynamic_cast<const ExbTableError*>(&e)) return "ExbTableError";
  if (dynamic_cast<const EovIniFileError*>(&e)) return "EovIniFileError";
  return std::string();
}

std::string FormatException(const std::exception& e) {
  std::string name = ExceptionClassName(e);
  // The class line and the message are joined by a carriage return, the same separator
  // OpeningErrorText uses.
  return name.empty() ? std::string(e.what()) : "Exception " + name + "\r" + e.what();
}

std::string OpeningErrorText(const std::string& current, const std::exception& e) {
  std::string formatted = FormatException(e);
  // When the current text is the exception's own message, appending it would show it twice, so
  // only the formatted text is returned.
  if (current.empty() || current == e.what()) return formatted;
  return formatted + "\r" + current;
}

TExceptionClass ClassifyException(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e)) return TExceptionClass::OutOfMemory;
  if (dynamic_cast<const std::overflow_error*>(&e) ||
      dynamic_cast<const std::underflow_error*>(&e) || dynamic_cast<const std::range_error*>(&e) ||
      dynamic_cast<const std::domain_error*>(&e))
    return TExceptionClass::Arithmetic;
  if (dynamic_cast<const ExbEngineError*>(&e) || dynamic_cast<const EovIniFileError*>(&e))
    return TExceptionClass::Database;
  if (dynamic_cast<const std::invalid_argument*>(&e)) return TExceptionClass::Conversion;
  return TExceptionClass::Other;
}

TExceptionAction DecideExceptionAction(const std::exception& e, bool dataSetAttached, bool editing,
                                       TExceptionCounters& counters) {
  std::string message = e.what();
  // The counter grows before the comparison. The first two such messages return Ignore; the third
  // and every later one return AskFatalSystem until the caller resets the counter.
  if (message.find("System Error") != std::string::npos) {
    return ++counters.SystemErrors >= 3 ? TExceptionAction::AskFatalSystem
                                        : TExceptionAction::Ignore;
  }
  // The text tests come before the class, so a matching message is ignored whatever its class.
  if (message.find("cannot focus") != std::string::npos) return TExceptionAction::Ignore;
  switch (ClassifyException(e)) {
    case TExceptionClass::OutOfMemory:
    case TExceptionClass::Arithmetic:
    case TExceptionClass::Database:
      return TExceptionAction::Show;
    case TExceptionClass::Conversion:
      return TExceptionAction::Ignore;
    case TExceptionClass::Other:
      break;
  }
  // Only TExceptionClass::Other reaches this point.
  if (!dataSetAttached) return TExceptionAction::AskFatal;
  return editing ? TExceptionAction::Show : TExceptionAction::Ignore;
}

}  // namespace orvane
