// Physics through the real world: trigger reports, bodies and static colliders moved by code, layers, and
// the things the game does to colliders while they overlap.

#include "platform/physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/platform/recorder.h"

namespace fh {
namespace {

using test::run_frames;
using Heard = std::vector<std::string>;

// One fixed step per frame, so each frame is exactly one physics step.
constexpr double kStep = 0.02;

Heard& heard() {
  static Heard all;
  return all;
}

// Writes down each trigger report its object hears as "Self enter Other", then runs `act` if given.
class Ear : public Behaviour {
 public:
  std::function<void(Ear&, Collider&, bool)> act;

 protected:
  void on_trigger_enter(Collider& other) override { note(other, true); }
  void on_trigger_exit(Collider& other) override { note(other, false); }

 private:
  void note(Collider& other, bool enter) {
    heard().push_back(object().name() + (enter ? " enter " : " exit ") + other.object().name());
    if (act) act(*this, other, enter);
  }
};

// Moves its object at a steady speed in the fixed step, as the game's movers are steered.
class Drive : public Behaviour {
 public:
  Vec3 velocity{0.0f};

 protected:
  void on_fixed_step() override { transform().translate(velocity * world().clock().delta(), Space::World); }
};

struct Scene {
  Scene() { heard().clear(); }
  World world;
  Physics& physics = world.service<Physics>();

