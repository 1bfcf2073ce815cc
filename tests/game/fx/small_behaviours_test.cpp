// The small behaviours: the radar's slow turn, the propeller spin, the pulsing text (also while the game is
// paused) and the timed removal of one-off effects.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/core.h"
#include "engine/kit/kit.h"
#include "engine/ui/builders.h"
#include "engine/ui/text.h"
#include "game/fx/destroy_timed.h"
#include "game/fx/radar.h"
#include "game/fx/rotate_object.h"
#include "game/fx/tween_text.h"

namespace tidewing {
namespace {

using engine::GameObject;
using engine::Vector3;
namespace math = engine::math;

// Puts small behaviours on bare objects and checks them by counting frames: at 60 frames a second,
// a number of frames stands for a span of time. A test adds its component through On, sets the
// fields and only then runs frames, because the first frame already runs Start. Setting the time
// scale to 0 tells game time, which stops, from real time, which goes on.
class SmallBehaviours : public ::testing::Test {
 protected:
  engine::Engine engine;

  template <class T>
  T& On(const char* name) {
    return GameObject::Create(name).AddComponent<T>();
  }
};

TEST_F(SmallBehaviours, RotateObjectSpinsAboutTheAxisOfItsDirection) {
  struct Case {
    RotateDirection direction;
    Vector3 axis;
  };
  // The last case casts 7 to a direction and expects a zero axis, so no turn at all.
  const Case cases[] = {{RotateDirection::Up, {0, 1, 0}},
                        {RotateDirection::Left, {-1, 0, 0}},
                        {RotateDirection::Right, {1, 0, 0}},
                        {static_cast<RotateDirection>(7), {0, 0, 0}}};
  for (const Case& c : cases) {
    auto& spin = On<RotateObject>("Propeller");
    spin.direction = c.direction;
    engine.Frame();  // Start, and the first turn
    EXPECT_EQ(spin.rotate, c.axis);
    const engine::Quaternion before = spin.transform().localRotation();
    engine.Frame();
    // The default 1500 degrees a second at 60 frames a second: 25 degrees a frame.
    const float expected = glm::dot(c.axis, c.axis) > 0.0f ? 25.0f : 0.0f;
    EXPECT_NEAR(math::Angle(before, spin.transform().localRotation()), expected, 0.01f);
    if (expected > 0.0f) {
      // The turn of this one frame, relative to the rotation before it. The dot product checks the
      // sense as well: a spin the wrong way round gives -1. A zero turn has no axis to compare, so
      // that case is left out.
      const engine::Quaternion step = glm::inverse(before) * spin.transform().localRotation();
      EXPECT_NEAR(glm::dot(glm::axis(step), c.axis), 1.0f, 1e-3f);
    }
  }
}

TEST_F(SmallBehaviours, RadarTurnsAboutItsOwnUpAxisOnGameTime) {
  auto& radar = On<Radar>("Radar");
  radar.rotateSpeed = 30.0f;
  radar.transform().SetRotation(math::Euler(0, 0, 20));  // a tilted mast: its own up, not the world's
  const Vector3 up = radar.transform().up();
  // 60 frames are one second, so 30 degrees. A turn about the world's up would swing the mast's
  // own up away and fail the second check.
  engine.RunFrames(60);
  EXPECT_NEAR(math::Angle(math::Euler(0, 0, 20), radar.transform().rotation()), 30.0f, 0.05f);
  EXPECT_NEAR(glm::dot(radar.transform().up(), up), 1.0f, 1e-5f);
  engine::Time::SetTimeScale(0.0f);
  const engine::Quaternion paused = radar.transform().rotation();
  engine.RunFrames(30);
  EXPECT_EQ(radar.transform().rotation(), paused);
  engine::Time::SetTimeScale(1.0f);
}

TEST_F(SmallBehaviours, TweenTextPulsesOnRealTimeAlsoWhileTheGameIsPaused) {
  GameObject& canvas = engine::ui::CreateCanvas();
  engine::ui::Text& text = engine::ui::CreateText(canvas.transform(), "TapToFly", "TAP TO FLY");
  text.gameObject().AddComponent<TweenText>();
  engine::Time::SetTimeScale(0.0f);
  float lowest = 1.0f;
  for (int frame = 0; frame < 30; ++frame) {
    engine.Frame();
    lowest = std::min(lowest, text.color.a);
  }
  EXPECT_NEAR(lowest, 0.2f, 0.02f);  // down to 0.2 in half a second of real time
  float highest = 0.0f;
  // Two frames more than half a second, so the peak falls inside the loop. The maximum is kept
  // because the text may already be fading again at the end.
  for (int frame = 0; frame < 32; ++frame) {
    engine.Frame();
    highest = std::max(highest, text.color.a);
  }
  EXPECT_NEAR(highest, 1.0f, 0.02f);  // and back
  engine::Time::SetTimeScale(1.0f);
}

TEST_F(SmallBehaviours, TweenTextWithoutATextSaysSoAndDoesNothing) {
  // Capturing starts before the component exists, and two frames run, so a message repeated every
  // frame would be counted twice.
  engine::LogCapture log;
  On<TweenText>("Label");
  engine.RunFrames(2);
  EXPECT_EQ(log.Count("TweenText on \"Label\" has no text to pulse"), 1);
}

TEST_F(SmallBehaviours, DestroyTimedRemovesItsObjectAfterItsTimeOfGameTime) {
  auto& effect = On<DestroyTimed>("Splash");
  effect.time = 0.5f;
  // The Ref turns false once the object is destroyed; the reference `effect` must not be used
  // after that.
  engine::Ref<GameObject> object = &effect.gameObject();
  engine.RunFrames(20);
  engine::Time::SetTimeScale(0.0f);  // paused: the clock stands still
  engine.RunFrames(60);
  EXPECT_TRUE(object);
  engine::Time::SetTimeScale(1.0f);
  // 20 + 9 frames are 0.483 s of game time, just short of 0.5; three more make 0.533 s. The 60
  // paused frames count for nothing.
  engine.RunFrames(9);
  EXPECT_TRUE(object);
  engine.RunFrames(3);
  EXPECT_FALSE(object);
}

}  // namespace
}  // namespace tidewing
