// MyJoystick: the knob and the touch pad, dead zone, tap counting and who owns a finger.
#include <gtest/gtest.h>

#include "engine/core/core.h"
#include "engine/input/input.h"
#include "engine/ui/ui.h"
#include "game/combat/my_joystick.h"

using namespace engine;
using tidewing::MyJoystick;

namespace {

// The helpers only build the objects. A joystick sets itself up on its first frame, so a test can
// still change its fields after Knob returns.
struct JoystickTest : ::testing::Test {
  Engine engine;

  // A knob whose rest rectangle is (x, y, 80, 80): it travels 20 pixels each way from there.
  MyJoystick& Knob(float x, float y, Vector3 objectPosition = Vector3(0.0f)) {
    GameObject& o = GameObject::Create("Joystick");
    o.transform().SetPosition(objectPosition);
    o.AddComponent<ui::ScreenTexture>().pixelInset = Rect(x, y, 80.0f, 80.0f);
    return o.AddComponent<MyJoystick>();
  }
  InputState& In() { return Input::state(); }
  void Frames(int n) { engine.RunFrames(n); }
};

// The object's position counts as a fraction of the 1280 x 720 screen and is added to the inset:
// 0.5 x 1280 = 640 and 0.25 x 720 = 180. It is then cleared in x and y so that it does not count
// twice, while z is kept.
TEST_F(JoystickTest, StartPlacesTheRestRectangleAndTheKnobsTravel) {
  MyJoystick& stick = Knob(100.0f, 100.0f, Vector3(0.5f, 0.25f, 3.0f));
  Frames(1);
  EXPECT_EQ(stick.defaultRect(), Rect(100.0f + 640.0f, 100.0f + 180.0f, 80.0f, 80.0f));
  EXPECT_EQ(stick.transform().position(), Vector3(0.0f, 0.0f, 3.0f));
  EXPECT_EQ(stick.getBoundary(), Rect(740.0f - 20.0f, 280.0f - 20.0f, 40.0f, 40.0f));
  EXPECT_EQ(stick.gui()->pixelInset, stick.defaultRect());  // no touch: at rest
  EXPECT_EQ(stick.position, Vector2(0.0f));
  EXPECT_FALSE(stick.IsFingerDown());
}

TEST_F(JoystickTest, DeadZoneAndNormalise) {
  // Worked through for x: the knob's corner sits 20 pixels below the touch, so 132 gives 112,
  // which is 12 of 20 pixels from rest, or 0.6. Normalising stretches what lies beyond the dead
  // zone: (0.6 - 0.2) / (1 - 0.2) = 0.5. A dead zone of 1 must give plain zero, although that
  // divisor would be zero too.
  struct Case {
    Vector2 deadZone;
    bool normalize;
    Vector2 expected;
  };
  // The touch puts the knob at raw (0.6, -0.1).
  const Case cases[] = {
      {{0.0f, 0.0f}, false, {0.6f, -0.1f}},
      {{0.2f, 0.2f}, false, {0.6f, 0.0f}},
      {{0.2f, 0.2f}, true, {0.5f, 0.0f}},
      {{0.0f, 0.0f}, true, {0.6f, -0.1f}},
      {{1.0f, 1.0f}, true, {0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    MyJoystick& stick = Knob(100.0f, 100.0f);
    stick.deadZone = c.deadZone;
    stick.normalize = c.normalize;
    In().InjectTouchBegin(1, Vector2(132.0f, 118.0f));
    Frames(1);
    EXPECT_NEAR(stick.position.x, c.expected.x, 1e-5f) << c.deadZone.x << " " << c.normalize;
    EXPECT_NEAR(stick.position.y, c.expected.y, 1e-5f) << c.deadZone.x << " " << c.normalize;
    EXPECT_TRUE(stick.IsFingerDown());
    In().InjectTouchEnd(1, Vector2(132.0f, 118.0f));
    Frames(2);
    EXPECT_EQ(stick.position, Vector2(0.0f));
    EXPECT_FALSE(stick.IsFingerDown());
    // The next case puts its knob in the same place and reuses finger 1, so this one must be out
    // of the way or both would compete for the touch.
    stick.Disable();
  }
}

// The touch has to begin on the knob, but afterwards it may leave it. The corner is held to 20
// pixels either side of 100, which gives 120 and 80 and so the full values 1 and -1.
TEST_F(JoystickTest, TheKnobStaysInsideItsTravel) {
  MyJoystick& stick = Knob(100.0f, 100.0f);
  In().InjectTouchBegin(1, Vector2(170.0f, 105.0f));
  Frames(1);
  In().InjectTouchMove(1, Vector2(900.0f, -400.0f));  // dragged far away: the finger still owns it
  Frames(1);
  EXPECT_EQ(stick.position, Vector2(1.0f, -1.0f));
  EXPECT_EQ(stick.gui()->pixelInset, Rect(120.0f, 80.0f, 80.0f, 80.0f));
  // A cancelled touch must release the knob just as a lifted finger does.
  In().InjectTouchCancel(1);
  Frames(2);
  EXPECT_EQ(stick.gui()->pixelInset, stick.defaultRect());
}

TEST_F(JoystickTest, ASecondFingerTakesTheKnobOver) {
  MyJoystick& stick = Knob(100.0f, 100.0f);
  In().InjectTouchBegin(10, Vector2(130.0f, 130.0f));
  Frames(1);
  // The owner's id is read back from the joystick instead of being assumed equal to the injected
  // 10, and the second one is compared with the newest entry in the touch list.
  int first = stick.lastFingerId();
  ASSERT_NE(first, -1);
  In().InjectTouchBegin(11, Vector2(150.0f, 150.0f));
  Frames(1);
  EXPECT_NE(stick.lastFingerId(), first);
  EXPECT_EQ(stick.lastFingerId(), Input::touches().back().fingerId);
  EXPECT_EQ(stick.gui()->pixelInset.x, 120.0f);  // follows the new finger (130, clamped)
  // The new owner lifting lets go, even while the first finger is still down elsewhere.
  In().InjectTouchMove(10, Vector2(600.0f, 600.0f));
  // The first finger was moved off the knob beforehand. Left at (130, 130) it would still lie on
  // the knob and could take it again.
  In().InjectTouchEnd(11, Vector2(150.0f, 150.0f));
  Frames(2);
  EXPECT_FALSE(stick.IsFingerDown());
}

// The finger slides from one knob to the other without lifting. Reaching the second makes the
// first let go and return to rest within the same frame, so the two never both report it.
TEST_F(JoystickTest, AFingerBelongsToOneJoystickAtATime) {
  MyJoystick& a = Knob(100.0f, 100.0f);
  MyJoystick& b = Knob(400.0f, 100.0f);
  In().InjectTouchBegin(1, Vector2(130.0f, 130.0f));
  Frames(1);
  EXPECT_TRUE(a.IsFingerDown());
  EXPECT_FALSE(b.IsFingerDown());
  In().InjectTouchMove(1, Vector2(430.0f, 130.0f));
  Frames(1);
  EXPECT_FALSE(a.IsFingerDown());
  EXPECT_EQ(a.gui()->pixelInset, a.defaultRect());
  EXPECT_TRUE(b.IsFingerDown());
}

TEST_F(JoystickTest, TapsWithinTheWindowCountUp) {
  MyJoystick& stick = Knob(100.0f, 100.0f);
  Frames(1);
  // Far apart on the knob, so that the platform's own tap count stays at 1 and only the joystick's window counts.
  auto tap = [&](Vector2 at) {
    // The count is read while the finger is still down. A tap takes two frames, so with the 6 idle
    // frames the second one begins 8 frames after the first, about 0.13 s.
    In().InjectTouchBegin(1, at);
    Frames(1);
    int count = stick.tapCount;
    In().InjectTouchEnd(1, at);
    Frames(1);
    return count;
  };
  EXPECT_EQ(tap({105.0f, 105.0f}), 1);
  Frames(6);  // 0.13 s after the first tap began
  EXPECT_EQ(tap({175.0f, 175.0f}), 2);
  Frames(24);  // 0.4 s gap: a new window
  EXPECT_EQ(tap({105.0f, 105.0f}), 1);
  Frames(30);
  EXPECT_EQ(stick.tapCount, 0);  // the window ran out
}

// The position is the drag divided by half the zone's size, 200 pixels here: (100, -50) gives
// (0.5, -0.25), and (290, 290) would give 1.45 and is cut to 1. The image's alpha doubles from
// 0.15 to 0.3 while a finger is on the pad.
TEST_F(JoystickTest, TouchPadReadsTheDragFromWhereTheFingerWentDown) {
  GameObject& o = GameObject::Create("Pad");
  auto& image = o.AddComponent<ui::ScreenTexture>();
  image.pixelInset = Rect(0.0f, 0.0f, 400.0f, 400.0f);
  MyJoystick& pad = o.AddComponent<MyJoystick>();
  pad.touchPad = true;
  pad.touchZone = Rect(0.0f, 0.0f, 400.0f, 400.0f);
  Frames(1);
  EXPECT_FLOAT_EQ(image.color.a, 0.15f);
  In().InjectTouchBegin(1, Vector2(100.0f, 100.0f));
  Frames(1);
  EXPECT_FLOAT_EQ(image.color.a, 0.3f);
  EXPECT_EQ(pad.position, Vector2(0.0f));
  In().InjectTouchMove(1, Vector2(200.0f, 50.0f));
  Frames(1);
  EXPECT_EQ(pad.position, Vector2(0.5f, -0.25f));
  In().InjectTouchMove(1, Vector2(390.0f, 390.0f));
  Frames(1);
  EXPECT_EQ(pad.position, Vector2(1.0f, 1.0f));
  In().InjectTouchEnd(1, Vector2(390.0f, 390.0f));
  Frames(2);
  EXPECT_EQ(pad.position, Vector2(0.0f));
  EXPECT_FLOAT_EQ(image.color.a, 0.15f);
}

// The list of joysticks and its flag are static and shared. Disable clears the flag at once,
// without a frame, and the next joystick to start gathers the list again, which must then leave
// out the inactive one.
TEST_F(JoystickTest, DisableDeactivatesAndGathersAgain) {
  MyJoystick& a = Knob(100.0f, 100.0f);
  Frames(1);
  EXPECT_TRUE(MyJoystick::enumeratedJoysticks);
  a.Disable();
  EXPECT_FALSE(a.gameObject().activeSelf());
  EXPECT_FALSE(MyJoystick::enumeratedJoysticks);
  MyJoystick& b = Knob(400.0f, 100.0f);
  Frames(1);
  EXPECT_TRUE(MyJoystick::enumeratedJoysticks);
  ASSERT_EQ(MyJoystick::joysticks.size(), 1u);
  EXPECT_EQ(MyJoystick::joysticks[0].get(), &b);
}

}  // namespace
