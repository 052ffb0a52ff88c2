// Particle effects: a play lasts its lifetime in game time, effects that play on enable, the shipped
// effect templates, and values no renderer can draw mended with an error naming the effect.

#include "platform/effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/render/draw_list.h"
#include "platform/render/meshes.h"
#include "platform/template.h"
#include "platform/world.h"
#include "tests/json.h"

namespace fh {
namespace {

// Drives ParticleEffect through small worlds that each case builds for itself and steps by hand a
// sixtieth of a second at a time, so plays begin and expire by the world's clock and not by real
// time. The state of a play is read from the effect itself, its particles from emit at a chosen
// moment, and what reaches the renderer from gather. Both yield particles only for a play that is
// running, so the drawing cases call play first. The last cases cover bad values: numbers mended
// when the holder is activated, and a shape refused while its template is parsed.
constexpr double kFrame = 1.0 / 60.0;

// Counts the steps until the play ends. The cap of 600 steps, ten seconds of game time, makes an
// effect that never ends fail the caller's comparison and not hang the run.
int frames_playing(World& world, const ParticleEffect& effect) {
  int frames = 0;
  while (effect.is_playing() && frames < 600) {
    world.step(kFrame);
    ++frames;
  }
  return frames;
}

TEST(ParticleEffect, APlayLastsItsLifetimeAndAReplayStartsOver) {
  World world;
  world.step(kFrame);
  ParticleEffect& effect = world.create("Burst").add<ParticleEffect>();
  effect.lifetime = 0.5f;
  EXPECT_FALSE(effect.is_playing());
  effect.play();
  EXPECT_DOUBLE_EQ(effect.started(), world.clock().time());
  // Twenty frames are a third of a second, so the first play is still running when the second
  // begins. Had the old start been kept, about 10 frames would remain and not the 30 that make up
  // 0.5 seconds.
  for (int i = 0; i < 20; ++i) world.step(kFrame);
  effect.play();
  EXPECT_EQ(frames_playing(world, effect), 30) << "the second play counts from its own start";
  EXPECT_EQ(effect.plays(), 2);

  effect.play();
  effect.stop();
  EXPECT_FALSE(effect.is_playing());
  effect.lifetime = 0.0f;
  effect.play();
  EXPECT_FALSE(effect.is_playing()) << "a play of no lifetime is over at once";
  // Each call to play counts, including the one stopped early and the one that was over at once.
  EXPECT_EQ(effect.plays(), 4);
}

TEST(ParticleEffect, PlayOnEnablePlaysEachTimeItIsSwitchedOn) {
  for (bool flag : {true, false}) {
    SCOPED_TRACE(flag ? "plays on enable" : "waits for play");
    World world;
    Object& holder = world.create("Holder");
    // The holder is off while the effect is added, so the flag is already set when the effect is
    // first enabled.
    holder.set_active(false);
    ParticleEffect& effect = holder.add<ParticleEffect>();
    effect.play_on_enable = flag;
    holder.set_active(true);
    EXPECT_EQ(effect.is_playing(), flag);
    holder.set_active(false);
    EXPECT_FALSE(effect.is_playing()) << "switching an effect off ends its play";
    holder.set_active(true);
    // The component's own switch must act as the holder's does. With the flag set, the two
    // activations and this one make three plays; without it there are none.
    effect.set_enabled(false);
    effect.set_enabled(true);
    EXPECT_EQ(effect.plays(), flag ? 3 : 0);
  }
}

TEST(ParticleEffect, TheShippedEffectTemplatesBurstWhenMade) {
  World world(WorldConfig::with_assets(FIELDHOP_ASSETS_DIR));
  world.step(kFrame);
  for (const char* path :
       {"Effects/StrawberryBurst", "Effects/PumpkinBurst", "Effects/CornBurst", "Effects/Spawn"}) {
    SCOPED_TRACE(path);
    const auto tpl = world.resources().load_template(path);
    // The template is dereferenced next, so a failed load has to end the test here, which also
    // skips the paths after it.
    ASSERT_NE(tpl, nullptr);
    Object& made = world.instantiate(*tpl);
    const ParticleEffect* effect = made.get<ParticleEffect>();
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->is_playing());
    EXPECT_EQ(effect->plays(), 1);
    EXPECT_GT(effect->count, 0);
    EXPECT_LE(effect->lifetime, 1.0f) << "a burst is over before its copy is destroyed";
  }
}

// A burst as drawn: every particle thrown from the origin and pulled down, each of its own size and colour
// between the two authored ones, shrinking to nothing by the end; and the same moment drawn twice alike.
TEST(ParticleEffect, ABurstsParticlesFlyFallAndShrinkAwayEachOfItsOwnSizeAndColour) {
  World world;
  world.step(kFrame);
  ParticleEffect& effect = world.create("Burst").add<ParticleEffect>();
  effect.count = 6;
  effect.lifetime = 0.6f;
  effect.speed = 5.0f;
  effect.size = 0.5f;
  effect.size_jitter = 0.5f;
  effect.gravity = 12.0f;
  effect.shape = ParticleShape::Hemisphere;
  effect.stretch = Vec3(1.0f, 0.1f, 0.5f);
  effect.colour = Colour(0.2f, 0.6f, 0.2f, 1.0f);
  effect.alt_colour = Colour(0.6f, 0.8f, 0.2f, 1.0f);
  effect.colour_jitter = 1.0f;
  effect.end_size = 0.0f;
  const Vec3 origin(3.0f, 5.0f, -2.0f);
  std::vector<Particle> out;
  effect.emit(origin, world.clock().time(), out);
  EXPECT_TRUE(out.empty()) << "nothing is drawn before a play";

  effect.play();
  const double start = world.clock().time();
  effect.emit(origin, start, out);
  ASSERT_EQ(out.size(), 6u);
  for (const Particle& p : out) {
    EXPECT_NEAR(glm::distance(p.position, origin), 0.0f, 1e-5f) << "all start at the origin";
    EXPECT_LE(p.colour.g, 0.8f + 1e-5f);
    EXPECT_GE(p.colour.g, 0.6f - 1e-5f) << "birth colours lie between the two authored ones";
    // The ratio of stretch, 0.1 to 1, holds whatever size a particle drew, because its size scales
    // all axes alike.
    EXPECT_NEAR(p.scale.y / p.scale.x, 0.1f, 1e-5f) << "a leaf keeps its proportions";
  }
  const auto [small, large] = std::minmax_element(
      out.begin(), out.end(), [](const Particle& a, const Particle& b) { return a.scale.x < b.scale.x; });
  EXPECT_LT(small->scale.x, large->scale.x) << "sizes vary";
  // With stretch.x at 1 the x scale is the particle's size itself, so this shows that jitter only
  // takes away from the authored 0.5.
  EXPECT_LE(large->scale.x, 0.5f + 1e-5f);

  std::vector<Particle> early, late, again;
  effect.emit(origin, start + 0.1, early);
  // At 0.55 of 0.6 seconds eleven twelfths of the life are gone. An even shrink to nothing would
  // leave about 0.08 of the birth size, well under the quarter allowed below.
  effect.emit(origin, start + 0.55, late);
  effect.emit(origin, start + 0.55, again);
  // Index i must mean the same particle in every list, so emit has to keep its order from one
  // moment to another.
  for (std::size_t i = 0; i < out.size(); ++i) {
    EXPECT_GT(glm::distance(early[i].position, origin), 0.2f) << "thrown out at first";
    EXPECT_LT(late[i].position.y, early[i].position.y) << "then falling";
    EXPECT_LT(late[i].scale.x, 0.25f * out[i].scale.x) << "nearly gone near the end";
    // Equality is exact: emit must work from the play and the time alone, with nothing carried
    // over from the call before.
    EXPECT_EQ(late[i].position, again[i].position);
    EXPECT_EQ(late[i].rotation, again[i].rotation);
  }
}

// What the renderer is given: a playing effect's particles as instances of the effect's own mesh, where
// emit puts them; nothing once the play is over; an unknown mesh warned about once and left out.
TEST(ParticleEffect, TheDrawListHoldsAPlayingEffectsParticlesAsItsMesh) {
  World world;
  world.step(kFrame);
  Object& holder = world.create("Burst");
  holder.transform().set_position(Vec3(1.0f, 2.0f, 3.0f));
  ParticleEffect& drops = holder.add<ParticleEffect>();
  drops.mesh = "sphere";
  drops.count = 4;
  drops.lifetime = 0.5f;
  // Leaves its mesh unset, so its particles are expected under the default, box. The differing
  // counts, 4 and 3, keep the two effects apart.
  ParticleEffect& leaves = holder.add<ParticleEffect>();
  leaves.count = 3;
  leaves.lifetime = 0.5f;
  leaves.stretch = Vec3(1.0f, 0.1f, 0.5f);
  drops.play();
  leaves.play();
  // Lets the particles leave the origin; at the moment of the play they would all share one
  // position and the comparison below would show little.
  world.step(kFrame);

  render::DrawList list;
  std::set<std::string> warned;
  render::gather(world, list, warned);
  ASSERT_EQ(list.instances[render::mesh_kind("sphere")].size(), 4u);
  ASSERT_EQ(list.instances[render::mesh_kind("box")].size(), 3u);
  std::vector<Particle> expected;
  drops.emit(holder.transform().position(), world.clock().time(), expected);
  // Column 3 of a model matrix is its translation. The world has not been stepped since gather, so
  // both sides are for the same moment.
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(Vec3(list.instances[render::mesh_kind("sphere")][i].model[3]), expected[i].position);

  leaves.mesh = "leaf";
  log::Capture capture;
  render::gather(world, list, warned);
  // The same warned set goes to both calls, and it is what holds the second warning back.
  render::gather(world, list, warned);
  // The list still held three boxes from the first gather, so this also shows that gather starts
  // it afresh.
  EXPECT_TRUE(list.instances[render::mesh_kind("box")].empty());
  EXPECT_EQ(std::count_if(capture.lines().begin(), capture.lines().end(),
                          [](const log::Capture::Line& line) {
                            return line.text.find("unknown mesh 'leaf'") != std::string::npos;
                          }),
            1);

  // Forty frames are about 0.67 seconds, past the lifetime of 0.5.
  for (int i = 0; i < 40; ++i) world.step(kFrame);
  render::gather(world, list, warned);
  EXPECT_TRUE(list.instances[render::mesh_kind("sphere")].empty()) << "the play is over";
}

TEST(ParticleEffect, ValuesNoRendererCanDrawAreMendedWithAnErrorNamingTheEffect) {
  // One bad value: spoil sets it, error is the text expected after the effect's path, and mended
  // checks the field afterwards.
  struct Case {
    const char* name;
    std::function<void(ParticleEffect&)> spoil;
    const char* error;
    std::function<bool(const ParticleEffect&)> mended;
  };
  // NaN equals nothing, itself included, so a field left unmended cannot pass the comparisons with
  // 0.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"lifetime", [](ParticleEffect& e) { e.lifetime = -1.0f; },
       "lifetime -1 must be a number of at least 0; using 0",
       [](const ParticleEffect& e) { return e.lifetime == 0.0f; }},
      {"speed", [nan](ParticleEffect& e) { e.speed = nan; }, "speed nan must be a number",
       [](const ParticleEffect& e) { return e.speed == 0.0f; }},
      {"count", [](ParticleEffect& e) { e.count = -3; }, "count -3 must not be negative",
       [](const ParticleEffect& e) { return e.count == 0; }},
      {"gravity", [nan](ParticleEffect& e) { e.gravity = nan; }, "gravity must be a number",
       [](const ParticleEffect& e) { return e.gravity == 0.0f; }},
      {"sizeJitter", [](ParticleEffect& e) { e.size_jitter = 1.5f; },
       "sizeJitter 1.5 must be a share from 0 to 1; using 0",
       [](const ParticleEffect& e) { return e.size_jitter == 0.0f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    Object& parent = world.create("Effects");
    // Made as a child so that the error has to give the whole path, 'Effects/Confetti', and not
    // just the object's name.
    Object& holder = world.create("Confetti", &parent.transform());
    holder.set_active(false);
    ParticleEffect& effect = holder.add<ParticleEffect>();
    c.spoil(effect);
    log::Capture capture;
    // Activation is what checks the fields, so the value is spoilt and the capture opened before
    // it.
    holder.set_active(true);
    EXPECT_TRUE(capture.contains(std::string("ParticleEffect on 'Effects/Confetti': ") + c.error));
    EXPECT_TRUE(c.mended(effect));
  }
}

TEST(ParticleEffect, AnUnknownShapeRefusesTheTemplate) {
  World world(WorldConfig::with_assets(FIELDHOP_ASSETS_DIR));
  ParseContext ctx("Effects/Odd.json", world.resources(), true);
  const Json tree = Json::parse(
      R"({"name": "Odd", "components": [{"type": "ParticleEffect", "fields": {"shape": "Ring"}}]})");
  try {
    Template::parse("Effects/Odd", view(tree), ctx);
    ADD_FAILURE() << "parsed";
  } catch (const AssetError& e) {
    // The refusal must list the accepted names in this order and quoting, so a change to the
    // shapes may need this text changed too.
    EXPECT_NE(e.problem().find("\"Sphere\", \"Hemisphere\", \"Cone\", \"Box\""), std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace fh
