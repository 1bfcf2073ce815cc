/*
 * Assembles game objects in code: tagged roots, fighters with a rigid body, nested parts and
 * preset particle systems. Nested objects are made by Child, which copies the parent's layer, so a
 * parent needs its layer before its children are added. Sparks and Flash start from Burst and
 * adjust its settings, and their materials come from ParticleMaterial through Additive. That
 * function's cache is the one piece of state kept between calls; it does not keep materials alive,
 * so they last as long as their users hold them.
 */
#include "game/scenes/template_builders.h"

#include <map>
#include <string>
#include <string_view>

#include "engine/audio/audio.h"
#include "engine/io/resources.h"
#include "engine/physics/physics.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/render/window.h"
#include "game/fx/plane_shadow.h"
#include "game/fx/my_trail.h"
#include "game/scenes/fx_tuning.h"

namespace tidewing {

using engine::Color;
using engine::GameObject;
using engine::ParticleSystem;

int LayerOf(const char* name) {
  int layer = engine::Layers::NameToLayer(name);
  return layer < 0 ? 0 : layer;
}

GameObject& Child(GameObject& parent, const char* name, const engine::Vector3& localPosition) {
  GameObject& o = GameObject::Create(name);
  o.transform().SetParent(&parent.transform(), false);
  o.transform().SetLocalPosition(localPosition);
  // Copied once, so a later change to the parent's layer does not reach children already made.
  o.layer = parent.layer;
  return o;
}

GameObject& PlanePart(GameObject& parent, const char* name, const engine::Vector3& localPosition) {
  GameObject& o = Child(parent, name, localPosition);
  // Child leaves the tag alone, so the shadow, wing tips and muzzle flashes made with it do not
  // take the plane's tag.
  o.tag = parent.tag;
  return o;
}

GameObject& TemplateRoot(const char* name, const char* tag) {
  engine::render::RegisterResourceLoaders();
  GameObject& root = GameObject::Create(name);
  root.tag = tag;
  return root;
}

GameObject& FighterRoot(const char* name, const char* tag, const char* layer) {
  GameObject& root = TemplateRoot(name, tag);
  root.layer = LayerOf(layer);
  auto& body = root.AddComponent<engine::Rigidbody>();
  body.useGravity = false;
  body.freezeRotation = true;
  body.drag = 0.0f;
  return root;
}

void AddPlaneShadow(GameObject& root) {
  GameObject& shadow = Child(root, "Shadow");
  shadow.AddComponent<PlaneShadow>();
  shadow.AddComponent<engine::MeshFilter>().SetSharedMesh(engine::Mesh::CreatePrimitive(engine::PrimitiveType::Quad));
  shadow.AddComponent<engine::MeshRenderer>().SetSharedMaterial(
      AlphaBlended("Textures/ShadowBlob", Color(0.5f, 0.5f, 0.5f, 0.3f)));
}

engine::MeshRenderer& FighterModel(GameObject& holder, std::shared_ptr<engine::Material> skin) {
  holder.AddComponent<engine::MeshFilter>().SetSharedMesh(
      engine::Resources::Load<engine::Mesh>("Models/Fighter"));
  auto& renderer = holder.AddComponent<engine::MeshRenderer>();
  renderer.SetSharedMaterial(std::move(skin));
  return renderer;
}

void AddWingTipTrails(GameObject& holder, const Color& colour) {
  namespace fx = tuning::fx;
  const std::shared_ptr<engine::Material> look = AlphaBlended("Textures/Trail");
  for (float side : {-1.0f, 1.0f}) {
    GameObject& tip = Child(holder, side < 0.0f ? "WingTipLeft" : "WingTipRight",
                            engine::Vector3(side * fx::kWingTip.x, fx::kWingTip.y, fx::kWingTip.z));
    // The ribbon spreads across the tip's up axis: turned onto the wing, it lies flat, seen from above.
    tip.transform().SetLocalEulerAngles(engine::Vector3(0.0f, 0.0f, 90.0f));
    auto& trail = tip.AddComponent<MyTrail>();
    trail.material = look;
    trail.lifeTime = fx::kTrailLife;
    // The end keeps the same red, green and blue and drops only alpha, so the ribbon fades without
    // changing hue.
    trail.colors = {colour, Color(colour.r, colour.g, colour.b, 0.0f)};
    trail.widths = {fx::kTrailWidthAtWing, fx::kTrailWidthAtEnd};
    trail.maxAngle = fx::kTrailMaxAngle;
    trail.maxVertexDistance = fx::kTrailMaxVertexDistance;
  }
}

namespace {
// The particle material cache's key. Lookups compare views, so a template build that finds its material
// (every run builds the player's plane again) allocates nothing for the key.
struct ParticleKey {
  std::string shader, texture;
  Color tint;
};
// Borrows the caller's characters, so it serves one lookup and must not be stored.
struct ParticleKeyView {
  std::string_view shader, texture;
  Color tint;
};
// Orders keys by shader, then texture, then tint; the first difference decides. The operator is a
// template because find compares stored keys with views in both directions. For tints (0.5, 0.5,
// 0.5, 0.3) and (0.5, 0.5, 0.5, 0.5), three channels tie and 0.3 < 0.5 puts the first ahead.
// Channels are compared exactly, so the smallest difference means a separate material.
struct ParticleKeyLess {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    if (int c = std::string_view(a.shader).compare(b.shader)) return c < 0;
    if (int c = std::string_view(a.texture).compare(b.texture)) return c < 0;
    for (int i = 0; i < 4; ++i) {
      if (a.tint[i] != b.tint[i]) return a.tint[i] < b.tint[i];
    }
    return false;
  }
};
}  // namespace

