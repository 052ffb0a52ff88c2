// The bot's plant search through its grid chooses what a look at every plant in the field's order
// chooses, ties and all, as plants are cut, skipped, added and destroyed and as the field moves.

#include "app/plant_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "game/harvester/harvester_collider.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/scene.h"

namespace fh {
namespace {

// The search the bot made before it had a grid: every plant of every child of the field, in order.
const Transform* look_at_every_plant(const Object& field, Vec3 from, Vec3 heading,
                                     const std::vector<Ref<Object>>& skipped, bool& tied) {
  const Transform* best = nullptr;
  float best_cost = 0.0f;
  tied = false;
  for (const Transform* plot : field.transform().children()) {
    for (const Transform* plant : plot->children()) {
      const Ref<Object> candidate(&plant->object());
      const Object& o = *candidate;
      const auto* collider = o.get<SphereCollider>();
      if (!o.active_in_hierarchy() || game::ItemTypeOf(o.tag()).empty() || !collider ||
          !collider->enabled() || std::count(skipped.begin(), skipped.end(), candidate))
        continue;
      const Vec3 to = plant->position() - from;
      const float distance = std::hypot(to.x, to.z);
      const float ahead = distance > 1e-3f ? (to.x * heading.x + to.z * heading.z) / distance : 1.0f;
      const float cost = distance + (1.0f - ahead) * 4.0f;
      if (best && cost == best_cost) tied = true;
      if (!best || cost < best_cost) {
        best = plant;
        best_cost = cost;
      }
    }
  }
  return best;
}

Object& plant(World& world, Transform& plot, const char* tag, Vec3 at) {
  Object& o = world.create("Plant", &plot);
  o.set_tag(tag);
  o.set_static(true);
  o.transform().set_local_position(at);
  o.add<SphereCollider>().is_trigger = true;
  return o;
}

// A field as the templates lay one out: ground and a hedge with no plants, plots of crops on a square
// grid one unit apart (so that many plants cost the same from a harvester on the grid's lines), and a
// tree with a trunk and a crown, the crown cut like a crop.
Object& make_field(World& world, int side) {
  Object& field = world.create("Field");
  world.create("Ground", &field.transform());
  Object& hedge = world.create("Hedge", &field.transform());
  world.create("Bush", &hedge.transform()).transform().set_local_position({-3.0f, 0.0f, 0.0f});
  const char* crops[] = {"strawberry", "carrot", "corn", "pumpkin"};
  for (int p = 0; p < 4; ++p) {
    Object& plot = world.create("Plot", &field.transform());
    plot.transform().set_local_position(
        {static_cast<float>(p % 2 * side), 0.0f, static_cast<float>(p / 2 * side)});
    world.create("Soil", &plot.transform());
    for (int i = 0; i < side * side; ++i)
      plant(world, plot.transform(), crops[p],
            {static_cast<float>(i % side), 0.3f, static_cast<float>(i / side)});
  }
  Object& tree = world.create("Tree", &field.transform());
  tree.transform().set_local_position({-4.0f, 0.0f, 5.0f});
  world.create("Trunk", &tree.transform());
  plant(world, tree.transform(), "corn", {0.0f, 3.0f, 0.0f});
  return field;
}

struct Check {
  int queries = 0, ties = 0, found = 0;
};

// Harvesters on the field's grid lines, between them and off the field, facing along the axes, the
// diagonals and odd angles.
void expect_same_choices(app::PlantFinder& finder, Object& field, const std::vector<Ref<Object>>& skipped,
                         Check& check) {
  const Vec3 origin = field.transform().position();
  for (float x = -12.0f; x <= 28.0f; x += 2.5f)
    for (float z = -12.0f; z <= 28.0f; z += 2.0f)
      for (int turn = 0; turn < 8; ++turn) {
        const float angle = static_cast<float>(turn) * 0.7853982f + (turn > 3 ? 0.3f : 0.0f);
        const Vec3 from = origin + Vec3(x, 5.0f, z);
        const Vec3 heading(std::sin(angle), 0.0f, std::cos(angle));
        bool tied = false;
        const Transform* expected = look_at_every_plant(field, from, heading, skipped, tied);
        const Transform* chosen = finder.nearest(field, from, heading, skipped);
        ++check.queries;
        check.ties += tied;
        check.found += expected != nullptr;
        ASSERT_EQ(chosen, expected) << "from (" << from.x << ", " << from.z << ") at turn " << turn;
      }
}

TEST(PlantFinder, ChoosesWhatALookAtEveryPlantChooses) {
  World world;
  Object& field = make_field(world, 9);
  field.transform().set_position({100.0f, -4.6f, 67.0f});
  world.step(1.0 / 60);
  app::PlantFinder finder;
  Random random(3);
  std::vector<Ref<Object>> skipped;
  auto all_plants = [&] {
    std::vector<Object*> plants;
    for (Transform* plot : field.transform().children())
      for (Transform* p : plot->children())
        if (!game::ItemTypeOf(p->object().tag()).empty()) plants.push_back(&p->object());
    return plants;
  };

  struct Stage {
    const char* what;
    std::function<void()> change;
    bool ties = true;  // plants close enough together that some queries meet equal costs
  };
  const Stage stages[] = {
      {"a whole field", [] {}},
      {"a third of the plants cut (their colliders off) and a few taken away",
       [&] {
         for (Object* p : all_plants()) {
           const int roll = random.range(0, 30);
           if (roll < 10) p->get<SphereCollider>()->set_enabled(false);
           if (roll == 10) p->set_active(false);
         }
       }},
      {"plants the bot gave up on",
       [&] {
         for (Object* p : all_plants())
           if (random.range(0, 8) == 0) skipped.emplace_back(p);
       }},
      {"the field moved",
       [&] {
         field.transform().set_position({-37.0f, -4.6f, 12.5f});
       }},
      {"plants added to a plot",
       [&] {
         Transform& plot = *field.transform().children()[3];
         for (int i = 0; i < 6; ++i)
           plant(world, plot, "carrot", {-1.0f - static_cast<float>(i), 0.3f, 4.0f});
       }},
      {"plants destroyed",
       [&] {
         for (Object* p : all_plants())
           if (random.range(0, 5) == 0) world.destroy(*p);
         world.step(1.0 / 60);
       }},
      {"all but a few far apart cut",
       [&] {
         int left = 0;
         for (Object* p : all_plants())
           if (auto* collider = p->get<SphereCollider>(); collider && collider->enabled() && ++left % 40 != 0)
             collider->set_enabled(false);
       },
       false},
      {"every plant cut",
       [&] {
         for (Object* p : all_plants()) p->get<SphereCollider>()->set_enabled(false);
       },
       false},
  };
  for (std::size_t i = 0; i < std::size(stages); ++i) {
    SCOPED_TRACE(stages[i].what);
    stages[i].change();
    Check check;
    expect_same_choices(finder, field, skipped, check);
    if (HasFatalFailure()) return;
    EXPECT_EQ(check.found, i + 1 < std::size(stages) ? check.queries : 0)
        << "a choice while some plant stands";
    if (stages[i].ties) {
      EXPECT_GT(check.ties, 0) << "no query met two plants of the same cost, so no tie was tried";
    }
  }
}

TEST(PlantFinder, FollowsTheFieldItIsGiven) {
  World world;
  Object& first = make_field(world, 5);
  Object& second = make_field(world, 12);
  second.transform().set_position({100.0f, 0.0f, 0.0f});
  app::PlantFinder finder;
  for (Object* field : {&first, &second, &first}) {
    Check check;
    expect_same_choices(finder, *field, {}, check);
    if (HasFatalFailure()) return;
  }
  world.destroy(first);
  world.step(1.0 / 60);
  Object& third = make_field(world, 7);
  Check check;
  expect_same_choices(finder, third, {}, check);
}

}  // namespace
}  // namespace fh
