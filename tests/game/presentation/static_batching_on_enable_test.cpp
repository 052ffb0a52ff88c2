// StaticBatchingOnEnable: on its first frame it combines what below it is active and static, and on the
// real fields that is every plant, soil and the ground; plants the harvester cuts drop out of the batches,
// and a field that goes takes its batches with it.

#include "game/presentation/static_batching_on_enable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "game/flow/game_manager.h"
#include "game/flow/level_manager.h"
#include "game/harvester/harvester_manager.h"
#include "platform/render.h"
#include "tests/game/support/game_world.h"
#include "tests/game/support/shop_visit.h"

namespace fh::game {
namespace {

// The renderers the batches hold, by object, and whether the batch still draws them.
std::map<const Object*, bool> combined(World& world) {
  std::map<const Object*, bool> out;
  for (const auto& batch : world.service<StaticBatches>().batches())
    for (const StaticBatch::Member& member : batch->members())
      if (member.renderer) out[&member.renderer->object()] = member.drawn;
  return out;
}

// The materials (mesh and colour) of the batches.
std::size_t materials(World& world) {
  std::set<std::tuple<std::string, float, float, float, float>> out;
  for (const auto& batch : world.service<StaticBatches>().batches()) {
    const Colour c = batch->colour();
    out.insert({batch->mesh(), c.r, c.g, c.b, c.a});
  }
  return out.size();
}

// Whether every member of each batch stood in one square of the ground, `cell` units a side.
bool one_cell_each(World& world, float cell) {
  for (const auto& batch : world.service<StaticBatches>().batches()) {
    const auto square = [&](std::size_t m) {
      const glm::vec4 at = batch->member_model(m)[3];
      return std::pair(std::floor(at.x / cell), std::floor(at.z / cell));
    };
    for (std::size_t m = 1; m < batch->members().size(); ++m)
      if (square(m) != square(0)) return false;
  }
  return true;
}

// Whether the batch's drawn spans cover this member's triangles, read off ranges() itself.
bool spans_drawn(const StaticBatch& batch, const StaticBatch::Member& member) {
  for (const StaticBatch::Range& range : batch.ranges())
    if (range.first <= member.first && member.first + member.count <= range.first + range.count) return true;
  return false;
}

TEST(StaticBatchingOnEnable, CombinesWhatIsActiveAndStaticBelowItParentsFirst) {
  struct Node {
    std::string name;
    std::string parent;  // "" for the root itself
    bool is_static;
    bool active;
    bool combined;
  };
  for (const bool root_static : {true, false}) {
    SCOPED_TRACE(root_static ? "static root" : "moving root");
    const std::vector<Node> nodes = {
        {"Root", "", root_static, true, root_static},
        {"Static child", "Root", true, true, true},
        {"Moving child", "Root", false, true, false},
        {"Static under a moving parent", "Moving child", true, true, true},
        {"Inactive child", "Root", true, false, false},
        {"Inactive parent", "Root", true, false, false},
        {"Static under an inactive parent", "Inactive parent", true, true, false},
        {"Last static child", "Root", true, true, true},
    };
    World world;
    std::map<std::string, Object*> made;
    std::vector<const Object*> expected;  // in the order they must be combined
    for (const Node& node : nodes) {
      Object& o = world.create(node.name, node.parent.empty() ? nullptr : &made.at(node.parent)->transform());
      o.set_static(node.is_static);
      auto& mesh = o.add<MeshRenderer>();
      mesh.mesh = "sphere";
      made[node.name] = &o;
      if (node.combined) expected.push_back(&o);
    }
    for (const Node& node : nodes) made[node.name]->set_active(node.active);
    made.at("Root")->add<StaticBatchingOnEnable>();
    EXPECT_TRUE(world.service<StaticBatches>().batches().empty()) << "nothing before its first frame";

    world.step(test::kFrame);
    const auto& batches = world.service<StaticBatches>().batches();
    ASSERT_EQ(batches.size(), 1u) << "one material";
    EXPECT_EQ(batches[0]->root(), made.at("Root"));
    std::vector<const Object*> got;
    for (const StaticBatch::Member& member : batches[0]->members()) got.push_back(&member.renderer->object());
    EXPECT_EQ(got, expected);
    for (const Node& node : nodes)
      EXPECT_EQ(made.at(node.name)->get<MeshRenderer>()->batched(), node.combined) << node.name;

    // What was left out stays an ordinary renderer once it comes on: the inactive ones are not combined
    // when they wake, and a second call takes nothing twice.
    made.at("Inactive parent")->set_active(true);
    made.at("Root")->get<StaticBatchingOnEnable>()->UpdateBatching();
    ASSERT_EQ(batches.size(), 2u) << "the newly active ones, in a batch of their own";
    EXPECT_EQ(batches[1]->members().size(), 2u);
  }
}

TEST(StaticBatchingOnEnable, CombinesByMaterial) {
  World world;
  Object& root = world.create("Field");
  struct Plant {
    std::string mesh;
    Colour colour;
  };
  const std::vector<Plant> plants = {{"sphere", {1, 0, 0, 1}},
                                     {"cone", {1, 0, 0, 1}},
                                     {"sphere", {0, 1, 0, 1}},
                                     {"sphere", {1, 0, 0, 1}},
                                     {"cone", {1, 0, 0, 1}}};
  for (const Plant& p : plants) {
    Object& o = world.create("Plant", &root.transform());
    o.set_static(true);
    auto& mesh = o.add<MeshRenderer>();
    mesh.mesh = p.mesh;
    mesh.colour = p.colour;
  }
  root.add<StaticBatchingOnEnable>();
  world.step(test::kFrame);
  const auto& batches = world.service<StaticBatches>().batches();
  ASSERT_EQ(batches.size(), 3u);
  std::size_t members = 0;
  for (const auto& batch : batches) {
    for (const StaticBatch::Member& member : batch->members()) {
      EXPECT_EQ(member.renderer->mesh, batch->mesh());
      EXPECT_EQ(member.renderer->colour, batch->colour());
    }
    members += batch->members().size();
  }
  EXPECT_EQ(members, plants.size());
}

// The renderers below `root` that are static and on screen, by name.
void static_renderers(const Transform& t, std::vector<const Object*>& out) {
  const Object& o = t.object();
  if (!o.active_in_hierarchy()) return;
  if (o.is_static() && o.get<MeshRenderer>()) out.push_back(&o);
  for (const Transform* child : t.children()) static_renderers(*child, out);
}

TEST(StaticBatchingOnEnable, TheShippedFieldIsBatchedByCropAndNothingThatMovesIs) {
  auto world = test::started_game();
  world->step(test::kFrame);
  Level& level = *LevelManager::Instance()->currentLevel;
  std::vector<const Object*> still;
  static_renderers(level.farmField->transform(), still);
  ASSERT_GT(still.size(), 100u);

  const auto batched = combined(*world);
  EXPECT_EQ(batched.size(), still.size()) << "every static renderer of the field, and nothing else";
  for (const Object* o : still) EXPECT_TRUE(batched.contains(o)) << o->path();
  for (const auto& batch : world->service<StaticBatches>().batches())
    EXPECT_EQ(batch->root(), level.farmField.get());
  EXPECT_FALSE(level.DECK->transform().find("Surface")->object().get<MeshRenderer>()->batched())
      << "the deck rides";
  EXPECT_FALSE(level.water->object().get<MeshRenderer>()->batched());
  EXPECT_FALSE(HarvesterManager::Instance()->Meshes[0]->batched());

  // One material per crop, one for the four plots' soil, one for the grass, one for the 85 pieces of
  // hedge along the field's three open sides; a batch per material and 4-unit square of the ground, so
  // the camera's view leaves most of them out.
  std::map<std::string, std::size_t> by_tag;
  for (const auto& batch : world->service<StaticBatches>().batches())
    by_tag[batch->members()[0].renderer->object().tag()] += batch->members().size();
  EXPECT_EQ(by_tag,
            (std::map<std::string, std::size_t>{
                {"Untagged", 5 + 85}, {"strawberry", 49}, {"carrot", 49}, {"corn", 49}, {"pumpkin", 49}}));
  EXPECT_EQ(materials(*world), 7u);
  EXPECT_TRUE(one_cell_each(*world, 4.0f));
  EXPECT_GE(world->service<StaticBatches>().batches().size(), 4u * 9u)
      << "each 14-unit plot in 9 squares or more";
}

TEST(StaticBatchingOnEnable, CutPlantsAreNoLongerDrawnAndTheNextFieldBringsItsOwnBatches) {
  auto world = test::started_game();
  ASSERT_TRUE(test::harvest(*world, 6));
  int cut = 0, standing = 0;
  for (const auto& batch : world->service<StaticBatches>().batches()) {
    for (const StaticBatch::Member& member : batch->members()) {
      ASSERT_TRUE(member.renderer);
      const bool on_screen = member.renderer->object().active_in_hierarchy();
      (on_screen ? standing : cut) += 1;
      EXPECT_EQ(spans_drawn(*batch, member), on_screen) << member.renderer->object().path();
    }
  }
  EXPECT_GE(cut, 6);
  EXPECT_GT(standing, 100);

  // The level won, the deck rides on to the next field; the old one goes, and its batches with it.
  const Ref<Object> old_field = LevelManager::Instance()->currentLevel->farmField;
  LevelManager::Instance()->collectionCount = 40;
  GameManager::Instance()->LevelCompleted(40);
  test::step_frames(*world, 125);
  LevelManager::Instance()->NextLevel();
  test::step_frames(*world, 190);
  ASSERT_FALSE(old_field);
  const Object* new_field = LevelManager::Instance()->currentLevel->farmField.get();
  ASSERT_TRUE(new_field);
  const auto& batches = world->service<StaticBatches>().batches();
  ASSERT_EQ(materials(*world), 7u);
  for (const auto& batch : batches) {
    EXPECT_EQ(batch->root(), new_field);
    EXPECT_EQ(batch->drawn_count(), static_cast<int>(batch->members().size()));
    // Combined where the new field stands, 100 along x from the first (which lies within x -22..22).
    for (const MeshVertex& v : batch->geometry().vertices) ASSERT_GT(v.position.x, 70.0f);
  }
}

}  // namespace
}  // namespace fh::game
