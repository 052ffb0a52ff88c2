// Files the game writes: a regular file (or nothing) is written, anything else at the path is refused and
// left exactly as it was, without following a link and without waiting on a FIFO.

#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/platform/prefs_files.h"
#include "tests/temp_folder.h"

namespace fh {
namespace {

namespace fs = std::filesystem;
using test::read_bytes;
using test::write_bytes;

using test::TempFolder;

// What stands at the path before the write, and what the refusal says of it.
struct Obstacle {
  const char* label;
  // Makes it at `file`; `elsewhere` is a folder outside, where a link may point. False when this
  // machine cannot make it (a device node needs the right to make one).
  std::function<bool(const fs::path& file, const fs::path& elsewhere)> make;
  const char* words;
};

std::vector<Obstacle> obstacles() {
  return {
      {"a link to a file",
       [](const fs::path& file, const fs::path& elsewhere) {
         write_bytes(elsewhere / "precious", "keep me");
         fs::create_symlink(elsewhere / "precious", file);
         return true;
       },
       "is a symbolic link"},
      {"a link to nothing",
       [](const fs::path& file, const fs::path& elsewhere) {
         fs::create_symlink(elsewhere / "not-yet", file);
         return true;
       },
       "is a symbolic link"},
      {"a link to itself",
       [](const fs::path& file, const fs::path&) {
         fs::create_symlink(file.filename(), file);
         return true;
       },
       "is a symbolic link"},
      {"a folder",
       [](const fs::path& file, const fs::path&) {
         fs::create_directory(file);
         write_bytes(file / "inside", "x");
         return true;
       },
       "is a folder"},
      {"a FIFO", [](const fs::path& file, const fs::path&) { return ::mkfifo(file.c_str(), 0644) == 0; },
       "is a FIFO"},
      {"a device",
       [](const fs::path& file, const fs::path&) {
         // The null device's numbers: harmless wherever it lands.
         return ::mknod(file.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
       },
       "is a device"},
  };
}

// The thing at `file` and anything a link of it points at, as the test made them.
std::string what_is_at(const fs::path& file, const fs::path& elsewhere) {
  std::string shown;
  const fs::file_status status = fs::symlink_status(file);
  shown += std::to_string(static_cast<int>(status.type()));
  if (fs::is_symlink(status)) shown += " -> " + fs::read_symlink(file).string();
  if (fs::is_directory(status)) shown += " holding " + read_bytes(file / "inside");
  for (const auto& entry : fs::directory_iterator(elsewhere))
    shown += "; elsewhere " + entry.path().filename().string() + " = " + read_bytes(entry.path());
  return shown;
}

using Write = std::function<std::string(const fs::path&)>;

std::vector<std::pair<const char*, Write>> writers() {
  return {
      {"replace_file", [](const fs::path& file) { return replace_file(file, "new contents"); }},
      {"open_for_writing",
       [](const fs::path& file) {
         std::string trouble;
         if (FileHandle out = open_for_writing(file, trouble)) std::fputs("new contents", out.get());
         return trouble;
       }},
  };
}

TEST(Files, ARegularFileOrNothingIsWrittenWhole) {
  for (const auto& [name, write] : writers()) {
    SCOPED_TRACE(name);
    TempFolder folder;
    const fs::path absent = folder.path() / "absent";
    EXPECT_EQ(write(absent), "");
    EXPECT_EQ(read_bytes(absent), "new contents");
    const fs::path old = folder.path() / "old";
    write_bytes(old, "an older and longer file than the new one");
    EXPECT_EQ(write(old), "");
    EXPECT_EQ(read_bytes(old), "new contents");
    // Nothing else is left in the folder: no temporary beside the file.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator{}), 2);
  }
}

TEST(Files, AReplacedFileKeepsItsPermissions) {
  TempFolder folder;
  const fs::path file = folder.path() / "private";
  for (const fs::perms mode : {fs::perms::owner_read | fs::perms::owner_write,
                               fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read}) {
    write_bytes(file, "old contents");
    fs::permissions(file, mode);
    EXPECT_EQ(replace_file(file, "new contents"), "");
    EXPECT_EQ(read_bytes(file), "new contents");
    EXPECT_EQ(fs::status(file).permissions(), mode);
  }
}

TEST(Files, AnythingButARegularFileIsRefusedAndLeftAsItWas) {
  for (const auto& [name, write] : writers()) {
    for (const Obstacle& obstacle : obstacles()) {
      SCOPED_TRACE(std::string(name) + ", " + obstacle.label);
      TempFolder folder;
      const fs::path elsewhere = folder.path() / "elsewhere";
      fs::create_directory(elsewhere);
      const fs::path file = folder.path() / "target";
      if (!obstacle.make(file, elsewhere)) {
        std::printf("[ SKIPPED  ] %s: this machine cannot make one\n", obstacle.label);
        continue;
      }
      const std::string before = what_is_at(file, elsewhere);
      ASSERT_TRUE(why_not_writable(file));
      EXPECT_NE(why_not_writable(file)->find(file.string() + " " + obstacle.words), std::string::npos)
          << *why_not_writable(file);
      const std::string trouble = write(file);
      EXPECT_NE(trouble.find(file.string()), std::string::npos) << trouble;
      EXPECT_NE(trouble.find(obstacle.words), std::string::npos) << trouble;
      EXPECT_EQ(what_is_at(file, elsewhere), before);
      EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator{}), 2)
          << "no temporary is left beside it";
    }
  }
}

}  // namespace
}  // namespace fh
