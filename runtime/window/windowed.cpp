#include "runtime/window/windowed.h"

#include <SDL2/SDL.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/app.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/render.h"
#include "runtime/headless.h"
#include "runtime/input.h"
#include "runtime/window/gl.h"
#include "runtime/window/scene_renderer.h"
#include "runtime/window/ui_renderer.h"
#include "runtime/window/window_taps.h"

namespace fh {
namespace {

using Steady = std::chrono::steady_clock;

// Starts SDL's video on a real display. SDL falls back to its offscreen or dummy driver where there is
// none; those count as no display unless SDL_VIDEODRIVER asked for them by name.
bool start_video(std::string& why) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    why = SDL_GetError();
    return false;
  }
  const std::string driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    why = "only SDL's " + driver + " video driver is available";
    return false;
  }
  return true;
}

// SDL's video stays up for one run; quitting it ends the window and the context with it.
struct Video {
  Video() {
    if (std::string why; !start_video(why)) throw WindowError("no display: " + why);
  }
  ~Video() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;
};

// A game pad is a bonus: without one (or without the subsystem) the keyboard and pointer still play.
struct GamePads {
  bool up = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  GamePads() = default;
  ~GamePads() {
    if (up) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  GamePads(const GamePads&) = delete;
  GamePads& operator=(const GamePads&) = delete;
};

// Samples per pixel asked of the display for the scene's edges.
constexpr int kSamples = 4;

struct Window {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;

  explicit Window(const WindowPlace& place) {
    // Smooth edges where the display offers multisampling; where a multisampled window or context is
    // refused, a plain one. A rasteriser that runs on the CPU shades every sample as a pixel of its own
    // there, which costs more than a whole frame of the game: it draws without.
    std::string why;
    for (const int samples : {kSamples, 0}) {
      if (!open(place, samples, why)) {
        log::warning("window: " + std::to_string(samples) + " samples refused (" + why + ")" +
                     (samples ? "; trying without" : ""));
        continue;
      }
      if (samples == 0 || !software_rasteriser()) break;
      log::info("window: " + std::string(reinterpret_cast<const char*>(glGetString(GL_RENDERER))) +
                " rasterises on the CPU; drawing without multisampling");
      close();
    }
    if (!context) throw WindowError(why);
    // Pacing is ours (by sleeping); a swap that waits for the display as well would halve the rate.
    SDL_GL_SetSwapInterval(0);
  }
  ~Window() { close(); }

  void close() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    context = nullptr;
    window = nullptr;
  }

