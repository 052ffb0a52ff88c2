#include "app/game_setup.h"

#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "app/command_line.h"
#include "app/game_scene.h"
#include "game/flow/game_data.h"
#include "game/flow/references.h"
#include "game/shop/shop_data.h"
#include "platform/ads.h"
#include "platform/app.h"
#include "platform/social.h"
#include "platform/template.h"
#include "platform/world.h"

namespace fh::app {
namespace {

// The data assets and the scene the game reads by their paths and goes through as the kinds they are: a
// set where one is missing or of another kind is broken like a set with a broken file. Call once every
// file has loaded.
std::vector<std::string> misplaced_assets(Resources& resources) {
  std::vector<std::string> errors;
  const auto expect = [&](const std::string& path, bool held, const std::string& kind) {
    if (!held)
      errors.push_back((resources.root() / (path + ".json")).string() + ": /: expected a " + kind +
                       " data asset, which the game reads from this path");
  };
  expect("ScriptableData/GameData", resources.load<game::GameData>("ScriptableData/GameData"), "GameData");
  expect("ScriptableData/ShopData", resources.load<game::ShopData>("ScriptableData/ShopData"), "ShopData");
  // The game goes through the scene's references (the joystick, the pool, the upgrade bars) without
  // asking whether they are there: a scene without them is no game scene.
  const auto scene = resources.load_template("Scenes/Game");
  if (!scene || !scene->holds<game::References>())
    errors.push_back((resources.root() / "Scenes/Game.json").string() +
                     ": /template: expected the game scene, with the References the game reads through");
  return errors;
}

}  // namespace

GameSetup setup_from(const Options& options, std::uint64_t seed) {
  GameSetup setup;
  setup.seed = seed;
  setup.ad_fill_rate = options.ad_fill_rate;
  setup.ad_load_latency = options.ad_load_latency;
  setup.ad_show_failure_rate = options.ad_show_failure_rate;
  setup.social_cover = options.social_cover;
  setup.hide_fps = options.hide_fps;
  setup.package_id = options.package_id;
  setup.privacy_policy = options.privacy_policy;
  return setup;
}

void write_profile(PrefStore& store, const std::vector<PrefStore::Entry>& profile) {
  store.write_together([&] {
    for (const PrefStore::Entry& entry : profile) {
      if (const auto* i = std::get_if<std::int32_t>(&entry.value))
        store.set_int(entry.key, *i);
      else if (const auto* f = std::get_if<float>(&entry.value))
        store.set_float(entry.key, *f);
      else
        store.set_text(entry.key, std::get<std::string>(entry.value));
    }
  });
}

std::unique_ptr<World> start_world(const GameSetup& setup, const std::filesystem::path& assets,
                                   std::unique_ptr<PrefStore> prefs, const std::filesystem::path& data_dir,
                                   std::ostream& err) {
  WorldConfig config;
  config.assets = assets;
  config.prefs = std::move(prefs);
  config.seed = setup.seed;
  config.data_dir = data_dir;
  auto world = std::make_unique<World>(std::move(config));
  std::vector<std::string> broken = world->resources().check_all();
  if (broken.empty()) broken = misplaced_assets(world->resources());
  if (!broken.empty()) {
    for (const std::string& error : broken) err << "fieldhop: broken asset: " << error << '\n';
    return nullptr;
  }
  world->set_scene_builder(setup.hide_fps ? build_game_scene_without_readouts : build_game_scene);
  world->service<Social>().set_cover_after_init(setup.social_cover);
  // Both were checked when the command line (or the recording) was read.
  world->service<Application>().set_package_id(setup.package_id);
  world->service<Application>().set_privacy_policy(setup.privacy_policy);
  AdNetworkSettings ads;
  ads.fill_rate = setup.ad_fill_rate;
  ads.load_latency = setup.ad_load_latency;
  ads.show_failure_rate = setup.ad_show_failure_rate;
  ads.seed = setup.seed;
  world->service<Ads>().configure(ads);
  return world;
}

}  // namespace fh::app
