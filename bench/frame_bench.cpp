// Whole frames of the game in a 540x960 window, run by the windowed driver itself (run_windowed), which
// says after every frame where its time went: the window's events, the world's update, the scene's draw,
// the UI's draw, the swap and the wait for the next frame, with the draw calls and triangles. Four runs:
// unpaced (counted frames of 1/60 s, as fast as the machine draws) and paced (real-time play, held to
// 60 fps by the driver), each standing still and while the autoplay bot plays. A plain program rather than
// a Google Benchmark: a frame's phases and its lateness read better as a table than as one time.
//
//   xvfb-run -a taskset -c 0,1 build/bench/frame_bench [--frames N] [--seconds S] [--only WHICH] [--csv FILE]
//
// --frames: frames timed in each unpaced run (default 1800); --seconds: real time timed in each paced run
// (default 10); --only paced, unpaced, still or playing: the two runs that match; --csv: every timed
// frame to a file. The first 120 frames of every run (the scene's build, the batches' upload) are left
// out.

#include <epoxy/gl.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "bench/game_world.h"
#include "platform/ads.h"
#include "runtime/headless.h"
#include "runtime/window/windowed.h"

namespace {

using Steady = std::chrono::steady_clock;

constexpr int kWidth = 540;
constexpr int kHeight = 960;
constexpr std::uint64_t kSettleFrames = 120;
constexpr double kPeriod = 1.0 / fh::kDefaultFrameRate;

struct Options {
  std::uint64_t frames = 1800;
  double seconds = 10.0;
  /// Every timed frame of every run as a line of CSV, when set.
  std::string csv;
  /// Which runs: "paced", "unpaced", "still" or "playing" picks the two that match; empty, all four.
  std::string only;
  bool wants(bool paced, bool bot) const {
    return only.empty() || only == (paced ? "paced" : "unpaced") || only == (bot ? "playing" : "still");
  }
};

struct Timed {
  fh::FrameTimes times;
  double presented = 0.0;  // seconds since the run began, when the swap returned
  double cpu = 0.0;        // CPU seconds of the whole process, llvmpipe's threads included
  bool ad = false;         // an ad was on screen
};

struct Run {
  std::vector<Timed> frames;
  /// Times the process was pushed off a CPU it wanted while the frames were timed: other work on the
  /// same cores.
  long preempted = 0;
};

double process_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

long preemptions() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_nivcsw;
}

struct Summary {
  double mean = 0.0, p50 = 0.0, p95 = 0.0, p99 = 0.0, max = 0.0;
};

Summary summarise(std::vector<double> values) {
  Summary s;
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  double total = 0.0;
  for (const double v : values) total += v;
  const auto rank = [&](double share) {
    const auto at = static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size()))) - 1;
    return values[std::min(at, values.size() - 1)];
  };
  s.mean = total / static_cast<double>(values.size());
  s.p50 = rank(0.50);
  s.p95 = rank(0.95);
  s.p99 = rank(0.99);
  s.max = values.back();
  return s;
}

template <class Field>
std::vector<double> column(const std::vector<Timed>& frames, Field field) {
  std::vector<double> out;
  out.reserve(frames.size());
  for (const Timed& f : frames) out.push_back(field(f));
  return out;
}

// What a 60 Hz screen would have shown: refreshes on a grid set by the first timed frame's swap, each
// showing the newest picture presented by then. A refresh with no new picture is a missed one (the last
// picture shows twice); two pictures in one refresh mean one was never seen.
struct Refreshes {
  long long total = 0;
  long long missed = 0;
  long long unseen = 0;
};

Refreshes refreshes(const std::vector<Timed>& frames) {
  Refreshes r;
  if (frames.empty()) return r;
  const double first = frames.front().presented;
  long long previous = 0;
  for (std::size_t i = 1; i < frames.size(); ++i) {
    const long long slot = std::llround((frames[i].presented - first) / kPeriod);
    if (slot > previous + 1) r.missed += slot - previous - 1;
    if (slot <= previous) ++r.unseen;
    previous = std::max(previous, slot);
  }
  r.total = previous + 1;
  return r;
}