  static bool software_rasteriser() {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string renderer = name ? name : "";
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "SwiftShader"})
      if (renderer.find(software) != std::string::npos) return true;
    return false;
  }

  bool open(const WindowPlace& place, int samples, std::string& why) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    // High-density screens get a drawable of more pixels than points, which the game draws at full size.
    window = SDL_CreateWindow("Fieldhop", place.x, place.y, place.width, place.height,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                  (place.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    if (!window) {
      why = std::string("no window: ") + SDL_GetError();
      return false;
    }
    context = SDL_GL_CreateContext(window);
    if (!context) {
      why = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
      SDL_DestroyWindow(window);
      window = nullptr;
      return false;
    }
    return true;
  }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void drawable_size(int& width, int& height) const { SDL_GL_GetDrawableSize(window, &width, &height); }

  bool fullscreen() const { return SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP; }
  // Where the window stands while it is not fullscreen.
  void windowed_place(WindowPlace& place) const {
    SDL_GetWindowPosition(window, &place.x, &place.y);
    SDL_GetWindowSize(window, &place.width, &place.height);
  }
  // Going fullscreen keeps in `place` where the window stood, and coming back puts it there again: the
  // size SDL reports lags behind the desktop's answer, so what it says just after is not the place.
  void toggle_fullscreen(WindowPlace& place) {
    const bool going = !fullscreen();
    if (going) windowed_place(place);
    if (SDL_SetWindowFullscreen(window, going ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
      log::warning(std::string("window: cannot switch fullscreen: ") + SDL_GetError());
      return;
    }
    if (!going) {
      SDL_SetWindowSize(window, place.width, place.height);
      SDL_SetWindowPosition(window, place.x, place.y);
    }
    log::info(going ? "window: fullscreen" : "window: fullscreen off");
  }
};

// The part of the window the game is drawn in: the largest of the phone's 9:16 shape that fits, centred,
// bars beside it (or above and below) where the window is of another shape. In drawable pixels (`x`, `y`
// the corner from the bottom left, as GL counts) and in window points from the top left, as events count.
struct GameArea {
  int x = 0, y = 0, width = 0, height = 0;
  Vec2 offset{0.0f}, size{0.0f};
};

GameArea game_area(int points_width, int points_height, int pixels_width, int pixels_height) {
  GameArea area;
  area.width = pixels_width;
  area.height = pixels_height;
  if (static_cast<long long>(pixels_width) * kPhoneHeight >
      static_cast<long long>(pixels_height) * kPhoneWidth)
    area.width =
        static_cast<int>(std::lround(static_cast<double>(pixels_height) * kPhoneWidth / kPhoneHeight));
  else
    area.height =
        static_cast<int>(std::lround(static_cast<double>(pixels_width) * kPhoneHeight / kPhoneWidth));
  area.x = (pixels_width - area.width) / 2;
  area.y = (pixels_height - area.height) / 2;
  const Vec2 points_per_pixel(pixels_width > 0 ? static_cast<float>(points_width) / pixels_width : 1.0f,
                              pixels_height > 0 ? static_cast<float>(points_height) / pixels_height : 1.0f);
  area.offset = Vec2(static_cast<float>(area.x), static_cast<float>(area.y)) * points_per_pixel;
  area.size = Vec2(static_cast<float>(area.width), static_cast<float>(area.height)) * points_per_pixel;
  return area;
}

// A press, drag or finger as the game's part of the window sees it: from that part's top left corner.
SDL_Event in_area(SDL_Event event, const GameArea& area, Vec2 window) {
  const auto shift = [&area](Sint32& x, Sint32& y) {
    x -= static_cast<Sint32>(std::lround(area.offset.x));
    y -= static_cast<Sint32>(std::lround(area.offset.y));
  };
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      shift(event.button.x, event.button.y);
      break;
    case SDL_MOUSEMOTION:
      shift(event.motion.x, event.motion.y);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      if (area.size.x > 0.0f && area.size.y > 0.0f) {
        event.tfinger.x = (event.tfinger.x * window.x - area.offset.x) / area.size.x;
        event.tfinger.y = (event.tfinger.y * window.y - area.offset.y) / area.size.y;
      }
      break;
    default:
      break;
  }
  return event;
}

// Where the window opens: the place it was left when that lies on a display of this desktop, else centred
// at the asked size.
WindowPlace opening_place(const WindowedRun& run) {
  WindowPlace centred{static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED),
                      run.width, run.height, false};
  if (!run.place) return centred;
  const SDL_Rect left{run.place->x, run.place->y, run.place->width, run.place->height};
  for (int display = 0; display < SDL_GetNumVideoDisplays(); ++display) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(display, &bounds) == 0 && SDL_HasIntersection(&left, &bounds)) return *run.place;
  }
  log::info("window: the place it was left is on no display now; opening centred");
  return centred;
}

// F11, or Enter with Alt held: the desktop's usual keys for fullscreen.
bool fullscreen_key(const SDL_Event& event) {
  if (event.type != SDL_KEYDOWN || event.key.repeat) return false;
  const SDL_Keycode key = event.key.keysym.sym;
  return key == SDLK_F11 ||
         ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (event.key.keysym.mod & KMOD_ALT));
}

double seconds(Steady::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Notes the time in the render and after-GUI phases of the world's frame. Systems of one slot run in the
// order they were added, so stamps added around the scene and UI renderers in their slots bracket their
// passes.
class PassStamp final : public System {
 public:
  PassStamp(World& world, Slot slot) : world_(world) { world_.add_system(*this, slot); }
  ~PassStamp() override { world_.remove_system(*this); }
  PassStamp(const PassStamp&) = delete;
  PassStamp& operator=(const PassStamp&) = delete;

  void render() override { render_at = Steady::now(); }
  void after_gui() override { after_gui_at = Steady::now(); }

  Steady::time_point render_at;
  Steady::time_point after_gui_at;

 private:
  World& world_;
};

// Real-time play's beat: each frame is due one period after the one before it, not one period after the
// last one happened to begin, so what a sleep oversleeps and what a frame costs do not add up to a lower
// rate. A frame that ends more than a period late starts the beat again from then, rather than rushing
// the next frames out to catch up.
class FrameBeat {
 public:
  explicit FrameBeat(Steady::time_point start) : due_(start) {}

  /// Sleeps until the next frame is due. The period is read every frame: the game may change its rate.
  void wait(Steady::duration period) {
    due_ += period;
    const auto now = Steady::now();
    if (now > due_ + period)
      due_ = now;
    else
      std::this_thread::sleep_until(due_);
  }

 private:
  Steady::time_point due_;
};

// The error, or empty once written.
std::string write_png(const std::filesystem::path& path, int width, int height) {
  const std::vector<std::uint8_t> pixels = read_back_buffer(width, height);
  // Made in memory and put in place whole, so a picture never lands through a link or in a device.
  std::string png;
  const auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
  };
  if (!stbi_write_png_to_func(append, &png, width, height, 3, pixels.data(), width * 3))
    return "screenshot: cannot encode " + path.string();
  if (const std::string trouble = replace_file(path, png); !trouble.empty()) return "screenshot: " + trouble;
  log::info("screenshot " + path.string() + " (" + std::to_string(width) + "x" + std::to_string(height) +
            ")");
  return {};
}