// Callers share the result, so changing it also changes the other effects with that shader,
// texture and tint; ask for another tint instead. Both names must be non-null, since string views
// are built from them.
std::shared_ptr<engine::Material> ParticleMaterial(const char* shader, const char* texture,
                                                   const Color& tint) {
  // Weak pointers let a material be freed with its last user. The entry itself stays, to be
  // refilled at the next request.
  static std::map<ParticleKey, std::weak_ptr<engine::Material>, ParticleKeyLess> cache;
  auto it = cache.find(ParticleKeyView{shader, texture, tint});
  if (it != cache.end()) {
    if (auto m = it->second.lock()) return m;
  }
  auto m = engine::Material::Create(shader);
  m->name = texture;
  m->SetMainTexture(engine::Resources::Load<engine::Texture>(texture));
  m->SetColor("_TintColor", tint);
  // An expired entry has to be assigned, because emplace would leave the existing value untouched.
  // The iterator is still valid: nothing was inserted or erased in between.
  if (it != cache.end()) {
    it->second = m;
  } else {
    cache.emplace(ParticleKey{shader, texture, tint}, m);
  }
  return m;
}

std::shared_ptr<engine::Material> Additive(const char* texture, const Color& tint) {
  return ParticleMaterial("Particles/Additive", texture, tint);
}

std::shared_ptr<engine::Material> AlphaBlended(const char* texture, const Color& tint) {
  return ParticleMaterial("Particles/Alpha Blended", texture, tint);
}

std::shared_ptr<engine::AudioClip> Clip(const char* path) {
  return engine::Resources::Load<engine::AudioClip>(path);
}

ParticleSystem& Burst(GameObject& go, int count, float duration) {
  auto& ps = go.AddComponent<ParticleSystem>();
  ps.loop = false;
  ps.playOnAwake = true;
  ps.duration = duration;
  ps.emissionRate = 0.0f;
  ps.bursts = {{0.0f, count}};
  ps.maxParticles = count;
  ps.simulationSpace = engine::ParticleSpace::World;
  return ps;
}

ParticleSystem& Plume(GameObject& go, float rate, int maxParticles, float radius, float angle) {
  auto& ps = go.AddComponent<ParticleSystem>();
  ps.loop = true;
  ps.playOnAwake = true;
  ps.emissionRate = rate;
  // Has to suit the rate and the lifetime the caller sets: 20 particles a second living 2 seconds
  // need room for about 40, and a lower cap would thin the stream.
  ps.maxParticles = maxParticles;
  ps.shape = engine::ParticleShape::Cone;
  ps.shapeRadius = radius;
  ps.shapeAngle = angle;
  ps.startRotation = engine::FloatRange(0.0f, 360.0f);
  ps.simulationSpace = engine::ParticleSpace::World;
  return ps;
}

ParticleSystem& Sparks(GameObject& go, int count, engine::FloatRange speed, engine::FloatRange size,
                       float gravity) {
  // The 1 second cycle outlasts the longest spark life, 0.6, so the burst dies out within it.
  auto& ps = Burst(go, count, 1.0f);
  ps.shape = engine::ParticleShape::Point;
  ps.startLifetime = engine::FloatRange(0.25f, 0.6f);
  ps.startSpeed = speed;
  ps.startSize = size;
  ps.gravityModifier = gravity;
  ps.drag = 1.0f;
  ps.lengthScale = 0.07f;
  ps.colorOverLifetime = engine::Gradient(Color(1.0f, 0.95f, 0.75f, 1.0f), Color(1.0f, 0.45f, 0.1f, 0.0f));
  ps.material = Additive("Textures/Spark");
  return ps;
}

ParticleSystem& Flash(GameObject& go, const char* texture, float size, float life, const Color& tint) {
  // The life is both the cycle's length and the particle's lifetime, so the two end together.
  auto& ps = Burst(go, 1, life);
  ps.shape = engine::ParticleShape::Point;
  ps.startSpeed = 0.0f;
  ps.startLifetime = life;
  ps.startSize = size;
  ps.startRotation = engine::FloatRange(0.0f, 360.0f);
  ps.sizeOverLifetime = engine::Curve(0.6f, 1.2f);
  ps.colorOverLifetime = engine::Gradient(Color(1.0f, 1.0f, 1.0f, 1.0f), Color(1.0f, 0.7f, 0.4f, 0.0f));
  ps.material = Additive(texture, tint);
  return ps;
}

ParticleSystem& MuzzleEmitter(engine::Transform& muzzle, float size, const Color& tint) {
  GameObject& go = Child(muzzle.gameObject(), "MuzzleFlash");
  auto& ps = go.AddComponent<ParticleSystem>();
  ps.playOnAwake = false;
  ps.loop = false;
  ps.emissionRate = 0.0f;
  // Flashes live 0.06 seconds, so four are alive at once only when the gun fires at about 67 shots
  // a second.
  ps.maxParticles = 4;
  ps.shape = engine::ParticleShape::Point;
  ps.startSpeed = 0.0f;
  ps.startLifetime = 0.06f;
  ps.startSize = size;
  ps.startRotation = engine::FloatRange(0.0f, 360.0f);
  ps.simulationSpace = engine::ParticleSpace::Local;
  ps.sizeOverLifetime = engine::Curve(1.0f, 0.5f);
  ps.material = Additive("Textures/MuzzleFlash", tint);
  return ps;
}

}  // namespace tidewing
