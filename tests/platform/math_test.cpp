#include "platform/math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace fh {
namespace {

constexpr float kTolerance = 1e-5f;
constexpr Vec3 kWorldDown{0.0f, -1.0f, 0.0f};
constexpr Vec3 kWorldBack{0.0f, 0.0f, -1.0f};
constexpr Vec3 kWorldLeft{-1.0f, 0.0f, 0.0f};

std::string show(Vec3 v) {
  std::ostringstream out;
  out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  return out.str();
}

std::string show(Quat q) {
  std::ostringstream out;
  out << "(w " << q.w << ", x " << q.x << ", y " << q.y << ", z " << q.z << ")";
  return out.str();
}

float largest_gap(Quat a, Quat b) {
  return std::max({std::abs(a.w - b.w), std::abs(a.x - b.x), std::abs(a.y - b.y), std::abs(a.z - b.z)});
}

// q and -q are the same rotation, so either sign matches.
::testing::AssertionResult same_rotation(Quat actual, Quat expected, float tolerance = kTolerance) {
  if (std::min(largest_gap(actual, expected), largest_gap(actual, -expected)) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << show(actual) << " is not the rotation " << show(expected);
}

::testing::AssertionResult same_vector(Vec3 actual, Vec3 expected, float tolerance = kTolerance) {
  if (glm::length(actual - expected) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << show(actual) << " is not " << show(expected);
}

::testing::AssertionResult is_unit(Quat q) {
  if (std::abs(glm::length(q) - 1.0f) <= kTolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << show(q) << " has length " << glm::length(q);
}

// How far apart two angles in degrees sit on the circle, so 359.9999 and 0 count as equal.
float circle_gap(float a, float b) {
  const float gap = std::fmod(std::abs(a - b), 360.0f);
  return std::min(gap, 360.0f - gap);
}

::testing::AssertionResult same_angles(Vec3 actual, Vec3 expected, float tolerance = 1e-3f) {
  if (circle_gap(actual.x, expected.x) <= tolerance && circle_gap(actual.y, expected.y) <= tolerance &&
      circle_gap(actual.z, expected.z) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << show(actual) << " are not the angles " << show(expected);
}

::testing::AssertionResult angles_in_range(Vec3 angles) {
  for (int i = 0; i < 3; ++i) {
    if (!(angles[i] >= 0.0f && angles[i] < 360.0f)) {
      return ::testing::AssertionFailure() << show(angles) << " has a component outside [0, 360)";
    }
  }
  return ::testing::AssertionSuccess();
}

// The angle of the turn a unit quaternion makes, in degrees, in [0, 180].
float turn_degrees(Quat q) {
  return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(q.w))));
}

// --- Euler angles to rotations ---

// Where the three world axes end up pins a rotation down completely.
struct EulerCase {
  Vec3 degrees;
  Vec3 right;
  Vec3 up;
  Vec3 forward;
};

TEST(MathEuler, MovesTheWorldAxesWhereTheGameExpects) {
  const EulerCase cases[] = {
      {{0, 0, 0}, kWorldRight, kWorldUp, kWorldForward},
      // Yaw: a positive turn swings forward toward right.
      {{0, 90, 0}, kWorldBack, kWorldUp, kWorldRight},
      {{0, -90, 0}, kWorldForward, kWorldUp, kWorldLeft},
      {{0, 180, 0}, kWorldLeft, kWorldUp, kWorldBack},
      // Pitch: a positive turn tilts forward downward.
      {{90, 0, 0}, kWorldRight, kWorldForward, kWorldDown},
      {{-90, 0, 0}, kWorldRight, kWorldBack, kWorldUp},
      // Roll: a positive turn leans up toward left.
      {{0, 0, 90}, kWorldUp, kWorldLeft, kWorldForward},
      // Order: X before Y sends up to right here; Y before X would send it to forward.
      {{90, 90, 0}, kWorldBack, kWorldRight, kWorldDown},
      // Order: Z before X sends right to forward; X before Z would send it to up.
      {{90, 0, 90}, kWorldForward, kWorldLeft, kWorldDown},
      // Order: Z before Y sends right to up; Y before Z would send it to back.
      {{0, 90, 90}, kWorldUp, kWorldForward, kWorldRight},
      // Whole turns change nothing.
      {{360, -720, 360}, kWorldRight, kWorldUp, kWorldForward},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("euler" + show(c.degrees));
    const Quat q = euler(c.degrees);
    EXPECT_TRUE(is_unit(q));
    EXPECT_TRUE(same_vector(q * kWorldRight, c.right));
    EXPECT_TRUE(same_vector(q * kWorldUp, c.up));
    EXPECT_TRUE(same_vector(q * kWorldForward, c.forward));
  }
}

TEST(MathEuler, AppliesZThenXThenYAboutWorldAxes) {
  const Vec3 degrees{30.0f, 50.0f, 70.0f};
  const Quat x = glm::angleAxis(glm::radians(degrees.x), kWorldRight);
  const Quat y = glm::angleAxis(glm::radians(degrees.y), kWorldUp);
  const Quat z = glm::angleAxis(glm::radians(degrees.z), kWorldForward);
  EXPECT_TRUE(same_rotation(euler(degrees), y * x * z));
  // Every other order gives a different rotation for these angles, so the check above has teeth.
  for (const Quat other : {y * z * x, x * y * z, x * z * y, z * x * y, z * y * x}) {
    EXPECT_FALSE(same_rotation(euler(degrees), other, 1e-2f));
  }
}

// --- Rotations to Euler angles ---

struct EulerAnglesCase {
  const char* name;
  Quat rotation;
  Vec3 degrees;
};

TEST(MathEulerAngles, ReadsKnownRotations) {
  const EulerAnglesCase cases[] = {
      {"identity", kIdentity, {0, 0, 0}},
      {"yaw right", angle_axis(90, kWorldUp), {0, 90, 0}},
      {"yaw left wraps", angle_axis(-90, kWorldUp), {0, 270, 0}},
      {"yaw half turn", angle_axis(180, kWorldUp), {0, 180, 0}},
      {"pitch down", angle_axis(90, kWorldRight), {90, 0, 0}},
      {"pitch up wraps", angle_axis(-90, kWorldRight), {270, 0, 0}},
      {"roll wraps", angle_axis(-30, kWorldForward), {0, 0, 330}},
      {"all three", euler({-30, 45, 10}), {330, 45, 10}},
      {"whole turns drop", euler({10, 400, -720}), {10, 40, 0}},
      // Pitch is kept within ±90; past vertical the same rotation is reached by turning yaw and roll half
      // way round.
      {"pitch past vertical", euler({120, 0, 0}), {60, 180, 180}},
      // Gimbal lock: roll about z has become a turn about the vertical, so it folds into yaw.
      {"locked looking down", euler({90, 30, 40}), {90, 350, 0}},
      {"locked looking up", euler({-90, 30, 40}), {270, 70, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Vec3 angles = euler_angles(c.rotation);
    EXPECT_TRUE(same_angles(angles, c.degrees));
    EXPECT_TRUE(angles_in_range(angles));
  }
}

TEST(MathEulerAngles, IgnoresTheSignOfTheQuaternion) {
  const Quat q = euler({20, 200, 310});
  EXPECT_TRUE(same_angles(euler_angles(-q), euler_angles(q)));
}

// Angles that stress the conversion: both sides of every quarter turn, gimbal lock and its neighbours.
std::vector<float> awkward_angles() {
  std::vector<float> angles;
  for (float a = -360.0f; a <= 450.0f; a += 45.0f) angles.push_back(a);
  for (float a : {-90.0f, 90.0f, 270.0f}) {
    for (float nudge : {-0.1f, -1e-3f, -1e-4f, 1e-4f, 1e-3f, 0.1f}) angles.push_back(a + nudge);
  }
  angles.push_back(-1e-4f);
  angles.push_back(359.9999f);
  return angles;
}

TEST(MathEulerAngles, RoundTripsOverAGridIncludingGimbalLock) {
  const std::vector<float> angles = awkward_angles();
  for (float x : angles) {
    for (float y : angles) {
      for (float z : {-135.0f, -1e-4f, 0.0f, 30.0f, 90.0f, 180.0f, 300.0f}) {
        const Quat q = euler({x, y, z});
        const Vec3 back = euler_angles(q);
        ASSERT_TRUE(angles_in_range(back)) << "from euler" << show(Vec3{x, y, z});
        ASSERT_TRUE(same_rotation(euler(back), q)) << "from euler" << show(Vec3{x, y, z});
        // Pitched straight up or down, roll must fold into yaw rather than split off as noise.
        if (std::fmod(x + 90.0f, 180.0f) == 0.0f) {
          ASSERT_EQ(back.z, 0.0f) << "from euler" << show(Vec3{x, y, z});
        }
      }
    }
  }
}

TEST(MathEulerAngles, RoundTripsArbitraryQuaternions) {
  // Every mix of these components, normalised, reaches rotations no tidy set of angles would.
  const float parts[] = {-1.0f, -0.5f, -1e-4f, 0.0f, 0.3f, 1.0f};
  for (float w : parts) {
    for (float x : parts) {
      for (float y : parts) {
        for (float z : parts) {
          const Quat raw{w, x, y, z};
          if (glm::length(raw) < 0.1f) continue;
          const Quat q = glm::normalize(raw);
          const Vec3 back = euler_angles(q);
          ASSERT_TRUE(angles_in_range(back)) << "from " << show(q);
          ASSERT_TRUE(same_rotation(euler(back), q)) << "from " << show(q);
        }
      }
    }
  }
}

TEST(MathEulerAngles, WrapsEveryComponentIntoOneTurn) {
  // Inputs a hair below zero must not come back as exactly 360.
  for (const Vec3 degrees : {Vec3{-1e-5f, -1e-5f, -1e-5f}, Vec3{-10, -100, -200}, Vec3{725, 1000, -1000},
                             Vec3{0, 360, 0}, Vec3{0, 0, -360}}) {
    SCOPED_TRACE("euler" + show(degrees));
    EXPECT_TRUE(angles_in_range(euler_angles(euler(degrees))));
  }
  EXPECT_TRUE(same_angles(euler_angles(euler({-10, -100, -200})), {350, 260, 160}));
}

// --- Axis-angle ---

TEST(MathAngleAxis, TurnsAboutTheAxisGivenAnyLength) {
  EXPECT_TRUE(same_rotation(angle_axis(90, {0, 5, 0}), angle_axis(90, kWorldUp)));
  EXPECT_TRUE(same_vector(angle_axis(90, {0, 0.25f, 0}) * kWorldForward, kWorldRight));
  EXPECT_TRUE(is_unit(angle_axis(37, {3, -4, 12})));
  EXPECT_NEAR(turn_degrees(angle_axis(37, {3, -4, 12})), 37.0f, 1e-3f);
}

TEST(MathAngleAxis, NegatingAngleOrAxisTurnsTheOtherWay) {
  const Vec3 axis{1, 2, 3};
  EXPECT_TRUE(same_rotation(angle_axis(-40, axis), angle_axis(40, -axis)));
  EXPECT_TRUE(same_rotation(angle_axis(-40, axis) * angle_axis(40, axis), kIdentity));
}

TEST(MathAngleAxis, ZeroAxisIsNoTurn) {
  EXPECT_TRUE(same_rotation(angle_axis(90, {0, 0, 0}), kIdentity));
  EXPECT_TRUE(same_rotation(angle_axis(90, {1e-9f, 0, 0}), kIdentity));
}

// --- Look rotation ---

struct LookCase {
  const char* name;
  Vec3 forward;
  Vec3 up;
  Quat expected;
};

TEST(MathLookRotation, KnownDirections) {
  const LookCase cases[] = {
      {"ahead", kWorldForward, kWorldUp, kIdentity},
      {"ahead, long", {0, 0, 5}, kWorldUp, kIdentity},
      {"right", kWorldRight, kWorldUp, angle_axis(90, kWorldUp)},
      {"behind", kWorldBack, kWorldUp, angle_axis(180, kWorldUp)},
      {"left", kWorldLeft, kWorldUp, angle_axis(-90, kWorldUp)},
      {"diagonal", {1, 0, 1}, kWorldUp, angle_axis(45, kWorldUp)},
      {"down and ahead", {0, -1, 1}, kWorldUp, angle_axis(45, kWorldRight)},
      {"zero", {0, 0, 0}, kWorldUp, kIdentity},
      // Straight along up: a plain pitch, right staying right.
      {"straight up", kWorldUp, kWorldUp, angle_axis(-90, kWorldRight)},
      {"straight down", kWorldDown, kWorldUp, angle_axis(90, kWorldRight)},
      {"up need not be unit", kWorldRight, {0, 3, 0}, angle_axis(90, kWorldUp)},
      {"up off the vertical", kWorldForward, {0, 1, -1}, kIdentity},
      {"zero up falls back to world up", kWorldRight, {0, 0, 0}, angle_axis(90, kWorldUp)},
      {"up to the right rolls", kWorldForward, kWorldRight, angle_axis(-90, kWorldForward)},
      {"along a sideways up keeps world up", kWorldRight, kWorldRight, angle_axis(90, kWorldUp)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(same_rotation(look_rotation(c.forward, c.up), c.expected));
  }
}

TEST(MathLookRotation, FacesForwardAndKeepsWorldUpUp) {
  for (float yaw = -180.0f; yaw < 180.0f; yaw += 15.0f) {
    for (float pitch : {-89.0f, -60.0f, -10.0f, 0.0f, 10.0f, 60.0f, 89.0f}) {
      // A direction built from angles, scaled so normalising is part of the job.
      const Vec3 forward = 3.0f * (euler({pitch, yaw, 0}) * kWorldForward);
      SCOPED_TRACE("forward " + show(forward));
      const Quat q = look_rotation(forward);
      EXPECT_TRUE(is_unit(q));
      EXPECT_TRUE(same_vector(q * kWorldForward, glm::normalize(forward)));
      // No roll: right stays level and up stays on the upper side.
      EXPECT_NEAR((q * kWorldRight).y, 0.0f, kTolerance);
      EXPECT_GT((q * kWorldUp).y, 0.0f);
      if (pitch == 0.0f) {
        EXPECT_TRUE(same_vector(q * kWorldUp, kWorldUp));
      }
    }
  }
}

TEST(MathLookRotation, StaysValidAlongAnyUp) {
  for (const Vec3 direction : {kWorldUp, kWorldDown, kWorldRight, kWorldLeft, kWorldForward, kWorldBack,
                               Vec3{1, 2, 3}, Vec3{-2, 0.5f, 0}}) {
    SCOPED_TRACE("along " + show(direction));
    for (const Vec3 forward : {direction, -direction, 2.0f * direction}) {
      const Quat q = look_rotation(forward, direction);
      EXPECT_TRUE(is_unit(q));
      EXPECT_TRUE(same_vector(q * kWorldForward, glm::normalize(forward)));
    }
  }
}

// --- Interpolating rotations ---

// Behaviour slerp and nlerp share; the differences get their own tests below.
struct Interpolator {
  const char* name;
  Quat (*blend)(Quat, Quat, float);
};

void PrintTo(const Interpolator& interpolator, std::ostream* out) {
  *out << interpolator.name;
}

class MathRotationBlend : public ::testing::TestWithParam<Interpolator> {};

TEST_P(MathRotationBlend, LandsOnTheEnds) {
  const auto blend = GetParam().blend;
  const Quat a = euler({10, 20, 30});
  const Quat b = euler({-40, 100, 5});
  EXPECT_TRUE(same_rotation(blend(a, b, 0.0f), a));
  EXPECT_TRUE(same_rotation(blend(a, b, 1.0f), b));
}

TEST_P(MathRotationBlend, ClampsT) {
  const auto blend = GetParam().blend;
  const Quat a = angle_axis(0, kWorldUp);
  const Quat b = angle_axis(90, kWorldUp);
  EXPECT_TRUE(same_rotation(blend(a, b, -0.5f), a));
  EXPECT_TRUE(same_rotation(blend(a, b, 1.5f), b));
}

TEST_P(MathRotationBlend, MeetsHalfwayAtTheMidpoint) {
  const auto blend = GetParam().blend;
  EXPECT_TRUE(same_rotation(blend(kIdentity, angle_axis(90, kWorldUp), 0.5f), angle_axis(45, kWorldUp)));
  EXPECT_TRUE(same_rotation(blend(angle_axis(-30, kWorldRight), angle_axis(50, kWorldRight), 0.5f),
                            angle_axis(10, kWorldRight)));
}

TEST_P(MathRotationBlend, TakesTheShorterArc) {
  const auto blend = GetParam().blend;
  // The same rotation with the opposite sign must not send the blend the long way round.
  EXPECT_TRUE(same_rotation(blend(kIdentity, -angle_axis(90, kWorldUp), 0.5f), angle_axis(45, kWorldUp)));
  // From 170 to -170 the short way passes through 180, not through 0.
  EXPECT_TRUE(same_rotation(blend(angle_axis(170, kWorldUp), angle_axis(-170, kWorldUp), 0.5f),
                            angle_axis(180, kWorldUp)));
}

TEST_P(MathRotationBlend, ReturnsUnitQuaternions) {
  const auto blend = GetParam().blend;
  const Quat a = euler({80, -20, 45});
  const Quat b = euler({-60, 150, 200});
  for (float t = 0.0f; t <= 1.0f; t += 0.125f) {
    SCOPED_TRACE(t);
    EXPECT_TRUE(is_unit(blend(a, b, t)));
  }
  // Blending a rotation with itself must not divide by the zero angle between them.
  EXPECT_TRUE(same_rotation(blend(a, a, 0.3f), a));
}

INSTANTIATE_TEST_SUITE_P(Math, MathRotationBlend,
                         ::testing::Values(Interpolator{"slerp", &slerp}, Interpolator{"nlerp", &nlerp}),
                         [](const auto& blend_case) { return std::string(blend_case.param.name); });

TEST(MathSlerp, TurnsAtAnEvenRate) {
  const Quat b = angle_axis(120, kWorldUp);
  for (float t : {0.1f, 0.25f, 0.6f, 0.9f}) {
    SCOPED_TRACE(t);
    EXPECT_TRUE(same_rotation(slerp(kIdentity, b, t), angle_axis(120 * t, kWorldUp)));
  }
}

TEST(MathNlerp, BlendsComponentsThenNormalises) {
  const Quat b = angle_axis(120, kWorldUp);
  const float t = 0.25f;
  // Straight-line blending runs slow near the ends, so a quarter of the way is less than a quarter turn.
  EXPECT_TRUE(same_rotation(nlerp(kIdentity, b, t), glm::normalize(kIdentity * (1 - t) + b * t)));
  EXPECT_LT(turn_degrees(nlerp(kIdentity, b, t)), 120 * t - 1.0f);
}

// --- Interpolating points and numbers ---

struct LerpCase {
  float t;
  float number;
  Vec3 point;
};

TEST(MathLerp, InterpolatesAndClamps) {
  const float from = -2.0f;
  const float to = 6.0f;
  const Vec3 start{1, -3, 10};
  const Vec3 end{5, 1, -10};
  const LerpCase cases[] = {
      {0.0f, -2.0f, {1, -3, 10}}, {0.25f, 0.0f, {2, -2, 5}},   {0.5f, 2.0f, {3, -1, 0}},
      {1.0f, 6.0f, {5, 1, -10}},  {-1.0f, -2.0f, {1, -3, 10}}, {3.0f, 6.0f, {5, 1, -10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_FLOAT_EQ(lerp(from, to, c.t), c.number);
    EXPECT_TRUE(same_vector(lerp(start, end, c.t), c.point));
  }
}

TEST(MathLerp, HitsTheEndsExactly) {
  const float a = 0.1f;
  const float b = 123456.7f;
  EXPECT_EQ(lerp(a, b, 0.0f), a);
  EXPECT_EQ(lerp(a, b, 1.0f), b);
  EXPECT_EQ(lerp(Vec3{a, -b, 3}, Vec3{b, a, 7}, 1.0f), (Vec3{b, a, 7}));
}

}  // namespace
}  // namespace fh
