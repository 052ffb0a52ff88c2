#pragma once
// SQLite files made by hand for the preference store's tests: our own table as the game has always made
// it, and whatever else a test wants beside or instead of it.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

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

}  // namespace fh::test
