// orvanedbf: the viewer. Start-up: the application with its window still hidden, the service
// folder and the settings, then the main window, which applies the settings, builds the tree and
// opens the file or folder named on the command line; then the window is shown and the event
// loop runs until Exit.

#include <cstring>
#include <filesystem>
#include <iostream>

#include "viewer/application.h"
#include "viewer/main_window.h"

namespace {

// Also the source of the manual page, which the build makes from it.
constexpr const char* kHelpText =
    "Usage: orvanedbf [FILE | FOLDER]\n"
    "\n"
    "View, edit and convert xBase tables (DBF with DBT/FPT memos and CDX/IDX/NTX/NDX/MDX\n"
    "indexes) in a desktop window: a tree of folders and files beside a grid of records.\n"
    "\n"
    "Arguments:\n"
    "  FILE       a table, or a CSV, TAB, HTML or XML file, to open at start\n"
    "  FOLDER     a folder to show in the tree at start\n"
    "  --help     this text\n"
    "  --version  the program's version\n"
    "\n"
    "Files:\n"
    "  OrvaneDBF.ini  the settings, in the service folder: $XDG_CONFIG_HOME/OrvaneDBF/ (by\n"
    "                 default ~/.config/OrvaneDBF/) for an installed program; the\n"
    "                 program's own folder when it runs from a build or an unpacked\n"
    "                 folder and can write there\n"
    "  OrvaneDBF.dbf  the folder history, beside the settings\n"
    "  OrvaneDir      a one-line file in $XDG_CONFIG_HOME/OrvaneDBF/ that names another\n"
    "                 service folder\n"
    "  xBaseLANGUAGE.lng\n"
    "                 the language files, in ../share/orvanedbf/lang/ beside the program\n";

// --help and --version are answered before any window exists, so they need no display.
bool AnswersInfoOption(int argc, char** argv) {
  if (argc != 2) return false;
  if (std::strcmp(argv[1], "--help") == 0) {
    std::cout << kHelpText;
    return true;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::cout << "orvanedbf " ORVANE_VERSION "\n";
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (AnswersInfoOption(argc, argv)) return 0;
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
