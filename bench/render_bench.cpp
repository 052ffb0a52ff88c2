// What drawing the scene costs with and without static batching, on the shipped game (its first field,
// 196 plants) and on a field of 5,000 plants, and what combining a field costs.
//
// BM_DrawList*, BM_Combine* and BM_CutPlantFrame need no GL: they time the renderer's CPU side (the walk
// of the scene into a draw list, and the batches' bookkeeping). BM_RenderFrame times SceneRenderer itself
// in a hidden SDL window, so it needs a display: run it under `xvfb-run -a build/bench/render_bench`.
// Without one it reports an error and the rest still run.

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/game_scene.h"
#include "game/presentation/static_batching_on_enable.h"
#include "platform/render.h"
#include "platform/render/draw_list.h"
#include "platform/scene.h"
#include "runtime/window/scene_renderer.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kWidth = 540;
constexpr int kHeight = 960;

enum Scene { kShippedGame = 0, kBigField = 1 };

// The shipped assets with StaticBatchingOnEnable taken off the fields, made once per run.
const std::filesystem::path& unbatched_assets() {
  static const std::filesystem::path dir = [] {
    const auto to = std::filesystem::temp_directory_path() / "fieldhop-bench-unbatched";
    std::filesystem::remove_all(to);
    std::filesystem::copy(FIELDHOP_ASSETS_DIR, to, std::filesystem::copy_options::recursive);
    for (const char* folder : {"Levels", "Fields"}) {
      for (const auto& entry : std::filesystem::directory_iterator(to / folder)) {
        std::ifstream in(entry.path());
        nlohmann::json file = nlohmann::json::parse(in);
        const auto strip = [](auto& self, nlohmann::json& node) -> void {
          if (node.contains("components")) {
            auto& components = node["components"];
            components.erase(std::remove_if(components.begin(), components.end(),
                                            [](const nlohmann::json& c) {
                                              return c.value("type", "") == "StaticBatchingOnEnable";
                                            }),
                             components.end());
          }
          if (node.contains("children"))
            for (auto& child : node["children"]) self(self, child);
        };
        strip(strip, file["template"]);
        std::ofstream(entry.path()) << file.dump(1);
      }
    }
    return to;
  }();
  return dir;
}

std::unique_ptr<fh::World> shipped_game(bool batched) {
  fh::WorldConfig config =
      fh::WorldConfig::with_assets(batched ? std::filesystem::path(FIELDHOP_ASSETS_DIR) : unbatched_assets());
  config.seed = 1;
  auto world = std::make_unique<fh::World>(std::move(config));
  world->set_scene_builder(fh::app::build_game_scene);
  for (int i = 0; i < 120; ++i) world->step(kFrame);
  return world;
}

struct Crop {
  const char* mesh;
  fh::Colour colour;
  float size;
};
const Crop kCrops[] = {{"sphere", {0.86f, 0.12f, 0.16f, 1}, 0.7f},
                       {"cone", {0.95f, 0.52f, 0.10f, 1}, 0.8f},
                       {"cylinder", {0.96f, 0.84f, 0.25f, 1}, 1.2f},
                       {"sphere", {0.93f, 0.45f, 0.05f, 1}, 1.0f}};

// A field of `plants` static plants two units apart in four plots of one crop each, on a static ground,
// with a camera above the deck end looking over it; the field carries StaticBatchingOnEnable if batched.
std::unique_ptr<fh::World> big_field(int plants, bool batched) {
  auto world = std::make_unique<fh::World>();
  fh::Object& field = world->create("Field");
  constexpr int kColumns = 100;
  const int rows = (plants + kColumns - 1) / kColumns;
  fh::Object& ground = world->create("Ground", &field.transform());
  ground.set_static(true);
  ground.transform().set_position({0.0f, -0.5f, static_cast<float>(rows)});
  ground.transform().set_local_scale({2.0f * kColumns + 4, 1.0f, 2.0f * rows + 4});
  auto& grass = ground.add<fh::MeshRenderer>();
  grass.colour = {0.36f, 0.62f, 0.25f, 1};
  for (int i = 0; i < plants; ++i) {
    const int column = i % kColumns, row = i / kColumns;
    const Crop& crop = kCrops[(column >= kColumns / 2 ? 1 : 0) + (row >= rows / 2 ? 2 : 0)];
    fh::Object& plant = world->create("Plant", &field.transform());
    plant.set_static(true);
    plant.transform().set_position({2.0f * column - kColumns + 1, crop.size / 2, 2.0f * row + 1});
    plant.transform().set_local_scale(fh::Vec3(crop.size));
    auto& mesh = plant.add<fh::MeshRenderer>();
    mesh.mesh = crop.mesh;
    mesh.colour = crop.colour;
  }
  fh::Object& eye = world->create("Camera");
  eye.transform().set_position({0.0f, 120.0f, -60.0f});
  eye.transform().set_rotation(
      fh::look_rotation(fh::Vec3(0.0f, 0.0f, static_cast<float>(rows)) - eye.transform().position()));
  eye.add<fh::Camera>();
  if (batched) field.add<fh::game::StaticBatchingOnEnable>();
  world->step(kFrame);
  return world;
}

