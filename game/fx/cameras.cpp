/*
 * Moves two kinds of camera after a target. The level camera works once per frame in LateUpdate:
 * the pinch first changes startingDistance, the pose is then computed from it, and the see-through
 * ray starts from that new position. The chase camera closes part of the gap to its wanted pose in
 * each FixedUpdate, while SnapToTarget takes it there in one go. Both do nothing while they have
 * no target.
 */
#include "game/fx/cameras.h"

#include <algorithm>

#include "engine/input/devices.h"
#include "engine/physics/physics.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_system.h"

namespace tidewing {

using engine::Quaternion;
using engine::Time;
using engine::Transform;
using engine::Vector3;
namespace math = engine::math;

namespace {

// Tests rawPosition rather than the current position. With no engine or no UI system the answer is
// false, so the touch counts for the pinch.
bool StartedOnCanvasControl(const engine::Touch& touch) {
  if (!engine::Engine::Exists()) return false;
  auto* ui = engine::Engine::Current().FindSubsystem<engine::ui::UISystem>();
  return ui && ui->Raycast(touch.rawPosition) != nullptr;
}

// Recolours one renderer: the object's own, or else one found among its children. The colour
// replaces the material's whole colour, and an alpha of 1 also puts back the shader's own render
// queue.
void SetSeeThrough(Transform* object, const engine::Color& color) {
  if (!object) return;
  engine::GameObject& o = object->gameObject();
  engine::Renderer* r = o.GetComponent<engine::Renderer>();
  if (!r) r = o.GetComponentInChildren<engine::Renderer>();
  if (!r) return;
  std::shared_ptr<engine::Material> m = r->material();
  if (!m) return;
  m->SetColor(color);
  // An opaque material would ignore the alpha.
  m->SetRenderQueue(color.a < 1.0f ? engine::RenderQueue::Transparent : m->shader()->renderQueue());
}

bool HasRenderer(const engine::GameObject& o) {
  return o.GetComponent<engine::Renderer>() || o.GetComponentInChildren<engine::Renderer>();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// MobileARPGCameraController

void MobileARPGCameraController::Start() {
  myTransform = &transform();
  if (Transform* t = target.get()) {
    transform().SetPosition(t->position());
  } else {
    engine::Log::Warning("No taget added, please add target Game object ");
  }
  // The heading is taken once here. Turning the rig later has no lasting effect, because
  // LateUpdate sets the rotation from camXAngle and y again.
  y = transform().eulerAngles().y;
}

void MobileARPGCameraController::LateUpdate() {
  Transform* t = target.get();
  if (!t) return;
  float dt = Time::deltaTime();
  PinchZoom(dt);

  Quaternion rotation = math::Euler(camXAngle, y, 0.0f);
  // Steps back from the aim point along the view direction. With pitch 45, heading 0, distance 10
  // and targetHeight 2, the rig sits 7.07 behind the target and 7.07 + 2 = 9.07 above it.
  Vector3 position = t->position() - (rotation * Vector3(0.0f, 0.0f, 1.0f)) * startingDistance +
                     Vector3(0.0f, targetHeight, 0.0f);
  transform().SetPositionAndRotation(position, rotation);

  if (fadeObjects) SeeThrough();
}

void MobileARPGCameraController::PinchZoom(float dt) {
  if (!pinchZoom) {
    prevDistance = 0.0f;
    return;
  }
  // Only touches that did not start on a control take part.
  const auto& isControl = touchStartedOnControl ? touchStartedOnControl : StartedOnCanvasControl;
  const engine::Touch* fingers[2] = {nullptr, nullptr};
  int count = 0;
  for (const engine::Touch& touch : engine::Input::touches()) {
    if (isControl(touch)) continue;
    if (count < 2) fingers[count] = &touch;
    // Counting goes on past two so that a third free finger stops the zoom instead of being
    // ignored.
    ++count;
  }
  if (count != 2) {
    prevDistance = 0.0f;
    return;
  }
  float d = glm::distance(fingers[0]->position, fingers[1]->position);
  // Zero means there is no earlier measurement, so the first frame of a pinch only records the
  // distance. Only the sign of the change matters after that: at zoomSpeed 20 a frame of 0.02 s
  // moves the camera 0.4 units, however fast the fingers go.
  if (prevDistance != 0.0f) {
    if (prevDistance - d > 0.0f) {
      // Fingers closing: the camera moves away.
      startingDistance = std::min(startingDistance + dt * zoomSpeed, maxDistance);
    } else if (prevDistance - d < 0.0f) {
      startingDistance = std::max(startingDistance - dt * zoomSpeed, minDistance);
    }
  }
  prevDistance = d;
}

void MobileARPGCameraController::SeeThrough() {
  Transform* t = target.get();
  Vector3 from = transform().position();
  Vector3 direction = math::Normalized(t->position() - from);
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(from, direction, hit, maxDistance)) return;
  if (!hit.collider) return;
  engine::GameObject* object = &hit.collider->gameObject();
  bool seeThroughLayer =
      std::find(layersToTransparent.begin(), layersToTransparent.end(), object->layer) != layersToTransparent.end();
  if (seeThroughLayer) {
    // Restoring the earlier object before fading the new one keeps at most one object faded. If
    // both are the same object, the second call wins and it stays faded.
    if (prevHit) SetSeeThrough(prevHit.get(), engine::Color(1.0f));
    if (HasRenderer(*object)) {
      prevHit = &object->transform();
      SetSeeThrough(prevHit.get(), engine::Color(1.0f, 1.0f, 1.0f, alpha));
    }
  } else if (prevHit) {
    SetSeeThrough(prevHit.get(), engine::Color(1.0f));
    prevHit = nullptr;
  }
}

// ---------------------------------------------------------------------------------------------------------------
// SmoothFollow

Vector3 SmoothFollow::WantedPosition() const { return target->TransformPoint(Vector3(0.0f, height, -distance)); }

void SmoothFollow::SnapToTarget() {
  Transform* t = target.get();
  if (!t) return;
  Vector3 position = WantedPosition();
  transform().SetPositionAndRotation(position, math::LookRotation(t->position() - position, t->up()));
}

void SmoothFollow::FixedUpdate() {
  Transform* t = target.get();
  if (!t) return;
  float step = Time::deltaTime();
  Transform& self = transform();
  // The step is a share of the remaining gap: damping 5 with a step of 0.02 s covers 10% of it, so
  // the camera slows as it gets near.
  Vector3 position = math::Lerp(self.position(), WantedPosition(), step * damping);
  self.SetPosition(position);
  // Looks from the position just set, not the old one. Using the target's up makes the camera bank
  // with it.
  Quaternion look = math::LookRotation(t->position() - position, t->up());
  self.SetRotation(smoothRotation ? math::Slerp(self.rotation(), look, step * rotationDamping) : look);
}

void SmoothFollow::Update() {
  if (quitOnBackKey && engine::Input::GetKeyDown(engine::KeyCode::Escape)) engine::Engine::Current().Quit();
}

}  // namespace tidewing
