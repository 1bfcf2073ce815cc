/*
 * Pins down the conventions of the math helpers: the rotation order and signs of Euler angles, the
 * range they read back in, and the edge cases of quaternions, scalars and random numbers.
 * Rotations are mostly checked by turning a known vector and comparing the result, since different
 * angles or quaternions can describe the same rotation. No engine is created, so the functions are
 * tested on their own.
 */
#include <gtest/gtest.h>

#include "engine/core/core.h"

using namespace engine;

namespace {

// Compares each component separately, so a failure names the axis that is off.
void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

struct EulerCase {
  Vector3 euler;
  Vector3 input;
  Vector3 expected;
};

TEST(Euler, RotationsFollowTheEngineFrame) {
  const EulerCase cases[] = {
      {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},    // yaw right turns forward to the right
      {{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},   // pitch lowers the nose
      {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},    // roll left lifts the right wing
      {{0, -90, 0}, {0, 0, 1}, {-1, 0, 0}},
      {{-30, 0, 0}, {0, 0, 1}, {0, 0.5f, 0.8660254f}},
      // Z first, then X, then Y: roll 90 then yaw 90 takes right (1,0,0) -> up (0,1,0) -> stays up.
      {{0, 90, 90}, {1, 0, 0}, {0, 1, 0}},
      // Pitch 90 then yaw 90: forward -> down -> stays down.
      {{90, 90, 0}, {0, 0, 1}, {0, -1, 0}},
      // Yaw after pitch: up (0,1,0) -> pitch 90 -> (0,0,1) -> yaw 90 -> (1,0,0).
      {{90, 90, 0}, {0, 1, 0}, {1, 0, 0}},
  };
  for (const auto& c : cases) {
    // Names the failing row, as every row fails on the same line.
    SCOPED_TRACE(testing::Message() << "euler " << c.euler.x << "," << c.euler.y << "," << c.euler.z);
    ExpectNear(math::Euler(c.euler) * c.input, c.expected);
  }
}

TEST(Euler, ReadBackInZeroTo360WithPitchInTheLimitRange) {
  struct Case {
    Vector3 in, out;
  };
  const Case cases[] = {
      {{30, 0, 0}, {30, 0, 0}},       {{-30, 0, 0}, {330, 0, 0}},   {{0, -90, 0}, {0, 270, 0}},
      {{10, 200, 30}, {10, 200, 30}}, {{-45, 45, -10}, {315, 45, 350}}, {{0, 0, 0}, {0, 0, 0}},
      {{89, 10, 0}, {89, 10, 0}},     {{0, 359.5f, 0}, {0, 359.5f, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "in " << c.in.x << "," << c.in.y << "," << c.in.z);
    Vector3 e = math::ToEuler(math::Euler(c.in));
    // The tolerance is wider than the default because these are degrees that went through a float
    // quaternion and back.
    ExpectNear(e, c.out, 2e-3f);
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(e[i], 0.0f);
      // The range is half-open: a full turn must read as 0, not 360.
      EXPECT_LT(e[i], 360.0f);
    }
  }
  // A pitch past 90 reads back as the equivalent rotation with pitch in [0, 90] or [270, 360).
  Vector3 e = math::ToEuler(math::Euler(120, 0, 0));
  // 120 degrees of pitch equals pitch 60 with yaw and roll 180, so the angles differ from the
  // input and only the rotation between the two is compared.
  EXPECT_TRUE(e.x <= 90.0f || e.x >= 270.0f);
  EXPECT_LT(math::Angle(math::Euler(e), math::Euler(120, 0, 0)), 0.01f);
}

TEST(Quaternions, LookRotationSlerpAndAngle) {
  ExpectNear(math::LookRotation({1, 0, 0}) * Vector3(0, 0, 1), {1, 0, 0});
  // Looking backwards must turn about the vertical and leave up pointing up.
  ExpectNear(math::LookRotation({0, 0, -1}) * Vector3(0, 1, 0), {0, 1, 0});
  EXPECT_NEAR(math::Angle(math::Euler(0, 0, 0), math::Euler(0, 90, 0)), 90.0f, 1e-3f);
  Quaternion half = math::Slerp(math::Euler(0, 0, 0), math::Euler(0, 90, 0), 0.5f);
  EXPECT_NEAR(math::ToEuler(half).y, 45.0f, 1e-3f);
  // t is clamped.
  EXPECT_NEAR(math::ToEuler(math::Slerp(math::Identity(), math::Euler(0, 90, 0), 3.0f)).y, 90.0f, 1e-3f);
  ExpectNear(math::LookRotation({0, 1, 0}) * Vector3(0, 0, 1), {0, 1, 0});  // straight up does not degenerate
}

TEST(Scalars, LerpClampsAndAnglesWrap) {
  EXPECT_FLOAT_EQ(math::Lerp(2, 4, 0.5f), 3);
  EXPECT_FLOAT_EQ(math::Lerp(2, 4, 2.0f), 4);
  EXPECT_FLOAT_EQ(math::Lerp(2, 4, -1.0f), 2);
  // The signed short way round: from 350 to 10 crosses 0 and is +20, not -340.
  EXPECT_FLOAT_EQ(math::DeltaAngle(350, 10), 20);
  EXPECT_FLOAT_EQ(math::DeltaAngle(10, 350), -20);
  // Negative input wraps upwards, where std::fmod would return -10.
  EXPECT_FLOAT_EQ(math::Repeat(-10, 360), 350);
  // A zero vector has no direction and must come back as zero rather than NaN.
  ExpectNear(math::Normalized(Vector3(0)), Vector3(0));
}

TEST(RandomNumbers, SeededRangesAreRepeatableAndBounded) {
  Random::InitState(7);
  std::vector<float> a;
  for (int i = 0; i < 5; ++i) a.push_back(Random::value());
  // The same seed must restart the sequence, so the next five values match exactly.
  Random::InitState(7);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a[static_cast<size_t>(i)], Random::value());
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 20000; ++i) {
    // The integer range excludes its upper bound, so 0, 1 and 2 can occur; the float range below
    // may reach both ends.
    int r = Random::Range(0, 3);
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 3);
    sawLow |= r == 0;
    sawHigh |= r == 2;
    float f = Random::Range(-1.0f, 1.0f);
    EXPECT_GE(f, -1.0f);
    EXPECT_LE(f, 1.0f);
  }
  EXPECT_TRUE(sawLow && sawHigh);
  // An empty integer range returns its lower bound.
  EXPECT_EQ(Random::Range(5, 5), 5);
}

}  // namespace
