// engine/render: the components that draw a mesh with a material (MeshFilter, Renderer, MeshRenderer) and
// primitive objects made of them.
#pragma once

#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/types.h"

namespace engine {

// Holds the mesh a MeshRenderer on the same object draws.
class MeshFilter : public Component {
 public:
  // The shared mesh (may be null).
  const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
  void SetSharedMesh(std::shared_ptr<Mesh> m) { mesh_ = std::move(m); }
  void SetMesh(std::shared_ptr<Mesh> m) { mesh_ = std::move(m); }
  // The mesh to edit: creates an empty one when there is none.
  std::shared_ptr<Mesh> mesh();

 private:
  std::shared_ptr<Mesh> mesh_;
};

// Something drawn with one material. `enabled` (the component flag) switches drawing on and off.
class Renderer : public Component {
 public:
  // The material as shared with others (may be null: nothing is drawn).
  const std::shared_ptr<Material>& sharedMaterial() const { return material_; }
  void SetSharedMaterial(std::shared_ptr<Material> m) {
    material_ = std::move(m);
    instanced_ = false;
  }
  // This renderer's own material: the first call replaces a shared material by a copy used by this renderer
  // alone, so that changing it leaves other objects alone.
  std::shared_ptr<Material> material();
  void SetMaterial(std::shared_ptr<Material> m) { SetSharedMaterial(std::move(m)); }

  // Lower draws first within the transparent queues.
  int sortingOrder = 0;

  // World-space bounds (empty box at the position when there is nothing to draw).
  virtual render::Bounds bounds() const;

  // The next frame first draws every renderer and particle system of the loaded scenes once, parked
  // (inactive) ones too and opaque materials see-through as well, and clears that away: the driver builds its
  // code for each draw state then, not at the state's first sight in play. Scene loads ask for it themselves;
  // call it again after parking more objects.
  static void WarmDrawStates();

  void OnEnable() override;
  void OnDisable() override;

 private:
  std::shared_ptr<Material> material_;
  bool instanced_ = false;
};

// Draws the mesh of the MeshFilter on its object.
class MeshRenderer : public Renderer {
 public:
  render::Bounds bounds() const override;
};

namespace render {

// A new object with a MeshFilter holding the primitive and a MeshRenderer with a "Lit" material of `color`.
GameObject& CreatePrimitive(PrimitiveType type, const Color& color = Color(1.0f), std::string name = {});

}  // namespace render

}  // namespace engine
