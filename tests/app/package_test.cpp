// The Debian package as a player meets it: installed with dpkg, started from /usr/games, finding its
// assets and making its data folder under the player's home, and removed leaving only the saves.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/fieldhop_process.h"

namespace fh::test {
namespace {

using ::testing::HasSubstr;

std::string quoted(const std::filesystem::path& p) {
  return "'" + p.string() + "'";
}

std::string read(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs `command` with its output in `log`; its exit status.
int shell(const std::string& command, const std::filesystem::path& log) {
  const int status = std::system((command + " > " + quoted(log) + " 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool installed() {
  return std::system("dpkg-query -W -f='${Status}' fieldhop 2>/dev/null | grep -q 'install ok installed'") ==
         0;
}

TEST(Package, InstallsRunsFromUsrGamesAndLeavesOnlyTheSavesWhenRemoved) {
  if (geteuid() != 0) GTEST_SKIP() << "installing the package with dpkg -i needs root (CI runs the suite so)";
  if (installed()) GTEST_SKIP() << "a fieldhop package is installed already; left alone";
  TempDir dir;
  const std::filesystem::path out = dir.path() / "out";
  ASSERT_EQ(shell("FIELDHOP_PACKAGE_LINT=0 " +
                      quoted(std::filesystem::path(FIELDHOP_SOURCE_DIR) / "tools" / "package") + " " +
                      quoted(FIELDHOP_BUILD_DIR) + " " + quoted(out),
                  dir.path() / "package.log"),
            0)
      << read(dir.path() / "package.log");
  std::vector<std::filesystem::path> debs;
  for (const auto& entry : std::filesystem::directory_iterator(out)) debs.push_back(entry.path());
  ASSERT_EQ(debs.size(), 1u);
  EXPECT_THAT(debs[0].filename().string(),
              ::testing::MatchesRegex("fieldhop_" FIELDHOP_VERSION "_[a-z0-9]+\\.deb"));

  ASSERT_EQ(shell("dpkg -i " + quoted(debs[0]), dir.path() / "install.log"), 0)
      << read(dir.path() / "install.log");
  // Whatever happens from here, the machine is left without the package.
  struct Remove {
    std::filesystem::path log;
    ~Remove() {
      if (installed()) shell("dpkg -P fieldhop", log);
    }
  } remove{dir.path() / "remove.log"};
  ASSERT_EQ(shell("dpkg -L fieldhop", dir.path() / "files.txt"), 0);
  std::vector<std::filesystem::path> files;
  std::istringstream listed(read(dir.path() / "files.txt"));
  for (std::string line; std::getline(listed, line);)
    if (std::filesystem::is_regular_file(line)) files.emplace_back(line);
  for (const char* file :
       {"/usr/games/fieldhop", "/usr/share/games/fieldhop/Scenes/Game.json",
        "/usr/share/man/man6/fieldhop.6.gz", "/usr/share/applications/com.fieldhop.game.desktop",
        "/usr/share/metainfo/com.fieldhop.game.metainfo.xml", "/usr/share/doc/fieldhop/copyright",
        "/usr/share/icons/hicolor/48x48/apps/fieldhop.png",
        "/usr/share/icons/hicolor/256x256/apps/fieldhop.png"})
    EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;

  // Started from its installed path in another folder, with a home of the test's own: the packaged assets
  // and the XDG data folder under that home.
  const std::filesystem::path home = dir.path() / "home";
  std::filesystem::create_directory(home);
  const std::string env =
      "cd / && env -u XDG_DATA_HOME -u DISPLAY -u WAYLAND_DISPLAY HOME=" + quoted(home) + " ";
  ASSERT_EQ(shell(env + "/usr/games/fieldhop --help", dir.path() / "help.txt"), 0);
  EXPECT_THAT(read(dir.path() / "help.txt"), HasSubstr("Default: /usr/share/games/fieldhop"));
  ASSERT_EQ(shell(env + "/usr/games/fieldhop --headless --frames 30", dir.path() / "run.log"), 0)
      << read(dir.path() / "run.log");
  const std::filesystem::path saves = home / ".local" / "share" / "fieldhop" / "prefs.sqlite3";
  EXPECT_TRUE(std::filesystem::is_regular_file(saves));

  ASSERT_EQ(shell("dpkg -P fieldhop", dir.path() / "purge.log"), 0) << read(dir.path() / "purge.log");
  EXPECT_FALSE(installed());
  for (const auto& file : files) EXPECT_FALSE(std::filesystem::exists(file)) << file << " is left behind";
  EXPECT_FALSE(std::filesystem::exists("/usr/share/games/fieldhop"));
  EXPECT_TRUE(std::filesystem::is_regular_file(saves)) << "the player's saves go only with the player";
}

}  // namespace
}  // namespace fh::test
