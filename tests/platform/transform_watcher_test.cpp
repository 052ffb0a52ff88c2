// Transform watchers: told of each change that may move a watched transform in the world (its own pose,
// an ancestor's, a new parent), once until its matrix is read again, and never of anything else.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/scene.h"

namespace fh {
namespace {

struct Tally : TransformWatcher {
  int told = 0;
  const Transform* last = nullptr;
  void on_transform_changed(Transform& t) override {
    ++told;
    last = &t;
  }
};

// Root (at 5, 0, 0) > Mid > Leaf, a sibling of Leaf, a child of Leaf, and a second root to move under.
struct Tree {
  World world;
  Object& root = world.create("Root");
  Object& mid = world.create("Mid", &root.transform());
  Object& leaf = world.create("Leaf", &mid.transform());
  Object& sibling = world.create("Sibling", &mid.transform());
  Object& below = world.create("Below", &leaf.transform());
  Object& other = world.create("Other");
  int moves = 0;
  Tree() {
    root.transform().set_position({5.0f, 0.0f, 0.0f});
    other.transform().set_position({0.0f, 3.0f, 0.0f});
  }
};

// Names each case of a table after its `name`.
constexpr auto case_name = [](const auto& param) { return std::string(param.param.name); };

struct ChangeCase {
  const char* name;
  std::function<void(Tree&)> change;
  bool heard;
  // The change reads the leaf's own matrix first (as keeping the world pose does), so each one is heard.
  bool reads_first = false;
};

class WatchedLeaf : public testing::TestWithParam<ChangeCase> {};

TEST_P(WatchedLeaf, HearsWhatMayMoveItOnceUntilItsMatrixIsReadAgain) {
  const ChangeCase& c = GetParam();
  Tree tree;
  Tally tally;
  Transform& leaf = tree.leaf.transform();
  leaf.add_watcher(tally);

  c.change(tree);
  EXPECT_EQ(tally.told, c.heard ? 1 : 0);
  if (!c.heard) return leaf.remove_watcher(tally);
  EXPECT_EQ(tally.last, &leaf);
  c.change(tree);
  EXPECT_EQ(tally.told, c.reads_first ? 2 : 1) << "a second change before the matrix is read is not told";
  const int so_far = tally.told;

  // Reading a descendant's matrix works the leaf's out too, which counts as reading it.
  tree.below.transform().local_to_world();
  c.change(tree);
  EXPECT_EQ(tally.told, so_far + 1);
  leaf.local_to_world();
  c.change(tree);
  EXPECT_EQ(tally.told, so_far + 2);

  leaf.remove_watcher(tally);
  leaf.local_to_world();
  c.change(tree);
  EXPECT_EQ(tally.told, so_far + 2) << "no word once it stopped watching";
}

// Each change is made so that doing it again is another change (turns add up, moves go further), and,
// but for the one that says so, without reading the leaf's own matrix on the way.
INSTANTIATE_TEST_SUITE_P(
    Transform, WatchedLeaf,
    testing::Values(
        ChangeCase{"OwnLocalPosition",
                   [](Tree& tree) {
                     Transform& leaf = tree.leaf.transform();
                     leaf.set_local_position(leaf.local_position() + Vec3(1.0f, 0.0f, 0.0f));
                   },
                   true},
        ChangeCase{"OwnWorldPosition",
                   [](Tree& tree) {
                     tree.leaf.transform().set_position({0.0f, static_cast<float>(++tree.moves), 0.0f});
                   },
                   true},
        ChangeCase{"OwnRotation", [](Tree& tree) { tree.leaf.transform().rotate(kWorldUp, 10.0f); }, true},
        ChangeCase{"OwnScale",
                   [](Tree& tree) {
                     tree.leaf.transform().set_local_scale(tree.leaf.transform().local_scale() * 2.0f);
                   },
                   true},
        ChangeCase{"ParentPosition",
                   [](Tree& tree) {
                     tree.mid.transform().translate({0.0f, 0.0f, 1.0f});
                   },
                   true},
        ChangeCase{"GrandparentRotation", [](Tree& tree) { tree.root.transform().rotate(kWorldUp, 30.0f); },
                   true},
        ChangeCase{"GrandparentScale",
                   [](Tree& tree) {
                     tree.root.transform().set_local_scale(tree.root.transform().local_scale() * 0.5f);
                   },
                   true},
        // Back and forth between two parents, so that each call is a move.
        ChangeCase{"ReparentedKeepingTheLocalPose",
                   [](Tree& tree) {
                     Transform& leaf = tree.leaf.transform();
                     leaf.set_parent(leaf.parent() == &tree.mid.transform() ? &tree.other.transform()
                                                                            : &tree.mid.transform(),
                                     false);
                   },
                   true},
        ChangeCase{"ReparentedToTheSceneRootAndBack",
                   [](Tree& tree) {
                     Transform& leaf = tree.leaf.transform();
                     leaf.set_parent(leaf.parent() ? nullptr : &tree.mid.transform(), false);
                   },
                   true},
        ChangeCase{"ReparentedKeepingTheWorldPose",
                   [](Tree& tree) {
                     Transform& leaf = tree.leaf.transform();
                     leaf.set_parent(leaf.parent() == &tree.mid.transform() ? &tree.other.transform()
                                                                            : &tree.mid.transform());
                   },
                   true, true},
        // What moves around it leaves it alone: a harvester driving through a field wakes no plant.
        ChangeCase{"SiblingMoved",
                   [](Tree& tree) {
                     tree.sibling.transform().translate({1.0f, 0.0f, 0.0f});
                   },
                   false},
        ChangeCase{"ChildMoved",
                   [](Tree& tree) {
                     tree.below.transform().translate({1.0f, 0.0f, 0.0f});
                   },
                   false},
        ChangeCase{"AnotherRootMoved",
                   [](Tree& tree) {
                     tree.other.transform().translate({1.0f, 0.0f, 0.0f});
                   },
                   false}),
    case_name);

TEST(Transform, EveryWatcherOfATransformHearsUntilItStops) {
  Tree tree;
  Transform& leaf = tree.leaf.transform();
  Tally a, b, c;
  leaf.add_watcher(a);
  leaf.add_watcher(b);
  leaf.add_watcher(c);
  auto move = [&] {
    leaf.local_to_world();
    tree.mid.transform().translate({1.0f, 0.0f, 0.0f});
  };
  struct Round {
    Tally* leaves;  // stops watching before the move; null for none
    int a, b, c;    // told so far, after the move
  };
  // The one in the middle of the list, then the newest, then the last one.
  for (const Round r :
       {Round{nullptr, 1, 1, 1}, Round{&b, 2, 1, 2}, Round{&c, 3, 1, 2}, Round{&a, 3, 1, 2}}) {
    if (r.leaves) leaf.remove_watcher(*r.leaves);
    move();
    EXPECT_EQ(a.told, r.a);
    EXPECT_EQ(b.told, r.b);
    EXPECT_EQ(c.told, r.c);
  }
  leaf.remove_watcher(a);  // no longer watching: nothing to do
}

}  // namespace
}  // namespace fh
