// The profile survives a game killed at any moment: the real binary plays on one data dir, run after
// run, and each run is ended by SIGKILL (no pause, no quit, no last save). After every kill the store is
// sound and holds the profile of the game's last checkpoint, whole, and the next run carries on from it;
// the journal and the profile agree, so that the report counts each level the profile completed once.
//
// The moments are drawn from a seed printed at the start; FIELDHOP_KILL_SEED=<seed> draws the same ones
// again (the kills land on the same journal lines, give or take the machine's timing).

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/funnel.h"
#include "app/journal_reader.h"
#include "fieldhop_process.h"
#include "tests/json.h"

namespace fh {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using test::FieldhopProcess;
using test::TempDir;

// Wall time for the kills; every CI runs this, so a few seconds.
constexpr auto kBudget = std::chrono::milliseconds(2500);
constexpr int kMinRuns = 4, kMaxRuns = 30;
// A run that has not come to its moment after this long is killed all the same.
constexpr auto kRunCap = std::chrono::milliseconds(3000);

// What a checkpoint saves besides what it changed: all six, in one transaction.
const std::vector<std::string> kProfileKeys = {"levelIndex",        "coins",     "gems",
                                               "equippedHarvester", "vibration", "SOUND"};

std::uint64_t kill_seed() {
  if (const char* given = std::getenv("FIELDHOP_KILL_SEED")) return std::strtoull(given, nullptr, 10);
  return std::random_device{}();
}

std::string read_from(const fs::path& file, std::uintmax_t offset) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  in.seekg(static_cast<std::streamoff>(offset));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::uintmax_t size_of(const fs::path& file) {
  std::error_code missing;
  const std::uintmax_t size = fs::file_size(file, missing);
  return missing ? 0 : size;
}

// The journal's lines from byte `offset` on. A line cut short by a kill is no event (the game never
// got past writing it), so it is left out.
std::vector<Json> journal_from(const fs::path& file, std::uintmax_t offset = 0) {
  std::vector<Json> lines;
  std::istringstream in(read_from(file, offset));
  for (std::string text; std::getline(in, text);) {
    Json line = Json::parse(text, nullptr, false);
    if (!line.is_discarded()) lines.push_back(std::move(line));
  }
  return lines;
}

bool is_level_complete(const Json& line) {
  return line.value("service", "") == "publisher" && line.value("event", "") == "level_complete";
}

bool is_sale(const Json& line) {
  if (line.value("event", "") != "design") return false;
  const std::string name = line["args"].value("name", "");
  return name.rfind("Level:", 0) == 0 && name.size() > 5 && name.substr(name.size() - 5) == ":Sell";
}

// When to kill a run: once it has added `lines` journal lines, or its `sales`-th sale has begun (the sale
// that reaches a level's target ends in the completion's checkpoint within a millisecond or so), then
// `delay` later.
struct Moment {
  int lines = 0;
  int sales = 0;
  std::chrono::microseconds delay{0};