// The name a frame's picture is saved under beside the last one's: <stem>-<frame><extension>.
std::filesystem::path beside(const std::filesystem::path& last, std::uint64_t frame) {
  return last.parent_path() /
         (last.stem().string() + "-" + std::to_string(frame) + last.extension().string());
}

// Reads the window's events; false once it was closed. Hiding or minimising the window sends the app to
// the background and showing or restoring it brings it back, each change told to the game once; the
// rest goes to the input's queue for the next frame (focus loss among them: a pause of the player's).
// Only `window`'s own changes count: a window closed before it (one refused multisampling) leaves its
// hiding in the queue.
bool pump_events(World& world, Window& shown_window, WindowPlace& place, const GameArea& area,
                 bool& background, Input& input, UiRenderer& ui, bool live) {
  SDL_Window* window = shown_window.window;
  SDL_Event event;
  bool open = true;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT) open = false;
    if (fullscreen_key(event)) {
      shown_window.toggle_fullscreen(place);
      continue;
    }
    if (!live) {
      open = open && !(event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE);
      continue;
    }
    const bool window_event = event.type == SDL_WINDOWEVENT;
    if (window_event && event.window.windowID != SDL_GetWindowID(window)) continue;
    ui.handle(event);
    int points_width = 0, points_height = 0;
    SDL_GetWindowSize(window, &points_width, &points_height);
    input.queue(
        in_area(event, area, Vec2(static_cast<float>(points_width), static_cast<float>(points_height))));
    if (!window_event) continue;
    std::optional<bool> away;
    switch (event.window.event) {
      case SDL_WINDOWEVENT_CLOSE:
        open = false;
        break;
      case SDL_WINDOWEVENT_HIDDEN:
      case SDL_WINDOWEVENT_MINIMIZED:
        away = true;
        break;
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_RESTORED:
        away = false;
        break;
      default:
        break;
    }
    if (away && *away != background) {
      background = *away;
      world.service<InputTap>().focus(background);
      log::info(background ? "window: hidden; the game is in the background"
                           : "window: shown; the game is back from the background");
    }
  }
  return open;
}

// Whether the window can be drawn in now: shown, not minimised, and of some size.
bool drawable(SDL_Window* window, int width, int height) {
  return !(SDL_GetWindowFlags(window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) && width > 0 &&
         height > 0;
}

}  // namespace

bool display_available(std::string& why) {
  // Started once and left up (SDL counts starts): each window's own start then finds it connected.
  static std::string reason;
  static const bool available = start_video(reason);
  why = reason;
  return available;
}

// While the window is up, addresses the game opens go to the desktop's opener: SDL starts it with the
// address as its one argument, no shell in between.
struct DesktopOpener {
  Application& app;
  explicit DesktopOpener(World& world) : app(world.service<Application>()) {
    app.set_opener([](const std::string& address) { return SDL_OpenURL(address.c_str()) == 0; });
  }
  ~DesktopOpener() { app.set_opener(nullptr); }
};

