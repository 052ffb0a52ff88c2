#pragma once
// The windowed frame-loop driver: an SDL2 window with an OpenGL 3.3 core context, the world stepped in
// real time and drawn by SceneRenderer in its render pass, then presented.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/screen.h"
#include "platform/world.h"

namespace fh {

/// No window could be had (no display, no OpenGL 3.3 core). Thrown before the world steps once, so the
/// caller may still run headless.
class WindowError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Where one frame of the window went, in seconds of wall time, and what it drew: for benchmarks.
struct FrameTimes {
  /// Reading the window's events.
  double events = 0.0;
  /// The world's step less its two drawing passes: input, fixed steps and physics, hooks, routines,
  /// tweens, the game's GUI pass, deferred destruction.
  double update = 0.0;
  /// SceneRenderer's pass: the walk of the scene, uploads and draw calls (a GL may draw them later).
  double scene = 0.0;
  /// UiRenderer's pass: the HUD laid out, built and drawn with ImGui.
  double ui = 0.0;
  /// Presenting the picture; a software GL finishes drawing it here.
  double swap = 0.0;
  /// Waiting for the next frame's time (real-time play only).
  double wait = 0.0;
  /// From the start of this frame to the start of the next, all of the above and the screenshot.
  double frame = 0.0;
  /// SceneRenderer's counts for the frame.
  int draw_calls = 0;
  int triangles = 0;
};

/// A player's tap on the window: the left mouse button pressed at `point` (window points from the top
/// left) before frame `frame` (counting from 1) is stepped, and released before the next.
struct WindowTap {
  std::uint64_t frame = 0;
  Vec2 point{0.0f};
};

/// Where a player's window stands on the desktop: its top left corner and size in screen points (the size
/// before fullscreen, when it is), and whether it is fullscreen.
struct WindowPlace {
  int x = 0;
  int y = 0;
  int width = kPhoneWidth;
  int height = kPhoneHeight;
  bool fullscreen = false;
};

struct WindowedRun {
  /// The window's size in screen points (portrait by default); high-DPI screens get more pixels.
  int width = kPhoneWidth;
  int height = kPhoneHeight;
  /// Frames of kCountedFrameSeconds each (the same game as a headless counted run), drawn as fast as the
  /// machine allows; without a count each frame steps the real time since the last, until stopped.
  std::optional<std::uint64_t> frames;
  /// With `frames`: after the last frame is drawn, its picture is saved here as PNG.
  std::optional<std::filesystem::path> screenshot;
  /// With `screenshot`: earlier frames (counting from 1) saved beside it too, as <stem>-<frame><extension>.
  std::vector<std::uint64_t> screenshots_at;
  /// Taps pushed into the window's own event queue, so they reach the game as a player's would.
  std::vector<WindowTap> taps;
  /// Told after every frame, its wait included, where the frame's time went; on the window's thread,
  /// where its own time counts towards the next frame's events.
  std::function<void(const FrameTimes&)> on_frame;
  /// A replay: asked before every frame for its length in seconds (instead of `frames` or real time), the
  /// run ends when it gives none. The window's own input and focus changes then go to no one.
  std::function<std::optional<double>()> next_frame;
  /// The window losing focus pauses the game as Escape does (a player's real-time play).
  bool pause_on_focus_loss = false;
  /// What the program does once the run has left (app_pause, app_quit), giving its exit code. The
  /// desktop's window returns and leaves it to its caller; the browser's frame loop cannot return to its
  /// caller, so its last frame calls it and ends the program with that code.
  std::function<int()> finish;
  /// Where the window opens instead of centred at `width` x `height`: where the player last left it. A
  /// place on no display of this desktop is not taken.
  std::optional<WindowPlace> place;
  /// Told where the window was left, once, as the run ends.
  std::function<void(const WindowPlace&)> on_leave;
};

/// True when SDL's video can start here (a display exists); otherwise false with the reason in `why`.
/// A display found stays connected to the end of the program: an X server with no other clients (Xvfb,
/// as tests and scripts start it) resets when the last one leaves, and a window opened during the reset
/// would find no display.
bool display_available(std::string& why);

/// Opens the window and steps `world` in it. Real-time play is paced at the clock's target frame rate
/// (kDefaultFrameRate when it has none) by sleeping, never spinning, on a steady beat: a frame that ends
/// late shortens the next wait rather than lowering the rate. A counted run is not paced. A window that is
/// hidden, minimised or of no size draws nothing. Hiding or minimising it is the app going to the
/// background: InputTap::focus(true), and focus(false) when it is shown again; real-time play stands
/// still meanwhile (no frames), as a phone's app does, while counted runs and replays step on undrawn.
/// The player's pause (InputTap::toggle_pause) is drawn over the field until a press resumes. F11 and
/// Alt+Enter switch fullscreen (the desktop's size) on and off. Closing
/// the window, raising `stop` or reaching the frame count leaves with app_pause(true) then app_quit(), as
/// run_headless does.
/// Throws WindowError when no window or context can be made; std::runtime_error when the screenshot cannot be
/// written or the run stopped before its frame (after leaving properly).
void run_windowed(World& world, const WindowedRun& run, const std::atomic<bool>& stop);

}  // namespace fh
