#pragma once
// TOrvaneApplication: the Qt application of the viewer. Every event runs inside a catch of its
// own, so that an exception no command caught reaches the main window's exception handler
// instead of ending the program.

#include <QApplication>
#include <exception>
#include <functional>

namespace orvane {

class TOrvaneApplication : public QApplication {
 public:
  TOrvaneApplication(int& argc, char** argv);
  void SetExceptionHandler(std::function<void(const std::exception&)> handler);
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  std::function<void(const std::exception&)> FHandler;
};

// Fills the engine's locale record from the desktop's locale.
void SetEngineLocaleFromDesktop();

}  // namespace orvane