std::unique_ptr<fh::World> scene(benchmark::State& state) {
  const bool batched = state.range(1) != 0;
  return state.range(0) == kShippedGame ? shipped_game(batched) : big_field(5000, batched);
}

void report(benchmark::State& state, const fh::render::DrawList& list) {
  int instances = 0;
  for (const auto& kind : list.instances) instances += static_cast<int>(kind.size());
  state.counters["draw_calls"] = list.draw_calls();
  state.counters["instances"] = instances;
  state.counters["batched"] = list.batched();
}

// The renderer's walk of the scene into this frame's draw list: instances built for every renderer not
// in a batch, the batches with something left to draw listed.
void BM_DrawList(benchmark::State& state) {
  auto world = scene(state);
  fh::render::DrawList list;
  std::set<std::string> warned;
  for (auto _ : state) {
    fh::render::gather(*world, list, warned);
    benchmark::DoNotOptimize(list.instances.data());
  }
  report(state, list);
}
BENCHMARK(BM_DrawList)
    ->ArgNames({"scene", "batched"})
    ->Args({kShippedGame, 0})
    ->Args({kShippedGame, 1})
    ->Args({kBigField, 0})
    ->Args({kBigField, 1})
    ->Unit(benchmark::kMicrosecond);

// A plant cut every frame, as the harvester takes them: its object switched off, then the frame's walk,
// which for a batch works out its drawn spans again. Every plant stands again once all are cut.
void BM_CutPlantFrame(benchmark::State& state) {
  auto world = scene(state);
  std::vector<fh::Object*> plants;
  for (fh::Transform* child : world->find("Field")->transform().children())
    if (child->object().name() == "Plant") plants.push_back(&child->object());
  fh::render::DrawList list;
  std::set<std::string> warned;
  std::size_t next = 0;
  for (auto _ : state) {
    if (next == plants.size()) {
      state.PauseTiming();
      for (fh::Object* plant : plants) plant->set_active(true);
      next = 0;
      state.ResumeTiming();
    }
    plants[next++]->set_active(false);
    fh::render::gather(*world, list, warned);
    benchmark::DoNotOptimize(list.instances.data());
  }
  report(state, list);
}
BENCHMARK(BM_CutPlantFrame)
    ->ArgNames({"scene", "batched"})
    ->Args({kBigField, 0})
    ->Args({kBigField, 1})
    ->Unit(benchmark::kMicrosecond);

// Combining a field once, as StaticBatchingOnEnable does on its first frame: the walk of the field and
// the world-space copy of every plant's triangles.
void BM_CombineField(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto world = big_field(static_cast<int>(state.range(0)), false);
    auto& batching = world->find("Field")->add<fh::game::StaticBatchingOnEnable>();
    state.ResumeTiming();
    batching.UpdateBatching();
    state.PauseTiming();
    std::size_t bytes = 0;
    for (const auto& batch : world->service<fh::StaticBatches>().batches())
      bytes += batch->vertex_count() * sizeof(fh::MeshVertex) + batch->index_count() * 4;
    state.counters["MiB"] = static_cast<double>(bytes) / (1 << 20);
    world.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CombineField)->Arg(196)->Arg(5000)->Unit(benchmark::kMillisecond);

// A hidden window with an OpenGL 3.3 core context, made once; null where there is no display.
SDL_Window* gl_window() {
  static SDL_Window* window = []() -> SDL_Window* {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    const std::string driver = SDL_GetCurrentVideoDriver();
    if (driver == "offscreen" || driver == "dummy") return nullptr;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* made =
        SDL_CreateWindow("render_bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!made || !SDL_GL_CreateContext(made)) return nullptr;
    SDL_GL_SetSwapInterval(0);
    return made;
  }();
  return window;
}

// SceneRenderer's whole frame: the walk, the culling, the uploads and the draw calls (range 2 = 0), or
// that and the picture finished by the GL (range 2 = 1; under Mesa's llvmpipe that is the CPU rasterising
// it). Counted per frame: draw calls, triangles sent, instances and batches culled as out of view, and
// instance buffers sent (none while nothing moves).
void BM_RenderFrame(benchmark::State& state) {
  if (!gl_window()) {
    state.SkipWithError("no display: run under xvfb-run -a");
    return;
  }
  auto world = scene(state);
  fh::SceneRenderer renderer(*world);
  renderer.set_viewport(kWidth, kHeight);
  renderer.render();  // uploads the batches
  glFinish();
  const bool finish = state.range(2) != 0;
  const long long uploads = renderer.instance_uploads();
  for (auto _ : state) {
    renderer.render();
    if (finish) glFinish();
  }
  glFinish();
  state.counters["draw_calls"] = renderer.draw_calls();
  state.counters["instances"] = renderer.instances_drawn();
  state.counters["batched"] = renderer.batched_drawn();
  state.counters["triangles"] = renderer.triangles_drawn();
  state.counters["culled"] = renderer.instances_culled() + renderer.batches_culled();
  state.counters["uploads"] = benchmark::Counter(static_cast<double>(renderer.instance_uploads() - uploads),
                                                 benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RenderFrame)
    ->ArgNames({"scene", "batched", "finish"})
    ->ArgsProduct({{kShippedGame, kBigField}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
