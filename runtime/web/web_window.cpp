// The browser's window: the same renderer, UI and input as the desktop's (runtime/window/, runtime/input),
// on a WebGL 2 canvas that SDL opens. A browser cannot wait inside a loop, so each frame is a callback
// of the page's own (emscripten_set_main_loop); a run's end, which the desktop reaches by returning,
// is reached here from the last frame, which finishes the run (WindowedRun::finish) and ends the
// program with its code. The page hidden is the app going to the background, shown again its return.

#include <SDL2/SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "platform/app.h"
#include "platform/log.h"
#include "platform/render.h"
#include "render_scale.h"
#include "runtime/headless.h"
#include "runtime/input.h"
#include "runtime/window/gl.h"
#include "runtime/window/scene_renderer.h"
#include "runtime/window/ui_renderer.h"
#include "runtime/window/window_taps.h"
#include "runtime/window/windowed.h"

namespace fh {
namespace {

using Steady = std::chrono::steady_clock;

constexpr const char* kCanvas = "#canvas";
// The coarsest the game is drawn while its frames miss their pace: half a pixel per CSS pixel.
constexpr double kFewestPixelsPerPoint = 0.5;

// The JavaScript below is not C++: the formatter would break its operators.
// clang-format off
// Browsers start sound only after a gesture: SDL's AudioContext is resumed at the first touch, click or
// key that lets it (touchend and not touchstart is what counts as one on phones).
EM_JS(void, resume_sound_at_first_gesture, (), {
  const resume = function() {
    const context = Module['SDL2'] && Module['SDL2'].audioContext;
    if (context && context.state === 'suspended') context.resume();
  };
  for (const kind of ['touchend', 'mouseup', 'keydown', 'pointerup'])
    document.addEventListener(kind, resume, {capture: true, passive: true});
});

// An address opens in a new tab, without a way back into the game's page. Such a tab is not handed
// back (window.open gives null for it), so there is no failure to tell.
EM_JS(void, open_in_new_tab, (const char* address), {
  window.open(UTF8ToString(address), '_blank', 'noopener');
});

// Under node (the module run as a program) there is no page, and so no canvas: the game runs headless.
EM_JS(int, on_a_page, (), {
  return typeof document !== 'undefined' && document.querySelector('#canvas') !== null ? 1 : 0;
});

// pagehide has no html5.h callback of its own; it comes as the page is left or put away for good.
EM_JS(void, call_on_pagehide, (), {
  window.addEventListener('pagehide', function() { _fieldhop_page_hidden(); });
});

// clang-format on

double seconds(Steady::duration d) {
  return std::chrono::duration<double>(d).count();
}

// One run in the page, kept until the program ends: the frame callback's whole state.
struct PageRun {
  PageRun(World& w, WindowedRun r, const std::atomic<bool>& s)
      : world(w),
        run(std::move(r)),
        stop(s),
        scale(seconds(frame_period(w.clock())), kFewestPixelsPerPoint) {}

