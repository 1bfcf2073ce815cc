/*
 * Drives an engine by whole frames and checks how game time, real time and fixed steps relate,
 * with a component that counts its own callbacks.
 */
#include <gtest/gtest.h>

#include "engine/core/core.h"

using namespace engine;

namespace {

struct Counter : Component {
  int fixed = 0, updates = 0;
  void FixedUpdate() override { ++fixed; }
  void Update() override { ++updates; }
};

TEST(Time, FixedStepsFollowScaledTime) {
  Engine engine;  // 1/60 s frames, 0.02 s fixed step
  auto& c = GameObject::Create().AddComponent<Counter>();
  engine.RunFrames(60);
  EXPECT_EQ(c.updates, 60);
  // 60 frames of 1/60 s make 1 s, and 1 / 0.02 gives 50 steps.
  EXPECT_EQ(c.fixed, 50);
  EXPECT_NEAR(Time::time(), 1.0f, 1e-4f);
  Time::SetTimeScale(0.0f);
  engine.RunFrames(60);
  EXPECT_EQ(c.fixed, 50);     // no fixed steps at time scale 0
  EXPECT_EQ(c.updates, 120);  // frames still run
  EXPECT_NEAR(Time::time(), 1.0f, 1e-4f);
  EXPECT_NEAR(Time::realtimeSinceStartup(), 2.0f, 1e-4f);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.0f);
  EXPECT_NEAR(Time::unscaledDeltaTime(), 1.0f / 60.0f, 1e-6f);
}

TEST(Time, FrameTimeIsClampedToAThirdOfASecond) {
  // A 2 s frame, far above the limit, must be cut to 1/3 s.
  Engine engine(EngineOptions{true, 2.0, 1});
  engine.Frame();
  EXPECT_NEAR(Time::deltaTime(), 1.0f / 3.0f, 1e-6f);
}

}  // namespace