void write_csv(std::FILE* out, const char* title, const Run& run) {
  for (std::size_t i = 0; i < run.frames.size(); ++i) {
    const Timed& f = run.frames[i];
    const fh::FrameTimes& t = f.times;
    std::fprintf(out, "\"%s\",%zu,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%d,%d,%d\n", title, i,
                 f.presented, t.events, t.update, t.scene, t.ui, t.swap, t.wait, t.frame, f.cpu, t.draw_calls,
                 t.triangles, f.ad ? 1 : 0);
  }
}

void report(const char* title, const Run& run, bool paced) {
  const std::vector<Timed>& frames = run.frames;
  if (frames.empty()) {
    std::printf("%s: no frames timed\n\n", title);
    return;
  }
  double wall = 0.0;
  for (const Timed& f : frames) wall += f.times.frame;
  const double n = static_cast<double>(frames.size());
  const Summary draws = summarise(column(frames, [](const Timed& f) { return f.times.draw_calls; }));
  const Summary tris = summarise(column(frames, [](const Timed& f) { return f.times.triangles; }));
  std::printf("%s: %zu frames in %.2f s, %.1f frames per second; preempted %ld times\n", title, frames.size(),
              wall, n / wall, run.preempted);
  std::printf("  draw calls per frame mean %.1f (max %.0f), triangles per frame mean %.0f (max %.0f)\n",
              draws.mean, draws.max, tris.mean, tris.max);
  std::printf("  %-10s %9s %9s %9s %9s %9s\n", "ms", "mean", "p50", "p95", "p99", "max");
  const auto row = [&](const char* name, const char* note, auto field) {
    const Summary s = summarise(column(frames, field));
    std::printf("  %-10s %9.3f %9.3f %9.3f %9.3f %9.3f%s%s\n", name, s.mean * 1e3, s.p50 * 1e3, s.p95 * 1e3,
                s.p99 * 1e3, s.max * 1e3, *note ? "  " : "", note);
  };
  const auto busy = [](const Timed& f) { return f.times.frame - f.times.wait; };
  row("events", "", [](const Timed& f) { return f.times.events; });
  row("update", "", [](const Timed& f) { return f.times.update; });
  row("scene", "", [](const Timed& f) { return f.times.scene; });
  row("ui", "", [](const Timed& f) { return f.times.ui; });
  row("swap", "", [](const Timed& f) { return f.times.swap; });
  row("busy", "all but the wait", busy);
  if (paced) row("wait", "", [](const Timed& f) { return f.times.wait; });
  row("frame", "start to start", [](const Timed& f) { return f.times.frame; });
  row("cpu", "CPU time of all threads", [](const Timed& f) { return f.cpu; });
  // The ad screen goes over the whole picture, so its frames are shown apart as well.
  const auto ads = std::count_if(frames.begin(), frames.end(), [](const Timed& f) { return f.ad; });
  if (ads > 0) {
    std::vector<double> with, without;
    for (const Timed& f : frames) (f.ad ? with : without).push_back(f.cpu);
    const Summary a = summarise(with), b = summarise(without);
    std::printf("  cpu with an ad on screen (%lld frames) mean %.3f p95 %.3f; without mean %.3f p95 %.3f\n",
                static_cast<long long>(ads), a.mean * 1e3, a.p95 * 1e3, b.mean * 1e3, b.p95 * 1e3);
  }
  if (paced) {
    const auto over =
        std::count_if(frames.begin(), frames.end(), [&](const Timed& f) { return busy(f) > kPeriod; });
    const Refreshes r = refreshes(frames);
    std::printf("  frames busy for more than %.1f ms: %lld (%.2f %%)\n", kPeriod * 1e3,
                static_cast<long long>(over), 100.0 * static_cast<double>(over) / n);
    std::printf("  60 Hz refreshes %lld: missed (no new picture) %lld (%.2f %%), pictures never seen %lld\n",
                r.total, r.missed, 100.0 * static_cast<double>(r.missed) / static_cast<double>(r.total),
                r.unseen);
  }
  std::printf("\n");
}

