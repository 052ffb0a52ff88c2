// What the renderer leaves out of closed parts, through the real SceneRenderer under Xvfb: a static
// batch's closed parts do not draw their faces turned away from the eye (seen from inside, a batched box
// is not there at all), also when placed through a mirroring matrix; instances, whose matrices may
// mirror them, are drawn whole; open parts (a plane) are drawn from both sides.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/render.h"
#include "platform/scene.h"
#include "runtime/headless.h"
#include "runtime/window/scene_renderer.h"
#include "tests/runtime/gl_window.h"
#include "tests/runtime/rerun_under_xvfb.h"

namespace fh {
namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 128;

// Pixels of the picture that are the sky's clear colour.
int sky_pixels(const std::vector<std::uint8_t>& rgb) {
  const auto level = [](float c) { return static_cast<int>(c * 255.0f + 0.5f); };
  int sky = 0;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    const bool match = std::abs(rgb[i] - level(kSkyColour.r)) <= 1 &&
                       std::abs(rgb[i + 1] - level(kSkyColour.g)) <= 1 &&
                       std::abs(rgb[i + 2] - level(kSkyColour.b)) <= 1;
    sky += match ? 1 : 0;
  }
  return sky;
}

// One frame of `world` seen by a camera at the origin looking along +z.
std::vector<std::uint8_t> draw(World& world) {
  Object& eye = world.create("Camera");
  eye.add<Camera>().near_plane = 0.1f;
  SceneRenderer renderer(world);
  renderer.set_viewport(kWidth, kHeight);
  world.step(kCountedFrameSeconds);
  return read_back_buffer(kWidth, kHeight);
}

// Runs inside Xvfb, started by the test below with a folder in FIELDHOP_FACE_CULLING_DIR.
TEST(FaceCullingInXvfb, ClosedPartsShowOnlyTheirOutsideAndOpenOnesBothSides) {
  if (!std::getenv("FIELDHOP_FACE_CULLING_DIR"))
    GTEST_SKIP() << "runs under Xvfb only, from FaceCullingRender.UnderXvfb";
  test::GlWindow window("Fieldhop face culling", kWidth, kHeight);
  constexpr int kAll = kWidth * kHeight;
  struct Case {
    std::string name;
    std::string mesh;
    Vec3 position;
    Vec3 scale;
    Vec3 rotation;  // Euler degrees
    bool batched;
    bool sky;  // the whole picture is sky, or none of it
  };
  const std::vector<Case> cases = {
      // From inside a batched closed part every face is turned away, mirrored or not.
      {"inside a batched box", "box", {0.0f, 0.0f, 0.0f}, Vec3(4.0f), {}, true, true},
      {"inside a mirrored batched box", "box", {0.0f, 0.0f, 0.0f}, {-4.0f, 4.0f, 4.0f}, {}, true, true},
      {"inside a batched sphere", "sphere", {0.0f, 0.0f, 0.0f}, Vec3(4.0f), {}, true, true},
      // From outside it is all there.
      {"a batched box", "box", {0.0f, 0.0f, 2.0f}, Vec3(3.0f), {}, true, false},
      {"a mirrored batched box", "box", {0.0f, 0.0f, 2.0f}, {3.0f, -3.0f, 3.0f}, {}, true, false},
      // An instance is drawn whole: from inside, its walls show.
      {"inside a box", "box", {0.0f, 0.0f, 0.0f}, Vec3(4.0f), {}, false, false},
      {"inside a mirrored box", "box", {0.0f, 0.0f, 0.0f}, {-4.0f, 4.0f, 4.0f}, {}, false, false},
      // A plane stood up across the view is seen whichever way it faces: one of these shows its back.
      {"a plane turned up", "plane", {0.0f, 0.0f, 1.0f}, Vec3(4.0f), {90.0f, 0.0f, 0.0f}, false, false},
      {"a plane turned down", "plane", {0.0f, 0.0f, 1.0f}, Vec3(4.0f), {-90.0f, 0.0f, 0.0f}, false, false},
      {"a batched plane turned up",
       "plane",
       {0.0f, 0.0f, 1.0f},
       Vec3(4.0f),
       {90.0f, 0.0f, 0.0f},
       true,
       false},
      {"a batched plane turned down",
       "plane",
       {0.0f, 0.0f, 1.0f},
       Vec3(4.0f),
       {-90.0f, 0.0f, 0.0f},
       true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    Object& root = world.create("Root");
    Object& part = world.create("Part", &root.transform());
    part.transform().set_local_position(c.position);
    part.transform().set_local_scale(c.scale);
    part.transform().set_local_euler_angles(c.rotation);
    part.set_static(true);
    part.add<MeshRenderer>().mesh = c.mesh;
    if (c.batched) {
      ASSERT_EQ(world.service<StaticBatches>().combine(root, {&part}), 1);
    }
    const int sky = sky_pixels(draw(world));
    EXPECT_EQ(sky, c.sky ? kAll : 0);
  }
}

TEST(FaceCullingRender, UnderXvfb) {
  test::expect_passes_under_xvfb("FaceCullingInXvfb.*", "FIELDHOP_FACE_CULLING_DIR",
                                 "fieldhop-face-culling-");
}

}  // namespace
}  // namespace fh
