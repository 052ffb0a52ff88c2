// Every kind of input a player gives, recorded as it enters the world and replayed into a new one: a drag
// on the stick, the keys' axis, Escape's pause and a change of focus between frames. The replay must be
// in the recorded state at the start of every frame.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <sstream>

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

}  // namespace
}  // namespace fh::app
