#pragma once
// The real game, headless: a world on the shipped assets whose scene is the game scene, stepped with a
// fixed frame time, and quick looks at what it wrote to the analytics journal.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/analytics.h"
#include "platform/scene.h"

namespace fh::test {

/// Frames of 1/60 s.
inline constexpr double kFrame = 1.0 / 60.0;

/// A world on the shipped assets with the game scene set as its scene; `prefs` is the store (a fresh
/// in-memory one when null). Nothing is built until the first step.
std::unique_ptr<World> game_world(std::unique_ptr<PrefStore> prefs = nullptr);

/// The game world after its first frame: the scene built, the level and the harvester made.
std::unique_ptr<World> started_game(std::unique_ptr<PrefStore> prefs = nullptr);

/// An in-memory store holding `entries`, for a profile as a player left it.
std::unique_ptr<PrefStore> store_with(const std::vector<std::pair<std::string, PrefStore::Value>>& entries);

void step_frames(World& world, int frames, double seconds = kFrame);

/// The journal's lines of one service and event, in order.
std::vector<AnalyticsRecord> journal(World& world, std::string_view service, std::string_view event);
/// The names of the design events sent to game analytics, in order.
std::vector<std::string> design_events(World& world);
/// "service:event" (with the design event's name after a further colon) of every journal line, in order.
std::vector<std::string> journal_summary(World& world);

}  // namespace fh::test
