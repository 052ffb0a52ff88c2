/*
 * Turns each frame's work time and the advance of two clocks since the previous frame (for the
 * first, since construction) into a row of milliseconds, then formats the rows into one string.
 */
#include "app/frame_times.h"

#include <cstdio>
#include <utility>

#include "platform/files.h"

namespace fh::app {

FrameTimesFile::FrameTimesFile(std::filesystem::path file) : file_(std::move(file)) {
  // An hour at 60 frames a second without growing mid-run (pages untouched stay out of memory).
  frames_.reserve(216000);
}

void FrameTimesFile::frame(double work_seconds) {
  const std::clock_t cpu = std::clock();
  const auto wall = std::chrono::steady_clock::now();
  frames_.push_back({static_cast<float>(work_seconds * 1000.0),
                     static_cast<float>(static_cast<double>(cpu - cpu_) * 1000.0 / CLOCKS_PER_SEC),
                     std::chrono::duration<float, std::milli>(wall - wall_).count()});
  // Counting on from the readings above, not fresh ones, puts the cost of storing this row into
  // the next, so no time falls between frames.
  cpu_ = cpu;
  wall_ = wall;
}

std::string FrameTimesFile::write() const {
  std::string text;
  // "1 16.667 16.667 16.667" and its newline take 23 bytes, so 32 leaves room for longer numbers.
  text.reserve(frames_.size() * 32);
  char line[64];
  for (std::size_t i = 0; i < frames_.size(); ++i) {
    const int length = std::snprintf(
        line, sizeof line, "%zu %.3f %.3f %.3f\n", i + 1, static_cast<double>(frames_[i].work_ms),
        static_cast<double>(frames_[i].cpu_ms), static_cast<double>(frames_[i].wall_ms));
    text.append(line, static_cast<std::size_t>(length));
  }
  return replace_file(file_, text);
}

}  // namespace fh::app
