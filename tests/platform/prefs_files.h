#pragma once
// SQLite files made by hand for the preference store's tests: our own table as the game has always made
// it, and whatever else a test wants beside or instead of it.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fh::test {

/// Our table, as the game has made it before and after stores carried our mark.
inline const std::string kPrefsTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL,"
    " kind TEXT NOT NULL CHECK(kind IN ('int','float','text')), value NOT NULL);";

/// A database at `file` made by running `sql` on a fresh connection.
inline void make_database(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

inline std::string read_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void write_bytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

/// What is at `path`, byte for byte: a file's bytes, a link's target (never followed), or a folder's
/// names and what each holds.
inline std::string snapshot(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  const fs::file_status status = fs::symlink_status(path);
  if (fs::is_symlink(status)) return "link to " + fs::read_symlink(path).string();
  if (!fs::is_directory(status)) return read_bytes(path);
  std::vector<std::string> parts;
  for (const auto& entry : fs::directory_iterator(path))
    parts.push_back(entry.path().filename().string() + " {" + snapshot(entry.path()) + "}");
  std::sort(parts.begin(), parts.end());
  std::string shown = "folder:";
  for (const auto& part : parts) shown += "\n" + part;
  return shown;
}

}  // namespace fh::test
