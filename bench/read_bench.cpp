// What reading a level's field costs as it grows: the first field's file of 1, 10 and 100 times the
// shipped plants (made by tools/make_assets.py into a temporary folder for the run) read by a fresh
// Resources each iteration, whole on one thread (as the browser reads it) or in pieces on several.
//
//   build/bench/read_bench --benchmark_filter=ReadField

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/resources.h"
#include "platform/template.h"

namespace {

namespace fs = std::filesystem;

// The scaled asset folders, made once per run and removed at its end.
class ScaledAssets {
 public:
  ~ScaledAssets() {
    std::error_code ignored;
    if (!root_.empty()) fs::remove_all(root_, ignored);
  }
  // The folder with `times` the shipped plants, or empty when the script failed.
  fs::path folder(int times) {
    if (auto it = made_.find(times); it != made_.end()) return it->second;
    if (root_.empty()) {
      const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
      root_ = fs::temp_directory_path() / ("fieldhop-read-bench-" + std::to_string(stamp));
    }
    const fs::path out = root_ / (std::to_string(times) + "x");
    const fs::path script = fs::path(FIELDHOP_ASSETS_DIR).parent_path() / "tools" / "make_assets.py";
    const std::string command = "python3 '" + script.string() + "' --plants " + std::to_string(times) +
                                " --out '" + out.string() + "' > /dev/null";
    if (std::system(command.c_str()) != 0) return {};
    return made_[times] = out;
  }

 private:
  fs::path root_;
  std::map<int, fs::path> made_;
};
ScaledAssets scaled_assets;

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
