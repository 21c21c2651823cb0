#pragma once
// How the main window records and reacts to errors, as plain functions: the last-error text
// rules, the text of an opening error, and the decision of the application's exception
// handler for an exception that no command caught.

#include <exception>
#include <stdexcept>
#include <string>

namespace orvane {

// An error of the viewer itself (a command that cannot run, a folder that cannot be entered).
class EViewerError : public std::runtime_error {
 public:
  explicit EViewerError(const std::string& message) : std::runtime_error(message) {}
};

// The last error text after a command failed with `fresh`: the new text replaces the old one
// unless either contains the other (then the old one stays); an empty old text is replaced.
std::string MergeLastError(const std::string& old, const std::string& fresh);

// The class name shown for an exception: "ExbTableError", "ExbTableExpression",
// "ExbTableEncryption", "EovIniFileError", or "" for the program's base class.
std::string ExceptionClassName(const std::exception& e);
// "Exception <class>\r<message>" for a named class, the message alone otherwise.
std::string FormatException(const std::exception& e);
// The error text after opening a source failed: the formatted exception, and when the current
// text differs from the exception's message, a line break and the current text.
std::string OpeningErrorText(const std::string& current, const std::exception& e);

enum class TExceptionClass { OutOfMemory, Arithmetic, Database, Conversion, Other };
TExceptionClass ClassifyException(const std::exception& e);

enum class TExceptionAction {
  Ignore,
  Show,            // an error box with the message
  AskFatalSystem,  // ask whether to close; No resets the "System Error" counter
  AskFatal,        // ask whether to close (no data set attached)
};

struct TExceptionCounters {
  int SystemErrors = 0;
};

// The handler's decision. Messages holding "System Error" are counted and the third one asks;
// "cannot focus" is ignored; then by class: out of memory, arithmetic and database errors are
// shown, conversion errors ignored; any other error asks whether to close when no data set is
// attached, is shown while the data set is editing, and is ignored otherwise.
TExceptionAction DecideExceptionAction(const std::exception& e, bool dataSetAttached, bool editing,
                                       TExceptionCounters& counters);

}  // namespace orvane
