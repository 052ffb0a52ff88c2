#pragma once
// --frame-times: what each frame of a run cost, kept in memory as the run goes and written once at its
// end, so the file's writing never lands inside a frame it is timing.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace fh::app {

class FrameTimesFile {
 public:
  explicit FrameTimesFile(std::filesystem::path file);

  /// One frame done: `work_seconds` of wall time for its work, the pacing wait left out. The process's
  /// CPU time (every thread: a software GL draws on several) and the wall time since the previous frame
  /// are taken here too, so paced frames give their rate.
  void frame(double work_seconds);

  /// Writes one line per frame, "FRAME WORK_MS CPU_MS WALL_MS", frames counted from 1, in place of what
  /// was at the file. The trouble in words naming the file, or an empty string once written.
  std::string write() const;

 private:
  struct Frame {
    float work_ms;
    float cpu_ms;
    float wall_ms;
  };
  std::filesystem::path file_;
  std::vector<Frame> frames_;
  std::clock_t cpu_ = std::clock();
  std::chrono::steady_clock::time_point wall_ = std::chrono::steady_clock::now();
};

}  // namespace fh::app
