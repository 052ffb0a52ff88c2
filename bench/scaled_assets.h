#pragma once
// Copies of the shipped assets with N times the plants, made by tools/make_assets.py into a temporary
// folder the first time a benchmark asks for them and removed when the run ends.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

namespace fh::bench {

class ScaledAssets {
 public:
  /// `name` tells the temporary folders of two benchmarks apart.
  explicit ScaledAssets(std::string name) : name_(std::move(name)) {}
  ~ScaledAssets() {
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }
  ScaledAssets(const ScaledAssets&) = delete;
  ScaledAssets& operator=(const ScaledAssets&) = delete;

  /// The folder with `times` the shipped plants (the shipped one for 1), or empty when the script failed.
  std::filesystem::path folder(int times) {
    namespace fs = std::filesystem;
    if (times == 1) return FIELDHOP_ASSETS_DIR;
    if (auto it = made_.find(times); it != made_.end()) return it->second;
    if (root_.empty()) {
      const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
      root_ = fs::temp_directory_path() / ("fieldhop-" + name_ + "-" + std::to_string(stamp));
    }
    const fs::path out = root_ / (std::to_string(times) + "x");
    const fs::path script = fs::path(FIELDHOP_ASSETS_DIR).parent_path() / "tools" / "make_assets.py";
    const std::string command = "python3 '" + script.string() + "' --plants " + std::to_string(times) +
                                " --out '" + out.string() + "' > /dev/null";
    if (std::system(command.c_str()) != 0) return {};
    return made_[times] = out;
  }

 private:
  std::string name_;
  std::filesystem::path root_;
  std::map<int, std::filesystem::path> made_;
};

}  // namespace fh::bench