  std::string text() const {
    return (sales > 0 ? "after sale " + std::to_string(sales)
                      : "after " + std::to_string(lines) + " journal lines") +
           " + " + std::to_string(delay.count()) + " us";
  }
};

Moment draw_moment(std::mt19937_64& draw) {
  Moment m;
  // Half the kills aim near a checkpoint, where a torn save or a completion journalled but not kept
  // would show; the rest land anywhere, start-up and the store's first creation among them.
  if (draw() % 2 == 0) {
    m.sales = 1 + static_cast<int>(draw() % 4);
    m.delay = std::chrono::microseconds(draw() % 2000);
  } else {
    m.lines = static_cast<int>(draw() % 48);
    m.delay = std::chrono::microseconds(draw() % 3000);
  }
  return m;
}

// Follows the journal from `offset` until the moment comes (or the run goes quiet for too long).
void wait_for(const Moment& m, const fs::path& journal, std::uintmax_t offset) {
  const auto started = Clock::now();
  int lines = 0, sales = 0;
  std::string partial;
  while (Clock::now() - started < kRunCap) {
    if (size_of(journal) > offset) {
      const std::string added = read_from(journal, offset);
      offset += added.size();
      partial += added;
      for (std::size_t end; (end = partial.find('\n')) != std::string::npos; partial.erase(0, end + 1)) {
        ++lines;
        sales += partial.find(":Sell\"") < end;
      }
    }
    if (m.sales > 0 ? sales >= m.sales : lines >= m.lines) break;
    std::this_thread::yield();
  }
  std::this_thread::sleep_for(m.delay);
}

struct Store {
  std::string integrity;
  std::map<std::string, std::string> rows;  // key to value, as text
};

// Looks at a copy of the store and its journal, the way the next launch finds them: SQLite rolls back a
// write the kill left unfinished in the copy. The original is left for the game itself to recover.
Store look_at_copy(const fs::path& data_dir, const fs::path& scratch) {
  Store store;
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  for (const char* name : {"prefs.sqlite3", "prefs.sqlite3-journal"})
    if (fs::exists(data_dir / name)) fs::copy_file(data_dir / name, scratch / name);
  if (!fs::exists(scratch / "prefs.sqlite3")) return store;

  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2((scratch / "prefs.sqlite3").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
  auto each_row = [db](const char* sql, const std::function<void(sqlite3_stmt*)>& row) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) return false;
    while (sqlite3_step(statement) == SQLITE_ROW) row(statement);
    sqlite3_finalize(statement);
    return true;
  };
  auto text = [](sqlite3_stmt* statement, int column) {
    const unsigned char* value = sqlite3_column_text(statement, column);
    return value ? std::string(reinterpret_cast<const char*>(value)) : std::string("NULL");
  };
  each_row("PRAGMA integrity_check", [&](sqlite3_stmt* s) { store.integrity += text(s, 0); });
  // No table yet is a store killed while it was first made: an empty one.
  each_row("SELECT key, value FROM prefs", [&](sqlite3_stmt* s) { store.rows[text(s, 0)] = text(s, 1); });
  sqlite3_close(db);
  return store;
}

struct Completion {
  int level = 0;
  int attempt = 0;
};

// Every level completion in the journal, in order, across all its sessions.
std::vector<Completion> completions(const std::vector<Json>& journal) {
  std::vector<Completion> out;
  for (const Json& line : journal)
    if (is_level_complete(line)) out.push_back({line["args"]["level"], line["args"]["attempt"]});
  return out;
}

std::string attempt_key(int level) {
  return "Level:" + std::to_string(level) + ":Attempt:";
}

int stored_int(const Store& store, const std::string& key, int absent) {
  const auto row = store.rows.find(key);
  return row == store.rows.end() ? absent : std::stoi(row->second);
}

// The store after a kill holds the last checkpoint the journal shows, whole; gives its level index.
// `run` is the killed run's own lines. A completion is journalled once its checkpoint is in the store,
// so the one moment they may differ is the instant between the two: then the store holds a level whose
// completion no line tells, which goes into `untold`.
int expect_last_checkpoint_whole(const Store& store, const std::vector<Json>& journal,
                                 const std::vector<Json>& run, int before, std::set<int>& untold) {
  // The profile is saved whole or not at all: a torn save would leave some of its keys.
  std::vector<std::string> present;
  for (const std::string& key : kProfileKeys)
    if (store.rows.contains(key)) present.push_back(key);
  EXPECT_TRUE(present.empty() || present.size() == kProfileKeys.size())
      << "only " << testing::PrintToString(present) << " of the profile is stored";

  const std::vector<Completion> done = completions(journal);
  const int last = std::max(done.empty() ? 0 : done.back().level, untold.empty() ? 0 : *untold.rbegin());
  const int stored = stored_int(store, "levelIndex", 0);
  EXPECT_GE(stored, before) << "the stored level went back";
  // The kill came after the completing sale began and before its line: the checkpoint was committed.
  const bool cut_after_commit = stored == last + 1 && !run.empty() && is_sale(run.back()) &&
                                run.back()["args"]["name"] == "Level:" + std::to_string(stored) + ":Sell";
  if (cut_after_commit) {
    untold.insert(stored);
  } else {
    EXPECT_EQ(stored, last) << "levelIndex " << stored << ", but the journal's last completion is of level "
                            << last
                            << "; the killed run's last line: " << (run.empty() ? "none" : run.back().dump());
  }

  // A level's attempt count goes into the store in the same checkpoint as the next level.
  if (stored > 0 && !untold.contains(stored)) {
    const Completion* saved = nullptr;
    for (const Completion& c : done)
      if (c.level == stored) saved = &c;
    if (!saved) {
      ADD_FAILURE() << "levelIndex " << stored << " with no completion of level " << stored;
    } else {
      EXPECT_EQ(stored_int(store, attempt_key(stored), -1), saved->attempt)
          << "levelIndex was saved without its level's attempt count";
    }
  }
  return stored;
}

