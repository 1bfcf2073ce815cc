// engine/render: triangle meshes, the built-in shapes and the OBJ reader.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/types.h"

namespace engine {

enum class PrimitiveType { Cube, Quad, Plane, Sphere };

// Triangle mesh: per-vertex positions plus optional normals, tangents, texture coordinates and colours (each
// either empty or as long as the vertices), and an index list of triangles (three per triangle, clockwise
// front faces). Plain data: build it on any thread, it is sent to the GPU when first drawn after a change.
class Mesh {
 public:
  Mesh() : id_(NextId()) {}
  explicit Mesh(std::string n) : name(std::move(n)), id_(NextId()) {}
  ~Mesh();
  Mesh(const Mesh& other);
  Mesh& operator=(const Mesh&) = delete;

  std::string name;

  const std::vector<Vector3>& vertices() const { return vertices_; }
  const std::vector<Vector3>& normals() const { return normals_; }
  const std::vector<Vector4>& tangents() const { return tangents_; }
  const std::vector<Vector2>& uv() const { return uv_; }
  const std::vector<Color>& colors() const { return colors_; }
  const std::vector<int>& triangles() const { return triangles_; }
  int vertexCount() const { return static_cast<int>(vertices_.size()); }

  void SetVertices(std::vector<Vector3> v);
  void SetNormals(std::vector<Vector3> n);
  void SetTangents(std::vector<Vector4> t);
  void SetUVs(std::vector<Vector2> uv);
  void SetColors(std::vector<Color> c);
  // Indices must be below vertexCount when drawn; a mesh with bad indices is skipped with one error line.
  void SetTriangles(std::vector<int> t);
  // Removes every vertex, index and channel (the name and the dynamic flag stay).
  void Clear();
  // Trade a channel with the caller's list: the mesh takes `v` and hands back its old list, capacity and all,
  // so a mesh rebuilt every frame reuses two sets of buffers instead of allocating new ones.
  void SwapVertices(std::vector<Vector3>& v);
  void SwapUVs(std::vector<Vector2>& uv);
  void SwapColors(std::vector<Color>& c);
  void SwapTriangles(std::vector<int>& t);

  // Smooth normals from the triangles (area weighted), outward for clockwise front faces.
  void RecalculateNormals();
  // Tangents (xyz, w = handedness) from positions, normals and texture coordinates.
  void RecalculateTangents();
  void RecalculateBounds();
  // Hint that the mesh changes often (uploaded into a streaming buffer).
  void MarkDynamic() { dynamic_ = true; }
  bool isDynamic() const { return dynamic_; }
  // Accepted for familiarity; the mesh is already in its final form.
  void Optimize() {}

  // Local-space bounds, set by RecalculateBounds (and by SetVertices).
  render::Bounds bounds;

  uint64_t id() const { return id_; }
  uint64_t version() const { return version_; }

  // Built-in shapes with normals and texture coordinates: a unit cube, a unit quad facing -Z (toward a
  // default camera), a 10 x 10 plane facing +Y, a sphere of diameter 1.
  static std::shared_ptr<Mesh> CreatePrimitive(PrimitiveType type);
  // A `cells` x `cells` grid of size x size facing +Y, centred on the origin (the ocean surface).
  static std::shared_ptr<Mesh> CreateGrid(float size, int cells);
  // Wavefront OBJ subset: v (with optional r g b vertex colours), vt, vn, f (triangles, quads and polygons,
  // with v, v/vt, v//vn, v/vt/vn and negative indices), o/g (merged into one mesh). Null and an error line on
  // failure.
  static std::shared_ptr<Mesh> LoadObj(const std::filesystem::path& path);
  static std::shared_ptr<Mesh> ParseObj(std::string_view text, std::string_view name = "mesh");

 private:
  friend class render::Device;
  static uint64_t NextId();
  void Touch() { ++version_; }
  std::vector<Vector3> vertices_;
  std::vector<Vector3> normals_;
  std::vector<Vector4> tangents_;
  std::vector<Vector2> uv_;
  std::vector<Color> colors_;
  std::vector<int> triangles_;
  bool dynamic_ = false;
  uint64_t id_;
  uint64_t version_ = 1;
  // The GPU copy: a slot in the device's mesh table, valid while the device generation matches.
  mutable uint32_t gpuSlot_ = 0;
  mutable uint32_t gpuGeneration_ = 0;
};

}  // namespace engine
