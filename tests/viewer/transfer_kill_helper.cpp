// Runs one maintenance command of the main window on a table, answering every question with
// Yes: the process that transfer_kill_test kills at random points.
//   transfer_kill_helper ACTION TABLE SERVICE-FOLDER
// Exits 0 when the command ended without error, 1 otherwise.

#include <QAction>
#include <QApplication>
#include <cstdio>

#include "viewer/main_window.h"
#include "viewer/viewer_fakes.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  QApplication app(argc, argv);
  std::vector<orvane::test::TRecordingDialogs::TShown> shown;
  auto dialogs = std::make_unique<orvane::test::TRecordingDialogs>();
  dialogs->Shown = &shown;
  dialogs->Answer = true;
  orvane::TViewerStartup startup;
  startup.ProgramPath = argv[0];
  startup.Service.Folder = argv[3];
  startup.Service.Mode = 4;
  orvane::TfmOrvane window(startup, std::move(dialogs));
  window.Settings().WriteBool("ReadOnly", false);
  window.Settings().WriteBool("Exclusive", true);
  window.show();
  if (!window.OpenFileByPath(argv[2])) return 1;
  window.RefreshUserInterface(true);
  auto* action = window.findChild<QAction*>(argv[1]);
  if (action == nullptr || !action->isEnabled()) return 1;
  std::puts("started");
  std::fflush(stdout);
  action->trigger();
  return window.LastErrorText().empty() ? 0 : 1;
}