// The report of the journal counts each level the profile completed once, and no other: one
// completion, one line, whatever runs were killed and played again. A completion whose line a kill took
// counts from the next run that starts a level on; until then, it is `uncounted` (0 for none).
void expect_the_report_agrees(const fs::path& journal, int stored, int uncounted) {
  std::ifstream in(journal, std::ios::binary);
  app::Journal read;
  const app::Figures figures = app::work_out_figures(in, read);
  std::map<int, int> completed;
  for (const app::LevelFigures& level : figures.levels)
    if (level.completed > 0) completed[level.level] = level.completed;
  std::map<int, int> expected;
  for (int level = 1; level <= stored; ++level)
    if (level != uncounted) expected[level] = 1;
  EXPECT_EQ(completed, expected) << "the report's completions per level, against the stored level " << stored;
}

TEST(KillLoop, AGameKilledAtAnyMomentKeepsItsLastCheckpointWhole) {
  const std::uint64_t seed = kill_seed();
  std::cout << "kill loop seed " << seed << " (FIELDHOP_KILL_SEED=" << seed << " repeats it)" << std::endl;
  RecordProperty("kill_seed", std::to_string(seed));
  std::mt19937_64 draw(seed);

  TempDir dir;
  const fs::path data_dir = dir.path() / "profile";
  const fs::path journal = data_dir / "analytics.jsonl";
  int level_index = 0;   // as the last look found it: where the next run must start
  std::set<int> untold;  // levels whose completion a kill took from the journal, after their checkpoint
  int uncounted = 0;     // the last of them, while no run has started a level since (0: none)
  int runs = 0;
  const auto started = Clock::now();
  while (runs < kMinRuns || (Clock::now() - started < kBudget && runs < kMaxRuns)) {
    ++runs;
    const Moment moment = draw_moment(draw);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", run " + std::to_string(runs) + ", killed " +
                 moment.text());
    const std::uintmax_t offset = size_of(journal);
    FieldhopProcess game({"--headless", "--autoplay", "--levels", "100000", "--data-dir", data_dir.string(),
                          "--seed", std::to_string(seed % 1000 + runs)});
    wait_for(moment, journal, offset);
    game.signal(SIGKILL);
    const auto run = game.finish();
    ASSERT_EQ(run.exit_code, 128 + SIGKILL) << "the run ended before it was killed:\n" << run.err;

    // The launch recovered what the kill before it left, never finding the store damaged, and played on
    // from the level our own look found stored.
    // A run killed before it made its data folder leaves none.
    if (fs::exists(data_dir)) {
      for (const auto& entry : fs::directory_iterator(data_dir))
        ASSERT_EQ(entry.path().filename().string().find(".damaged-"), std::string::npos)
            << "a kill left the store looking damaged: " << entry.path() << "\n"
            << run.err;
    }
    for (const Json& line : journal_from(journal, offset))
      if (line["event"] == "level_start") {
        EXPECT_EQ(line["args"]["level"], level_index + 1) << "the run did not start from the stored level";
        break;
      }

    const Store store = look_at_copy(data_dir, dir.path() / "look");
    if (fs::exists(data_dir / "prefs.sqlite3")) {
      ASSERT_EQ(store.integrity, "ok");
    }
    const std::vector<Json> added = journal_from(journal, offset);
    if (std::any_of(added.begin(), added.end(),
                    [](const Json& line) { return line["event"] == "level_start"; }))
      uncounted = 0;
    const std::size_t untold_before = untold.size();
    level_index = expect_last_checkpoint_whole(store, journal_from(journal), added, level_index, untold);
    if (untold.size() > untold_before) uncounted = *untold.rbegin();
    expect_the_report_agrees(journal, level_index, uncounted);
  }
  EXPECT_GT(level_index, 0) << "no run of " << runs << " lived to a checkpoint: the kills tested nothing";

  // After all that, a run left to finish plays on from the stored level and saves the next.
  const auto last = test::run_fieldhop({"--headless", "--autoplay", "--levels", "1", "--data-dir",
                                        data_dir.string(), "--seed", std::to_string(seed % 1000)});
  ASSERT_EQ(last.exit_code, 0) << last.err;
  const Store store = look_at_copy(data_dir, dir.path() / "look");
  EXPECT_EQ(store.integrity, "ok");
  EXPECT_EQ(stored_int(store, "levelIndex", 0), level_index + 1);
  expect_the_report_agrees(journal, level_index + 1, 0);
}

}  // namespace
}  // namespace fh
