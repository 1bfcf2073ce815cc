// The player's ring "PlayerRing": a glowing dashed circle on the sea that shows where the player's plane is.
#include "engine/io/resources.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/render/window.h"
#include "game/fx/ring_follower.h"
#include "game/scenes/templates.h"
#include "vellumpaint/engine/vellumpaint_engine.h"

namespace tidewing {

namespace {

constexpr const char* kPlayerRing = "PlayerRing";

std::shared_ptr<engine::Material> GlowMaterial() {
  engine::render::RegisterResourceLoaders();
  auto m = engine::Material::Create("Particles/Additive");
  m->name = "PlayerRing Glow";
  m->SetMainTexture(engine::Resources::Load<engine::Texture>("Textures/DashedGlow"));
  // Each segment of the ring maps the texture once; half of it is one dash, so one dash per segment.
  m->SetMainTextureScale(engine::Vector2(0.5f, 1.0f));
  m->SetColor(engine::Color(0.7f, 0.7f, 0.7f, 1.0f));  // the additive shader doubles it: a bright glow
  return m;
}

// The root follows the plane on the sea; the marker child carries the ring, laid flat 0.25 above the root.
engine::GameObject& BuildPlayerRing() {
  engine::GameObject& root = engine::GameObject::Create(kPlayerRing);
  auto& follow = root.AddComponent<RingFollower>();
  engine::GameObject& marker = engine::GameObject::Create("Marker");
  marker.transform().SetParent(&root.transform(), false);
  auto& ring = marker.AddComponent<VellumPaint::CircleLine>();
  // Its own material: the dashes scroll by moving the material's texture offset.
  ring.matGlowLine = GlowMaterial();
  ring.dashSpeed = 0.4f;
  ring.lineColor = engine::Color(0.55f, 0.95f, 1.0f, 1.0f);
  ring.length = 4.5f;  // a little wider than the fighter's 3.2 wingspan
  ring.segments = 40;
  ring.width = 0.45f;
  ring.parent = &root;
  follow.ring = &marker;
  return root;
}

}  // namespace

void RegisterRingTemplates(engine::Engine& engine) {
  engine.RegisterTemplate(kPlayerRing, BuildPlayerRing);
}

engine::GameObject* SpawnPlayerRing() {
  engine::Engine& engine = engine::Engine::Current();
  if (!engine.HasTemplate(kPlayerRing)) RegisterRingTemplates(engine);
  return engine.Instantiate(kPlayerRing, engine::Vector3(0.0f), engine::math::Identity());
}

}  // namespace tidewing
