// The installed game: `cmake --install` lays out a binary and its assets that run from anywhere, with
// no path of the source tree in between.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/app/fieldhop_process.h"

namespace fh::test {
namespace {

std::string quoted(const std::filesystem::path& p) {
  return "'" + p.string() + "'";
}

TEST(Install, TheInstalledBinaryFindsItsOwnAssets) {
  TempDir dir;
  const std::filesystem::path prefix = dir.path() / "prefix";
  const std::string install = "cmake --install " + quoted(FIELDHOP_BUILD_DIR) + " --prefix " + quoted(prefix) +
                              " > " + quoted(dir.path() / "install.log") + " 2>&1";
  ASSERT_EQ(std::system(install.c_str()), 0) << "see " << (dir.path() / "install.log");
  const std::filesystem::path binary = prefix / "bin" / "fieldhop";
  const std::filesystem::path assets = prefix / "share" / "fieldhop" / "assets";
  ASSERT_TRUE(std::filesystem::is_regular_file(binary));
  ASSERT_TRUE(std::filesystem::is_regular_file(assets / "Scenes" / "Game.json"));
  EXPECT_FALSE(std::filesystem::is_symlink(assets)) << "an installed game carries its own copy";

  // Run from elsewhere, so that neither the working folder nor the build tree can be what it finds.
  const std::string run = "cd / && " + quoted(binary) + " --headless --frames 30 --data-dir " +
                          quoted(dir.path() / "data") + " --help > " + quoted(dir.path() / "help.txt");
  ASSERT_EQ(std::system(run.c_str()), 0);
  std::FILE* help = std::fopen((dir.path() / "help.txt").c_str(), "r");
  ASSERT_NE(help, nullptr);
  std::string text(8192, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), help));
  std::fclose(help);
  EXPECT_NE(text.find("Default: " + assets.string()), std::string::npos) << text;

  const std::string play = "cd / && " + quoted(binary) + " --headless --frames 30 --data-dir " +
                           quoted(dir.path() / "data") + " > /dev/null 2>&1";
  EXPECT_EQ(std::system(play.c_str()), 0);
}

}  // namespace
}  // namespace fh::test
