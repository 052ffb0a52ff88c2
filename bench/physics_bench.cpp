// What a physics step costs on a field of static trigger plants: with the harvester driving over the
// field, with nothing moving at all, and with code moving one plant each step.

#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/physics.h"
#include "platform/scene.h"

namespace {

// Drives back and forth along x at harvester speed, in the fixed step as the game steers.
class Shuttle : public fh::Behaviour {
 public:
  float speed = 8.0f;
  float half_width = 30.0f;

 protected:
  void on_fixed_step() override {
    fh::Transform& t = transform();
    t.translate({speed * world().clock().delta(), 0.0f, 0.0f}, fh::Space::World);
    if (std::abs(t.position().x) > half_width) speed = -speed;
  }
};

template <class C>
C& add_collider(fh::Object& o, bool trigger) {
  auto made = std::make_unique<C>();
  made->is_trigger = trigger;
  return static_cast<C&>(o.attach(std::move(made)));
}

// `plants` static trigger spheres on a square grid one unit apart, the ground and the deck as static
// boxes, and the harvester: a kinematic body with its frame box and cutting trigger on children.
fh::Object& build_field(fh::World& world, int plants) {
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(plants))));
  fh::Object& field = world.create("Field");
  for (int i = 0; i < plants; ++i) {
    fh::Object& plant = world.create("Plant", &field.transform());
    plant.set_tag("strawberry");
    plant.transform().set_position(
        {static_cast<float>(i % side - side / 2), 0.3f, static_cast<float>(i / side - side / 2)});
    add_collider<fh::SphereCollider>(plant, true).radius = 0.3f;
  }
  for (const float z : {0.0f, -80.0f}) {
    fh::Object& slab = world.create(z == 0.0f ? "Ground" : "Deck");
    slab.transform().set_position({0.0f, -0.5f, z});
    add_collider<fh::BoxCollider>(slab, false).size = {100.0f, 1.0f, 100.0f};
  }
  fh::Object& harvester = world.create("Harvester");
  auto body = std::make_unique<fh::RigidBody>();
  body->set_kinematic(true);
  harvester.attach(std::move(body));
  fh::Object& frame = world.create("Frame", &harvester.transform());
  frame.transform().set_local_position({0.0f, 1.0f, 0.0f});
  add_collider<fh::BoxCollider>(frame, false).size = {2.0f, 1.2f, 3.0f};
  fh::Object& cutter = world.create("Cutter", &harvester.transform());
  cutter.transform().set_local_position({0.0f, 0.3f, 2.0f});
  add_collider<fh::BoxCollider>(cutter, true).size = {3.0f, 0.6f, 1.0f};
  return harvester;
}

// The first step after a field is made reads every new collider's fields once (and here finds each
// plant's radius changed, set after it joined); the figures are for the steady state after that.
void settle(fh::World& world) {
  for (int i = 0; i < 250; ++i) world.step(0.02);
}

// One frame of 0.02 s is one fixed step: the hooks, then the physics step and its trigger reports.
void BM_PhysicsStepMoving(benchmark::State& state) {
  fh::World world;
  fh::Object& harvester = build_field(world, static_cast<int>(state.range(0)));
  harvester.add<Shuttle>();
  settle(world);
  for (auto _ : state) world.step(0.02);
  state.counters["overlaps"] = static_cast<double>(world.service<fh::Physics>().overlap_count());
}
BENCHMARK(BM_PhysicsStepMoving)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_PhysicsStepIdle(benchmark::State& state) {
  fh::World world;
  build_field(world, static_cast<int>(state.range(0)));
  settle(world);
  for (auto _ : state) world.step(0.02);
}
BENCHMARK(BM_PhysicsStepIdle)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// Nudges one plant back and forth each step, as code moving a collider does; the rest of the field
// stays still and costs nothing.
class Wobble : public fh::Behaviour {
 public:
  fh::Transform* plant = nullptr;

 protected:
  void on_fixed_step() override { plant->translate({0.0f, 0.0f, (sign_ = -sign_) * 0.1f}, fh::Space::World); }

 private:
  float sign_ = 1.0f;
};

void BM_PhysicsStepOnePlantMoved(benchmark::State& state) {
  fh::World world;
  build_field(world, static_cast<int>(state.range(0)));
  fh::Object* field = world.find("Field");
  field->add<Wobble>().plant = &field->transform().child(field->transform().child_count() / 2);
  settle(world);
  for (auto _ : state) world.step(0.02);
}
BENCHMARK(BM_PhysicsStepOnePlantMoved)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
