// The field workload we measure a general-purpose engine with (a Godot 3 script, whose 3D physics is
// Bullet), on our engine layer: N static sphere triggers of radius 0.5 on a square grid 1.5 apart, and a
// 2x1x1 box trigger carried by a kinematic body that sweeps the field lane by lane at 12 units/s, for
// STEPS fixed steps. Prints the line the peer script prints (wall time of the steps, time per step, enter
// reports), then what it took to build the field, and the first step after it beside a median one: the
// whole frame, and the physics step within it.
//
//   build/bench/peer_field_bench N STEPS      (defaults 5000 3600; bench/compare_peer.sh runs both)
//
// The peer steps at 60 Hz and ours at 50 Hz, so the cutter is put where the peer's is at the same step
// (0.2 units a step): the same path over the same plants, and the same enters.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/physics.h"
#include "platform/scene.h"

namespace {

using Clock = std::chrono::steady_clock;

double micros(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

constexpr float kSpacing = 1.5f;
constexpr float kSpeed = 12.0f;
constexpr float kPeerStep = 1.0f / 60.0f;

int enters = 0;

// Two systems either side of Physics in the world's list time its step alone.
Clock::time_point physics_began;
double physics_us = 0.0;
struct PhysicsBegins : fh::System {
  void after_fixed_step() override { physics_began = Clock::now(); }
};
struct PhysicsEnds : fh::System {
  void after_fixed_step() override { physics_us = micros(Clock::now() - physics_began); }
};

class CountEnters : public fh::Behaviour {
 protected:
  void on_trigger_enter(fh::Collider&) override { ++enters; }
};

// Lane by lane along +x and back, stepping over one row in z per lane, as the peer script drives it.
class Sweep : public fh::Behaviour {
 public:
  int side = 1;

 protected:
  void on_fixed_step() override {
    const float width = static_cast<float>(side) * kSpacing + 4.0f;
    const float dist = kSpeed * kPeerStep * static_cast<float>(step_);
    const int lane = static_cast<int>(dist / width);
    float x = std::fmod(dist, width) - 2.0f;
    if (lane % 2 == 1) x = width - 4.0f - x;
    transform().set_position(
        {x, 0.5f, std::fmod(static_cast<float>(lane) * kSpacing, static_cast<float>(side) * kSpacing)});
    ++step_;
  }

 private:
  int step_ = 0;
};

// Fields set before the collider joins, as a template fills them.
template <class C>
C& add_trigger(fh::Object& o, std::unique_ptr<C> made) {
  made->is_trigger = true;
  return static_cast<C&>(o.attach(std::move(made)));
}

void build(fh::World& world, int n) {
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  fh::Object& root = world.create("Root");
  for (int i = 0; i < n; ++i) {
    fh::Object& plant = world.create("Plant", &root.transform());
    plant.transform().set_local_position(
        {static_cast<float>(i % side) * kSpacing, 0.5f, static_cast<float>(i / side) * kSpacing});
    auto sphere = std::make_unique<fh::SphereCollider>();
    sphere->radius = 0.5f;
    add_trigger(plant, std::move(sphere));
  }
  fh::Object& cutter = world.create("Cutter", &root.transform());
  cutter.transform().set_local_position({-2.0f, 0.5f, 0.0f});
  auto body = std::make_unique<fh::RigidBody>();
  body->set_kinematic(true);
  cutter.attach(std::move(body));
  cutter.add<Sweep>().side = side;
  fh::Object& sensor = world.create("Sensor", &cutter.transform());
  auto box = std::make_unique<fh::BoxCollider>();
  box->size = {2.0f, 1.0f, 1.0f};
  add_trigger(sensor, std::move(box));
  sensor.add<CountEnters>();
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 5000;
  const int steps = argc > 2 ? std::atoi(argv[2]) : 3600;
  if (n < 1 || steps < 1) {
    std::fprintf(stderr, "usage: %s N STEPS (both above 0)\n", argv[0]);
    return 2;
  }
  std::printf("engine=fieldhop n=%d steps=%d\n", n, steps);

  fh::World world;
  PhysicsBegins begins;
  PhysicsEnds ends;
  world.add_system(begins, fh::Slot::Physics);
  world.service<fh::Physics>();
  world.add_system(ends, fh::Slot::Physics);
  const auto built = Clock::now();
  build(world, n);
  const double build_ms = micros(Clock::now() - built) / 1000.0;

  // One frame of the fixed step is one physics step.
  const double frame = world.clock().fixed_step();
  std::vector<double> each(static_cast<std::size_t>(steps)), physics(each.size());
  const auto t0 = Clock::now();
  auto last = t0;
  for (std::size_t i = 0; i < each.size(); ++i) {
    world.step(frame);
    const auto now = Clock::now();
    each[i] = micros(now - last);
    physics[i] = physics_us;
    last = now;
  }
  const double us = micros(last - t0);
  std::printf("physics_steps=%d wall_ms=%g per_step_us=%f enters=%d\n", steps, us / 1000.0, us / steps,
              enters);
  auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  const auto slowest = std::max_element(physics.begin(), physics.end());
  std::printf(
      "build_ms=%g first_step_us=%g median_step_us=%g first_physics_us=%g median_physics_us=%g "
      "slowest_physics_us=%g at_step=%td\n",
      build_ms, each.front(), median(each), physics.front(), median(physics), *slowest,
      slowest - physics.begin() + 1);
  world.remove_system(begins);
  world.remove_system(ends);
  return 0;
}