  World& world;
  WindowedRun run;
  const std::atomic<bool>& stop;
  RenderScale scale;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::optional<SceneRenderer> renderer;
  std::optional<UiRenderer> ui;
  std::optional<Input> input;
  std::uint64_t frame = 0;
  bool hidden = false;
  bool ended = false;
  bool drawing = true;
  Steady::time_point last;
  Steady::time_point last_step;
};

PageRun* page_run = nullptr;

// The page hidden (another tab, the home screen, the phone locked) pauses as the desktop's minimised
// window does; shown again, play resumes. Told once per change, between frames.
void set_hidden(bool hidden) {
  if (!page_run || page_run->ended || hidden == page_run->hidden) return;
  page_run->hidden = hidden;
  page_run->world.service<InputTap>().focus(hidden);
  // The frames stood still while hidden: the first one back steps from now, not across the gap.
  page_run->last = Steady::now();
  page_run->scale.restart();
}

EM_BOOL visibility_changed(int, const EmscriptenVisibilityChangeEvent* event, void*) {
  set_hidden(event->hidden != 0);
  return EM_FALSE;
}

// The canvas's pixels follow its size on the page (which the page's style gives it) times the
// device's pixel ratio, so the game is drawn sharp on any screen and after any turn or zoom; while
// real-time frames miss their pace, `scale` draws fewer of them. The CSS size is the page's alone, so
// the layout (the window's points) and where a touch lands stay as they are.
void fit_canvas(RenderScale& scale) {
  double css_width = 0.0, css_height = 0.0;
  if (emscripten_get_element_css_size(kCanvas, &css_width, &css_height) != EMSCRIPTEN_RESULT_SUCCESS) return;
  const double ratio = scale.density(emscripten_get_device_pixel_ratio());
  const int width = std::max(1, static_cast<int>(std::lround(css_width * ratio)));
  const int height = std::max(1, static_cast<int>(std::lround(css_height * ratio)));
  int now_width = 0, now_height = 0;
  emscripten_get_canvas_element_size(kCanvas, &now_width, &now_height);
  if (now_width != width || now_height != height) emscripten_set_canvas_element_size(kCanvas, width, height);
}

// Whether a tap presses or lets go before frame `frame`: its events must be read in that frame's callback.
bool is_tap_frame(const std::vector<WindowTap>& taps, std::uint64_t frame) {
  for (const WindowTap& tap : taps)
    if (tap.frame == frame || tap.frame + 1 == frame) return true;
  return false;
}

// The run has left: the game is told as on the desktop, the program finishes what follows the run and
// ends with its code. Output still buffered goes to the console first.
void end_run(PageRun& state, std::optional<int> failed = std::nullopt) {
  state.ended = true;
  emscripten_cancel_main_loop();
  int code = 1;
  try {
    state.world.app_pause(true);
    state.world.app_quit();
    code = state.run.finish ? state.run.finish() : 0;
  } catch (const std::exception& e) {
    std::cerr << "fieldhop: " << e.what() << '\n';
  }
  if (failed) code = *failed;
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  emscripten_force_exit(code);
}

// How long one callback of a counted run or a replay may step frames before it draws the last and gives
// the page back: the page gets to show a picture and take its events, and the frames between are not
// drawn, since a software GL takes longer to draw one than the game takes to step a hundred.
constexpr double kBatchSeconds = 0.025;

// Lets the renderers draw the next frame or sit it out. They are the only systems of their slots.
void draw_next(PageRun& state, bool draw) {
  if (draw == state.drawing) return;
  state.drawing = draw;
  if (draw) {
    state.world.add_system(*state.renderer, Slot::Scene);
    state.world.add_system(*state.ui, Slot::Ui);
  } else {
    state.world.remove_system(*state.renderer);
    state.world.remove_system(*state.ui);
  }
}

// Steps one frame; false when the run is over instead.
bool step_one(PageRun& state, Steady::time_point now) {
  if (state.stop.load() || (state.run.frames && state.frame >= *state.run.frames)) return false;
  if (state.run.next_frame) {
    const std::optional<double> length = state.run.next_frame();
    if (!length) return false;
    state.world.step(*length);
  } else if (state.run.frames) {
    state.world.step(kCountedFrameSeconds);
  } else {
    state.world.step(Clock::whole_ticks(std::min(seconds(now - state.last), kMaxPacedFrameSeconds)));
  }
  state.last = now;
  ++state.frame;
  return true;
}

// Tells the run's frame hook what the frame just stepped cost. The page presents the picture after the
// callback returns, so a frame's work is its events, its step and its drawing calls; a counted frame
// that was not drawn drew nothing.
void frame_done(PageRun& state, Steady::time_point start) {
  if (!state.run.on_frame) return;
  FrameTimes times;
  times.frame = seconds(Steady::now() - start);
  if (state.drawing) {
    times.draw_calls = state.renderer->draw_calls();
    times.triangles = state.renderer->triangles_drawn();
  }
  state.run.on_frame(times);
}

void step_frame(PageRun& state) {
  const auto now = Steady::now();
  const bool counted = state.run.frames || state.run.next_frame;
  // Real-time play keeps the game's frame rate on displays that refresh faster than it.
  if (!counted && state.frame > 0 &&
      seconds(now - state.last_step) < 0.75 * seconds(frame_period(state.world.clock())))
    return;
  // Real-time frames alone set the drawing's density: a counted run draws one frame in many.
  if (!counted && state.frame > 0) state.scale.frame(seconds(now - state.last_step));
  state.last_step = now;

  fit_canvas(state.scale);
  int points_width = 0, points_height = 0;
  SDL_GetWindowSize(state.window, &points_width, &points_height);
  state.input->set_window(Vec2(static_cast<float>(points_width), static_cast<float>(points_height)));
  push_taps(state.run.taps, state.frame + 1);
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (state.run.next_frame) continue;  // a replay's input is the recording's
    state.ui->handle(event);
    state.input->queue(event);
  }
  int width = 0, height = 0;
  emscripten_get_canvas_element_size(kCanvas, &width, &height);
  state.renderer->set_viewport(width, height);
  state.world.service<Screen>().set_size(width, height);

