/*
 * Builds headless game worlds for tests, steps them and reads their analytics back. A test gets
 * its world from game_world, or from started_game when it wants the first frame done, optionally
 * over a store filled by store_with. The journal readers work on the records held in memory, so
 * they depend on game_world having switched record keeping on before any frame runs.
 */
#include "tests/game/support/game_world.h"

#include "app/game_scene.h"
#include "tests/json.h"

namespace fh::test {

std::unique_ptr<World> game_world(std::unique_ptr<PrefStore> prefs) {
  WorldConfig config = WorldConfig::with_assets(FIELDHOP_ASSETS_DIR);
  config.prefs = std::move(prefs);
  // One fixed seed for each world made here, so what is drawn from it repeats from run to run.
  config.seed = 1;
  auto world = std::make_unique<World>(std::move(config));
  world->set_scene_builder(app::build_game_scene);
  // The tests read the journal back from memory (journal, design_events, journal_summary).
  world->service<AnalyticsLog>().keep_records(true);
  return world;
}

std::unique_ptr<World> started_game(std::unique_ptr<PrefStore> prefs) {
  auto world = game_world(std::move(prefs));
  world->step(kFrame);
  return world;
}

std::unique_ptr<PrefStore> store_with(const std::vector<std::pair<std::string, PrefStore::Value>>& entries) {
  auto store = PrefStore::open_in_memory();
  for (const auto& [key, value] : entries) {
    // The variant holds one alternative at a time, so at most one of these three tests matches an
    // entry.
    if (const auto* i = std::get_if<std::int32_t>(&value)) store->set_int(key, *i);
    if (const auto* f = std::get_if<float>(&value)) store->set_float(key, *f);
    if (const auto* t = std::get_if<std::string>(&value)) store->set_text(key, *t);
  }
  return store;
}

void step_frames(World& world, int frames, double seconds) {
  for (int i = 0; i < frames; ++i) world.step(seconds);
}

std::vector<AnalyticsRecord> journal(World& world, std::string_view service, std::string_view event) {
  std::vector<AnalyticsRecord> out;
  for (const AnalyticsRecord& r : world.service<AnalyticsLog>().records())
    if (r.service == service && r.event == event) out.push_back(r);
  return out;
}

std::vector<std::string> design_events(World& world) {
  std::vector<std::string> names;
  // A record without a name yields an empty string instead of throwing, so the list keeps one
  // entry per event.
  for (const AnalyticsRecord& r : journal(world, "game_analytics", "design"))
    names.push_back(args_of(r).value("name", std::string()));
  return names;
}

std::vector<std::string> journal_summary(World& world) {
  std::vector<std::string> out;
  for (const AnalyticsRecord& r : world.service<AnalyticsLog>().records()) {
    std::string line = r.service + ":" + r.event;
    if (r.event == "design") line += ":" + args_of(r).value("name", std::string());
    out.push_back(std::move(line));
  }
  return out;
}

}  // namespace fh::test
