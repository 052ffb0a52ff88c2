// The level snapshot file: created empty in the run's data folder, and never a crash when it cannot be.

#include "game/flow/save_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>

#include "tests/temp_folder.h"

namespace fh::game {
namespace {

namespace fs = std::filesystem;

using test::TempFolder;

World world_with_data(const fs::path& data_dir) {
  WorldConfig config;
  config.data_dir = data_dir;
  // The world is built straight into the caller's variable, so returning it by value neither
  // copies nor moves it.
  return World(std::move(config));
}

void write(const fs::path& path, const std::string& text) {
  // The temporary stream is closed at the end of this statement, so the text is in the file when
  // the function returns. Binary mode keeps the line ends as given.
  std::ofstream(path, std::ios::binary) << text;
}

// The progress is not zero, so an empty file afterwards shows that the data was left out and not
// that there was none.
SavedData some_progress() {
  SavedData data;
  data.CollectedMaterialsCount = 3;
  return data;
}

// Old text has to be cut away, not added to, and a missing file has to be created, so all three
// cases end the same.
TEST(SaveSystem, LeavesAnEmptySnapshotWhateverWasThere) {
  const struct {
    const char* name;
    std::function<void(const fs::path&)> before;
  } cases[] = {
      {"absent", [](const fs::path&) {}},
      {"holding text", [](const fs::path& file) { write(file, "level 3\nfruits 12\n"); }},
      {"already empty", [](const fs::path& file) { write(file, ""); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder data;
    World world = world_with_data(data.path());
    const fs::path file = data.path() / "CurrentLevelData";
    c.before(file);
    // The capture starts after the world is made, so only lines logged by the save itself are
    // counted.
    log::Capture log;
    SaveSystem::SaveGameStates(some_progress());
    ASSERT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(fs::file_size(file), 0u) << "what it is given is not written";
    EXPECT_TRUE(log.lines().empty());
  }
}

TEST(SaveSystem, AFileThatCannotBeCreatedIsLoggedAndNothingChanges) {
  const struct {
    const char* name;
    // An empty path leaves the temp folder itself as the data folder.
    fs::path data_dir;  // below the temp folder
    bool folder_in_the_way;
  } cases[] = {
      {"data folder missing", "gone", false},
      {"a folder named like the file", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    const fs::path data_dir = temp.path() / c.data_dir;
    const fs::path file = data_dir / "CurrentLevelData";
    if (c.folder_in_the_way) {
      fs::create_directory(file);
      // A file inside the folder shows whether the save emptied or replaced what stood in its way.
      write(file / "kept", "x");
    }
    World world = world_with_data(data_dir);
    log::Capture log;
    // The failure goes to the log as a single error and is not thrown at the caller.
    EXPECT_NO_THROW(SaveSystem::SaveGameStates(some_progress()));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, log::Level::Error);
    EXPECT_TRUE(log.contains(file.string())) << "names the path";
    if (c.folder_in_the_way) {
      EXPECT_TRUE(fs::is_directory(file));
      EXPECT_EQ(fs::file_size(file / "kept"), 1u);
    } else {
      EXPECT_FALSE(fs::exists(data_dir)) << "the data folder is not made";
    }
  }
}

// Opening such a path in the usual way would act on something else: a link leads to its target,
// which would be emptied or created, and opening a FIFO for writing can wait for a reader that
// never comes. The save has to return and leave each as it was.
TEST(SaveSystem, ALinkOrFifoAtThePathIsLoggedAndKept) {
  const struct {
    const char* name;
    std::function<void(const fs::path& file, const fs::path& elsewhere)> make;
  } cases[] = {
      {"a link to a file outside",
       [](const fs::path& file, const fs::path& elsewhere) {
         write(elsewhere / "notes.txt", "the player's notes");
         fs::create_symlink(elsewhere / "notes.txt", file);
       }},
      {"a link to nothing",
       [](const fs::path& file, const fs::path& elsewhere) { fs::create_symlink(elsewhere / "new", file); }},
      {"a FIFO", [](const fs::path& file, const fs::path&) { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder data, outside;
    const fs::path file = data.path() / "CurrentLevelData";
    c.make(file, outside.path());
    // symlink_status looks at the link itself, where status would follow it and report the target.
    const fs::file_type type = fs::symlink_status(file).type();
    World world = world_with_data(data.path());
    log::Capture log;
    SaveSystem::SaveGameStates(some_progress());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, log::Level::Error);
    EXPECT_TRUE(log.contains(file.string())) << "names the path";
    EXPECT_EQ(fs::symlink_status(file).type(), type) << "still what it was";
    // Only the first case makes this file, so the other two skip the check.
    if (fs::exists(outside.path() / "notes.txt")) {
      std::ifstream in(outside.path() / "notes.txt");
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the player's notes");
    }
    EXPECT_FALSE(fs::exists(outside.path() / "new")) << "nothing is made where a link points";
  }
}

TEST(SaveSystem, AWorldWithoutADataFolderSavesNothing) {
  TempFolder cwd;
  const fs::path was = fs::current_path();
  // The working directory is switched to an empty folder, so a file written by a relative path
  // would show up there.
  fs::current_path(cwd.path());
  // A default world is given no data folder.
  World world;
  log::Capture log;
  SaveSystem::SaveGameStates(SavedData{});
  // The working directory belongs to the whole process, so it is put back before the checks and
  // before the temp folder goes away.
  fs::current_path(was);
  EXPECT_TRUE(fs::is_empty(cwd.path())) << "nothing lands in the working directory";
  EXPECT_TRUE(log.contains("no data folder"));
}

}  // namespace
}  // namespace fh::game