// One run of the game in a window: counted frames when unpaced, else real time until `seconds` have
// been timed. The frames after the settling ones are kept.
Run run(bool paced, bool bot, const Options& options) {
  auto world = fh::bench::game_world();
  std::atomic<bool> bot_done{false};
  std::ostringstream progress;
  std::unique_ptr<fh::app::Autoplay> autoplay;
  if (bot) autoplay = std::make_unique<fh::app::Autoplay>(*world, 1000000, bot_done, progress, false);

  Run result;
  std::vector<Timed>& frames = result.frames;
  frames.reserve(paced ? static_cast<std::size_t>(options.seconds * 200) : options.frames);
  std::atomic<bool> stop{false};
  std::uint64_t seen = 0;
  double timed = 0.0;
  double cpu = 0.0;
  long preempted = 0;
  const auto began = Steady::now();
  fh::WindowedRun windowed;
  windowed.width = kWidth;
  windowed.height = kHeight;
  if (!paced) windowed.frames = kSettleFrames + options.frames;
  windowed.on_frame = [&](const fh::FrameTimes& times) {
    const double now = std::chrono::duration<double>(Steady::now() - began).count();
    const double cpu_now = process_cpu_seconds();
    if (++seen == kSettleFrames) preempted = preemptions();
    if (seen > kSettleFrames) {
      frames.push_back(
          {times, now - times.wait, cpu_now - cpu, world->service<fh::Ads>().showing().has_value()});
      timed += times.frame;
    }
    cpu = cpu_now;
    if ((paced && timed >= options.seconds) || bot_done.load()) stop.store(true);
  };
  fh::run_windowed(*world, windowed, stop);
  result.preempted = preemptions() - preempted;
  if (bot && !autoplay->report().failure.empty())
    std::fprintf(stderr, "frame_bench: the bot gave up: %s\n", autoplay->report().failure.c_str());
  return result;
}

// The GL in use, read from a window of its own before the timed runs.
void print_machine() {
  std::atomic<bool> stop{false};
  fh::World world;
  fh::WindowedRun windowed;
  windowed.width = kWidth;
  windowed.height = kHeight;
  windowed.frames = 1;
  windowed.on_frame = [](const fh::FrameTimes&) {
    std::printf("GL: %s, %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  };
  fh::run_windowed(world, windowed, stop);
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  const int usable = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : -1;
  const char* threads = std::getenv("LP_NUM_THREADS");
  std::printf("CPUs this process may use: %d; LP_NUM_THREADS: %s\n\n", usable, threads ? threads : "unset");
}

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const bool has_value = i + 1 < argc;
    if (!std::strcmp(argv[i], "--frames") && has_value) {
      options.frames = std::strtoull(argv[++i], nullptr, 10);
    } else if (!std::strcmp(argv[i], "--seconds") && has_value) {
      options.seconds = std::strtod(argv[++i], nullptr);
    } else if (!std::strcmp(argv[i], "--csv") && has_value) {
      options.csv = argv[++i];
    } else if (!std::strcmp(argv[i], "--only") && has_value) {
      options.only = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: frame_bench [--frames N] [--seconds S] [--only paced|unpaced|still|playing] "
                   "[--csv FILE]\n");
      return false;
    }
  }
  return options.frames > 0 && options.seconds > 0.0 &&
         (options.only.empty() || options.only == "paced" || options.only == "unpaced" ||
          options.only == "still" || options.only == "playing");
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) return 2;
  try {
    print_machine();
    std::printf("the game scene at %dx%d, seed 1; times in ms of wall time\n\n", kWidth, kHeight);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> csv(nullptr, std::fclose);
    if (!options.csv.empty()) {
      csv.reset(std::fopen(options.csv.c_str(), "w"));
      if (!csv) {
        std::fprintf(stderr, "frame_bench: cannot write %s\n", options.csv.c_str());
        return 1;
      }
      std::fprintf(csv.get(),
                   "run,frame,presented,events,update,scene,ui,swap,wait,frame_time,cpu,draw_calls,"
                   "triangles,ad\n");
    }
    for (const bool paced : {false, true}) {
      for (const bool bot : {false, true}) {
        if (!options.wants(paced, bot)) continue;
        const std::string title = std::string(paced ? "paced at 60 fps" : "unpaced") + ", " +
                                  (bot ? "the bot playing" : "standing still");
        const Run timed = run(paced, bot, options);
        report(title.c_str(), timed, paced);
        if (csv) write_csv(csv.get(), title.c_str(), timed);
      }
    }
  } catch (const fh::WindowError& e) {
    std::fprintf(stderr, "frame_bench: %s (run it under xvfb-run -a)\n", e.what());
    return 1;
  }
  return 0;
}
