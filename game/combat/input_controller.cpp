/*
 * Polls the controls each frame and forwards them to one plane as steering, fire and two timed
 * actions, whose key and pad bindings come from RegisterControls.
 */
#include "game/combat/input_controller.h"

#include "engine/input/codes.h"
#include "engine/input/controls_kit.h"
#include "engine/input/devices.h"
#include "game/combat/plane_controller.h"

namespace tidewing {

using engine::ControlsKit;
using engine::GamepadButton;
using engine::KeyCode;

void InputController::RegisterControls() {
  ControlsKit::RegisterButton(kBoostButton, {{KeyCode::LeftShift, KeyCode::RightShift},
                                             {GamepadButton::East, GamepadButton::RightShoulder},
                                             {}});
  ControlsKit::RegisterButton(kManoeuvreButton,
                              {{KeyCode::E}, {GamepadButton::North, GamepadButton::LeftShoulder}, {}});
}

void InputController::Update() {
  PlaneController* plane = planeControl.get();
  // Without a plane, this frame's input is dropped.
  if (!plane) return;

  float h = ControlsKit::GetDualAxis(kSteeringAxis).x;
  plane->SetMoveDirection(engine::Vector2(h, 0.0f));

  bool fireHeld = engine::Input::GetKey(KeyCode::Space) || ControlsKit::GetButton(kFireButton);
  // With fire held, a plane that already reports shooting is passed false.
  plane->SetIsShooting(fireHeld && !plane->IsShooting());

  // Boost is requested again on every frame it is held, the manoeuvre just once per press.
  if (ControlsKit::GetButton(kBoostButton)) plane->DoAddspeed(boostHoldTime);
  if (ControlsKit::GetButtonDown(kManoeuvreButton)) plane->DoYanjingshe(manoeuvreTime);
}

}  // namespace tidewing
