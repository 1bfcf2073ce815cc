// InputController (steering axis, fire on every second frame, boost and manoeuvre) and the D-pad arrows.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/core.h"
#include "engine/input/input.h"
#include "engine/ui/ui.h"
#include "game/combat/dpad_joystick.h"
#include "game/combat/input_controller.h"
#include "game/combat/plane_controller.h"
#include "game/scenes/templates.h"

using namespace engine;
using tidewing::DPadJoyStick;
using tidewing::InputController;
using tidewing::PlaneController;

namespace {

// The plane and the input are bare objects wired by hand, without the templates. planeBody, speed
// and energyMax are filled inside the construction bracket, and planeControl is set before any
// frame runs, so the first frame already finds everything connected.
struct InputTest : ::testing::Test {
  Engine engine;
  PlaneController* plane = nullptr;
  InputController* input = nullptr;

  InputTest() {
    engine.BeginConstruction();
    GameObject& root = GameObject::Create("Plane");
    GameObject& body = GameObject::Create("PlaneBody");
    body.transform().SetParent(&root.transform(), false);
    body.transform().SetLocalEulerAngles(Vector3(90.0f, 0.0f, 0.0f));
    plane = &root.AddComponent<PlaneController>();
    plane->planeBody = &body;
    plane->speed = 20.0f;
    plane->energyMax = 2.5f;
    engine.EndConstruction();
    InputController::RegisterControls();
    input = &GameObject::Create("InputControls").AddComponent<InputController>();
    input->planeControl = plane;
  }
  InputState& In() { return Input::state(); }
};

// Counted over the whole test, the shots fall on frames 1, 3, 5, 7 and 9. Passing from the key to
// the on-screen button and then to the gamepad therefore has to keep the same rhythm, and a newly
// pressed control must fire on its first frame.
TEST_F(InputTest, HeldFireShootsOnEverySecondFrame) {
  In().InjectKey(KeyCode::Space, true);
  std::vector<bool> flags;
  for (int i = 0; i < 5; ++i) {
    engine.Frame();
    flags.push_back(plane->IsShooting());
  }
  EXPECT_EQ(flags, (std::vector<bool>{true, false, true, false, true}));
  In().InjectKey(KeyCode::Space, false);
  engine.Frame();
  EXPECT_FALSE(plane->IsShooting());

  // The on-screen button and the gamepad's south button fire the same way.
  ControlsKit::SetPointerButton("btn_Shooting", true);
  // The press shows on the very next frame, and the frame after it is the pause although the
  // button is still held.
  engine.Frame();
  EXPECT_TRUE(plane->IsShooting());
  engine.Frame();
  EXPECT_FALSE(plane->IsShooting());
  ControlsKit::SetPointerButton("btn_Shooting", false);
  In().InjectGamepadConnected(true);
  In().InjectGamepadButton(GamepadButton::South, true);
  engine.Frame();
  EXPECT_TRUE(plane->IsShooting());
}

// A key gives the full value of 1 or -1 on its first frame, with no ramp, and goes back to zero on
// the first frame after the release. The up and down keys must leave both components at zero,
// because the vertical part is dropped and not passed on.
TEST_F(InputTest, SteeringTakesOnlyTheHorizontalAxis) {
  struct Case {
    KeyCode key;
    Vector2 expected;
  };
  const Case cases[] = {
      {KeyCode::D, {1, 0}}, {KeyCode::RightArrow, {1, 0}}, {KeyCode::A, {-1, 0}},
      {KeyCode::LeftArrow, {-1, 0}}, {KeyCode::W, {0, 0}}, {KeyCode::DownArrow, {0, 0}},
  };
  // Each key is released and given a frame of its own, so the next case starts from neutral and
  // cannot pass on a leftover direction.
  for (const Case& c : cases) {
    In().InjectKey(c.key, true);
    engine.Frame();
    EXPECT_EQ(plane->MoveDirection(), c.expected) << static_cast<int>(c.key);
    In().InjectKey(c.key, false);
    engine.Frame();
    EXPECT_EQ(plane->MoveDirection(), Vector2(0.0f));
  }
  ControlsKit::SetPointerDualAxis("DPad", Vector2(-0.4f, 0.7f));
  engine.Frame();
  EXPECT_EQ(plane->MoveDirection(), Vector2(-0.4f, 0.0f));
  ControlsKit::SetPointerDualAxis("DPad", Vector2(0.0f));
  // The pad was put back to zero first, so the full right read below can come from nowhere but the
  // gamepad's stick.
  In().InjectGamepadConnected(true);
  In().InjectGamepadAxis(GamepadAxis::LeftX, 1.0f);
  engine.Frame();
  EXPECT_EQ(plane->MoveDirection(), Vector2(1.0f, 0.0f));
}

// Boost follows the held state while the manoeuvre follows the press. The first is checked by a
// timer that is topped up each frame and runs down after the release, the second by how much
// energy a long press brings in.
TEST_F(InputTest, BoostRunsWhileHeldAndTheManoeuvreOncePerPress) {
  In().InjectKey(KeyCode::LeftShift, true);
  engine.RunFrames(10);
  EXPECT_TRUE(plane->isAddSpeed);
  // Refreshed every frame (the plane may run before or after the input in a frame).
  EXPECT_GE(plane->addSpeedTime, input->boostHoldTime - 1.0f / 60.0f - 1e-4f);
  EXPECT_LE(plane->addSpeedTime, input->boostHoldTime);
  In().InjectKey(KeyCode::LeftShift, false);
  engine.RunFrames(40);  // runs on for boostHoldTime after the release
  EXPECT_FALSE(plane->isAddSpeed);

  plane->energy = 0.0f;
  In().InjectKey(KeyCode::E, true);
  // E stays down for all 30 frames. A manoeuvre that repeated while held would add a second 1.5
  // and break the upper bound, and one that never started would leave the energy at zero.
  engine.RunFrames(30);
  EXPECT_GT(plane->energy, 1.0f);  // one manoeuvre's 1.5, less what has drained
  EXPECT_LT(plane->energy, 1.5f);
  In().InjectKey(KeyCode::E, false);

  // The on-screen buttons and the gamepad do the same.
  ControlsKit::SetPointerButton("btn_Boost", true);
  engine.Frame();
  EXPECT_TRUE(plane->isAddSpeed);
  ControlsKit::SetPointerButton("btn_Boost", false);
  In().InjectGamepadConnected(true);
  In().InjectGamepadButton(GamepadButton::RightShoulder, true);
  // By now the boost left over from the on-screen button would have run out, as it did in the 40
  // frames after the key's release, so the shoulder button must be what keeps it going.
  engine.RunFrames(40);
  EXPECT_TRUE(plane->isAddSpeed);
}

// The controller has to accept a null planeControl. The fixture's own pointer still reaches the
// plane, and three frames cover both halves of the fire rhythm, so a shot could not hide in the
// paused frame.
TEST_F(InputTest, WithoutAPlaneNothingHappens) {
  input->planeControl = nullptr;
  In().InjectKey(KeyCode::Space, true);
  engine.RunFrames(3);
  EXPECT_FALSE(plane->IsShooting());
}

TEST_F(InputTest, TheControlsTemplateWorksByTouchAndByMouse) {
  tidewing::RegisterPlayerTemplates(engine);
  // The hand-made controller goes first, so the one from the template is what drives the plane.
  // The fixture's input pointer is not used after this.
  Destroy(input->gameObject());
  GameObject* controls = engine.Instantiate("InputControls");
  ASSERT_NE(controls, nullptr);
  auto* fromTemplate = controls->GetComponent<InputController>();
  ASSERT_NE(fromTemplate, nullptr);
  fromTemplate->planeControl = plane;
  engine.Frame();

  // The left thumb at the stick's right edge: full right, and the right arrow lights.
  In().InjectTouchBegin(1, Vector2(181.0f + 125.0f, 169.0f));
  // Two frames, because the plane may update before the input within a frame and would then see
  // the new value one frame late. The same holds for the touches below.
  engine.RunFrames(2);
  EXPECT_NEAR(plane->MoveDirection().x, 1.0f, 1e-3f);
  auto* dpad = controls->GetComponentInChildren<DPadJoyStick>();
  ASSERT_NE(dpad, nullptr);
  EXPECT_EQ(dpad->arrowRight->color, dpad->pressed);
  In().InjectTouchEnd(1, Vector2(306.0f, 169.0f));

  // The right thumb on the boost button, then on the manoeuvre button.
  In().InjectTouchBegin(2, Vector2(924.0f, 104.0f));
  engine.RunFrames(2);
  EXPECT_TRUE(plane->isAddSpeed);
  // The first finger was lifted just before this touch began, so a zero here also shows that
  // letting go centres the stick.
  EXPECT_EQ(plane->MoveDirection(), Vector2(0.0f));
  In().InjectTouchEnd(2, Vector2(924.0f, 104.0f));
  // Lets the boost run out, then empties the energy, so the third touch starts from a known state.
  engine.RunFrames(40);
  plane->energy = 0.0f;
  In().InjectTouchBegin(3, Vector2(1120.0f, 346.0f));
  engine.RunFrames(2);
  EXPECT_GT(plane->yanjingsheTime, 0.0f);
  In().InjectTouchEnd(3, Vector2(1120.0f, 346.0f));
  engine.Frame();

  // A mouse click held on the fire button fires.
  In().InjectMouseButton(kMouseLeft, true, Vector2(1119.0f, 149.0f));
  engine.Frame();
  // Which of two frames carries the shot depends on when the press is seen, so the test takes two
  // neighbouring frames and asks that exactly one of them fires.
  engine.Frame();
  bool fired = plane->IsShooting();
  engine.Frame();
  EXPECT_TRUE(fired || plane->IsShooting());
  EXPECT_NE(fired, plane->IsShooting());  // every second frame
}

// The arrows are tested without a plane or an InputController: the values go straight into the
// "Horizontal" axis, and both images are assigned before the first frame.
struct DPadTest : ::testing::Test {
  Engine engine;
  DPadJoyStick* dpad = nullptr;
  ui::Image* left = nullptr;
  ui::Image* right = nullptr;

