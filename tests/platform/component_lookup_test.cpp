// Looking components up by class: the first match in component order, skipping the dying, derived
// classes counting; the same answer however a component was made, on any thread.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/physics.h"
#include "platform/registry.h"
#include "tests/platform/recorder.h"

namespace fh::test {
namespace {

class Crop : public Behaviour {};
class Berry : public Crop {};
class Weed : public Behaviour {};
// A base before the component's: the component sits at an offset inside the object.
struct Tally {
  int counted = 7;
  virtual ~Tally() = default;
};
class Counted : public Tally, public Berry {
 public:
  std::function<void(Counted&)> when_destroyed;

 protected:
  void on_destroyed() override {
    if (when_destroyed) when_destroyed(*this);
  }
};

TEST(ComponentLookup, FirstMatchInComponentOrderDerivedClassesCounting) {
  World world;
  Object& o = world.create("Plot");
  Weed& weed = o.add<Weed>();
  Counted& counted = o.add<Counted>();
  Berry& berry = o.add<Berry>();
  Crop& crop = o.add<Crop>();

  EXPECT_EQ(o.get<Weed>(), &weed);
  EXPECT_EQ(o.get<Crop>(), &counted) << "the first that is a Crop, though it is a Counted";
  EXPECT_EQ(o.get<Berry>(), &counted);
  EXPECT_EQ(o.get<Counted>(), &counted);
  EXPECT_EQ(o.get<Counted>()->counted, 7) << "the pointer comes back adjusted to the class asked for";
  EXPECT_EQ(o.get<Behaviour>(), &weed);
  EXPECT_EQ(o.get<Component>(), &weed);
  EXPECT_EQ(o.get<SphereCollider>(), nullptr);

  // A dying component is passed over: in the end-of-frame hooks of its own destruction, and in those of
  // its whole object's.
  const Crop* crop_seen = nullptr;
  const Counted* counted_seen = &counted;
  counted.when_destroyed = [&](Counted& self) {
    crop_seen = self.object().get<Crop>();
    counted_seen = self.object().get<Counted>();
  };
  world.destroy(counted);
  EXPECT_EQ(o.get<Counted>(), &counted) << "still there until the frame ends";
  world.step(1.0 / 60);
  EXPECT_EQ(crop_seen, &berry);
  EXPECT_EQ(counted_seen, nullptr);
  EXPECT_EQ(o.get<Crop>(), &berry);
  EXPECT_EQ(o.components().size(), 3u);

  Object& doomed = world.create("Doomed");
  doomed.add<Weed>();
  doomed.add<Counted>().when_destroyed = [&](Counted& self) { crop_seen = self.object().get<Crop>(); };
  doomed.add<Crop>();
  world.destroy(doomed);
  world.step(1.0 / 60);
  EXPECT_EQ(crop_seen, nullptr) << "every component of a destroyed object is dying at once";

  // The same answers from the world's lookup and from the component itself.
  EXPECT_EQ(world.find<Crop>(), &berry);
  EXPECT_TRUE(crop.is<Behaviour>());
  EXPECT_FALSE(crop.is<Berry>());
  EXPECT_EQ(weed.as<Crop>(), nullptr);
  EXPECT_EQ(static_cast<const Component&>(crop).as<Crop>(), &crop);
}

TEST(ComponentLookup, TheSameAnswerHoweverTheComponentWasMade) {
  struct Made {
    const char* how;
    std::function<Component&(Object&)> make;
  };
  const Made ways[] = {
      {"added", [](Object& o) -> Component& { return o.add<SphereCollider>(); }},
      {"attached", [](Object& o) -> Component& { return o.attach(std::make_unique<SphereCollider>()); }},
      {"attached as a plain component",
       [](Object& o) -> Component& {
         std::unique_ptr<Component> made = std::make_unique<SphereCollider>();
         return o.attach(std::move(made));
       }},
      {"made by the asset loader's factory",
       [](Object& o) -> Component& {
         return o.attach(Registry::global().find("SphereCollider")->make_component());
       }},
  };
  for (const Made& way : ways) {
    SCOPED_TRACE(way.how);
    World world;
    Object& o = world.create("Plant");
    o.add<Weed>();
    Component& made = way.make(o);
    EXPECT_EQ(o.get<SphereCollider>(), &made);
    EXPECT_EQ(o.get<Collider>(), &made);
    EXPECT_EQ(o.get<BoxCollider>(), nullptr);
    EXPECT_EQ(o.get<RigidBody>(), nullptr);
  }
}

// Classes no lookup has met before, met on several threads at once, each thread with its own world.
template <int N>
class Fresh : public Behaviour {};
template <int N>
class FreshChild : public Fresh<N> {};

template <int N>
bool looks_up_right() {
  World world;
  Object& o = world.create("O");
  o.add<Weed>();
  FreshChild<N>& child = o.add<FreshChild<N>>();
  Fresh<N>& fresh = o.add<Fresh<N>>();
  return o.get<Fresh<N>>() == &child && o.get<FreshChild<N>>() == &child &&
         o.get<Fresh<N + 1>>() == nullptr && o.get<Weed>() != nullptr && fresh.template is<Behaviour>() &&
         !fresh.template is<FreshChild<N>>();
}

template <int... N>
bool all_look_up_right(std::integer_sequence<int, N...>) {
  return (looks_up_right<N>() && ...);
}

TEST(ComponentLookup, ClassesMetOnSeveralThreadsAtOnce) {
  constexpr int kThreads = 4;
  std::vector<char> right(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back(
        [&right, t] { right[t] = all_look_up_right(std::make_integer_sequence<int, 24>()); });
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(right[t]) << "thread " << t;
}

}  // namespace
}  // namespace fh::test
