// The two cameras that follow a target: the level camera (fixed viewing angle, follows the target's position,
// two-finger pinch zoom, see-through of what stands between it and the target) and a damped chase camera.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/core.h"
#include "engine/input/codes.h"

namespace tidewing {

// The fields the level camera's template sets.
class MobileARPGBaseCameraController : public engine::Component {
 public:
  engine::Ref<engine::Transform> target;
  float startingDistance = 10.0f;  // current distance from the aim point
  float maxDistance = 20.0f;       // largest pinch distance; also the length of the see-through ray
  float minDistance = 3.0f;
  float zoomSpeed = 20.0f;         // units per second while pinching
  float camXAngle = 45.0f;         // pitch, looking down
  bool fadeObjects = false;
  std::vector<int> layersToTransparent;
  float alpha = 0.3f;              // opacity of a see-through object
  float targetHeight = 2.0f;       // the aim point's height above the target
  bool pinchZoom = true;
};

// The level camera. It moves the object it sits on (the rig); the Camera itself belongs on a child, so that a
// shake of the camera's local position is not overwritten by the follow.
class MobileARPGCameraController : public MobileARPGBaseCameraController {
 public:
  float y = 0.0f;  // fixed heading, from the rig's own rotation at start
  engine::Ref<engine::Transform> myTransform;
  engine::Ref<engine::Transform> prevHit;
  float prevDistance = 0.0f;

  // Which touches the pinch counts: by default those that did not start on an on-screen control (a graphic of
  // a canvas), so that one thumb on the stick and one on the fire button never zoom.
  static inline std::function<bool(const engine::Touch&)> touchStartedOnControl;

  void Start() override;
  void LateUpdate() override;

 private:
  void PinchZoom(float dt);
  void SeeThrough();
};

// The chase camera: behind and above the target in the target's own frame, damped position and rotation.
class SmoothFollow : public engine::Component {
 public:
  engine::Ref<engine::Transform> target;
  float distance = 3.0f;
  float height = 3.0f;
  float damping = 5.0f;
  bool smoothRotation = true;
  float rotationDamping = 10.0f;
  // The back key (Escape) quits the application. Off where the scene uses Escape itself (the level's pause).
  bool quitOnBackKey = true;

  // Puts the camera where it wants to be at once (used when switching to it).
  void SnapToTarget();

  void Update() override;
  void FixedUpdate() override;

 private:
  engine::Vector3 WantedPosition() const;
};

}  // namespace tidewing