  DPadTest() {
    GameObject& o = GameObject::Create("DPad");
    left = &GameObject::Create("Left").AddComponent<ui::Image>();
    right = &GameObject::Create("Right").AddComponent<ui::Image>();
    dpad = &o.AddComponent<DPadJoyStick>();
    dpad->arrowLeft = left;
    dpad->arrowRight = right;
  }
};

TEST_F(DPadTest, OnlyFullLockLightsAnArrow) {
  engine.Frame();
  EXPECT_EQ(left->color, dpad->normal);
  EXPECT_EQ(right->color, dpad->normal);
  struct Case {
    float axis;
    bool leftLit, rightLit;
  };
  // The order matters: each lit case is followed by one that must put the arrow out again (-1 by
  // -0.99, 1 by 0.5, -1 by 0), so a colour that sticks would show.
  const Case cases[] = {{-1.0f, true, false}, {-0.99f, false, false}, {1.0f, false, true},
                        {0.5f, false, false}, {-1.0f, true, false}, {0.0f, false, false}};
  for (const Case& c : cases) {
    ControlsKit::SetPointerAxis("Horizontal", c.axis);
    engine.Frame();
    EXPECT_EQ(left->color, c.leftLit ? dpad->pressed : dpad->normal) << c.axis;
    EXPECT_EQ(right->color, c.rightLit ? dpad->pressed : dpad->normal) << c.axis;
  }
  // A held key reads exactly -1.
  ControlsKit::SetPointerAxis("Horizontal", 0.0f);
  Input::state().InjectKey(KeyCode::A, true);
  engine.Frame();
  EXPECT_EQ(left->color, dpad->pressed);
  EXPECT_TRUE(dpad->isPressing());
}

}  // namespace
