// A fault the bot once met, kept as a replay: after a harvester was bought, the bin's label went on
// naming the old harvester's bin. The recording starts from a profile with coins enough for the Reaper;
// the bot buys it at the first level's start and harvests with it. Replayed here frame by frame, the
// label must name the load carried over at the purchase, and the Reaper's bin in every frame after it.
//
// The kept recording (tests/fixtures/Replays/reaper_bought.fhr) plays only with the asset set it was
// made with; when the assets change it is skipped, saying how to record it again, and the case that
// records the same run afresh goes on checking the purchase.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/asset_dir.h"
#include "app/game_setup.h"
#include "app/replay_file.h"
#include "app/replayer.h"
#include "fieldhop_process.h"
#include "game/flow/user_prefs.h"
#include "game/harvester/collection_stack.h"
#include "game/presentation/hud.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace fh::app {
namespace {

using test::TempDir;

constexpr const char* kKept = FIELDHOP_FIXTURES_DIR "/Replays/reaper_bought.fhr";
constexpr const char* kRerecord = "FIELDHOP_RERECORD=1 tests/app_tests --gtest_filter='*ReaperBought*'";
// The Reaper's place in the harvester catalogue.
constexpr int kReaper = 1;

// The bot's first level from a profile with 320 coins, the Reaper's price and some.
void record_purchase(const std::filesystem::path& file, const TempDir& dir) {
  PrefStore::open(dir.path() / "rec" / "prefs.sqlite3")->set_int("coins", 320);
  const auto run = test::run_fieldhop({"--headless", "--autoplay", "--levels", "1", "--seed", "3",
                                       "--data-dir", dir.arg("rec"), "--record", file.string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
}

struct Source {
  const char* name;
  bool kept;
};

class ReaperBought : public testing::TestWithParam<Source> {};

TEST_P(ReaperBought, TheBinLabelNamesTheNewHarvestersLoadInEveryFrame) {
  TempDir dir;
  std::filesystem::path file = dir.path() / "fresh.fhr";
  if (GetParam().kept) {
    file = kKept;
    if (std::getenv("FIELDHOP_RERECORD")) record_purchase(file, dir);
  } else {
    record_purchase(file, dir);
  }
  const Replay replay = read_replay(file);
  if (replay.header.assets != asset_set_hash(FIELDHOP_ASSETS_DIR))
    GTEST_SKIP() << file << " was recorded against another asset set and plays only with its own; the "
                 << "freshly recorded case checks the same purchase. Record it again with: " << kRerecord;

  auto store = PrefStore::open_in_memory();
  write_profile(*store, replay.header.profile);
  std::ostringstream err;
  const auto world = start_world(replay.header.setup, FIELDHOP_ASSETS_DIR, std::move(store), {}, err);
  ASSERT_TRUE(world) << err.str();
  Replayer replayer(*world, replay);
  int frames_with_reaper = 0;
  int first_capacity = 0;
  while (const auto length = replayer.next_frame()) {
    world->step(*length);
    const auto* prefs = world->find<game::UserPrefs>();
    auto* stack = world->find<game::CollectionStack>();
    const game::HUD* hud = game::HUD::Instance();
    if (!prefs || !stack || !hud) continue;
    if (prefs->HarvesterEquipped != kReaper) {
      first_capacity = stack->Capacity();
      continue;
    }
    const std::string& label = hud->collectionAmount->text;
    const std::string load = std::to_string(stack->CurrentIndex() + 1);
    const std::string capacity = std::to_string(stack->Capacity());
    // At the purchase: the load carried over, out of the new bin. From then on (while items fly in and
    // out the load counts as the game sees fit) always out of the new bin.
    if (frames_with_reaper++ == 0) {
      EXPECT_EQ(label, load + "/" + capacity) << "as the Reaper was bought";
    }
    ASSERT_TRUE(label.ends_with("/" + capacity)) << label << " in frame " << world->clock().frame_count();
  }
  EXPECT_NE(first_capacity, 0);
  EXPECT_NE(first_capacity, world->find<game::CollectionStack>()->Capacity())
      << "the bins must differ to tell";
  EXPECT_FALSE(replayer.divergence())
      << "the replay left its recording at frame " << replayer.divergence()->frame;
  EXPECT_EQ(replayer.frames(), replay.frames.size());
  EXPECT_GT(frames_with_reaper, 0) << "the recording never shows the Reaper bought";
}

INSTANTIATE_TEST_SUITE_P(Recordings, ReaperBought,
                         testing::Values(Source{"Kept", true}, Source{"RecordedAfresh", false}),
                         [](const testing::TestParamInfo<Source>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace fh::app
