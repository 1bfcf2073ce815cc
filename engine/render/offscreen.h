// engine/render: off-screen rendering (render_target.cpp). Meshes drawn into a texture outside the scene's
// cameras, through a camera given as a matrix, with their own lights and ambient colour. The picture is read
// back into the texture's pixels, so this is for occasional renders (previews, thumbnails), not every frame.
#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace engine::render {

struct OffscreenLight {
  Vector3 direction{0.0f, 0.0f, 1.0f};  // the way the light travels
  Color color{1.0f};                    // colour x intensity
};

struct OffscreenView {
  Matrix4 viewProjection{1.0f};  // GL clip space from world space, as Camera::viewProjectionMatrix
  Vector3 cameraPosition{0.0f};
  Color clearColor{0.0f};  // every pixel starts as this colour
  Color ambient{0.0f};
  std::vector<OffscreenLight> lights;  // the first four count
  bool cullBackFaces = true;
};

struct OffscreenItem {
  const Mesh* mesh = nullptr;
  const Material* material = nullptr;  // null: not drawn
  Matrix4 model{1.0f};
};

// The view-projection of an orthographic camera at `position` looking along rotation x +Z, with the half
// height `orthographicSize` and width / height `aspect` (the matrix Camera builds for the same settings).
Matrix4 OrthographicViewProjection(const Vector3& position, const Quaternion& rotation,
                                   float orthographicSize, float aspect, float nearClip, float farClip);

// Draws `items` into `target` at the texture's size: opaque ones first, then transparent, then additive, each
// group in the order given, with the blending and depth rules of the scene's queues. False when there is no
// GL context (headless, or before OpenWindow): the texture is left as it was.
bool RenderToTexture(Texture& target, const OffscreenView& view, const std::vector<OffscreenItem>& items);

}  // namespace engine::render
