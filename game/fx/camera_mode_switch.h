// Switches the view between the level camera and a chase camera with a key: the one Camera object moves
// between the two rigs, so whatever shakes the camera keeps working in both views.
#pragma once

#include "engine/core/core.h"
#include "engine/input/codes.h"

namespace tidewing {

class MobileARPGCameraController;
class SmoothFollow;

class CameraModeSwitch : public engine::Component {
 public:
  engine::KeyCode key = engine::KeyCode::C;
  engine::GamepadButton gamepadButton = engine::GamepadButton::Back;
  // The object that carries the Camera (a child of the active rig).
  engine::Ref<engine::Transform> cameraTransform;
  // The chase rig's settings.
  float chaseDistance = 7.0f;
  float chaseHeight = 2.5f;
  float chaseDamping = 5.0f;
  float chaseRotationDamping = 6.0f;

  bool chaseActive() const { return chaseActive_; }
  void SetChase(bool chase);
  void Switch() { SetChase(!chaseActive_); }
  SmoothFollow* chaseCamera() const { return chase_.get(); }

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  engine::Ref<MobileARPGCameraController> level_;
  engine::Ref<SmoothFollow> chase_;
  bool chaseActive_ = false;
};

}  // namespace tidewing
