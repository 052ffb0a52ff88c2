// What a frame costs as the scene grows: idle components (a field of plants), behaviours with frame
// hooks, routines, and copying a large template.

#include <benchmark/benchmark.h>

#include <fstream>

#include "platform/scene.h"

namespace {

// A plant: a component with no frame hooks of its own.
class Idle : public fh::Component {};

class Ticking : public fh::Behaviour {
 public:
  float total = 0;

 protected:
  void on_fixed_step() override { total += world().clock().delta(); }
  void on_frame() override { total += world().clock().delta(); }
};

class Waiter : public fh::Behaviour {
 public:
  fh::Routine wait_frames() {
    for (;;) co_await fh::next_frame();
  }
};

const fh::Register<Idle> idle_type("Idle");

// `count` objects carrying one T each, stepped a frame at a time.
template <class T>
void BM_StepScene(benchmark::State& state) {
  fh::World world;
  for (int i = 0; i < state.range(0); ++i) world.create("Object").add<T>();
  world.step(1.0 / 60);
  for (auto _ : state) world.step(1.0 / 60);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StepScene<Idle>)->Name("BM_StepIdleField")->Arg(1000)->Arg(5000)->Arg(20000);
BENCHMARK(BM_StepScene<Ticking>)->Name("BM_StepTickingBehaviours")->Arg(100)->Arg(1000);

void BM_StepRoutines(benchmark::State& state) {
  fh::World world;
  for (int i = 0; i < state.range(0); ++i) {
    Waiter& w = world.create("Waiter").add<Waiter>();
    w.start_routine(w.wait_frames());
  }
  for (auto _ : state) world.step(1.0 / 60);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StepRoutines)->Arg(100)->Arg(1000);

// A field template of `count` plants, written once to a temporary asset folder.
std::filesystem::path field_assets(int count) {
  const auto root = std::filesystem::temp_directory_path() / ("fieldhop-bench-" + std::to_string(count));
  std::filesystem::create_directories(root / "Fields");
  std::ofstream out(root / "Fields" / "Plants.json");
  out << R"({"template": {"name": "Field", "children": [)";
  for (int i = 0; i < count; ++i) {
    out << (i ? "," : "") << R"({"name": "Plant", "static": true, "position": [)" << i % 100 << ", 0, "
        << i / 100 << R"(], "components": [{"type": "Idle"}]})";
  }
  out << "]}}";
  return root;
}

void BM_InstantiateAndDestroyField(benchmark::State& state) {
  fh::WorldConfig config;
  config.assets = field_assets(static_cast<int>(state.range(0)));
  fh::World world(std::move(config));
  auto tpl = world.resources().load_template("Fields/Plants");
  for (auto _ : state) {
    world.destroy(world.instantiate(*tpl));
    world.step(1.0 / 60);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InstantiateAndDestroyField)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_LoadFieldTemplate(benchmark::State& state) {
  const auto root = field_assets(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    fh::Resources resources(root);
    benchmark::DoNotOptimize(resources.load_template("Fields/Plants"));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadFieldTemplate)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
