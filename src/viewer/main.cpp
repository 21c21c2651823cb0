// orvanedbf: the viewer. Start-up: the application with its window still hidden, the service
// folder and the settings, then the main window, which applies the settings, builds the tree and
// opens the file or folder named on the command line; then the window is shown and the event
// loop runs until Exit.

#include <filesystem>

#include "viewer/application.h"
#include "viewer/main_window.h"

int main(int argc, char** argv) {
  orvane::TOrvaneApplication app(argc, argv);
  app.setApplicationName("orvanedbf");
  orvane::SetEngineLocaleFromDesktop();

  orvane::TViewerStartup startup;
  std::error_code ec;
  startup.ProgramPath = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  startup.Service = orvane::ChooseServiceFolder(orvane::CurrentServiceEnvironment());
  const QStringList arguments = app.arguments();
  for (qsizetype i = 1; i < arguments.size(); ++i)
    startup.Arguments.push_back(arguments[i].toStdString());

  orvane::TfmOrvane window(startup);
  app.SetExceptionHandler(
      [&window](const std::exception& e) { window.HandleApplicationException(e); });
  window.show();
  window.RefreshUserInterface(false);  // an error of the command line's file shows now
  return app.exec();
}
