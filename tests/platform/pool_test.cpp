// The object pool: inactive copies made up front, handed out in place, taken back, grown, and read from
// asset files.

#include "platform/pool.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/json.h"
#include "tests/platform/recorder.h"

namespace fh::test {
namespace {

// Writes down the world pose and parent its object has when it is enabled.
class PoseProbe : public Behaviour {
 public:
  // Each enable overwrites the pose and parent, so they describe the latest hand-out, while the
  // count keeps adding up.
  Vec3 enabled_at{0.0f};
  const Transform* enabled_under = nullptr;
  int enables = 0;

 protected:
  // Reading the transform inside the hook, not after spawn returns, is what lets a test tell
  // whether the item was placed before it was activated.
  void on_enabled() override {
    enabled_at = transform().position();
    enabled_under = transform().parent();
    ++enables;
  }
};
// The string is the type name that the corn template's JSON uses, so the two must stay the same.
const Register<PoseProbe> pose_probe_type("PoolPoseProbe");

// Parses a new template on each call. The root and its child both carry a Recorder, so tests can
// follow hooks on a whole copy, not just on its top object.
std::shared_ptr<const Template> corn_template(World& world) {
  const Json tree = Json::parse(R"({
    "name": "Corn",
    "components": [{"type": "Recorder"}, {"type": "PoolPoseProbe"}],
    "children": [{"name": "Husk", "components": [{"type": "Recorder"}]}]
  })");
  ParseContext ctx("Items/Corn", world.resources(), true);
  return Template::parse("Items/Corn", view(tree), ctx);
}

// A "Pool" object holding one pool of corn, made active only once its entries are set.
ObjectPool& corn_pool(World& world, int size, bool grow) {
  Object& root = world.create("Pool");
  // Activation is the point at which the pool reads its entries. Added to an active object, it
  // would start with an empty list and make no copies.
  root.set_active(false);
  ObjectPool& pool = root.add<ObjectPool>();
  ObjectPool::Entry entry;
  entry.name = "Corn";
  entry.prefab = corn_template(world);
  entry.size = size;
  entry.grow = grow;
  pool.pools.push_back(entry);
  root.set_active(true);
  return pool;
}

// Gives an item back the way the game does: under the pool's object, then inactive.
void give_back(ObjectPool& pool, Object& item) {
  // An item counts as free once it is both under the pool and inactive. The order is not
  // essential: a test below deactivates first and reparents second.
  item.transform().set_parent(&pool.transform(), true);
  item.set_active(false);
}

// Searches for a substring in events such as "0:Corn:created", so one call covers all hooks of
// that object. A child has its own name and needs its own call.
bool any_event_of(std::string_view object) {
  return std::any_of(events().begin(), events().end(),
                     [&](const std::string& e) { return e.find(object) != std::string::npos; });
}

TEST(ObjectPool, CopiesWaitInactiveUnderThePoolAndRunNoHookUntilHandedOut) {
  // The event list is shared between tests, so it is emptied before the world is made.
  events().clear();
  World world;
  ObjectPool& pool = corn_pool(world, 3, true);
  // Running frames while the copies wait shows that they are not stepped either, beyond not being
  // created or enabled.
  run_frames(world, 3);
  const Transform& root = pool.transform();
  ASSERT_EQ(root.child_count(), 3u);
  for (Transform* copy : root.children()) {
    EXPECT_EQ(copy->object().name(), "Corn");
    EXPECT_FALSE(copy->object().active_self());
    EXPECT_EQ(copy->object().get<PoseProbe>()->enables, 0);
  }
  EXPECT_FALSE(any_event_of("Corn")) << "not created, enabled or stepped";
  EXPECT_FALSE(any_event_of("Husk"));
  EXPECT_EQ(pool.free_count("Corn"), 3u);
  EXPECT_EQ(ObjectPool::instance(), &pool);

  Object* item = pool.spawn("Corn", {1, 2, 3}, kIdentity, nullptr);
  ASSERT_NE(item, nullptr);
  world.step(1.0 / 60);
  // Three frames have already run, so this step is frame 4. In each phase the parent comes before
  // its child.
  EXPECT_EQ(frame_events(4),
            (std::vector<std::string>{"Corn:first", "Husk:first", "Corn:fixed", "Husk:fixed", "Corn:frame",
                                      "Husk:frame", "Corn:late", "Husk:late"}));
  EXPECT_EQ(pool.free_count("Corn"), 2u);
}

TEST(ObjectPool, SpawnPlacesInTheWorldParentsKeepingThePoseThenActivates) {
  World world;
  ObjectPool& pool = corn_pool(world, 2, false);
  // The pool stands away from the origin, so an item placed relative to it would miss the expected
  // world position.
  pool.transform().set_position({-5, 0, 7});
  Object& harvester = world.create("Harvester");
  harvester.transform().set_position({10, 0, 0});
  harvester.transform().set_euler_angles({0, 90, 0});
  // The parent is moved, turned and scaled so that local and world values differ. An item of world
  // scale 1 under scale 2 needs a local scale of 0.5.
  harvester.transform().set_local_scale(Vec3(2));
  const Quat turn = euler({0, 45, 0});

  Object* item = pool.spawn("Corn", {1, 2, 3}, turn, &harvester.transform());
  ASSERT_NE(item, nullptr);
  const PoseProbe& probe = *item->get<PoseProbe>();
  EXPECT_TRUE(item->active_self());
  EXPECT_EQ(item->transform().parent(), &harvester.transform());
  EXPECT_NEAR(glm::distance(item->transform().position(), Vec3(1, 2, 3)), 0.0f, 1e-4f);
  // A quaternion and its negation are the same turn, so the dot product may be 1 or -1; the
  // absolute value accepts both.
  EXPECT_NEAR(std::abs(glm::dot(item->transform().rotation(), turn)), 1.0f, 1e-5f);
  EXPECT_NEAR(item->transform().lossy_scale().x, 1.0f, 1e-5f) << "the world pose is kept, scale too";
  EXPECT_EQ(probe.enables, 1);
  EXPECT_EQ(probe.enabled_under, &harvester.transform()) << "hooks see the item in place";
  EXPECT_NEAR(glm::distance(probe.enabled_at, Vec3(1, 2, 3)), 0.0f, 1e-4f);

  Object* loose = pool.spawn("Corn", {4, 5, 6}, kIdentity, nullptr);
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(loose->transform().parent(), nullptr) << "no parent: the scene root";
  EXPECT_NEAR(glm::distance(loose->transform().position(), Vec3(4, 5, 6)), 0.0f, 1e-4f);
}

TEST(ObjectPool, AnItemGivenBackIsHandedOutAgainWhateverItsName) {
  World world;
  ObjectPool& pool = corn_pool(world, 2, false);
  Object& bin = world.create("Bin");
  Object* first = pool.spawn("Corn", {}, kIdentity, &bin.transform());
  Object* second = pool.spawn("Corn", {}, kIdentity, &bin.transform());
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_EQ(pool.spawn("Corn", {}, kIdentity, nullptr), nullptr) << "both out, and no growing";

  // The new name no longer matches the entry, so finding the item again cannot depend on what the
  // object is called.
  first->set_name("CollectionCorn Animated");
  first->set_active(false);
  EXPECT_EQ(pool.free_count("Corn"), 0u) << "inactive but not under the pool: not free";
  first->transform().set_parent(&pool.transform(), true);
  EXPECT_EQ(pool.free_count("Corn"), 1u);
  // The second item is still out under the bin, so the first is the sole free copy and the
  // returned pointer is certain.
  EXPECT_EQ(pool.spawn("Corn", {}, kIdentity, nullptr), first);
  EXPECT_EQ(first->get<PoseProbe>()->enables, 2) << "enabled again on each hand-out";

  give_back(pool, *first);
  // One call does both steps of giving back, as the next two checks show.
  pool.release(*second);
  EXPECT_EQ(second->transform().parent(), &pool.transform());
  EXPECT_FALSE(second->active_self());
  EXPECT_EQ(pool.free_count("Corn"), 2u);
  // Counts copies that are out as well as free ones, unlike the free count; the growing test
  // relies on this with both items out.
  EXPECT_EQ(pool.copy_count("Corn"), 2u);
}

TEST(ObjectPool, AnEmptyPoolGrowsOnlyWhenAllowed) {
  for (const bool grow : {true, false}) {
    SCOPED_TRACE(grow ? "grow" : "fixed");
    events().clear();
    World world;
    // Each pass starts with a single copy, so the first spawn empties the pool and the second must
    // either grow it or fail.
    ObjectPool& pool = corn_pool(world, 1, grow);
    ASSERT_NE(pool.spawn("Corn", {}, kIdentity, nullptr), nullptr);
    Object* extra = pool.spawn("Corn", {7, 0, 0}, kIdentity, nullptr);
    EXPECT_EQ(extra != nullptr, grow);
    EXPECT_EQ(pool.copy_count("Corn"), grow ? 2u : 1u);
    // The fixed pass ends here, since there is no extra item to look at.
    if (!extra) continue;
    EXPECT_TRUE(extra->active_self());
    EXPECT_EQ(extra->get<PoseProbe>()->enables, 1);
    EXPECT_NEAR(extra->transform().position().x, 7.0f, 1e-5f);
    // The leading 0 is the frame, as no step has run. One event belongs to the first copy, made up
    // front but created on hand-out, and one to the grown copy.
    EXPECT_EQ(std::count(events().begin(), events().end(), "0:Corn:created"), 2)
        << "the grown copy is created once, when handed out";
  }
}

TEST(ObjectPool, ADestroyedCopyIsForgottenAndReplacedByGrowing) {
  World world;
  ObjectPool& pool = corn_pool(world, 2, true);
  // The copy is destroyed while waiting in the pool, and the count is read only after a step has
  // run.
  world.destroy(pool.transform().child(0).object());
  world.step(1.0 / 60);
  EXPECT_EQ(pool.copy_count("Corn"), 1u);
  EXPECT_NE(pool.spawn("Corn", {}, kIdentity, nullptr), nullptr);
  // Two copies less the destroyed one leave one, which the first spawn took. This second spawn has
  // to grow, bringing the count back to two.
  EXPECT_NE(pool.spawn("Corn", {}, kIdentity, nullptr), nullptr);
  EXPECT_EQ(pool.copy_count("Corn"), 2u);
}

TEST(ObjectPool, UnknownNamesAndBrokenEntriesHandOutNothingAndSaySoOnce) {
  World world;
  // The capture must exist before the root is activated, because the complaints about broken
  // entries are logged then.
  log::Capture capture;
  Object& root = world.create("Pool");
  root.set_active(false);
  ObjectPool& pool = root.add<ObjectPool>();
  ObjectPool::Entry empty;
  empty.name = "Wheat";  // no prefab
  ObjectPool::Entry unnamed;
  unnamed.prefab = corn_template(world);
  // The unnamed entry comes second, at index 1, which is why its message says "pools/1".
  pool.pools = {empty, unnamed};
  root.set_active(true);
  EXPECT_TRUE(capture.contains("('Wheat') has no prefab"));
  EXPECT_TRUE(capture.contains("pools/1 has no name"));
  EXPECT_EQ(root.transform().child_count(), 0u);

  EXPECT_EQ(pool.spawn("Wheat", {}, kIdentity, nullptr), nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pool.spawn("Pumpkin", {}, kIdentity, nullptr), nullptr);
  // A second unknown name shows that the warning is given once for each name, not once for the
  // whole pool.
  EXPECT_EQ(pool.spawn("Carrot", {}, kIdentity, nullptr), nullptr);
  const auto warnings_about = [&](std::string_view name) {
    return std::count_if(capture.lines().begin(), capture.lines().end(),
                         [&](const log::Capture::Line& l) { return l.text.find(name) != std::string::npos; });
  };
  EXPECT_EQ(warnings_about("'Pumpkin'"), 1);
  EXPECT_EQ(warnings_about("'Carrot'"), 1);
  // The spawn of "Wheat" above returned null without adding a line, as the entry had already been
  // reported.
  EXPECT_EQ(warnings_about("'Wheat'"), 1) << "only the error on creation";
  EXPECT_EQ(pool.free_count("Pumpkin"), 0u);
}

TEST(ObjectPool, ReadsItsPoolsFromAnAssetFile) {
  World world = fixture_world();
  const Json tree = Json::parse(R"({
    "name": "Pool",
    "components": [{"type": "ObjectPool", "fields": {"pools": [
      {"name": "Pair", "prefab": "Recorded/Pair", "size": 4, "grow": false},
      {"name": "Spare", "prefab": "Recorded/Pair"}
    ]}}]
  })");
  ParseContext ctx("Scenes/PoolTest", world.resources(), true);
  // The copies are made during this call, with no step needed, so the counts can be checked at
  // once.
  Object& root = world.instantiate(*Template::parse("Scenes/PoolTest", view(tree), ctx));
  const ObjectPool& pool = *root.get<ObjectPool>();
  ASSERT_EQ(pool.pools.size(), 2u);
  EXPECT_FALSE(pool.pools[0].grow);
  EXPECT_EQ(pool.copy_count("Pair"), 4u);
  EXPECT_EQ(pool.copy_count("Spare"), 10u) << "ten copies unless the file says";
  // A copy takes the name of the prefab's root object, not the entry's name "Pair".
  EXPECT_EQ(root.transform().child(0).object().name(), "Parent");

  const Json bad = Json::parse(R"({"name": "Pool", "components": [{"type": "ObjectPool", "fields": {
    "pools": [{"name": "Pair", "prefab": "Recorded/Pair", "size": "many"}]}}]})");
  ParseContext bad_ctx("Scenes/BadPool", world.resources(), true);
  try {
    // The bad value is refused while parsing, before anything is instantiated. If nothing is
    // thrown, the next line fails the test.
    Template::parse("Scenes/BadPool", view(bad), bad_ctx);
    FAIL() << "a size that is no number is refused";
  } catch (const AssetError& e) {
    // The place leads to the exact value: first component, its "pools" field, first entry, "size".
    EXPECT_EQ(e.place(), "/template/components/0/fields/pools/0/size");
  }
}

}  // namespace
}  // namespace fh::test
