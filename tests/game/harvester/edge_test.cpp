// The edges of the playable ground, on the real game scene: driven straight at with the joystick, at the
// harvester's own speed and well past what its upgrades reach, the harvester stays over the field and the
// deck, its frame and the header before it (as wide as its spike upgrades make it), and ends up pressed
// against the edge: nothing of it pokes through the hedges or the deck's fence.

#include <gtest/gtest.h>

#include <algorithm>
#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "game/flow/references.h"
#include "game/harvester/harvester_manager.h"
#include "tests/game/support/game_world.h"

namespace fh::game {
namespace {

// The ground: the field x -22..22, z 0..60 and the deck before it, z -16..0.
constexpr float kGroundHalfWidth = 22.0f;
constexpr float kNearEdge = -16.0f;
constexpr float kFarEdge = 60.0f;
// The physics step, in which a body moves before it meets what it overlaps: a frame may sink into an
// edge by one step of its drive before the edge pushes it back.
constexpr float kStep = 0.02f;
// The harvester's frame collider: its middle and half extents in the harvester's space.
const Vec3 kFrameMiddle{0.0f, 1.0f, -1.35f};
const Vec3 kFrameHalf{1.1f, 0.6f, 2.85f};

struct Approach {
  const char* name;
  Vec3 start;  // clear of the shop zones, whose pads would take the harvester over
  Vec2 stick;
  Vec3 outward;  // the edge it meets: its outward direction and its distance along it
  float edge;
};

const Approach kApproaches[] = {
    {"FieldWest", {0.0f, 5.12f, 20.0f}, {-1.0f, 0.0f}, {-1, 0, 0}, kGroundHalfWidth},
    {"FieldEast", {0.0f, 5.12f, 20.0f}, {1.0f, 0.0f}, {1, 0, 0}, kGroundHalfWidth},
    {"FieldFar", {0.0f, 5.12f, 20.0f}, {0.0f, 1.0f}, {0, 0, 1}, kFarEdge},
    {"FieldCorner", {0.0f, 5.12f, 30.0f}, {0.7071f, 0.7071f}, {1, 0, 0}, kGroundHalfWidth},
    {"DeckNear", {8.0f, 5.12f, -12.0f}, {0.0f, -1.0f}, {0, 0, -1}, -kNearEdge},
    {"DeckWest", {-6.0f, 5.12f, -11.0f}, {-1.0f, 0.0f}, {-1, 0, 0}, kGroundHalfWidth},
    {"DeckEast", {6.0f, 5.12f, -11.0f}, {1.0f, 0.0f}, {1, 0, 0}, kGroundHalfWidth},
};

struct Build {
  // World units a second before the stick's doubling: the first harvester's own (6), and far past the
  // fastest harvester with every speed upgrade (13): the most any harvester may have, an authored start of
  // 20 with every upgrade, beyond which a stored speed gives way to the authored one.
  float speed;
  // The spike's width: its own, and with all ten spike upgrades.
  float spike;
};
const Build kBuilds[] = {{6.0f, 1.0f}, {25.0f, 1.1f}};

// The frame's eight corners in the world, and those of the header's parts (unit models, sized by their
// scale).
std::vector<Vec3> outline(const Transform& harvester) {
  std::vector<Vec3> corners;
  const auto box = [&](const auto& place) {
    for (float x : {-1.0f, 1.0f})
      for (float y : {-1.0f, 1.0f})
        for (float z : {-1.0f, 1.0f}) corners.push_back(place(Vec3(x, y, z)));
  };
  box([&](Vec3 c) { return harvester.position() + harvester.rotation() * (kFrameMiddle + kFrameHalf * c); });
  for (const char* part : {"Spike/Blade", "Spike/Reel"}) {
    const Transform* header = harvester.find(part);
    EXPECT_NE(header, nullptr) << part;
    if (header) box([&](Vec3 c) { return header->transform_point(0.5f * c); });
  }
  return corners;
}

TEST(Edges, DrivingStraightAtAnEdgeStopsTheHarvesterOnTheGround) {
  for (const Build& build : kBuilds) {
    for (const Approach& approach : kApproaches) {
      SCOPED_TRACE(std::string(approach.name) + " at " + std::to_string(build.speed) + ", spike " +
                   std::to_string(build.spike));
      auto world = test::started_game(
          test::store_with({{"HarvestermovementSpeed", build.speed}, {"HarvesterspikeSize", build.spike}}));
      const float give = 2.0f * build.speed * kStep + 0.05f;
      HarvesterManager& harvester = *HarvesterManager::Instance();
      Transform& body = harvester.transform();
      // Already facing the edge: straight at it from the first step.
      body.set_position_and_rotation(approach.start,
                                     look_rotation(Vec3(approach.stick.x, 0.0f, approach.stick.y), kWorldUp));
      Joystick& stick = *References::Instance()->joystick;
      stick.set_axis_input(approach.stick);

      // Long enough to cross the whole field at the slowest speed, and then to keep pushing.
      Vec3 low(1e9f), high(-1e9f);
      for (int step = 0; step < 450; ++step) {
        world->step(0.02);
        for (const Vec3& corner : outline(body)) {
          low = glm::min(low, corner);
          high = glm::max(high, corner);
        }
      }
      EXPECT_GE(low.x, -kGroundHalfWidth - give);
      EXPECT_LE(high.x, kGroundHalfWidth + give);
      EXPECT_GE(low.z, kNearEdge - give);
      EXPECT_LE(high.z, kFarEdge + give);
      EXPECT_NEAR(body.position().y, 5.12f, 0.05f) << "neither lifted nor sunk by the edge";

      // Pressed against the edge it was driven at, not stopped short by anything else.
      float reach = -1e9f;
      for (const Vec3& corner : outline(body)) reach = std::max(reach, glm::dot(corner, approach.outward));
      EXPECT_GT(reach, approach.edge - 1.0f) << "it never reached the edge";
    }
  }
}

}  // namespace
}  // namespace fh::game
