// What reading a level's field costs as it grows: the first field's file of 1, 10 and 100 times the
// shipped plants (made by tools/make_assets.py into a temporary folder for the run) read by a fresh
// Resources each iteration, whole on one thread (as the browser reads it) or in pieces on several.
//
//   build/bench/read_bench --benchmark_filter=ReadField

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/scaled_assets.h"
#include "platform/resources.h"
#include "platform/template.h"

namespace {

namespace fs = std::filesystem;

fh::bench::ScaledAssets scaled_assets("read-bench");

// range(0): times the shipped plants; range(1): threads (1 reads the file whole).
void BM_ReadField(benchmark::State& state) {
  const fs::path assets = scaled_assets.folder(static_cast<int>(state.range(0)));
  if (assets.empty()) {
    state.SkipWithError("tools/make_assets.py failed");
    return;
  }
  const auto threads = static_cast<unsigned>(state.range(1));
  for (auto _ : state) {
    fh::Resources resources(assets);
    resources.set_reading({threads, threads, fh::Resources::Reading{}.piece_bytes});
    benchmark::DoNotOptimize(resources.load_template("Fields/Farm0"));
  }
}
BENCHMARK(BM_ReadField)
    ->ArgNames({"plants", "threads"})
    ->ArgsProduct({{1, 10, 100}, {1, 4, 12}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