  if (!counted) {
    draw_next(state, true);
    if (step_one(state, now))
      frame_done(state, now);
    else
      end_run(state);
    return;
  }
  auto frame_start = now;
  for (bool first = true;; first = false, frame_start = Steady::now()) {
    // A tap's events go into the queue before its frame's callback reads it: a frame with one due starts
    // a callback of its own.
    if (!first && is_tap_frame(state.run.taps, state.frame + 1)) {
      draw_next(state, true);
      return;
    }
    const bool last =
        seconds(Steady::now() - now) >= kBatchSeconds || is_tap_frame(state.run.taps, state.frame + 2);
    draw_next(state, last);
    if (!step_one(state, Steady::now())) {
      draw_next(state, true);
      end_run(state);
      return;
    }
    frame_done(state, frame_start);
    if (last) return;
  }
}

void frame_callback(void* arg) {
  auto& state = *static_cast<PageRun*>(arg);
  if (state.ended) return;
  try {
    step_frame(state);
  } catch (const std::exception& e) {
    // What main's own catch would have said, had the run still been inside it.
    std::cerr << "fieldhop: " << e.what() << '\n';
    end_run(state, 1);
  }
}

}  // namespace

// SDL's browser video gives the window's size times the device's pixel ratio as the size drawn on, not
// the canvas's own: with the density lowered, Dear ImGui would draw as if the canvas were full size, and
// only its corner would show. The link sends every call here (runtime/CMakeLists.txt), to the canvas.
extern "C" void __wrap_SDL_GL_GetDrawableSize(SDL_Window*, int* width, int* height) {
  int w = 0, h = 0;
  emscripten_get_canvas_element_size(kCanvas, &w, &h);
  if (width) *width = w;
  if (height) *height = h;
}

extern "C" EMSCRIPTEN_KEEPALIVE void fieldhop_page_hidden() {
  set_hidden(true);
}

bool display_available(std::string& why) {
  // A page has its canvas; SDL's video only needs starting.
  static std::string reason;
  static const bool available = [] {
    if (!on_a_page()) {
      reason = "no page with a canvas";
      return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    reason = SDL_GetError();
    return false;
  }();
  why = reason;
  return available;
}

void run_windowed(World& world, const WindowedRun& run, const std::atomic<bool>& stop) {
  if (run.screenshot) throw WindowError("the browser saves no screenshots");
  if (std::string why; !display_available(why)) throw WindowError("no canvas: " + why);
  // Lives to the program's end: this call's stack is gone once the page runs the frames.
  auto state = std::make_unique<PageRun>(world, run, stop);

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  double css_width = 0.0, css_height = 0.0;
  emscripten_get_element_css_size(kCanvas, &css_width, &css_height);
  // The page's style sizes the canvas; the window takes that size, in CSS pixels as its points.
  const int width = css_width >= 1.0 ? static_cast<int>(css_width) : run.width;
  const int height = css_height >= 1.0 ? static_cast<int>(css_height) : run.height;
  state->window =
      SDL_CreateWindow("Fieldhop", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                       SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!state->window) throw WindowError(std::string("no canvas: ") + SDL_GetError());
  state->context = SDL_GL_CreateContext(state->window);
  if (!state->context) throw WindowError(std::string("no WebGL 2 context: ") + SDL_GetError());
  fit_canvas(state->scale);
  log::info(std::string("window: ") + reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

  world.service<Application>().set_opener([](const std::string& address) {
    open_in_new_tab(address.c_str());
    return true;
  });
  state->renderer.emplace(world);
  state->ui.emplace(world, state->window, state->context);
  state->ui->set_scene(&*state->renderer);
  state->input.emplace(world);
  resume_sound_at_first_gesture();
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, visibility_changed);
  call_on_pagehide();

  state->last = state->last_step = Steady::now();
  page_run = state.release();
  // Counted runs go as fast as the page can call; real-time play at the display's pace.
  emscripten_set_main_loop_arg(frame_callback, page_run, 0, EM_FALSE);
  if (page_run->run.frames || page_run->run.next_frame)
    emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
  // Leaves this call and its callers at once, their stack unwound no further; the frames go on.
  emscripten_exit_with_live_runtime();
}

}  // namespace fh
