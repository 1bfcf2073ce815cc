/*
 * Checks the named axes, dual axes and buttons that merge keyboard, gamepad and on-screen controls
 * into one value. Device input is injected into the engine's InputState and becomes visible after
 * the next Frame, while on-screen values are handed to ControlsKit directly. The tests inject,
 * step a frame and then read by name. They cover how sources combine, when press and release edges
 * appear, and what unknown names or a missing engine give.
 */
#include <gtest/gtest.h>

#include "engine/core/core.h"
#include "engine/input/input.h"

using namespace engine;

namespace {

// GoogleTest builds a new fixture object for each test, so each one starts with its own Engine and
// no keys held over from another.
class ControlsKitTest : public ::testing::Test {
 protected:
  void Frame() { engine.Frame(); }
  InputState& in() { return Input::state(); }
  Engine engine;
};

TEST_F(ControlsKitTest, KeysMoveHorizontalToExactlyMinusOneOrOne) {
  struct Case {
    std::vector<KeyCode> held;
    float expected;
  };
  // Opposite keys cancel (-1 + 1 = 0), but two keys for the same direction give -1, not -2.
  const std::vector<Case> cases = {
      {{KeyCode::LeftArrow}, -1.0f},
      {{KeyCode::A}, -1.0f},
      {{KeyCode::RightArrow}, 1.0f},
      {{KeyCode::D}, 1.0f},
      {{KeyCode::A, KeyCode::D}, 0.0f},
      {{KeyCode::LeftArrow, KeyCode::A}, -1.0f},
      {{}, 0.0f},
  };
  for (const Case& c : cases) {
    for (KeyCode k : c.held) in().InjectKey(k, true);
    Frame();
    EXPECT_EQ(ControlsKit::GetAxis("Horizontal"), c.expected);  // exact: the D-pad arrows test for ±1
    EXPECT_EQ(ControlsKit::GetDualAxis("DPad").x, c.expected);
    // Letting go and stepping a frame brings the axis back to 0, so that no case inherits keys
    // from the one before.
    for (KeyCode k : c.held) in().InjectKey(k, false);
    Frame();
    EXPECT_EQ(ControlsKit::GetAxis("Horizontal"), 0.0f);
  }
}

TEST_F(ControlsKitTest, DPadReadsBothAxes) {
  in().InjectKey(KeyCode::W, true);
  in().InjectKey(KeyCode::LeftArrow, true);
  Frame();
  // The diagonal is not normalized: each axis keeps its full value of 1.
  EXPECT_EQ(ControlsKit::GetDualAxis("DPad"), Vector2(-1, 1));
  EXPECT_EQ(ControlsKit::GetAxis("Vertical"), 1.0f);
}

TEST_F(ControlsKitTest, FireHeldBySpaceOrTheSouthButtonWithEdges) {
  Frame();
  EXPECT_FALSE(ControlsKit::GetButton("btn_Shooting"));
  in().InjectKey(KeyCode::Space, true);
  Frame();
  EXPECT_TRUE(ControlsKit::GetButton("btn_Shooting"));
  EXPECT_TRUE(ControlsKit::GetButtonDown("btn_Shooting"));
  Frame();
  EXPECT_TRUE(ControlsKit::GetButton("btn_Shooting"));
  EXPECT_FALSE(ControlsKit::GetButtonDown("btn_Shooting"));
  // The pad joins in while Space is still held: no new press.
  in().InjectGamepadConnected(true);
  in().InjectGamepadButton(GamepadButton::South, true);
  in().InjectKey(KeyCode::Space, false);
  Frame();
  // Space goes up and South goes down in the same frame. Edges follow the combined state, which
  // stays held, so neither a press nor a release is reported until the last source lets go.
  EXPECT_TRUE(ControlsKit::GetButton("btn_Shooting"));
  EXPECT_FALSE(ControlsKit::GetButtonDown("btn_Shooting"));
  EXPECT_FALSE(ControlsKit::GetButtonUp("btn_Shooting"));
  in().InjectGamepadButton(GamepadButton::South, false);
  Frame();
  EXPECT_FALSE(ControlsKit::GetButton("btn_Shooting"));
  EXPECT_TRUE(ControlsKit::GetButtonUp("btn_Shooting"));
}

TEST_F(ControlsKitTest, GamepadStickHasADeadZoneAndReachesOne) {
  in().InjectGamepadConnected(true);
  // These values fit a dead zone of 0.2 with the rest rescaled to reach 1: 0.6 gives (0.6 - 0.2) /
  // 0.8 = 0.5, and -1 stays -1.
  const std::vector<std::pair<float, float>> cases = {
      {0.1f, 0.0f}, {-0.19f, 0.0f}, {0.6f, 0.5f}, {-1.0f, -1.0f}};
  for (auto [raw, expected] : cases) {
    in().InjectGamepadAxis(GamepadAxis::LeftX, raw);
    Frame();
    EXPECT_NEAR(ControlsKit::GetAxis("Horizontal"), expected, 1e-6f) << raw;
  }
  in().InjectGamepadAxis(GamepadAxis::LeftX, 0.0f);
  in().InjectGamepadButton(GamepadButton::DPadRight, true);
  Frame();
  EXPECT_EQ(ControlsKit::GetAxis("Horizontal"), 1.0f);
}

TEST_F(ControlsKitTest, OnScreenValuesCombineWithKeysByMagnitude) {
  ControlsKit::SetPointerDualAxis("DPad", {0.4f, -0.3f});
  ControlsKit::SetPointerAxis("Horizontal", 0.4f);
  Frame();
  EXPECT_EQ(ControlsKit::GetDualAxis("DPad"), Vector2(0.4f, -0.3f));
  in().InjectKey(KeyCode::A, true);
  Frame();
  // The larger magnitude wins on each axis by itself: the key's -1 beats 0.4 and is not added to
  // it, while y has no key and keeps -0.3.
  EXPECT_EQ(ControlsKit::GetDualAxis("DPad"), Vector2(-1.0f, -0.3f));
  EXPECT_EQ(ControlsKit::GetAxis("Horizontal"), -1.0f);
  // Out-of-range or broken values from a control are clamped or dropped.
  ControlsKit::SetPointerAxis("Horizontal", std::nanf(""));
  in().InjectKey(KeyCode::A, false);
  Frame();
  EXPECT_EQ(ControlsKit::GetAxis("Horizontal"), 0.0f);
  ControlsKit::SetPointerAxis("Horizontal", 7.0f);
  // Read with no frame in between: an on-screen value counts at once, unlike an injected key.
  EXPECT_EQ(ControlsKit::GetAxis("Horizontal"), 1.0f);
}

TEST_F(ControlsKitTest, UnknownNamesReadAsReleasedAndRegistrationReplacesKeys) {
  EXPECT_EQ(ControlsKit::GetAxis("Throttle"), 0.0f);
  EXPECT_FALSE(ControlsKit::GetButton("btn_Missing"));
  EXPECT_FALSE(ControlsKit::HasButton("btn_Missing"));
  EXPECT_TRUE(ControlsKit::HasButton("btn_Shooting"));
  EXPECT_TRUE(ControlsKit::HasDualAxis("DPad"));
  EXPECT_TRUE(ControlsKit::HasAxis("Horizontal"));

  ControlsKit::RegisterButton("btn_Shooting", {{KeyCode::Return}, {}, {}});
  in().InjectKey(KeyCode::Space, true);
  Frame();
  EXPECT_FALSE(ControlsKit::GetButton("btn_Shooting"));
  in().InjectKey(KeyCode::Return, true);
  Frame();
  EXPECT_TRUE(ControlsKit::GetButton("btn_Shooting"));
  // This name is not registered in the test, yet an on-screen control can set it and have it read
  // back.
  ControlsKit::SetPointerButton("btn_Boost", true);
  EXPECT_TRUE(ControlsKit::GetButton("btn_Boost"));
}

// Uses plain TEST because the fixture would create an Engine.
TEST(ControlsKitWithoutEngine, ReadsZero) {
  EXPECT_EQ(ControlsKit::GetAxis("Horizontal"), 0.0f);
  EXPECT_FALSE(ControlsKit::GetButton("btn_Shooting"));
  ControlsKit::SetPointerButton("btn_Shooting", true);  // no engine: dropped
  EXPECT_FALSE(ControlsKit::GetButton("btn_Shooting"));
}

}  // namespace
