#include "fuzz/asset_set.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "app/game_setup.h"
#include "platform/joystick.h"
#include "platform/resources.h"
#include "platform/world.h"

namespace fh::fuzz {
namespace {

constexpr double kFrame = 1.0 / 60.0;
// The level and its harvester are made in the first frame; the drive and the camera take theirs in the
// next ones, and the pushed stick moves the harvester into its first cuts.
constexpr int kFrames = 20;

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// Puts the shipped bytes back when one input is done with the copy, however it ended.
class Restore {
 public:
  explicit Restore(std::filesystem::path file) : file_(std::move(file)), shipped_(read_file(file_)) {}
  ~Restore() { write_file(file_, shipped_); }
  Restore(const Restore&) = delete;
  Restore& operator=(const Restore&) = delete;

 private:
  std::filesystem::path file_;
  std::string shipped_;
};

// Pushes the scene's joystick forward and a little to the right, as a player's thumb would; the axis
// input holds until it is set again.
void push_stick(World& world) {
  if (Joystick* stick = world.find<Joystick>()) stick->set_axis_input({0.3f, 0.9f});
}

}  // namespace

AssetSet::AssetSet(const std::filesystem::path& shipped) : root_(copy_assets(shipped, "fieldhop-set")) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root_))
    if (entry.is_regular_file()) files_.push_back(entry.path().lexically_relative(root_).generic_string());
  std::sort(files_.begin(), files_.end());
}

AssetSet::~AssetSet() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

AssetOutcome AssetSet::load(std::span<const std::uint8_t> input) {
  const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
  const std::size_t newline = text.find('\n');
  if (newline == std::string_view::npos) return {};
  const std::string path(text.substr(0, newline));
  if (!std::binary_search(files_.begin(), files_.end(), path)) return {};

  const Restore restore(root_ / path);
  write_file(root_ / path, text.substr(newline + 1));
  // Most changes break the file they change. Read alone it is refused as the whole set would refuse
  // it, without reading the other files first, which is most of an input's time.
  if (constexpr std::string_view kJson = ".json"; path.ends_with(kJson)) {
    Resources alone(root_);
    try {
      alone.load(std::string_view(path).substr(0, path.size() - kJson.size()));
    } catch (const AssetError& e) {
      return {true, e.what()};
    }
  }

  app::GameSetup setup;
  setup.seed = 1;
  setup.package_id = "com.fieldhop.game";
  setup.privacy_policy = "https://fieldhop.example/privacy";
  std::ostringstream refusals;
  // The profile in memory, the journal too: nothing of one input stays for the next.
  const auto world = app::start_world(setup, root_, nullptr, {}, refusals);
  if (!world) return {true, refusals.str()};
  try {
    for (int frame = 0; frame < kFrames; ++frame) {
      world->step(kFrame);
      push_stick(*world);
    }
  } catch (const AssetError& e) {
    // A template the game copies while it plays is read then; it is refused like any broken file.
    return {true, e.what()};
  }
  return {};
}

}  // namespace fh::fuzz