  Object& make(const std::string& name, Vec3 at, Transform* parent = nullptr) {
    Object& o = world.create(name, parent);
    o.transform().set_position(at);
    o.add<Ear>();
    return o;
  }
  void steps(int n) { run_frames(world, n, kStep); }
};

// Fields are set before the collider joins, as a template sets them.
BoxCollider& add_box(Object& o, Vec3 size, bool trigger = false) {
  auto box = std::make_unique<BoxCollider>();
  box->size = size;
  box->is_trigger = trigger;
  return static_cast<BoxCollider&>(o.attach(std::move(box)));
}

SphereCollider& add_sphere(Object& o, float radius, bool trigger = false) {
  auto sphere = std::make_unique<SphereCollider>();
  sphere->radius = radius;
  sphere->is_trigger = trigger;
  return static_cast<SphereCollider&>(o.attach(std::move(sphere)));
}

RigidBody& add_body(Object& o, bool kinematic, bool gravity = true) {
  auto body = std::make_unique<RigidBody>();
  body->set_kinematic(kinematic);
  body->use_gravity = gravity;
  return static_cast<RigidBody&>(o.attach(std::move(body)));
}

// The harvester's rig: the body on the root, the frame box and the cutting trigger on children.
Object& harvester(Scene& s, Vec3 at, bool frame = true, bool cutter = true) {
  Object& root = s.make("Harvester", at);
  add_body(root, true);
  if (frame) add_box(s.make("Frame", at, &root.transform()), Vec3(1.0f));
  if (cutter) add_box(s.make("Cutter", at, &root.transform()), Vec3(1.0f), true);
  return root;
}

// Names each case of a table after its `name`.
constexpr auto case_name = [](const auto& param) { return std::string(param.param.name); };

// --- A mover driven through static colliders ----------------------------------------------------------

struct PassageCase {
  const char* name;
  bool static_is_trigger;
  Heard enter, exit;
};

class Passage : public testing::TestWithParam<PassageCase> {};

TEST_P(Passage, EnterAndExitOncePerPairOnBothSidesAndAgainOnTheWayBack) {
  const PassageCase& c = GetParam();
  Scene s;
  add_box(s.make("Gate", Vec3(0.0f)), Vec3(1.0f), c.static_is_trigger);
  Object& rig = harvester(s, {-5.1f, 0.0f, 0.0f});
  Drive& drive = rig.add<Drive>();
  rig.get<Ear>()->set_enabled(false);  // a disabled behaviour still hears, so that it may wake itself

  for (const float speed : {12.5f, -12.5f}) {
    // 0.25 a step: the unit boxes first overlap 17 steps in and are apart again 8 steps later.
    heard().clear();
    drive.velocity = {speed, 0.0f, 0.0f};
    int entered = 0, left = 0;
    for (int step = 1; step <= 41; ++step) {
      const std::size_t before = heard().size();
      s.steps(1);
      if (heard().size() > before && !entered) entered = step;
      if (heard().size() > before && entered != step) left = step;
    }
    Heard expected = c.enter;
    expected.insert(expected.end(), c.exit.begin(), c.exit.end());
    EXPECT_EQ(heard(), expected) << "moving at " << speed;
    EXPECT_EQ(entered, 17);
    EXPECT_EQ(left, 25);
  }
}

// The trigger side hears first; the body's object (an ancestor of the colliders) hears as well. The
// frame and the cutter belong to one body and never meet each other.
INSTANTIATE_TEST_SUITE_P(
    Physics, Passage,
    testing::Values(PassageCase{"StaticTrigger",
                                true,
                                {"Gate enter Frame", "Frame enter Gate", "Harvester enter Gate",
                                 "Gate enter Cutter", "Cutter enter Gate", "Harvester enter Gate"},
                                {"Gate exit Frame", "Frame exit Gate", "Harvester exit Gate",
                                 "Gate exit Cutter", "Cutter exit Gate", "Harvester exit Gate"}},
                    PassageCase{"StaticSolid",
                                false,
                                {"Cutter enter Gate", "Harvester enter Gate", "Gate enter Cutter"},
                                {"Cutter exit Gate", "Harvester exit Gate", "Gate exit Cutter"}}),
    case_name);

TEST(Physics, StaticCollidersNeverMeetEachOther) {
  Scene s;
  add_box(s.make("Zone", Vec3(0.0f)), Vec3(2.0f), true);
  add_sphere(s.make("Plant", Vec3(0.0f)), 0.5f, true);
  add_box(s.make("Ground", Vec3(0.0f)), Vec3(4.0f));
  s.steps(5);
  EXPECT_TRUE(heard().empty());
  EXPECT_EQ(s.physics.overlap_count(), 0u);
  EXPECT_EQ(s.physics.collider_count(), 3u);
}

// --- Leaving physics while inside a trigger -----------------------------------------------------------

struct LeaveCase {
  const char* name;
  std::function<void(World&, Object& frame)> leave;
  std::function<void(Object& frame)> come_back;  // none for destruction
};

class LeaveInside : public testing::TestWithParam<LeaveCase> {};

TEST_P(LeaveInside, NoExitAndEnterAgainOnReturn) {
  const LeaveCase& c = GetParam();
  Scene s;
  Object& zone = s.make("Zone", Vec3(0.0f));
  add_box(zone, Vec3(4.0f), true);
  Object& rig = harvester(s, Vec3(0.0f), true, false);
  Object& frame = rig.transform().find("Frame")->object();
  const Heard entered = {"Zone enter Frame", "Frame enter Zone", "Harvester enter Zone"};
  s.steps(3);
  ASSERT_EQ(heard(), entered);

  heard().clear();
  c.leave(s.world, frame);
  s.steps(5);
  EXPECT_TRUE(heard().empty()) << "no exit for a collider that left physics";
  EXPECT_EQ(s.physics.overlap_count(), 0u);

  if (!c.come_back) return;
  c.come_back(frame);
  s.steps(5);
  EXPECT_EQ(heard(), entered) << "back inside, it enters once more";
}

INSTANTIATE_TEST_SUITE_P(
    Physics, LeaveInside,
    testing::Values(
        LeaveCase{"ColliderDisabled", [](World&, Object& f) { f.get<BoxCollider>()->set_enabled(false); },
                  [](Object& f) { f.get<BoxCollider>()->set_enabled(true); }},
        LeaveCase{"ObjectDeactivated", [](World&, Object& f) { f.set_active(false); },
                  [](Object& f) { f.set_active(true); }},
        LeaveCase{"BodyObjectDeactivated",
                  [](World&, Object& f) { f.transform().parent()->object().set_active(false); },
                  [](Object& f) { f.transform().parent()->object().set_active(true); }},
        LeaveCase{"TriggerDisabled",
                  [](World& w, Object&) { w.find("Zone")->get<BoxCollider>()->set_enabled(false); },
                  [](Object& f) { f.world().find("Zone")->get<BoxCollider>()->set_enabled(true); }},
        LeaveCase{"ColliderDestroyed", [](World& w, Object& f) { w.destroy(*f.get<BoxCollider>()); },
                  nullptr},
        LeaveCase{"BodyObjectDestroyed",
                  [](World& w, Object& f) { w.destroy(f.transform().parent()->object()); }, nullptr}),
    case_name);

// --- Handlers that change the scene while reports are handed out --------------------------------------

struct HarvestCase {
  const char* name;
  std::function<void(World&, Object& plant)> harvest;
  Heard twins;  // what the two plants in one place give when the first one's handler harvests both
};

class HarvestInHandler : public testing::TestWithParam<HarvestCase> {};

TEST_P(HarvestInHandler, LaterReportsOfAHarvestedPlantAreDropped) {
  const HarvestCase& c = GetParam();
  Scene s;
  add_sphere(s.make("Plant", {0.0f, 0.0f, 0.0f}), 0.3f, true);
  add_sphere(s.make("Twin A", {2.0f, 0.0f, 0.0f}), 0.3f, true);
  add_sphere(s.make("Twin B", {2.0f, 0.0f, 0.0f}), 0.3f, true);
  Object& rig = harvester(s, {-2.0f, 0.0f, 0.0f}, false, true);
  rig.add<Drive>().velocity = {10.0f, 0.0f, 0.0f};
  rig.get<Ear>()->act = [&c](Ear& self, Collider& other, bool enter) {
    if (!enter) return;
    // Everything standing where the plant stands is harvested at once.
    const float x = other.transform().position().x;
    for (const char* name : {"Plant", "Twin A", "Twin B"})
      if (Object* o = self.world().find(name); o && o->transform().position().x == x)
        c.harvest(self.world(), *o);
  };
  s.steps(60);

  Heard expected = {"Plant enter Cutter", "Cutter enter Plant", "Harvester enter Plant"};
  expected.insert(expected.end(), c.twins.begin(), c.twins.end());
  EXPECT_EQ(heard(), expected) << "no exits: harvested plants left physics inside the cutter";
  EXPECT_EQ(s.physics.collider_count(), 1u) << "only the cutter is left";
}

INSTANTIATE_TEST_SUITE_P(
    Physics, HarvestInHandler,
    testing::Values(HarvestCase{"DisableOther",
                                [](World&, Object& plant) { plant.get<Collider>()->set_enabled(false); },
                                {"Twin A enter Cutter", "Cutter enter Twin A", "Harvester enter Twin A"}},
                    HarvestCase{"DeactivateOther",
                                [](World&, Object& plant) { plant.set_active(false); },
                                {"Twin A enter Cutter", "Cutter enter Twin A", "Harvester enter Twin A"}},
                    // Destruction waits for the end of the frame, so the twin still takes part in this step.
                    HarvestCase{"DestroyOther",
                                [](World& w, Object& plant) { w.destroy(plant); },
                                {"Twin A enter Cutter", "Cutter enter Twin A", "Harvester enter Twin A",
                                 "Twin B enter Cutter", "Cutter enter Twin B", "Harvester enter Twin B"}}),
    case_name);

TEST(Physics, ABodyAddedInAHandlerKeepsItsPairAndIsStaticAgainOnceDestroyed) {
  Scene s;
  Object& item = s.make("Item", {0.0f, 0.0f, 0.0f});
  SphereCollider& sphere = add_sphere(item, 0.2f, true);
  Object& rig = harvester(s, {0.0f, 0.0f, 0.0f}, true, false);
  Ref<RigidBody> body;
  // Collecting makes the item physical for a moment, as the game does.
  rig.get<Ear>()->act = [&body](Ear&, Collider& other, bool enter) {
    if (enter && !body) body = add_body(other.object(), false);
  };
  s.steps(1);
  ASSERT_TRUE(body);
  EXPECT_EQ(sphere.attached_body(), body.get());
  s.steps(9);  // 0.2 s in all: the item falls about 0.2
  const float fallen = item.transform().position().y;
  EXPECT_LT(fallen, -0.15f);
  EXPECT_GT(fallen, -0.3f);
  EXPECT_EQ(std::count(heard().begin(), heard().end(), "Item enter Frame"), 1)
      << "taking a body while inside is no second entry";

  s.world.destroy(*body);
  s.steps(1);
  const float rest = item.transform().position().y;
  s.steps(20);
  EXPECT_FALSE(body);
  EXPECT_EQ(sphere.attached_body(), nullptr);
  EXPECT_EQ(item.transform().position().y, rest) << "without its body the item stays put";
  EXPECT_EQ(s.physics.collider_count(), 2u);

  // Still a trigger where it now lies, and the pair held through both changes: the frame leaving it and
  // coming back is reported once each way.
  heard().clear();
  rig.transform().set_position({5.0f, rest, 0.0f});
  s.steps(2);
  rig.transform().set_position({0.0f, rest, 0.0f});
  s.steps(2);
  EXPECT_EQ(heard(), (Heard{"Item exit Frame", "Frame exit Item", "Harvester exit Item", "Item enter Frame",
                            "Frame enter Item", "Harvester enter Item"}));
}

// --- Static colliders moved by code and fields changed by code ----------------------------------------

TEST(Physics, AStaticColliderMovedByCodeStillReports) {
  Scene s;
  Object& deck = s.make("Deck", Vec3(0.0f));
  add_box(deck, {4.0f, 1.0f, 4.0f});
  add_box(s.make("Shop", {0.0f, 1.0f, 0.0f}, &deck.transform()), Vec3(2.0f), true);
  harvester(s, {100.0f, 1.0f, 0.0f}, true, false);
  s.steps(2);
  int arrived = 0;
  for (int frame = 1; frame <= 50; ++frame) {
    deck.transform().translate({2.0f, 0.0f, 0.0f}, Space::World);  // the deck travels 100 along x
    s.steps(1);
    if (!heard().empty() && !arrived) arrived = frame;
  }
  EXPECT_EQ(arrived, 50) << "the shop's box meets the frame's only once within 1.5 of it";
  EXPECT_EQ(heard(), (Heard{"Shop enter Frame", "Frame enter Shop", "Harvester enter Shop"}));

  heard().clear();
  deck.transform().translate({-10.0f, 0.0f, 0.0f}, Space::World);
  s.steps(1);
  EXPECT_EQ(heard(), (Heard{"Shop exit Frame", "Frame exit Shop", "Harvester exit Shop"}));
}

struct ChangeCase {
  const char* name;
  std::function<void(Object& rig, Object& plant)> change;
};

class FieldChangedByCode : public testing::TestWithParam<ChangeCase> {};

TEST_P(FieldChangedByCode, TakesEffectAtTheNextStep) {
  Scene s;
  Object& plant = s.make("Plant", {1.5f, 0.0f, 0.0f});
  add_sphere(plant, 0.2f);
  Object& rig = harvester(s, Vec3(0.0f), false, true);
  s.steps(3);
  ASSERT_TRUE(heard().empty());
  GetParam().change(rig, plant);
  s.steps(1);
  EXPECT_EQ(heard(), (Heard{"Cutter enter Plant", "Harvester enter Plant", "Plant enter Cutter"}));
}

INSTANTIATE_TEST_SUITE_P(
    Physics, FieldChangedByCode,
    testing::Values(
        ChangeCase{"CutterGrows",
                   [](Object& rig, Object&) {
                     rig.transform().find("Cutter")->object().get<BoxCollider>()->size = {4, 1, 1};
                   }},
        ChangeCase{"CutterCentreMoves",
                   [](Object& rig, Object&) {
                     rig.transform().find("Cutter")->object().get<BoxCollider>()->center = {1, 0, 0};
                   }},
        ChangeCase{"PlantScaled",
                   [](Object&, Object& plant) { plant.transform().set_local_scale(Vec3(6.0f)); }}),
    case_name);

// Code that adds a static collider and then sets its fields in the same frame gets what it set; later
// changes to a static collider's fields are read when its transform changes.
TEST(Physics, AStaticColliderReadsItsFieldsAfterJoiningAndWhenMoved) {
  Scene s;
  harvester(s, Vec3(0.0f), false, true);
  s.steps(1);
  Object& plant = s.make("Plant", {1.5f, 0.0f, 0.0f});
  plant.add<SphereCollider>().radius = 1.2f;
  s.steps(1);
  EXPECT_EQ(heard(), (Heard{"Cutter enter Plant", "Harvester enter Plant", "Plant enter Cutter"}));

  heard().clear();
  plant.get<SphereCollider>()->radius = 0.2f;
  plant.transform().translate({0.01f, 0.0f, 0.0f});
  s.steps(1);
  EXPECT_EQ(heard(), (Heard{"Cutter exit Plant", "Harvester exit Plant", "Plant exit Cutter"}));
}

TEST(Physics, WorldScaleSizesTheShapes) {
  struct ScaleCase {
    float parent_scale, offset;
    bool meets;
  };
  // A collected item under a parent scaled 0.01 is a tiny sphere.
  for (const ScaleCase c :
       {ScaleCase{1.0f, 0.3f, true}, ScaleCase{0.01f, 0.3f, false}, ScaleCase{0.01f, 0.0f, true}}) {
    Scene s;
    Object& holder = s.world.create("Holder");
    holder.transform().set_local_scale(Vec3(c.parent_scale));
    add_sphere(s.make("Item", Vec3(0.0f), &holder.transform()), 0.5f, true);
    Object& rig = harvester(s, {0.0f, 0.0f, c.offset + 0.05f}, true, false);
    rig.transform().find("Frame")->object().get<BoxCollider>()->size = Vec3(0.1f);
    s.steps(2);
    EXPECT_EQ(!heard().empty(), c.meets) << "scale " << c.parent_scale << " offset " << c.offset;
  }
}

// --- Static colliders that code moves, switches and brings back ---------------------------------------

// The still cutter at the origin meeting the plant, and leaving it, as both sides hear it.
const Heard kPlantEnters = {"Cutter enter Plant", "Harvester enter Plant", "Plant enter Cutter"};
const Heard kPlantExits = {"Cutter exit Plant", "Harvester exit Plant", "Plant exit Cutter"};

// A static trigger plant on a small tree, Turntable (5, 0, 0) > Holder (5, 0, 0 local) > Plant, ten units
// from a cutter standing still at the origin, and a Cart at the origin to move it onto.
struct Yard : Scene {
  Object& rig = harvester(*this, Vec3(0.0f), false, true);
  Object& turntable = world.create("Turntable");
  Object& holder = world.create("Holder", &turntable.transform());
  Object& plant = make("Plant", {10.0f, 0.0f, 0.0f}, &holder.transform());
  Object& cart = world.create("Cart");
  Yard() {
    turntable.transform().set_position({5.0f, 0.0f, 0.0f});
    holder.transform().set_local_position({5.0f, 0.0f, 0.0f});
    plant.transform().set_local_position(Vec3(0.0f));
    add_sphere(plant, 0.3f, true);
  }
};

struct MoveCase {
  const char* name;
  std::function<void(Yard&)> move_in, move_out;
};

class StaticMovedByCode : public testing::TestWithParam<MoveCase> {};

TEST_P(StaticMovedByCode, IsSeenAtTheNextStepBothWays) {
  const MoveCase& c = GetParam();
  Yard y;
  y.steps(3);
  ASSERT_TRUE(heard().empty());
  for (int round = 1; round <= 2; ++round) {
    c.move_in(y);
    y.steps(1);
    EXPECT_EQ(heard(), kPlantEnters) << "round " << round;
    heard().clear();
    y.steps(2);
    EXPECT_TRUE(heard().empty()) << "round " << round;
    c.move_out(y);
    y.steps(1);
    EXPECT_EQ(heard(), kPlantExits) << "round " << round;
    heard().clear();
    y.steps(2);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Physics, StaticMovedByCode,
    testing::Values(MoveCase{"OwnPosition", [](Yard& y) { y.plant.transform().set_position(Vec3(0.0f)); },
                             [](Yard& y) {
                               y.plant.transform().set_position({10.0f, 0.0f, 0.0f});
                             }},
                    MoveCase{"ParentPosition", [](Yard& y) { y.holder.transform().set_position(Vec3(0.0f)); },
                             [](Yard& y) {
                               y.holder.transform().set_position({10.0f, 0.0f, 0.0f});
                             }},
                    MoveCase{"GrandparentRotation",
                             [](Yard& y) {
                               y.turntable.transform().set_rotation(euler({0.0f, 180.0f, 0.0f}));
                             },
                             [](Yard& y) { y.turntable.transform().set_rotation(kIdentity); }},
                    // Forty times the size: a sphere of 12 reaches the cutter from where it stands.
                    MoveCase{"ParentScale",
                             [](Yard& y) { y.holder.transform().set_local_scale(Vec3(40.0f)); },
                             [](Yard& y) { y.holder.transform().set_local_scale(Vec3(1.0f)); }},
                    MoveCase{"ReparentedUnderAParentElsewhere",
                             [](Yard& y) { y.plant.transform().set_parent(&y.cart.transform(), false); },
                             [](Yard& y) { y.plant.transform().set_parent(&y.holder.transform(), false); }},
                    // It keeps its place under the cart; then the cart carries it in and back out.
                    MoveCase{"ReparentedThenTheNewParentMoves",
                             [](Yard& y) {
                               y.plant.transform().set_parent(&y.cart.transform());
                               y.cart.transform().set_position({-10.0f, 0.0f, 0.0f});
                             },
                             [](Yard& y) { y.cart.transform().set_position(Vec3(0.0f)); }},
                    // Other code (the renderer, say) reads the new pose before the step, and moves it again.
                    MoveCase{"MovedReadAndMovedAgain",
                             [](Yard& y) {
                               y.holder.transform().set_position({0.0f, 0.0f, 30.0f});
                               (void)y.plant.transform().local_to_world();
                               y.holder.transform().set_position(Vec3(0.0f));
                               (void)y.plant.transform().position();
                               y.plant.transform().set_local_position(Vec3(0.0f));
                             },
                             [](Yard& y) {
                               y.plant.transform().set_local_position({0.0f, 0.0f, 7.0f});
                               (void)y.plant.transform().local_to_world();
                               y.holder.transform().set_position({3.0f, 0.0f, 0.0f});
                             }}),
    case_name);

// Moves that come to nothing, or to only a fraction of a unit, change nothing that is heard.
TEST(Physics, AStaticColliderPutBackWhereItWasIsNoNews) {
  Yard y;
  y.plant.transform().set_position(Vec3(0.0f));
  y.steps(2);
  ASSERT_EQ(heard(), kPlantEnters);
  heard().clear();
  y.plant.transform().set_parent(&y.cart.transform());
  y.plant.transform().set_parent(&y.holder.transform());
  y.turntable.transform().translate({1.0f, 0.0f, 0.0f});
  y.plant.transform().set_position(Vec3(0.0f));
  y.steps(3);
  EXPECT_TRUE(heard().empty());
  EXPECT_EQ(y.physics.overlap_count(), 1u);
}

struct LifeStep {
  std::function<void(Yard&)> act;
  Heard then;  // heard in the step after it
};

struct LifeCase {
  const char* name;
  std::vector<LifeStep> story;  // from the plant standing in the cutter, entered
};

class StaticSwitchedByCode : public testing::TestWithParam<LifeCase> {};

TEST_P(StaticSwitchedByCode, TakesPartAsBefore) {
  Yard y;
  y.plant.transform().set_position(Vec3(0.0f));
  y.steps(3);
  ASSERT_EQ(heard(), kPlantEnters);
  int line = 0;
  for (const LifeStep& s : GetParam().story) {
    ++line;
    heard().clear();
    s.act(y);
    y.steps(1);
    EXPECT_EQ(heard(), s.then) << "step " << line;
  }
}

namespace life {
void away(Yard& y) {
  y.plant.transform().set_position({10.0f, 0.0f, 0.0f});
}
void back(Yard& y) {
  y.plant.transform().set_position(Vec3(0.0f));
}
void off(Yard& y) {
  y.plant.get<SphereCollider>()->set_enabled(false);
}
void on(Yard& y) {
  y.plant.get<SphereCollider>()->set_enabled(true);
}
void idle(Yard&) {}
}  // namespace life

INSTANTIATE_TEST_SUITE_P(
    Physics, StaticSwitchedByCode,
    testing::Values(LifeCase{"DisabledAndEnabledInOneFrame",
                             {{[](Yard& y) {
                                 life::off(y);
                                 life::on(y);
                               },
                               kPlantEnters},
                              {life::away, kPlantExits}}},
                    LifeCase{"DeactivatedAndReactivatedStandingStill",
                             {{[](Yard& y) { y.plant.set_active(false); }, {}},
                              {life::idle, {}},
                              {[](Yard& y) { y.plant.set_active(true); }, kPlantEnters},
                              {life::away, kPlantExits},
                              {life::back, kPlantEnters}}},
                    LifeCase{"MovedWhileDisabled",
                             {{life::off, {}}, {life::away, {}}, {life::on, {}}, {life::back, kPlantEnters}}},
                    LifeCase{"MovedThenDisabledBeforeTheStep",
                             {{[](Yard& y) {
                                 life::away(y);
                                 life::off(y);
                               },
                               {}},
                              {life::on, {}},
                              {life::back, kPlantEnters}}},
                    LifeCase{"MovedThenDeactivatedAlongWithItsParent",
                             {{[](Yard& y) {
                                 life::away(y);
                                 y.holder.set_active(false);
                               },
                               {}},
                              {life::back, {}},
                              {[](Yard& y) { y.holder.set_active(true); }, kPlantEnters}}},
                    // Destruction waits for the end of the frame, so the move is seen first.
                    LifeCase{"MovedThenDestroyed",
                             {{[](Yard& y) {
                                 life::away(y);
                                 y.world.destroy(y.plant);
                               },
                               kPlantExits},
                              {[](Yard& y) { y.holder.transform().set_position(Vec3(0.0f)); }, {}}}},
                    LifeCase{"DestroyedStandingStill",
                             {{[](Yard& y) { y.world.destroy(*y.plant.get<SphereCollider>()); }, {}},
                              {[](Yard& y) { add_sphere(y.plant, 0.3f, true); }, kPlantEnters}}},
                    // A part of a body that carries it off, then static again where the body left it.
                    LifeCase{"TakesABodyAndGivesItBack",
                             {{[](Yard& y) { add_body(y.holder, true); }, {}},
                              {[](Yard& y) {
                                 y.holder.transform().set_position({20.0f, 0.0f, 0.0f});
                               },
                               kPlantExits},
                              {[](Yard& y) { y.world.destroy(*y.holder.get<RigidBody>()); }, {}},
                              {life::back, kPlantEnters}}}),
    case_name);

// Two colliders on one object both watch its transform; either may leave without the other losing
// track.
TEST(Physics, TwoStaticCollidersOnOneObjectFollowIt) {
  Yard y;
  add_box(y.plant, Vec3(0.6f), true);
  y.steps(1);
  auto count = [](const char* what) { return std::count(heard().begin(), heard().end(), what); };
  life::back(y);
  y.steps(1);
  EXPECT_EQ(count("Cutter enter Plant"), 2);

  heard().clear();
  y.plant.get<BoxCollider>()->set_enabled(false);  // the one that joined last
  life::away(y);
  y.steps(1);
  EXPECT_EQ(count("Cutter exit Plant"), 1) << "the sphere followed; the box left inside";

  heard().clear();
  y.plant.get<BoxCollider>()->set_enabled(true);
  y.plant.get<SphereCollider>()->set_enabled(false);
  life::back(y);
  y.steps(1);
  EXPECT_EQ(heard(), kPlantEnters) << "the box alone";
  y.plant.get<SphereCollider>()->set_enabled(true);
  y.steps(1);
  EXPECT_EQ(count("Cutter enter Plant"), 2);
}

// A gate the cutter drives through at 0.25 a step, wherever the gate stands and however large it is:
// close to the origin, below zero, across the edge of two grid cells, far out, beyond the grid's reach,
// and a zone too large for the grid's cells.
struct ReachCase {
  const char* name;
  float at;    // the gate's x
  float size;  // the gate's side
};

class StaticTriggerAnywhere : public testing::TestWithParam<ReachCase> {};

TEST_P(StaticTriggerAnywhere, MetOnTheStepsTheShapesTouch) {
  const ReachCase& c = GetParam();
  Scene s;
  add_box(s.make("Gate", {c.at, 0.0f, 0.0f}), Vec3(c.size), true);
  // Starts 4.25 short of touching; the boxes touch (which counts) after 17 steps and part a step
  // after they touch on the far side.
  const float reach = 0.5f * c.size + 0.5f;
  Object& rig = harvester(s, {c.at - reach - 4.25f, 0.0f, 0.0f}, false, true);
  rig.add<Drive>().velocity = {12.5f, 0.0f, 0.0f};
  const int leaves = 18 + static_cast<int>(4.0f * 2.0f * reach);
  int entered = 0, left = 0;
  for (int step = 1; step <= leaves + 3; ++step) {
    const std::size_t before = heard().size();
    s.steps(1);
    if (heard().size() > before) (entered ? left : entered) = step;
  }
  EXPECT_EQ(heard(), (Heard{"Gate enter Cutter", "Cutter enter Gate", "Harvester enter Gate",
                            "Gate exit Cutter", "Cutter exit Gate", "Harvester exit Gate"}));
  EXPECT_EQ(entered, 17);
  EXPECT_EQ(left, leaves);
}

INSTANTIATE_TEST_SUITE_P(Physics, StaticTriggerAnywhere,
                         testing::Values(ReachCase{"AtTheOrigin", 0.0f, 1.0f},
                                         ReachCase{"BelowZero", -7.0f, 1.0f},
                                         ReachCase{"AcrossACellEdge", 2.0f, 1.0f},
                                         ReachCase{"FarOut", 100000.0f, 1.0f},
                                         ReachCase{"BeyondTheGrid", 3000000.0f, 1.0f},
                                         ReachCase{"ZoneOverManyCells", 0.0f, 40.0f}),
                         case_name);

// A field of 900 plants, the cutter driving down one row of it; before it gets there code moves one
// plant out of the row and one from elsewhere in the field into it, between two others.
TEST(Physics, AFieldWithOnePlantMovedByCodeIsCutAsItStands) {
  Scene s;
  Object& field = s.world.create("Field");
  field.transform().set_position({0.0f, 0.0f, -10.0f});
  auto name = [](int x, int z) { return "Plant " + std::to_string(x) + "," + std::to_string(z); };
  for (int z = 0; z < 30; ++z)
    for (int x = 0; x < 30; ++x) {
      Object& plant = s.world.create(name(x, z), &field.transform());
      plant.transform().set_local_position({static_cast<float>(x), 0.0f, static_cast<float>(z)});
      add_sphere(plant, 0.3f, true);
    }
  // Row 10 of the field runs along z = 0; rows 9 and 11 are a unit off, out of the cutter's reach.
  Object& rig = harvester(s, {-3.0f, 0.0f, 0.0f}, false, true);
  Drive& drive = rig.add<Drive>();
  s.steps(20);
  ASSERT_TRUE(heard().empty());

  drive.velocity = {12.5f, 0.0f, 0.0f};
  s.steps(20);
  s.world.find(name(25, 10))->transform().translate({0.0f, 0.0f, 30.0f}, Space::World);
  s.world.find(name(15, 20))->transform().set_local_position({20.5f, 0.0f, 10.0f});
  s.steps(160);  // to x = 42, past the end of the row

  Heard entered, left;
  for (const std::string& line : heard()) {
    if (line.rfind("Cutter enter ", 0) == 0) entered.push_back(line.substr(13));
    if (line.rfind("Cutter exit ", 0) == 0) left.push_back(line.substr(12));
  }
  Heard row;
  for (int x = 0; x < 30; ++x) {
    if (x != 25) row.push_back(name(x, 10));
    if (x == 20) row.push_back(name(15, 20));
  }
  EXPECT_EQ(entered, row);
  EXPECT_EQ(left, row);
  EXPECT_EQ(s.physics.overlap_count(), 0u);
  EXPECT_EQ(s.physics.collider_count(), 901u);
}

// Most of a field taken away at once (the field the deck has left), and new plants put where some of it
// stood: what was taken is never met again, what stays and what is new is met as it stands.
TEST(Physics, AFieldMostlyTakenAwayAtOnceIsMetOnlyWhereItStillStands) {
  Scene s;
  Object& field = s.world.create("Field");
  auto name = [](int x, int z) { return "Plant " + std::to_string(x) + "," + std::to_string(z); };
  for (int z = 0; z < 30; ++z)
    for (int x = 0; x < 30; ++x) {
      Object& plant = s.world.create(name(x, z), &field.transform());
      plant.transform().set_local_position({static_cast<float>(x), 0.0f, static_cast<float>(z - 10)});
      add_sphere(plant, 0.3f, true);
    }
  Object& rig = harvester(s, {-3.0f, 0.0f, 0.0f}, false, true);
  Drive& drive = rig.add<Drive>();
  s.steps(5);
  // Of row 10 (along z = 0, the cutter's path) the even plants stay; the rest of the field goes.
  for (int z = 0; z < 30; ++z)
    for (int x = 0; x < 30; ++x)
      if (z != 10 || x % 2) s.world.destroy(*s.world.find(name(x, z)));
  s.steps(1);
  // In the odd places, new plants, a frame later, and some more beside the path.
  Object& again = s.world.create("Again");
  for (int x = 1; x < 30; x += 2) {
    add_sphere(s.make("New " + std::to_string(x), {static_cast<float>(x), 0.0f, 0.0f}, &again.transform()),
               0.3f, true);
    add_sphere(s.make("Aside " + std::to_string(x), {static_cast<float>(x), 0.0f, 5.0f}, &again.transform()),
               0.3f, true);
  }
  drive.velocity = {12.5f, 0.0f, 0.0f};
  s.steps(180);

  Heard entered, row;
  for (const std::string& line : heard())
    if (line.rfind("Cutter enter ", 0) == 0) entered.push_back(line.substr(13));
  for (int x = 0; x < 30; ++x) row.push_back(x % 2 ? "New " + std::to_string(x) : name(x, 10));
  EXPECT_EQ(entered, row);
  EXPECT_EQ(s.physics.overlap_count(), 0u);
  EXPECT_EQ(s.physics.collider_count(), 15u + 30u + 1u);
}

// --- Layers -------------------------------------------------------------------------------------------

TEST(Physics, IgnoredLayersNeitherReportNorCollide) {
  Scene s;
  s.physics.ignore_layer_collision(0, 9);
  EXPECT_FALSE(s.physics.layers_collide(0, 9));
  EXPECT_FALSE(s.physics.layers_collide(9, 0));
  EXPECT_TRUE(s.physics.layers_collide(0, 0));
  EXPECT_TRUE(s.physics.layers_collide(9, 9));

  Object& zone = s.world.create("Zone");
  zone.set_layer(9);
  zone.add<Ear>();
  add_box(zone, Vec3(4.0f), true);
  harvester(s, Vec3(0.0f), true, false);
  Object& floor = s.make("Floor", {20.0f, -0.5f, 0.0f});
  add_box(floor, {4.0f, 1.0f, 4.0f});
  Object& ball = s.world.create("Ball");
  ball.set_layer(9);
  ball.transform().set_position({20.0f, 2.0f, 0.0f});
  add_sphere(ball, 0.5f);
  add_body(ball, false);
  s.steps(50);
  EXPECT_TRUE(heard().empty());
  EXPECT_LT(ball.transform().position().y, -2.0f) << "the ball fell through the floor";

  s.physics.ignore_layer_collision(9, 0, false);
  s.steps(1);
  EXPECT_EQ(heard(), (Heard{"Zone enter Frame", "Frame enter Zone", "Harvester enter Zone"}));
  heard().clear();
  s.physics.ignore_layer_collision(0, 9);
  s.steps(1);
  EXPECT_TRUE(heard().empty()) << "a pair that may no longer meet ends without an exit";

  log::Capture capture;
  s.physics.ignore_layer_collision(0, 40);
  EXPECT_TRUE(capture.contains("0..31"));
}

// --- Dynamic and kinematic bodies ---------------------------------------------------------------------

TEST(Physics, DynamicBodiesComeToRestOnAStaticBox) {
  struct RestCase {
    const char* name;
    bool child_collider;  // the box on a child object, as the harvester's frame
    float rest_y;
  };
  for (const RestCase c : {RestCase{"SphereOnTheBody", false, 0.5f}, RestCase{"BoxOnAChild", true, -0.5f}}) {
    Scene s;
    add_box(s.make("Floor", {0.0f, -0.5f, 0.0f}), {10.0f, 1.0f, 10.0f});
    Object& body = s.world.create("Body");
    body.transform().set_position({1.0f, 3.0f, 2.0f});
    RigidBody& rb = add_body(body, false);
    rb.freeze_rotation = true;
    if (c.child_collider) {
      Object& child = s.world.create("Frame", &body.transform());
      child.transform().set_local_position({0.0f, 1.0f, 0.0f});
      add_box(child, Vec3(1.0f));
    } else {
      add_sphere(body, 0.5f);
    }
    s.steps(150);
    const Vec3 p = body.transform().position();
    EXPECT_NEAR(p.y, c.rest_y, 0.03f) << c.name;
    EXPECT_NEAR(p.x, 1.0f, 1e-3f) << c.name;
    EXPECT_NEAR(p.z, 2.0f, 1e-3f) << c.name;
    EXPECT_LT(glm::length(rb.velocity()), 0.05f) << c.name;

    // Long at rest, it is still awake: a trigger zone moved over it by code meets it.
    s.steps(150);
    Object& zone = s.make("Zone", {-20.0f, 0.0f, 0.0f});
    add_box(zone, Vec3(6.0f), true);
    s.steps(1);
    zone.transform().set_position(Vec3(0.0f));
    s.steps(1);
    const std::string met = std::string("Zone enter ") + (c.child_collider ? "Frame" : "Body");
    EXPECT_EQ(std::count(heard().begin(), heard().end(), met), 1) << c.name;
  }
}

TEST(Physics, FreezeRotationKeepsTheTransformsRotation) {
  for (const bool freeze : {false, true}) {
    Scene s;
    add_box(s.make("Ledge", {0.0f, -0.5f, 0.0f}), {2.0f, 1.0f, 2.0f});
    Object& crate = s.world.create("Crate");
    // Most of it hangs over the edge of the ledge, so it tips unless its rotation is frozen.
    crate.transform().set_position({1.3f, 0.6f, 0.0f});
    crate.transform().set_rotation(euler({0.0f, 30.0f, 0.0f}));
    const Quat turned = crate.transform().rotation();
    add_box(crate, Vec3(1.0f));
    add_body(crate, false).freeze_rotation = freeze;
    s.steps(40);
    const float turn = glm::degrees(glm::angle(glm::inverse(turned) * crate.transform().rotation()));
    if (freeze) {
      EXPECT_EQ(crate.transform().rotation(), turned);
      crate.transform().set_rotation(euler({0.0f, 90.0f, 0.0f}));  // code steers it
      const Quat steered = crate.transform().rotation();
      s.steps(5);
      EXPECT_EQ(crate.transform().rotation(), steered);
    } else {
      EXPECT_GT(turn, 5.0f) << "it tipped over the edge";
    }
  }
}

TEST(Physics, SetVelocityMovesADynamicBodyByVelocityTimesTheStep) {
  struct VelocityCase {
    const char* name;
    bool kinematic;
    bool before_joining;
    bool made_dynamic_first;  // as the harvester is when the stick is pushed
    float per_step;
  };
  for (const VelocityCase c : {VelocityCase{"Dynamic", false, false, false, 0.06f},
                               VelocityCase{"DynamicSetBeforeJoining", false, true, false, 0.06f},
                               VelocityCase{"MadeDynamicThenSet", true, false, true, 0.06f},
                               VelocityCase{"KinematicIgnoresIt", true, false, false, 0.0f}}) {
    Scene s;
    Object& item = s.world.create("Item");
    item.transform().set_position({0.0f, 5.0f, 0.0f});
    add_sphere(item, 0.25f);
    item.set_active(!c.before_joining);
    RigidBody& rb = add_body(item, c.kinematic, false);
    const Vec3 v{3.0f, 0.0f, -1.5f};
    if (c.made_dynamic_first) rb.set_kinematic(false);
    rb.set_velocity(v);
    item.set_active(true);
    for (int step = 1; step <= 10; ++step) {
      s.steps(1);
      const Vec3 p = item.transform().position();
      ASSERT_NEAR(p.x, c.per_step * step, 1e-4f) << c.name << " step " << step;
      ASSERT_NEAR(p.z, -0.5f * c.per_step * step, 1e-4f) << c.name << " step " << step;
      ASSERT_EQ(p.y, 5.0f) << c.name;
    }
    if (!rb.is_kinematic()) {
      EXPECT_NEAR(glm::length(rb.velocity() - v), 0.0f, 1e-5f) << c.name;
    }
  }
}

TEST(Physics, KinematicTogglingHandsTheBodyBetweenCodeAndTheSolver) {
  Scene s;
  Object& item = s.world.create("Item");
  item.transform().set_position({0.0f, 10.0f, 0.0f});
  add_sphere(item, 0.5f);
  RigidBody& rb = add_body(item, false);
  s.steps(10);
  EXPECT_LT(rb.velocity().y, -1.0f);
  EXPECT_LT(item.transform().position().y, 10.0f);

  rb.set_kinematic(true);
  EXPECT_TRUE(rb.is_kinematic());
  EXPECT_EQ(rb.velocity(), Vec3(0.0f)) << "the switch takes effect at once";
  s.steps(1);
  const float held = item.transform().position().y;
  s.steps(10);
  EXPECT_EQ(item.transform().position().y, held) << "kinematic: gravity no longer moves it";
  item.transform().set_position({0.0f, 20.0f, 0.0f});
  s.steps(3);
  EXPECT_EQ(item.transform().position(), Vec3(0.0f, 20.0f, 0.0f))
      << "code moves it and nothing moves it back";
  EXPECT_NEAR(rb.velocity().y, 0.0f, 1e-4f) << "a kinematic body at rest has no speed";

  rb.set_kinematic(false);
  EXPECT_EQ(rb.velocity(), Vec3(0.0f));
  s.steps(1);
  EXPECT_NEAR(rb.velocity().y, -9.81f * 0.02f, 1e-3f) << "dynamic again, falling from rest";
  EXPECT_LT(item.transform().position().y, 20.0f);

  item.transform().set_position({5.0f, 3.0f, 0.0f});  // code moves a dynamic body: it is teleported
  s.steps(1);
  EXPECT_NEAR(item.transform().position().x, 5.0f, 1e-5f);
  EXPECT_NEAR(item.transform().position().y, 3.0f, 0.02f);
}

TEST(Physics, AttachedBodyIsTheNearestEnabledBodyAbove) {
  Scene s;
  Object& root = s.world.create("Root");
  RigidBody& outer = add_body(root, true);
  Object& mid = s.world.create("Mid", &root.transform());
  Object& leaf = s.world.create("Leaf", &mid.transform());
  BoxCollider& box = add_box(leaf, Vec3(1.0f));
  EXPECT_EQ(box.attached_body(), &outer);
  RigidBody& inner = add_body(mid, true);
  EXPECT_EQ(box.attached_body(), &inner);
  inner.set_enabled(false);
  EXPECT_EQ(box.attached_body(), &outer);
  s.world.destroy(outer);
  s.steps(1);
  EXPECT_EQ(box.attached_body(), nullptr);
  EXPECT_EQ(s.physics.collider_count(), 1u);

  // A static collider put under a body by code moves with it from its first move on, and so meets
  // static triggers as a part of the body.
  add_box(s.make("Zone", {10.0f, 0.0f, 0.0f}), Vec3(1.0f), true);
  Object& rig = harvester(s, Vec3(0.0f), false, false);
  Object& loose = s.make("Loose", {0.0f, 0.0f, 0.0f});
  add_box(loose, Vec3(1.0f));
  loose.transform().set_parent(&rig.transform());
  rig.transform().set_position({10.0f, 0.0f, 0.0f});
  s.steps(2);
  EXPECT_NE(std::find(heard().begin(), heard().end(), "Harvester enter Zone"), heard().end());
}

// --- Asset files and bad values -----------------------------------------------------------------------

TEST(Physics, RigidBodyReadsFromAnAssetFile) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "fieldhop_physics_test";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "Crate.json") << R"({"template": {"name": "Crate", "components": [
      {"type": "BoxCollider", "fields": {"size": [2, 2, 2], "isTrigger": true}},
      {"type": "RigidBody", "fields": {"mass": 3, "useGravity": false, "isKinematic": true,
                                       "freezeRotation": true}}]}})";
  std::ofstream(folder / "Broken.json") << R"({"template": {"name": "Broken", "components": [
      {"type": "RigidBody", "fields": {"mass": "heavy"}}]}})";
  World world(WorldConfig::with_assets(folder));
  Object& crate = world.instantiate(*world.resources().load_template("Crate"));
  const RigidBody* rb = crate.get<RigidBody>();
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->mass, 3.0f);
  EXPECT_FALSE(rb->use_gravity);
  EXPECT_TRUE(rb->is_kinematic());
  EXPECT_TRUE(rb->freeze_rotation);
  EXPECT_EQ(crate.get<BoxCollider>()->attached_body(), rb);
  try {
    world.resources().load_template("Broken");
    ADD_FAILURE() << "a mass that is no number is refused";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("mass"), std::string::npos) << e.what();
  }
  std::filesystem::remove_all(folder);
}

