// The recording's file: everything written reads back bit for bit, and a file cut at any byte is refused
// rather than played as if it were whole.

#include "app/replay_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "fieldhop_process.h"
#include "platform/bit_cast.h"

namespace fh::app {
namespace {

using test::TempDir;

InputEvent pointer(InputEvent::Kind kind, std::uint8_t id, Vec2 point, Vec2 window) {
  InputEvent event;
  event.kind = kind;
  event.pointer = id;
  event.point = point;
  event.window = window;
  return event;
}

// The axis travels in the same field as a pointer's position, so the reading test finds the Axis
// record's vector in point. The pointer id and window keep their defaults.
InputEvent simple(InputEvent::Kind kind, Vec2 axis = Vec2(0.0f), bool paused = false) {
  InputEvent event;
  event.kind = kind;
  event.point = axis;
  event.paused = paused;
  return event;
}

// Compares the bit patterns because float equality calls -0.0f and 0.0f the same; a sign lost from
// the sample's Move at x = -0.0f would then go unseen.
bool same_bits(Vec2 a, Vec2 b) {
  return fh::bit_cast<std::uint32_t>(a.x) == fh::bit_cast<std::uint32_t>(b.x) &&
         fh::bit_cast<std::uint32_t>(a.y) == fh::bit_cast<std::uint32_t>(b.y);
}

ReplayHeader header() {
  ReplayHeader h;
  // The largest 64-bit value, 2^64 - 1, fits neither a signed 64-bit integer nor a double exactly,
  // so a detour through either would change it.
  h.setup.seed = std::numeric_limits<std::uint64_t>::max();
  h.setup.ad_fill_rate = 0.3;
  // A third has no exact binary or short decimal form; written as text, it can take 17 significant
  // digits to get the same double back.
  h.setup.ad_load_latency = 1.0 / 3.0;
  h.setup.ad_show_failure_rate = 0.1;
  h.setup.social_cover = 2.5;
  h.setup.hide_fps = true;
  h.setup.package_id = "com.example.game";
  h.setup.privacy_policy = "https://example.com/privacy";
  h.assets = 0x0123456789abcdefull;
  h.hash_every = 7;
  // The text entry holds quotes, a newline and a two-byte UTF-8 character, which would break a
  // line-based or quoted format that did not escape them.
  h.profile = {{"coins", PrefStore::Kind::Int, std::int32_t{-40}},
               {"Volume", PrefStore::Kind::Float, 0.1f},
               {"Player Name", PrefStore::Kind::Text, std::string("Ada \"the\" Harvester\n\xc3\xa9")}};
  return h;
}

// Two frames with every kind of record, numbers that print long, and a third with nothing in it.
void write_sample(const std::filesystem::path& file) {
  // Each frame() call opens a frame, and the hash, screen and event calls after it belong to that
  // frame until the next one. The writer is destroyed on return, before a caller reads the file.
  ReplayWriter writer(file, header());
  writer.frame(100000);
  writer.hash(0xfedcba9876543210ull);
  writer.screen(1080, 1920);
  // 959.99994f is the float just below 960, so rounding to fewer digits would turn it into the
  // window's edge.
  writer.event(pointer(InputEvent::Kind::Down, 0, {1.0f / 3.0f, 959.99994f}, {540.0f, 960.0f}));
  writer.event(pointer(InputEvent::Kind::Move, 2, {-0.0f, 1e-7f}, {540.0f, 960.0f}));
  writer.event(pointer(InputEvent::Kind::Up, 2, {3.4e38f, 0.1f}, {540.0f, 960.0f}));
  writer.frame(83333);
  writer.event(simple(InputEvent::Kind::Focus, {}, true));
  writer.event(simple(InputEvent::Kind::Axis, {-0.31622776f, 0.94868326f}));
  writer.event(simple(InputEvent::Kind::Pause));
  writer.frame(0);
  // The 3 matches the number of frame() calls above, and 42 comes back as the replay's end_hash.
  writer.end(3, 42);
}

TEST(ReplayFile, EverythingWrittenReadsBackBitForBit) {
  TempDir dir;
  const auto file = dir.path() / "sample.fhr";
  write_sample(file);
  const Replay replay = read_replay(file);

  const ReplayHeader expected = header();
  EXPECT_EQ(replay.header.setup.seed, expected.setup.seed);
  EXPECT_EQ(replay.header.setup.ad_fill_rate, expected.setup.ad_fill_rate);
  EXPECT_EQ(replay.header.setup.ad_load_latency, expected.setup.ad_load_latency);
  EXPECT_EQ(replay.header.setup.ad_show_failure_rate, expected.setup.ad_show_failure_rate);
  EXPECT_EQ(replay.header.setup.social_cover, expected.setup.social_cover);
  EXPECT_TRUE(replay.header.setup.hide_fps);
  EXPECT_EQ(replay.header.setup.package_id, expected.setup.package_id);
  EXPECT_EQ(replay.header.setup.privacy_policy, expected.setup.privacy_policy);
  EXPECT_EQ(replay.header.assets, expected.assets);
  EXPECT_EQ(replay.header.hash_every, 7u);
  // Stops the test on a wrong count, since the loop below indexes three entries without a bounds
  // check.
  ASSERT_EQ(replay.header.profile.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(replay.header.profile[i].key, expected.profile[i].key);
    EXPECT_EQ(replay.header.profile[i].kind, expected.profile[i].kind);
    EXPECT_EQ(replay.header.profile[i].value, expected.profile[i].value);
  }

  ASSERT_EQ(replay.frames.size(), 3u);
  EXPECT_EQ(replay.end_hash, 42u);
  const ReplayFrame& first = replay.frames[0];
  EXPECT_EQ(first.ticks, 100000);
  EXPECT_EQ(first.hash, 0xfedcba9876543210ull);
  EXPECT_EQ(first.screen, std::make_pair(1080, 1920));
  ASSERT_EQ(first.events.size(), 3u);
  const Vec2 points[] = {{1.0f / 3.0f, 959.99994f}, {-0.0f, 1e-7f}, {3.4e38f, 0.1f}};
  const InputEvent::Kind kinds[] = {InputEvent::Kind::Down, InputEvent::Kind::Move, InputEvent::Kind::Up};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(first.events[i].kind, kinds[i]);
    // The Down was written for pointer 0, the Move and the Up for pointer 2.
    EXPECT_EQ(first.events[i].pointer, i == 0 ? 0 : 2);
    EXPECT_TRUE(same_bits(first.events[i].point, points[i])) << i;
    EXPECT_TRUE(same_bits(first.events[i].window, {540.0f, 960.0f})) << i;
  }
  const ReplayFrame& second = replay.frames[1];
  EXPECT_EQ(second.ticks, 83333);
  // No hash was written for this frame, so it must read as absent rather than carry over the first
  // frame's.
  EXPECT_FALSE(second.hash);
  ASSERT_EQ(second.events.size(), 3u);
  EXPECT_EQ(second.events[0].kind, InputEvent::Kind::Focus);
  EXPECT_TRUE(second.events[0].paused);
  EXPECT_EQ(second.events[1].kind, InputEvent::Kind::Axis);
  EXPECT_TRUE(same_bits(second.events[1].point, {-0.31622776f, 0.94868326f}));
  EXPECT_EQ(second.events[2].kind, InputEvent::Kind::Pause);
  EXPECT_TRUE(replay.frames[2].events.empty());
}

TEST(ReplayFile, AFileCutAtAnyByteIsRefused) {
  TempDir dir;
  write_sample(dir.path() / "sample.fhr");
  std::ifstream in(dir.path() / "sample.fhr", std::ios::binary);
  const std::string whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto cut = dir.path() / "cut.fhr";
  // Runs from the empty file to the one lacking just its last byte; the whole file is left out.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    // The temporary stream closes at the end of this statement, so the bytes are flushed before
    // read_replay opens the file. Truncating replaces the previous, shorter cut.
    std::ofstream(cut, std::ios::binary | std::ios::trunc) << whole.substr(0, size);
    EXPECT_THROW(read_replay(cut), ReplayError) << "cut after " << size << " of " << whole.size() << " bytes";
  }
}

}  // namespace
}  // namespace fh::app
