// --frame-times, as a benchmark script uses it: a counted run, headless or in a window under Xvfb, leaves
// a file with one line per frame, numbered from 1, each with the frame's work, CPU and wall time.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fieldhop_process.h"
#include "tests/xvfb.h"

namespace fh {
namespace {

using test::TempDir;

struct Line {
  long frame = 0;
  double work_ms = -1.0, cpu_ms = -1.0, wall_ms = -1.0;
  std::string rest;
};

std::vector<Line> lines_of(const std::filesystem::path& file) {
  std::vector<Line> lines;
  std::ifstream in(file);
  for (std::string text; std::getline(in, text);) {
    std::istringstream fields(text);
    Line& line = lines.emplace_back();
    fields >> line.frame >> line.work_ms >> line.cpu_ms >> line.wall_ms;
    std::getline(fields, line.rest);
  }
  return lines;
}

void expect_frames(const std::filesystem::path& file, long frames) {
  const std::vector<Line> lines = lines_of(file);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(frames));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    EXPECT_EQ(lines[i].frame, static_cast<long>(i + 1));
    EXPECT_GE(lines[i].work_ms, 0.0);
    EXPECT_GE(lines[i].cpu_ms, 0.0);
    EXPECT_GE(lines[i].wall_ms, 0.0);
    EXPECT_EQ(lines[i].rest, "");
  }
}

TEST(FrameTimes, AHeadlessRunWritesALinePerFrame) {
  TempDir dir;
  // What stood at the path before is replaced whole.
  std::ofstream(dir.path() / "times.txt") << "old\nlines\n";
  for (const char* frames : {"1", "37"}) {
    SCOPED_TRACE(frames);
    const auto run =
        test::run_fieldhop({"--headless", "--frames", frames, "--autoplay", "--seed", "3", "--data-dir",
                            dir.arg("profile"), "--frame-times", dir.arg("times.txt")});
    EXPECT_EQ(run.exit_code, 1) << run.err;  // the bot is stopped by the count, long before its level ends
    expect_frames(dir.path() / "times.txt", std::stol(frames));
  }
}

// A paced run stopped by Ctrl-C has as many lines as the frames its end hash counts.
TEST(FrameTimes, APacedRunStoppedByCtrlCWritesALinePerFrameItRan) {
  TempDir dir;
  test::FieldhopProcess game(
      {"--headless", "--data-dir", dir.arg("profile"), "--frame-times", dir.arg("times.txt")});
  ASSERT_TRUE(game.wait_for_err("Ctrl-C stops"));
  game.signal(SIGINT);
  const auto run = game.finish();
  EXPECT_EQ(run.exit_code, 0) << run.err;
  std::smatch frames;
  ASSERT_TRUE(std::regex_search(run.out, frames, std::regex("after frame ([0-9]+):"))) << run.out;
  expect_frames(dir.path() / "times.txt", std::stol(frames[1]));
}

TEST(FrameTimes, AWindowedRunWritesALinePerFrame) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  TempDir dir;
  const std::string command = std::string(test::kOnVirtualScreen) + "'" + FIELDHOP_BINARY +
                              "' --frames 12 --seed 3 --data-dir '" + dir.arg("profile") +
                              "' --frame-times '" + dir.arg("times.txt") + "' > '" + dir.arg("log.txt") +
                              "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << test::output_of("cat '" + dir.arg("log.txt") + "'");
  EXPECT_THAT(test::output_of("cat '" + dir.arg("log.txt") + "'"), testing::HasSubstr("window: opens"));
  expect_frames(dir.path() / "times.txt", 12);
}

}  // namespace
}  // namespace fh