TEST(Physics, BadValuesAreNamedAndNothingBreaks) {
  struct BadCase {
    const char* name;
    std::function<void(Object&)> build;
    const char* logged;
  };
  const BadCase cases[] = {
      {"NegativeMass",
       [](Object& o) {
         add_sphere(o, 0.5f);
         add_body(o, false).mass = -1.0f;
       },
       "RigidBody on 'Holder/Crate': mass -1 is not above 0"},
      {"NegativeRadius", [](Object& o) { add_sphere(o, -0.5f); },
       "SphereCollider on 'Holder/Crate': radius -0.5 must be 0 or more"},
      {"NotANumberSize",
       [](Object& o) {
         add_box(o, {1.0f, std::nanf(""), 1.0f});
       },
       "BoxCollider on 'Holder/Crate': size (1, nan, 1)"},
      {"LayerOutOfRange",
       [](Object& o) {
         o.set_layer(40);
         add_box(o, Vec3(1.0f));
       },
       "Collider on 'Holder/Crate': layer 40 is outside 0..31"},
  };
  for (const BadCase& c : cases) {
    log::Capture capture;
    Scene s;
    Object& crate = s.world.create("Crate", &s.world.create("Holder").transform());
    c.build(crate);
    s.steps(5);
    EXPECT_TRUE(capture.contains(c.logged)) << c.name;
    EXPECT_TRUE(std::isfinite(crate.transform().position().y)) << c.name;
  }
}

}  // namespace
}  // namespace fh
