// The preference store: a read, and a write that is its own durable transaction.

#include <benchmark/benchmark.h>

#include "platform/prefs.h"

namespace {

// Deletes the whole directory, so each call starts without data from an earlier run; on return the
// file's parent directory does not exist either.
std::filesystem::path bench_file() {
  const auto dir = std::filesystem::temp_directory_path() / "fieldhop-prefs-bench";
  std::filesystem::remove_all(dir);
  return dir / "prefs.sqlite3";
}

void BM_PrefsRead(benchmark::State& state) {
  auto store = fh::PrefStore::open(bench_file());
  // Stored before timing starts, so the loop looks up a key that was set, not the fallback 0.
  store->set_int("coins", 12);
  for (auto _ : state) benchmark::DoNotOptimize(store->get_int("coins", 0));
}
BENCHMARK(BM_PrefsRead);

void BM_PrefsWriteDurable(benchmark::State& state) {
  auto store = fh::PrefStore::open(bench_file());
  int coins = 0;
  // Counting up (1, 2, 3...) gives each write a value different from the one before.
  for (auto _ : state) store->set_int("coins", ++coins);
}
BENCHMARK(BM_PrefsWriteDurable)->Unit(benchmark::kMicrosecond);

void BM_PrefsWriteInMemory(benchmark::State& state) {
  auto store = fh::PrefStore::open_in_memory();
  int coins = 0;
  for (auto _ : state) store->set_int("coins", ++coins);
}
BENCHMARK(BM_PrefsWriteInMemory);

}  // namespace

BENCHMARK_MAIN();
