// Feeds the player plane every frame from the controls: the horizontal steering axis, the fire button (held
// fire shoots on every second frame), and the boost and manoeuvre buttons.
#pragma once

#include "engine/core/core.h"

namespace tidewing {

class PlaneController;

class InputController : public engine::Component {
 public:
  // Control names of the controls kit.
  static constexpr const char* kSteeringAxis = "DPad";
  static constexpr const char* kFireButton = "btn_Shooting";
  static constexpr const char* kBoostButton = "btn_Boost";
  static constexpr const char* kManoeuvreButton = "btn_Manoeuvre";

  // Set by GameManager to the freshly spawned player plane.
  engine::Ref<PlaneController> planeControl;

  // Holding the boost keeps it running; it goes on for this long after the button is let go.
  float boostHoldTime = 0.5f;
  // One press starts one manoeuvre of this length.
  float manoeuvreTime = 0.3f;

  // Registers the boost and manoeuvre buttons with their keys and gamepad buttons (the steering axis and the
  // fire button come with the controls kit's defaults).
  static void RegisterControls();

  void Update() override;
};

}  // namespace tidewing
