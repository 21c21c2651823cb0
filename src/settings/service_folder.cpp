/*
 * Decides, at start-up, which folder holds the service files. CurrentServiceEnvironment collects
 * the program folder, the config home and the temporary folder from the running process.
 * ChooseServiceFolder takes that environment and a starting mode and tries, in order, a folder
 * named in OrvaneDir, the program folder, the user's config folder and the temporary folder. It
 * proves each folder writable by really creating and deleting a file. The %NAME% and $NAME
 * expansion uses the environment's GetEnv when one is set, otherwise getenv.
 */
#include "settings/service_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "settings/install_layout.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// An empty folder stays empty, so callers can still test it for emptiness after the slash is
// added.
std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::string DefaultGetEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  // An unset variable and an empty one both give "".
  return v ? v : "";
}

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Replaces %NAME%, ${NAME} and $NAME by environment values.
std::string ExpandVariables(const std::string& text, std::string (*getEnv)(const std::string&)) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c == '%') {
      size_t close = text.find('%', i + 1);
      // A doubled "%%" (close == i+1) and a lone '%' with no partner are copied literally;
      // "%HOME%/x" becomes the value of HOME followed by "/x".
      if (close != std::string::npos && close > i + 1) {
        out += getEnv(text.substr(i + 1, close - i - 1));
        i = close + 1;
        continue;
      }
    } else if (c == '$' && i + 1 < text.size()) {
      if (text[i + 1] == '{') {
        // A "${" with no closing '}' falls through and is copied as plain text.
        size_t close = text.find('}', i + 2);
        if (close != std::string::npos) {
          out += getEnv(text.substr(i + 2, close - i - 2));
          i = close + 1;
          continue;
        }
      } else if (IsNameChar(text[i + 1])) {
        // A $NAME runs to the first character that is not a letter, digit or '_': in "$HOME/data"
        // it reads HOME and keeps "/data".
        size_t end = i + 1;
        while (end < text.size() && IsNameChar(text[end])) ++end;
        out += getEnv(text.substr(i + 1, end - i - 1));
        i = end;
        continue;
      }
    }
    // Everything else, including a '$' at the very end of the text, is copied unchanged.
    out += c;
    ++i;
  }
  return out;
}

bool PrepareFolder(const std::string& folder) {
  std::error_code ec;
  // An existing directory is accepted as it is; create_directories fails when the path exists as a
  // non-directory, and the error code is set in that case.
  if (fs::is_directory(folder, ec)) return true;
  return fs::create_directories(folder, ec) && !ec;
}

}  // namespace

TServiceEnvironment CurrentServiceEnvironment() {
  TServiceEnvironment env;
  std::error_code ec;
  // When /proc/self/exe cannot be read, ProgramFolder stays empty and ChooseServiceFolder returns
  // an error.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) env.ProgramFolder = exe.parent_path().string();
  std::string config = DefaultGetEnv("XDG_CONFIG_HOME");
  // With neither XDG_CONFIG_HOME nor HOME set, ConfigHome stays empty and UserServiceFolder
  // returns "".
  if (config.empty() && !DefaultGetEnv("HOME").empty()) config = DefaultGetEnv("HOME") + "/.config";
  env.ConfigHome = config;
  std::string temp = DefaultGetEnv("TMPDIR");
  env.TempFolder = temp.empty() ? "/tmp" : temp;
  return env;
}

std::string UserServiceFolder(const TServiceEnvironment& env) {
  if (env.ConfigHome.empty()) return std::string();
  return WithSlash(env.ConfigHome) + "OrvaneDBF/";
}

std::string OrvaneDirFile(const TServiceEnvironment& env) {
  std::string folder = UserServiceFolder(env);
  return folder.empty() ? std::string() : folder + "OrvaneDir";
}

bool FolderIsWritable(const std::string& folder) {
  // The process id in the name keeps two running instances from using the same test file.
  std::string name = WithSlash(folder) + ".orvane-write-test-" + std::to_string(getpid());
  {
    std::ofstream out(name, std::ios::trunc);
    if (!out) return false;
    out << folder << "\n";
    out.close();
    // A failure that shows only when the data is flushed on close still removes the partly written
    // file.
    if (!out) {
      ::unlink(name.c_str());
      return false;
    }
  }
  // Deletion must succeed too, so a folder where files can be created but not removed counts as
  // not writable.
  return ::unlink(name.c_str()) == 0;
}

TServiceFolder ChooseServiceFolder(const TServiceEnvironment& env, int mode) {
  auto getEnv = env.GetEnv ? env.GetEnv : DefaultGetEnv;
  TServiceFolder result;
  if (env.ProgramFolder.empty()) {
    result.Error = "The program's own folder cannot be found.";
    result.Mode = mode;
    return result;
  }
  const std::string program = WithSlash(env.ProgramFolder);
  std::string folder;
  // Only modes 6 and 2 read OrvaneDir; a caller starting with mode 4 or 5 goes straight to the
  // program folder.
  if (mode == 6 || mode == 2) {
    std::ifstream in(OrvaneDirFile(env));
    std::string line;
    if (in) std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    line = ExpandVariables(line, getEnv);
    // A one-character line such as "/" is refused; a valid line switches the mode to 2.
    if (line.size() >= 2 && PrepareFolder(line)) {
      folder = WithSlash(line);
      mode = 2;
    }
  }
  if (folder.empty()) {
    folder = program;
    mode = 4;
  }
  // An installed program's folder is the package manager's, even for a user who could write it.
  const bool ownFolder = folder == program && !IsInstalledProgramFolder(env.ProgramFolder);
  // A folder taken from OrvaneDir is always tested; the program folder is tested only when
  // ownFolder is true, and an installed program folder goes straight to the fallbacks.
  if ((folder != program || ownFolder) && FolderIsWritable(folder)) {
    // A writable root is refused: OrvaneDir holding "/." passes the length check, becomes "/./"
    // and normalises to "/", so the program folder is used with mode 6 without being tested.
    if (fs::path(folder).lexically_normal() == "/") {
      folder = program;
      mode = 6;
    }
  } else {
    std::string user = UserServiceFolder(env);
    if (!user.empty() && PrepareFolder(user) && FolderIsWritable(user)) {
      folder = user;
    } else if (!env.TempFolder.empty() && FolderIsWritable(env.TempFolder)) {
      folder = WithSlash(env.TempFolder);
    } else {
      // With no writable folder left, the result has an empty Folder, mode 5 and this error.
      result.Error = "Unable to find a writable folder for the settings.";
      result.Mode = 5;
      return result;
    }
    // Both fallbacks, the user's config folder and the temporary folder, report mode 5.
    mode = 5;
  }
  result.Folder = folder;
  result.Mode = mode;
  return result;
}

}  // namespace orvane
