// Every kind of input a player gives, recorded as it enters the world and replayed into a new one: a drag
// on the stick, the keys' axis, Escape's pause and a change of focus between frames, and the window's own
// events as its input hands them on (a pause over a drag, the press that resumes). The replay must be in
// the recorded state at the start of every frame.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "app/asset_dir.h"
#include "app/checkpoints.h"
#include "app/game_setup.h"
#include "app/recorder.h"
#include "app/replay_file.h"
#include "app/replayer.h"
#include "app/state_hash.h"
#include "fieldhop_process.h"
#include "platform/joystick.h"
#include "platform/world.h"
#include "runtime/input.h"
#include "runtime/input_tap.h"
#include "runtime/pointer.h"

namespace fh::app {
namespace {

// A player's hand at the window: in the input slot, as the window's input is, it does what the script
// says for the frame.
class Hand : public System {
 public:
  Hand(World& world, std::function<void(std::uint64_t, Pointer&)> script)
      : world_(world), pointer_(world), script_(std::move(script)) {
    world_.add_system(*this, Slot::Input);
  }
  ~Hand() override { world_.remove_system(*this); }

 private:
  void before_frame() override { script_(world_.clock().frame_count(), pointer_); }

  World& world_;
  Pointer pointer_;
  std::function<void(std::uint64_t, Pointer&)> script_;
};

constexpr std::uint64_t kFrames = 400;

std::unique_ptr<World> world_for(const GameSetup& setup) {
  std::ostringstream err;
  auto world = start_world(setup, FIELDHOP_ASSETS_DIR, PrefStore::open_in_memory(), {}, err);
  EXPECT_TRUE(world) << err.str();
  return world;
}

ReplayHeader header_for(std::uint64_t seed) {
  ReplayHeader header;
  header.setup.seed = seed;
  header.setup.package_id = "com.fieldhop.game";
  header.setup.privacy_policy = "https://fieldhop.example/privacy";
  header.assets = asset_set_hash(FIELDHOP_ASSETS_DIR);
  header.hash_every = 1;
  return header;
}

// Plays `replay` into a new world; the divergence, if any, and the end's state hash.
std::pair<std::optional<Divergence>, std::uint64_t> play_back(const Replay& replay) {
  const auto world = world_for(replay.header.setup);
  if (!world) return {};
  Replayer replayer(*world, replay);
  while (const auto length = replayer.next_frame()) world->step(*length);
  world->app_pause(true);
  world->app_quit();
  return {replayer.divergence(), state_hash(*world)};
}

TEST(ReplayInput, EveryKindOfInputReplaysToTheRecordedStateInEveryFrame) {
  test::TempDir dir;
  const auto file = dir.path() / "hand.fhr";
  ReplayHeader header;
  header.setup.seed = 8;
  header.setup.package_id = "com.fieldhop.game";
  header.setup.privacy_policy = "https://fieldhop.example/privacy";
  header.assets = asset_set_hash(FIELDHOP_ASSETS_DIR);
  header.hash_every = 1;
  std::uint64_t recorded_end = 0;
  {
    const auto world = world_for(header.setup);
    ASSERT_TRUE(world);
    InputTap& tap = world->service<InputTap>();
    Recorder recorder(*world, file, header);
    Checkpoints checkpoints(*world, 1, nullptr, [&](std::uint64_t hash) { recorder.checkpoint(hash); });
    Hand hand(*world, [&](std::uint64_t frame, Pointer& pointer) {
      pointer.set_window({540.0f, 960.0f});
      if (frame == 30) pointer.down({270.0f, 700.0f});
      if (frame > 30 && frame < 150) pointer.move({270.0f + static_cast<float>(frame - 30), 600.0f});
      if (frame == 150) pointer.up({390.0f, 600.0f});
      Joystick* stick = world->find<Joystick>();
      if (stick && frame == 160) tap.set_axis(*stick, {-1.0f, 0.0f});
      if (stick && frame == 260) tap.set_axis(*stick, {0.0f, 0.0f});
      if (frame == 200 || frame == 230) tap.toggle_pause();
    });
    for (std::uint64_t frame = 1; frame <= kFrames; ++frame) {
      // Focus goes and comes back between frames, as the window's driver tells it.
      if (frame == 300) tap.focus(true);
      if (frame == 320) tap.focus(false);
      world->step(1.0 / 60.0 + (frame % 3 == 0 ? 0.004 : 0.0));
    }
    world->app_pause(true);
    world->app_quit();
    recorded_end = state_hash(*world);
    recorder.finish(recorded_end);
  }

  const Replay replay = read_replay(file);
  ASSERT_EQ(replay.frames.size(), kFrames);
  const auto world = world_for(replay.header.setup);
  ASSERT_TRUE(world);
  Replayer replayer(*world, replay);
  while (const auto length = replayer.next_frame()) world->step(*length);
  world->app_pause(true);
  world->app_quit();
  ASSERT_FALSE(replayer.divergence()) << "first differs at frame " << replayer.divergence()->frame;
  EXPECT_EQ(replayer.frames(), kFrames);
  EXPECT_EQ(state_hash(*world), recorded_end);
}

SDL_Event mouse(Uint32 type, Vec2 at) {
  SDL_Event event{};
  event.type = type;
  if (type == SDL_MOUSEMOTION) {
    event.motion.x = static_cast<Sint32>(at.x);
    event.motion.y = static_cast<Sint32>(at.y);
  } else {
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = static_cast<Sint32>(at.x);
    event.button.y = static_cast<Sint32>(at.y);
  }
  return event;
}

SDL_Event key(SDL_Keycode code, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.keysym.sym = code;
  return event;
}

SDL_Event focus_lost() {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  return event;
}

TEST(ReplayInput, ThePlayersPauseAndThePressesThatResumeReplayExactly) {
  test::TempDir dir;
  const auto file = dir.path() / "paused.fhr";
  const ReplayHeader header = header_for(9);
  std::uint64_t recorded_end = 0;
  {
    const auto world = world_for(header.setup);
    ASSERT_TRUE(world);
    Recorder recorder(*world, file, header);
    Checkpoints checkpoints(*world, 1, nullptr, [&](std::uint64_t hash) { recorder.checkpoint(hash); });
    Input input(*world);
    input.set_window({540.0f, 960.0f});
    input.set_pause_on_focus_loss(true);
    // Escape in the middle of a drag, a drag and a release under the paused screen, a press on the stick
    // that resumes, a drag after; then focus lost mid-drag and a key that resumes.
    const std::map<std::uint64_t, std::vector<SDL_Event>> script = {
        {30, {mouse(SDL_MOUSEBUTTONDOWN, {270, 700})}},
        {40, {mouse(SDL_MOUSEMOTION, {330, 620})}},
        {60, {key(SDLK_ESCAPE, true)}},
        {61, {key(SDLK_ESCAPE, false), mouse(SDL_MOUSEMOTION, {200, 600})}},
        {70, {mouse(SDL_MOUSEBUTTONUP, {200, 600})}},
        {80, {mouse(SDL_MOUSEBUTTONDOWN, {270, 700})}},
        {82, {mouse(SDL_MOUSEMOTION, {200, 650}), mouse(SDL_MOUSEBUTTONUP, {200, 650})}},
        {100, {mouse(SDL_MOUSEBUTTONDOWN, {270, 700})}},
        {110, {mouse(SDL_MOUSEMOTION, {350, 600})}},
        {150, {focus_lost()}},
        {160, {mouse(SDL_MOUSEBUTTONUP, {350, 600})}},
        {170, {key(SDLK_SPACE, true)}},
        {172, {key(SDLK_SPACE, false), key(SDLK_LEFT, true)}},
        {230, {key(SDLK_LEFT, false)}},
    };
    for (std::uint64_t frame = 1; frame <= kFrames; ++frame) {
      if (const auto it = script.find(frame); it != script.end())
        for (const SDL_Event& event : it->second) input.queue(event);
      world->step(1.0 / 60.0);
      if (frame == 65) {
        EXPECT_TRUE(input.paused());
      }
      if (frame == 90) {
        EXPECT_FALSE(input.paused()) << "the press at frame 80 resumes";
      }
      if (frame == 165) {
        EXPECT_TRUE(input.paused()) << "focus lost at frame 150 pauses";
      }
    }
    world->app_pause(true);
    world->app_quit();
    recorded_end = state_hash(*world);
    recorder.finish(recorded_end);
  }

  const auto [divergence, end] = play_back(read_replay(file));
  ASSERT_FALSE(divergence) << "first differs at frame " << divergence->frame;
  EXPECT_EQ(end, recorded_end);
}

}  // namespace
}  // namespace fh::app
