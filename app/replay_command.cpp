/*
 * Loads a recording, refuses it unless the asset set's hash matches, plays it in a world started
 * from its setup and profile, and turns the result into messages and an exit code. play_back runs
 * the world and gathers an Outcome, judge compares that with the recording, and replay prepares
 * the data folder before them and clears it up afterwards. The recording, the assets and a given
 * folder are checked before a temporary folder is made, so a refusal leaves none behind.
 */
#include "app/replay_command.h"

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "app/asset_dir.h"
#include "app/checkpoints.h"
#include "app/data_dir.h"
#include "app/fnv.h"
#include "app/game_setup.h"
#include "app/play_command.h"
#include "app/replay_file.h"
#include "app/replayer.h"
#include "app/state_hash.h"
#include "app/stop_signals.h"
#include "app/window_command.h"
#include "platform/world.h"
#include "runtime/headless.h"

namespace fh::app {
namespace {

std::filesystem::path fresh_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "fieldhop-replay-XXXXXX").string();
  // mkdtemp writes the chosen letters over the six X's in place, so it needs the string's own
  // writable buffer, and `pattern` is then the folder's path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder for the replay");
  return pattern;
}

struct Outcome {
  /// False when the world could not start (a broken asset, already named).
  bool played = false;
  // Empty when no recorded hash differed, which does not yet mean that every frame was played.
  std::optional<Divergence> divergence;
  std::uint64_t frames = 0;
  std::uint64_t end_hash = 0;
};

Outcome play_back(const Options& options, const Replay& recording, const std::filesystem::path& data_dir,
                  std::ostream& out, std::ostream& err) {
  auto profile = PrefStore::open(prefs_file(data_dir));
  // The recorded rows go in before the world starts, because start_world is handed this store.
  write_profile(*profile, recording.header.profile);
  const auto world = start_world(recording.header.setup, options.assets, std::move(profile), data_dir, err);
  if (!world) return {};
  // Locals are destroyed in reverse order, so the checkpoints and then the replayer go while the
  // world is still there. The replayer's destructor needs it to remove itself as a system.
  Replayer replayer(*world, recording);
  std::optional<Checkpoints> checkpoints;
  if (options.hash_every > 0) checkpoints.emplace(*world, options.hash_every, &out);
  stop_on_signals();
  const std::function<std::optional<double>()> next = [&] { return replayer.next_frame(); };
  // When play_in_window returns false, the same `next` drives a headless run instead.
  if (options.headless || !play_in_window(*world, options, std::nullopt, stop_requested(), next))
    run_headless(*world, next, stop_requested());
  Outcome outcome{true, replayer.divergence(), replayer.frames(), state_hash(*world)};
  if (!outcome.divergence) print_end_hash(*world, outcome.end_hash, out);
  return outcome;
}

// Says whether the replay reached its recording's end, on `out` when it did and on `err` where it left
// the recording when it did not.
bool judge(const Outcome& outcome, const Replay& recording, const std::filesystem::path& file,
           std::ostream& out, std::ostream& err) {
  // The order of the checks matters. A replay that differs also stops early, so the divergence is
  // asked about first. With 600 frames recorded and 250 played, the second check answers, and end
  // hashes taken at different frames are not compared.
  const std::uint64_t recorded = recording.frames.size();
  if (outcome.divergence) {
    err << "fieldhop: replay: " << file.string() << ": first differs at frame " << outcome.divergence->frame
        << ": the recording's state hash there is " << hash_text(outcome.divergence->recorded)
        << ", the replay's " << hash_text(outcome.divergence->replayed) << '\n';
    return false;
  }
  if (outcome.frames < recorded) {
    err << "fieldhop: replay: stopped after " << outcome.frames << " of " << recorded << " frames\n";
    return false;
  }
  if (outcome.end_hash != recording.end_hash) {
    err << "fieldhop: replay: " << file.string() << ": first differs at the end, after frame " << recorded
        << ": the recording's state hash there is " << hash_text(recording.end_hash) << ", the replay's "
        << hash_text(outcome.end_hash) << '\n';
    return false;
  }
  out << "replay matches " << file.string() << ": " << recorded << " frames, the same state at every "
      << "recorded hash and at the end\n";
  return true;
}

}  // namespace

int replay(const Options& options, std::ostream& out, std::ostream& err) {
  // The caller must have set options.replay.
  const std::filesystem::path& file = *options.replay;
  Replay recording;
  try {
    recording = read_replay(file);
  } catch (const ReplayError& e) {
    err << "fieldhop: replay: " << e.what() << '\n';
    return 1;
  }
  if (const std::uint64_t here = asset_set_hash(options.assets); here != recording.header.assets) {
    err << "fieldhop: replay: " << file.string() << " was recorded against another asset set (assets "
        << hash_text(recording.header.assets) << "; " << options.assets.string() << " are " << hash_text(here)
        << "): it plays only with the assets it was recorded with, so record it again with these\n";
    return 1;
  }

  std::filesystem::path data_dir;
  const bool temporary = !options.data_dir;
  if (options.data_dir) {
    data_dir = *options.data_dir;
    std::error_code error;
    if (std::filesystem::exists(prefs_file(data_dir), error)) {
      err << "fieldhop: replay: --data-dir " << data_dir.string()
          << " already holds a profile; a replay starts from the recorded one, so give it a new or empty "
             "folder\n";
      return 1;
    }
  } else {
    data_dir = fresh_folder();
  }

  const Outcome outcome = play_back(options, recording, data_dir, out, err);
  // judge runs only for a world that started; the default Outcome's zero frames would otherwise
  // read as a replay stopped early.
  const bool matches = outcome.played && judge(outcome, recording, file, out, err);
  // A folder whose replay went wrong is kept for a look; one that never started holds nothing to see.
  if (temporary) {
    if (matches || !outcome.played) {
      std::error_code error;
      // A failure to remove the folder is ignored and does not change the exit code.
      std::filesystem::remove_all(data_dir, error);
    } else {
      err << "fieldhop: replay: its data folder is kept at " << data_dir.string() << '\n';
    }
  }
  return matches ? 0 : 1;
}

}  // namespace fh::app
