/*
 * Batches 2D triangles into a shared vertex array, a shared index array and a list of commands,
 * each covering a run of indices with one texture and scissor. Quads take the same path as
 * triangles, so they get the same checks and merging.
 */
#include "engine/core/log.h"
#include "engine/render/render.h"

namespace engine::render {

void DrawList2D::AddTriangles(const std::shared_ptr<Texture>& texture, const Vertex2D* vertices,
                              size_t vertexCount, const uint32_t* indices, size_t indexCount,
                              ScissorRect scissor) {
  if (!vertices || !indices || vertexCount == 0 || indexCount == 0) return;
  if (indexCount % 3 != 0) {
    Log::Error("DrawList2D: {} indices do not make whole triangles", indexCount);
    return;
  }
  // Runs before anything is appended, so a rejected call leaves the list unchanged.
  for (size_t i = 0; i < indexCount; ++i) {
    if (indices[i] >= vertexCount) {
      Log::Error("DrawList2D: index {} is out of range ({} vertices)", indices[i], vertexCount);
      return;
    }
  }
  // Incoming indices count from zero: with 10 vertices stored, index 2 becomes 12.
  const auto base = static_cast<uint32_t>(vertices_.size());
  vertices_.insert(vertices_.end(), vertices, vertices + vertexCount);
  const auto first = static_cast<uint32_t>(indices_.size());
  for (size_t i = 0; i < indexCount; ++i) indices_.push_back(base + indices[i]);
  // Only the last command can grow, because its index run ends where the new one starts.
  if (!commands_.empty() && commands_.back().texture == texture && commands_.back().scissor == scissor) {
    commands_.back().indexCount += static_cast<uint32_t>(indexCount);
    return;
  }
  commands_.push_back({texture, scissor, first, static_cast<uint32_t>(indexCount)});
}

void DrawList2D::AddQuad(const std::shared_ptr<Texture>& texture, Vector2 min, Vector2 max, Vector2 uvMin,
                         Vector2 uvMax, const Color& color, ScissorRect scissor) {
  const Vertex2D v[4] = {{{min.x, min.y}, {uvMin.x, uvMin.y}, color},
                         {{max.x, min.y}, {uvMax.x, uvMin.y}, color},
                         {{max.x, max.y}, {uvMax.x, uvMax.y}, color},
                         {{min.x, max.y}, {uvMin.x, uvMax.y}, color}};
  const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
  AddTriangles(texture, v, 4, idx, 6, scissor);
}

// Cleared together, since commands refer to index positions and indices to vertex positions.
void DrawList2D::Clear() {
  vertices_.clear();
  indices_.clear();
  commands_.clear();
}

}  // namespace engine::render
