#pragma once
// Choosing the service folder at start-up: where the settings file, the folder-history table and
// the other service files live.
//
//   1. A folder named in the one-line file "OrvaneDir" in $XDG_CONFIG_HOME/OrvaneDBF/ (where the
//      Windows program kept a registry value), with %NAME% and $NAME / ${NAME} replaced by
//      environment variables; it must exist or be creatable (mode 2).
//   2. Otherwise the program's own folder (mode 4).
//   3. A writability test follows: a file is created there, written and deleted. A writable
//      file-system root is not used; the program folder is used instead (mode 6). A folder that
//      is not writable gives way to $XDG_CONFIG_HOME/OrvaneDBF/ (mode 5), and, when even that
//      fails, to the temporary folder. The folder of an installed program (install_layout.h)
//      counts as not writable, even for root.
// The mode, plus one, is shown in the About box.

#include <string>

namespace orvane {

struct TServiceEnvironment {
  std::string ProgramFolder;  // folder of the running program
  std::string ConfigHome;     // $XDG_CONFIG_HOME, or ~/.config
  std::string TempFolder;     // $TMPDIR, or /tmp
  // Value lookup for %NAME% and $NAME; defaults to getenv.
  std::string (*GetEnv)(const std::string& name) = nullptr;
};

struct TServiceFolder {
  std::string Folder;  // with a final '/'; empty when the service layer stays off
  int Mode = 6;
  std::string Error;  // why the service layer is off
};

TServiceEnvironment CurrentServiceEnvironment();
// $XDG_CONFIG_HOME/OrvaneDBF/ with its final '/'.
std::string UserServiceFolder(const TServiceEnvironment& env);
std::string OrvaneDirFile(const TServiceEnvironment& env);
TServiceFolder ChooseServiceFolder(const TServiceEnvironment& env, int mode = 6);
// The writability test: create, write and delete a file in `folder`.
bool FolderIsWritable(const std::string& folder);

}  // namespace orvane
