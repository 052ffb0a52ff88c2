/*
 * Appends hook calls to one process-wide list of strings, which tests read whole or one frame at a
 * time; the list outlives any single World, so a test clears it before counting.
 */
#include "tests/platform/recorder.h"

namespace fh::test {
namespace {
const Register<Recorder> recorder_type("Recorder");
}

std::vector<std::string>& events() {
  static std::vector<std::string> all;
  return all;
}

void Recorder::note(const char* hook) {
  const auto frame = world().clock().frame_count();
  events().push_back(std::to_string(frame) + ":" + object().name() + ":" + hook);
}

void Recorder::on_frame() {
  note("frame");
  if (act && act_on_frame == world().clock().frame_count()) act(*this);
}

World fixture_world() {
  return World(WorldConfig::with_assets(FIELDHOP_FIXTURES_DIR));
}

void run_frames(World& world, int frames, double seconds) {
  for (int i = 0; i < frames; ++i) world.step(seconds);
}

std::vector<std::string> frame_events(int frame) {
  // The colon belongs to the prefix: without it, frame 1 would also match "12:Host:frame".
  const std::string prefix = std::to_string(frame) + ":";
  std::vector<std::string> out;
  for (const std::string& e : events())
    if (e.rfind(prefix, 0) == 0) out.push_back(e.substr(prefix.size()));
  return out;
}

}  // namespace fh::test
