#pragma once
// The windowed frame-loop driver: an SDL2 window with an OpenGL 3.3 core context, the world stepped in
// real time and drawn by SceneRenderer in its render pass, then presented.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/world.h"

namespace fh {

/// No window could be had (no display, no OpenGL 3.3 core). Thrown before the world steps once, so the
/// caller may still run headless.
class WindowError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct WindowedRun {
  /// The window's size in screen points (portrait by default); high-DPI screens get more pixels.
  int width = 540;
  int height = 960;
  /// Frames of kCountedFrameSeconds each (the same game as a headless counted run), drawn as fast as the
  /// machine allows; without a count each frame steps the real time since the last, until stopped.
  std::optional<std::uint64_t> frames;
  /// With `frames`: after the last frame is drawn, its picture is saved here as PNG.
  std::optional<std::filesystem::path> screenshot;
};

/// True when SDL's video can start here (a display exists); otherwise false with the reason in `why`.
bool display_available(std::string& why);

/// Opens the window and steps `world` in it. Real-time play is paced at the clock's target frame rate
/// (kDefaultFrameRate when it has none) by sleeping, never spinning; a counted run is not paced. Losing focus
/// or being minimised delivers app_pause(true), coming back app_pause(false). Closing the window, raising
/// `stop` or reaching the frame count leaves with app_pause(true) then app_quit(), as run_headless does.
/// Throws WindowError when no window or context can be made; std::runtime_error when the screenshot cannot be
/// written or the run stopped before its frame (after leaving properly).
void run_windowed(World& world, const WindowedRun& run, const std::atomic<bool>& stop);

}  // namespace fh
