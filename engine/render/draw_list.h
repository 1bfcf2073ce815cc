// engine/render: 2D triangles drawn over the 3D picture (the UI and overlays draw through it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace engine::render {

// Screen-space triangle vertex: pixels from the bottom-left, texture coordinates, colour (multiplies the
// texel).
struct Vertex2D {
  Vector2 position;
  Vector2 uv;
  Color color;
};

// Pixel rectangle (origin bottom-left); a width or height below 0 means no clipping.
struct ScissorRect {
  int x = 0, y = 0, width = -1, height = -1;
  bool enabled() const { return width >= 0 && height >= 0; }
  bool operator==(const ScissorRect&) const = default;
};

// 2D triangles drawn over the 3D picture with alpha blending, no depth test, in submission order. Runs that
// share texture and scissor are merged into one draw call.
class DrawList2D {
 public:
  struct Command {
    std::shared_ptr<Texture> texture;  // null: plain colour
    ScissorRect scissor;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
  };

  // Indices refer to `vertices` (0-based, per call); out-of-range indices drop the whole call with an error.
  void AddTriangles(const std::shared_ptr<Texture>& texture, const Vertex2D* vertices, size_t vertexCount,
                    const uint32_t* indices, size_t indexCount, ScissorRect scissor = {});
  // An axis-aligned rectangle from min to max (pixels) showing the texture area uvMin..uvMax.
  void AddQuad(const std::shared_ptr<Texture>& texture, Vector2 min, Vector2 max, Vector2 uvMin,
               Vector2 uvMax, const Color& color, ScissorRect scissor = {});
  void Clear();
  bool empty() const { return commands_.empty(); }

  const std::vector<Vertex2D>& vertices() const { return vertices_; }
  const std::vector<uint32_t>& indices() const { return indices_; }
  const std::vector<Command>& commands() const { return commands_; }

 private:
  std::vector<Vertex2D> vertices_;
  std::vector<uint32_t> indices_;
  std::vector<Command> commands_;
};

// Called in the Render phase after the 3D cameras, every frame (headless too), in increasing `order`. The
// list given is drawn as soon as the callback returns, so a later overlay lies on top. With `hasGL` the
// frame's framebuffer is bound (render size, viewport set) and a back end may issue its own GL calls.
struct OverlayContext {
  DrawList2D& drawList;
  int width;
  int height;
  bool hasGL;
};
using OverlayId = int;
OverlayId AddOverlay(int order, std::function<void(OverlayContext&)> draw);
void RemoveOverlay(OverlayId id);

}  // namespace engine::render
