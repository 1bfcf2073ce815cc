// Flat-shaded triangle meshes and their Wavefront OBJ output.
// Frame: X right, Y up, Z forward (left-handed). Every triangle is stored clockwise seen from outside, so
// cross(b - a, c - a), computed with the usual component formula, points out of the surface.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace assetgen {

struct MeshTri {
  glm::vec3 p[3];
  glm::vec2 uv[3];
  glm::vec3 colour[3];
  glm::vec3 normal;
};

class MeshBuilder {
 public:
  // Texture coordinates of a corner from its position and its face's outward normal.
  using UvFn = std::function<glm::vec2(const glm::vec3& p, const glm::vec3& n)>;
  // Colour of a whole face from its centroid and outward normal (flat colouring).
  using ColourFn = std::function<glm::vec3(const glm::vec3& centroid, const glm::vec3& n)>;

  // Starts an `o` group; faces added afterwards belong to it.
  void Group(const std::string& name);
  void SetUv(UvFn fn) { uv_ = std::move(fn); }
  void SetColour(glm::vec3 c) {
    colour_ = c;
    colourFn_ = nullptr;
  }
  void SetColourFn(ColourFn fn) { colourFn_ = std::move(fn); }

  // Adds a triangle; `outward` is any direction on the outer side: the corners are reordered to match it.
  // Degenerate triangles are dropped.
  void Tri(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 outward);
  // Adds the quad a-b-c-d (corners in order around its rim) as two triangles.
  void Quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 outward);
  // As Tri and Quad, with explicit texture coordinates per corner (the UV function is not used).
  void TriUv(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec2 ua, glm::vec2 ub, glm::vec2 uc,
             glm::vec3 outward);
  void QuadUv(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec2 ua, glm::vec2 ub, glm::vec2 uc,
              glm::vec2 ud, glm::vec3 outward);
  // Triangles whose outward side is away from `inside` (for convex-ish parts).
  void TriAway(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 inside);
  void QuadAway(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 inside);

  // Moves every vertex added so far (all groups): p' = p * scale + offset.
  void Transform(glm::vec3 scale, glm::vec3 offset);
  glm::vec3 Min() const;
  glm::vec3 Max() const;
  size_t TriangleCount() const { return tris_.size(); }

  // Writes the OBJ text; `vertexColours` appends "r g b" to each `v` line.
  bool WriteObj(const std::filesystem::path& path, const std::string& title, bool vertexColours,
                std::string* error) const;
  std::string ToObj(const std::string& title, bool vertexColours) const;

 private:
  struct GroupStart {
    std::string name;
    size_t first;
  };
  void Add(glm::vec3 a, glm::vec3 b, glm::vec3 c, const glm::vec2* uv, glm::vec3 outward);
  std::vector<MeshTri> tris_;
  std::vector<GroupStart> groups_;
  UvFn uv_;
  ColourFn colourFn_;
  glm::vec3 colour_{1.0f};
};

}  // namespace assetgen