void run_windowed(World& world, const WindowedRun& run, const std::atomic<bool>& stop) {
  if (run.screenshot && !run.frames) throw std::invalid_argument("a screenshot needs a frame count");
  Video video;
  WindowPlace place = opening_place(run);
  Window window(place);
  {
    WindowPlace opened;
    window.windowed_place(opened);
    log::info("window: opens at " + std::to_string(opened.x) + "," + std::to_string(opened.y) + ", " +
              std::to_string(opened.width) + "x" + std::to_string(opened.height) +
              (window.fullscreen() ? ", fullscreen" : ""));
  }
  DesktopOpener opener(world);
  PassStamp before_scene(world, Slot::Scene);
  SceneRenderer renderer(world);
  PassStamp after_scene(world, Slot::Scene);
  UiRenderer ui(world, window.window, window.context);
  ui.set_scene(&renderer);
  PassStamp after_ui(world, Slot::Ui);
  GamePads pads;
  Input input(world);
  input.set_pause_on_focus_loss(run.pause_on_focus_loss);

  bool background = false;
  std::uint64_t frame = 0;
  std::string screenshot_error;
  auto frame_start = Steady::now();
  auto last = frame_start;
  FrameBeat beat(frame_start);
  Steady::duration replayed{};
  while (!stop.load() && (!run.frames || frame < *run.frames)) {
    int points_width = 0, points_height = 0;
    SDL_GetWindowSize(window.window, &points_width, &points_height);
    int pixels_width = 0, pixels_height = 0;
    window.drawable_size(pixels_width, pixels_height);
    const GameArea area = game_area(points_width, points_height, pixels_width, pixels_height);
    input.set_window(area.size);
    ui.set_area(area.offset, area.size);
    push_taps(run.taps, frame + 1);
    if (!pump_events(world, window, place, area, background, input, ui, !run.next_frame)) break;
    const bool real_time = !run.frames && !run.next_frame;
    if (background && real_time) {
      // In the background real-time play stands still until the window comes back, and takes up again
      // from then rather than stepping the time it was away.
      SDL_WaitEventTimeout(nullptr, 100);
      last = frame_start = Steady::now();
      beat = FrameBeat(last);
      continue;
    }
    int width = 0, height = 0;
    window.drawable_size(width, height);
    const bool shown = drawable(window.window, width, height);
    renderer.set_drawing(shown);
    ui.set_drawing(shown);
    if (shown) {
      // The game sees a phone's screen of the 9:16 part's pixels; what is beside it is bars.
      const GameArea drawn = game_area(points_width, points_height, width, height);
      renderer.set_viewport(drawn.width, drawn.height, drawn.x, drawn.y);
      world.service<Screen>().set_size(drawn.width, drawn.height);
    }

    const auto now = Steady::now();
    if (run.next_frame) {
      const std::optional<double> length = run.next_frame();
      if (!length) break;
      world.step(*length);
      replayed = std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(*length));
    } else if (run.frames) {
      world.step(kCountedFrameSeconds);
    } else {
      world.step(Clock::whole_ticks(std::min(seconds(now - last), kMaxPacedFrameSeconds)));
    }
    last = now;
    ++frame;
    const auto stepped = Steady::now();

    // The picture of the last frame is read before it is presented: the back buffer is undefined after.
    if (run.screenshot && frame == *run.frames) screenshot_error = write_png(*run.screenshot, width, height);
    if (run.screenshot && screenshot_error.empty() &&
        std::find(run.screenshots_at.begin(), run.screenshots_at.end(), frame) != run.screenshots_at.end())
      screenshot_error = write_png(beside(*run.screenshot, frame), width, height);
    const auto swap_start = Steady::now();
    if (shown) SDL_GL_SwapWindow(window.window);
    const auto swapped = Steady::now();
    // Counted runs (tests, screenshots, the bot) go as fast as the machine draws; real-time play is held
    // to the frame rate, and a replay (which is for watching) to the recorded frames' lengths.
    if (run.next_frame)
      beat.wait(replayed);
    else if (real_time)
      beat.wait(frame_period(world.clock()));
    const auto frame_end = Steady::now();

    FrameTimes times;
    times.events = seconds(now - frame_start);
    times.scene = seconds(after_scene.render_at - before_scene.render_at);
    times.ui = seconds(after_ui.after_gui_at - after_scene.after_gui_at);
    times.update = seconds(stepped - now) - times.scene - times.ui;
    times.swap = seconds(swapped - swap_start);
    times.wait = seconds(frame_end - swapped);
    times.frame = seconds(frame_end - frame_start);
    times.draw_calls = renderer.draw_calls();
    times.triangles = renderer.triangles_drawn();
    frame_start = frame_end;
    if (run.on_frame) run.on_frame(times);
  }
  world.app_pause(true);
  world.app_quit();
  place.fullscreen = window.fullscreen();
  if (!place.fullscreen) window.windowed_place(place);
  if (run.on_leave) run.on_leave(place);
  if (!screenshot_error.empty()) throw std::runtime_error(screenshot_error);
  // Stopped before the frame it was asked for (the bot finished, a signal came): say so rather than
  // leave without the picture as if all went well.
  if (run.screenshot && frame < *run.frames)
    throw std::runtime_error("the run stopped after " + std::to_string(frame) + " of " +
                             std::to_string(*run.frames) + " frames; no screenshot was written to " +
                             run.screenshot->string());
}

}  // namespace fh
