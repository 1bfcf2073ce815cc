// engine/render: cameras, the components that draw the scene from their transform.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/types.h"

namespace engine {

enum class CameraClearFlags { SolidColor, Depth, Nothing };

// Renders the layers in `cullingMask` (bit 1 << GameObject::layer) from its transform, looking along +Z.
// Several cameras draw in increasing `depth` (ties in creation order) into the same screen.
class Camera : public Component {
 public:
  bool orthographic = false;
  float fieldOfView = 60.0f;      // vertical, degrees
  float orthographicSize = 5.0f;  // half the view height in world units
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
  float depth = 0.0f;
  uint32_t cullingMask = 0xFFFFFFFFu;
  // Normalised viewport: x, y, width, height in 0..1 of the screen (origin bottom-left).
  Vector4 rect{0.0f, 0.0f, 1.0f, 1.0f};

  // The first enabled camera whose object is tagged "MainCamera"; null when there is none.
  static Camera* main();
  // Enabled cameras in drawing order.
  static std::vector<Camera*> allCameras();

  float aspect() const;
  // Pixel rectangle of the viewport on the screen.
  Vector4 pixelRect() const;
  // The engine-frame view (world to camera, +Z forward) and the GL projection with the Z flip folded in.
  Matrix4 worldToCameraMatrix() const;
  Matrix4 projectionMatrix() const;
  Matrix4 viewProjectionMatrix() const;  // GL clip space from world space
  // Screen points are pixels from the bottom-left; z is the distance along the view direction.
  Vector3 WorldToScreenPoint(const Vector3& world) const;
  Vector3 WorldToViewportPoint(const Vector3& world) const;
  Vector3 ScreenToWorldPoint(const Vector3& screen) const;
  Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
  render::Ray ScreenPointToRay(const Vector2& screen) const;
  render::Ray ViewportPointToRay(const Vector2& viewport) const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class render::RenderSystem;
  uint64_t order_ = 0;
};

}  // namespace engine
