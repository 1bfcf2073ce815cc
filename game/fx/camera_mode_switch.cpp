#include "game/fx/camera_mode_switch.h"

#include "engine/input/devices.h"
#include "game/fx/cameras.h"

namespace tidewing {

void CameraModeSwitch::Start() {
  level_ = GetComponent<MobileARPGCameraController>();
  // The chase rig stands on its own: as a child of the level rig it would be dragged along by the follow.
  engine::GameObject& rig = engine::GameObject::Create("ChaseCamera");
  SmoothFollow& follow = rig.AddComponent<SmoothFollow>();
  follow.distance = chaseDistance;
  follow.height = chaseHeight;
  follow.damping = chaseDamping;
  follow.rotationDamping = chaseRotationDamping;
  follow.quitOnBackKey = false;  // in a level Escape pauses the game
  follow.SetEnabled(false);
  chase_ = &follow;
}

void CameraModeSwitch::SetChase(bool chase) {
  SmoothFollow* follow = chase_.get();
  engine::Transform* camera = cameraTransform.get();
  if (!follow || !camera) return;
  chaseActive_ = chase;
  if (chase) {
    if (MobileARPGCameraController* level = level_.get()) follow->target = level->target;
    follow->SnapToTarget();
    follow->SetEnabled(true);
    camera->SetParent(&follow->transform(), false);
  } else {
    follow->SetEnabled(false);
    camera->SetParent(&transform(), false);
  }
  camera->SetLocalPosition(engine::Vector3(0.0f));
  camera->SetLocalRotation(engine::math::Identity());
}

void CameraModeSwitch::Update() {
  if (SmoothFollow* follow = chase_.get()) {
    if (MobileARPGCameraController* level = level_.get()) follow->target = level->target;
  }
  if (engine::Input::GetKeyDown(key) || engine::Input::GetGamepadButtonDown(gamepadButton)) Switch();
}

void CameraModeSwitch::OnDestroy() {
  if (SmoothFollow* follow = chase_.get()) engine::Destroy(follow->gameObject());
  // The camera may be sitting on the chase rig: it goes with this rig.
  if (engine::Transform* camera = cameraTransform.get(); camera && chaseActive_) {
    engine::Destroy(camera->gameObject());
  }
}

}  // namespace tidewing
