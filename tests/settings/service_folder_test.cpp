/*
 * Tests ChooseServiceFolder, which picks the folder for the program's service files from a
 * TServiceEnvironment and reports it with a mode number. In these cases a folder named by the
 * pointer file is created and used (mode 2). Otherwise a writable program folder is used (mode 4),
 * or the user's config folder gains OrvaneDBF/ when the layout is installed or the folder cannot
 * be written (mode 5). A pointer naming the root gives the program folder with mode 6.
 */
#include "settings/service_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::TempDir;
using test::WriteFileText;

// Answers only DATA and returns empty for every other name, so the expansion below has a known
// result.
std::string FakeEnv(const std::string& name) {
  return name == "DATA" ? "/srv/data-from-env" : "";
}

class ServiceFolderTest : public ::testing::Test {
 protected:
  // The config and temp folders sit under the test's own folder; only the temp folder is created
  // here.
  TServiceEnvironment Env(const std::string& program) {
    TServiceEnvironment env;
    env.ProgramFolder = program;
    env.ConfigHome = FDir.File("config");
    env.TempFolder = FDir.File("tmp");
    std::filesystem::create_directories(env.TempFolder);
    return env;
  }
  // Creates the user service folder first, since the pointer file lives inside it.
  void SetOrvaneDir(const TServiceEnvironment& env, const std::string& line) {
    std::filesystem::create_directories(UserServiceFolder(env));
    WriteFileText(OrvaneDirFile(env), line + "\n");
  }
  TempDir FDir;
};

TEST_F(ServiceFolderTest, ChoosesByPointerFileProgramFolderAndWritability) {
  std::string program = FDir.File("bin");
  std::filesystem::create_directories(program);
  // A plain file: no path below it can be created, which makes a program folder unwritable or a
  // pointer target impossible to create.
  WriteFileText(FDir.File("plain-file"), "x");
  {
    SCOPED_TRACE("writable program folder");
    TServiceFolder f = ChooseServiceFolder(Env(program));
    EXPECT_EQ(f.Folder, program + "/");
    EXPECT_EQ(f.Mode, 4);
  }
  {
    SCOPED_TRACE("pointer file names a folder to create");
    TServiceEnvironment env = Env(program);
    // %HOME_UNSET% expands to nothing here, so the pointer names FDir/service, which is then
    // created.
    SetOrvaneDir(env, FDir.Path() + "/%HOME_UNSET%service");
    TServiceFolder f = ChooseServiceFolder(env);
    EXPECT_EQ(f.Folder, FDir.Path() + "/service/");
    EXPECT_EQ(f.Mode, 2);
    EXPECT_TRUE(std::filesystem::is_directory(FDir.Path() + "/service"));
  }
  {
    SCOPED_TRACE("pointer file names the root: the program folder is used");
    TServiceEnvironment env = Env(program);
    SetOrvaneDir(env, "/.");
    // Removes the folder made in the previous case so this case starts without it.
    std::filesystem::remove_all(FDir.Path() + "/service");
    TServiceFolder f = ChooseServiceFolder(env);
    EXPECT_EQ(f.Mode, 6);
    EXPECT_EQ(f.Folder, program + "/");
  }
  {
    SCOPED_TRACE("program folder cannot be written: the user's config folder");
    TServiceEnvironment env = Env(FDir.File("plain-file") + "/bin");
    TServiceFolder f = ChooseServiceFolder(env, 4);
    EXPECT_EQ(f.Mode, 5);
    EXPECT_EQ(f.Folder, FDir.File("config") + "/OrvaneDBF/");
  }
  {
    SCOPED_TRACE("variables are expanded");
    TServiceEnvironment env = Env(program);
    env.GetEnv = FakeEnv;
    // After ${DATA} expands, the target lies below the plain file and cannot be created, so the
    // writable program folder is used.
    SetOrvaneDir(env, FDir.File("plain-file") + "/${DATA}");  // cannot be created
    TServiceFolder f = ChooseServiceFolder(env);
    EXPECT_EQ(f.Mode, 4);
  }
  {
    SCOPED_TRACE("no program folder: the service layer stays off");
    // An empty program folder yields no folder and a non-empty error text.
    TServiceFolder f = ChooseServiceFolder(Env(""));
    EXPECT_EQ(f.Folder, "");
    EXPECT_FALSE(f.Error.empty());
  }
}

// An installed program (bin/ beside share/orvanedbf/) never writes into its own folder, even
// when it could, as root can; a folder named by the pointer file still wins.
TEST_F(ServiceFolderTest, InstalledProgramKeepsItsFilesInTheUserFolder) {
  std::string program = FDir.File("usr/bin");
  std::filesystem::create_directories(program);
  std::filesystem::create_directories(FDir.File("usr/share/orvanedbf"));
  {
    SCOPED_TRACE("installed layout");
    TServiceFolder f = ChooseServiceFolder(Env(program));
    EXPECT_EQ(f.Folder, FDir.File("config") + "/OrvaneDBF/");
    EXPECT_EQ(f.Mode, 5);
    // Nothing is written into the program folder, even though the test process can write there.
    EXPECT_TRUE(std::filesystem::is_empty(program));
  }
  {
    SCOPED_TRACE("pointer file");
    TServiceEnvironment env = Env(program);
    SetOrvaneDir(env, FDir.File("service"));
    TServiceFolder f = ChooseServiceFolder(env);
    EXPECT_EQ(f.Folder, FDir.File("service") + "/");
    EXPECT_EQ(f.Mode, 2);
  }
}

}  // namespace
}  // namespace orvane
