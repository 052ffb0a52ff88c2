#include "fuzz/asset_bytes.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <typeinfo>

#include "platform/resources.h"
#include "platform/template.h"
#include "platform/transform.h"
#include "platform/world.h"

namespace fh::fuzz {
namespace {

constexpr double kFrame = 1.0 / 60.0;
// Enough for a fixed step with physics and a frame after the first (the frame-step hooks run).
constexpr int kLiveFrames = 3;

constexpr std::string_view kTemplatePath = "Levels/Fuzz";
constexpr std::string_view kDataPath = "ScriptableData/Fuzz";
constexpr std::string_view kUpgradesPath = "ScriptableData/Upgrades/Harvester";
constexpr std::string_view kHarvesterPath = "Harvesters/Harvester";
constexpr std::string_view kClipPath = "ScriptableData/FuzzClip";
// The asset each kind of input but the WAV file is written as, in the order of the kinds.
constexpr std::string_view kWrittenAs[] = {kTemplatePath, kDataPath, kUpgradesPath};
constexpr std::string_view kWavFile = "Sounds/Fuzz.wav";

std::filesystem::path asset_file(const std::filesystem::path& root, std::string_view path) {
  return root / (std::string(path) + ".json");
}

void write_file(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Puts the copy of the assets back as shipped when one input is done with it, however it ended.
class Restore {
 public:
  Restore(std::filesystem::path file, const std::string* shipped)
      : file_(std::move(file)), shipped_(shipped) {}
  ~Restore() {
    if (shipped_) {
      write_file(file_, *shipped_);
    } else {
      std::error_code ignored;
      std::filesystem::remove(file_, ignored);
    }
  }
  Restore(const Restore&) = delete;
  Restore& operator=(const Restore&) = delete;

 private:
  std::filesystem::path file_;
  const std::string* shipped_;
};

// True when some object of the copy carries one of the game's behaviours. Those take their authored
// references on trust, as the game's rule is, once the loader has required the ones they go through;
// they are played where the game plays them, in a whole set (asset_set.h), not in a lone copy without the
// scene they expect. The engine's own components must cope with whatever the loader lets through.
// (Itanium ABI names: every type in fh::game mangles as "N2fh4game...".)
bool has_game_behaviour(const Transform& at) {
  for (const auto& component : at.object().components()) {
    const Component& c = *component;
    if (std::string_view(typeid(c).name()).starts_with("N2fh4game")) return true;
  }
  for (const Transform* child : at.children())
    if (has_game_behaviour(*child)) return true;
  return false;
}

// Builds a copy of the template the way a level or a harvester is made, inactive at first so that no hook
// runs before every field is filled. Filling loads what the fields name, which may be refused half-way
// through the build. A copy of nothing but engine components is then switched on and lives a few frames
// (the physics steps, the pools fill, effects play); the last frame sweeps whatever the world holds.
AssetOutcome copy_into(World& world, const Template& tpl) {
  AssetOutcome outcome;
  Spawn inactive;
  inactive.active = false;
  Object* copy = nullptr;
  try {
    copy = &world.instantiate(tpl, inactive);
  } catch (const AssetError& e) {
    outcome = {true, e.what()};
  }
  if (copy && !has_game_behaviour(copy->transform())) {
    copy->set_active(true);
    for (int frame = 0; frame < kLiveFrames; ++frame) world.step(kFrame);
  }
  if (copy) world.destroy(*copy);
  world.step(kFrame);
  return outcome;
}

}  // namespace

std::filesystem::path copy_assets(const std::filesystem::path& shipped, const std::string& name) {
  std::string folder = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
  if (!mkdtemp(folder.data())) throw std::runtime_error("cannot make a folder like " + folder);
  std::filesystem::copy(shipped, folder, std::filesystem::copy_options::recursive);
  return folder;
}

AssetBytes::AssetBytes(const std::filesystem::path& shipped)
    : root_(copy_assets(shipped, "fieldhop-assets")) {
  shipped_upgrades_ = read_file(asset_file(root_, kUpgradesPath));
  write_file(asset_file(root_, kClipPath),
             R"({"data": {"type": "AudioClip", "fields": {"file": ")" + std::string(kWavFile) + R"("}}})");
}

AssetBytes::~AssetBytes() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

AssetOutcome AssetBytes::load(std::span<const std::uint8_t> input) {
  if (input.empty()) return {};
  const int kind = input[0] % 4;
  const std::string_view bytes(reinterpret_cast<const char*>(input.data()) + 1, input.size() - 1);

  const std::filesystem::path file =
      kind == 3 ? root_ / kWavFile : asset_file(root_, kWrittenAs[static_cast<std::size_t>(kind)]);
  write_file(file, bytes);
  const Restore restore(file, kind == 2 ? &shipped_upgrades_ : nullptr);

  World world(WorldConfig::with_assets(root_));
  try {
    switch (kind) {
      case 0:
        if (auto tpl = world.resources().load_template(kTemplatePath)) return copy_into(world, *tpl);
        break;
      case 1:
        world.resources().load(kDataPath);
        break;
      case 2: {
        const auto harvester = world.resources().load_template(kHarvesterPath);
        if (!harvester) throw std::logic_error("the shipped assets have no " + std::string(kHarvesterPath));
        return copy_into(world, *harvester);
      }
      default:
        world.resources().load(kClipPath);
        break;
    }
  } catch (const AssetError& e) {
    return {true, e.what()};
  }
  return {};
}

}  // namespace fh::fuzz
