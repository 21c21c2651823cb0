#pragma once
// Where the program finds the files it ships with, relative to the folder of its executable.
//
// Installed (cmake --install, the Debian packages), under one prefix such as /usr:
//   bin/orvanedbf, bin/orvanedbf-cli          the programs
//   share/orvanedbf/lang/xBase<Language>.lng  the language files
//   share/doc/orvanedbf/samples/              the demo tables
// The build tree keeps a link to the source tree's lang/ beside the viewer
// (build/<kind>/src/viewer/lang), and an unpacked copy may keep the folder there too, so the
// folder beside the program is the second place looked at.
//
// An installed program does not write into its own folder, whoever runs it: the folder belongs
// to the package manager, which would neither know nor remove the files.

#include <string>

namespace orvane {

// True when `programFolder` is the bin folder of an installed layout: ../share/orvanedbf exists.
bool IsInstalledProgramFolder(const std::string& programFolder);
// The folder of the language files, with a final '/': the installed one, else lang/ beside the
// program, else the program folder itself (where the Windows program kept them).
std::string LanguageFolder(const std::string& programFolder);

}  // namespace orvane
