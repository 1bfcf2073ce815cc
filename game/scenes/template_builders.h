// Building blocks of the game's templates: child objects, template roots, the fighter's body and model, the
// shared particle materials and the particle effects the weapons and planes carry.
#pragma once

#include <memory>

#include "engine/core/math.h"

namespace engine {
class AudioClip;
class GameObject;
class Material;
class MeshRenderer;
class ParticleSystem;
class Transform;
struct FloatRange;
}  // namespace engine

namespace tidewing {

// The layer called `name`, or the default layer 0 when it is not registered.
int LayerOf(const char* name);

// A child of `parent` at `localPosition`, on the parent's layer.
engine::GameObject& Child(engine::GameObject& parent, const char* name,
                          const engine::Vector3& localPosition = engine::Vector3(0.0f));
// A part of a plane: a child on the parent's layer and with its tag, so that hits on it count for the plane.
engine::GameObject& PlanePart(engine::GameObject& parent, const char* name,
                              const engine::Vector3& localPosition = engine::Vector3(0.0f));

// The root of a template, tagged. The resource loaders come first: the pool may build a template before
// anything else loaded.
engine::GameObject& TemplateRoot(const char* name, const char* tag);

// The root of a fighter on `layer`: a rigid body without gravity or drag whose rotation the physics never
// turns; it is moved only through its velocity.
engine::GameObject& FighterRoot(const char* name, const char* tag, const char* layer);
// The fighter's shadow on the sea, as its last child: the hit points look for the body's renderer among the
// children first to last.
void AddPlaneShadow(engine::GameObject& root);
// The fighter's mesh on `holder`, drawn with `skin`.
engine::MeshRenderer& FighterModel(engine::GameObject& holder, std::shared_ptr<engine::Material> skin);

// A MyTrail ribbon behind each wing tip of the fighter's model on `holder`, in `colour` fading to nothing.
void AddWingTipTrails(engine::GameObject& holder, const engine::Color& colour);

// Particle materials, one per shader, texture and tint, shared while any template uses them.
std::shared_ptr<engine::Material> ParticleMaterial(const char* shader, const char* texture,
                                                   const engine::Color& tint);
std::shared_ptr<engine::Material> Additive(const char* texture,
                                           const engine::Color& tint = engine::Color(0.5f, 0.5f, 0.5f, 0.5f));
std::shared_ptr<engine::Material> AlphaBlended(const char* texture,
                                               const engine::Color& tint = engine::Color(0.5f, 0.5f, 0.5f,
                                                                                         0.5f));

std::shared_ptr<engine::AudioClip> Clip(const char* path);

// A one-shot burst: `count` particles at the start of a cycle that does not loop; every spawn from the pool
// plays it again.
engine::ParticleSystem& Burst(engine::GameObject& go, int count, float duration);
// A steady stream from a cone, `rate` particles a second, that stays where it was emitted: exhaust smoke,
// flames and their smoke.
engine::ParticleSystem& Plume(engine::GameObject& go, float rate, int maxParticles, float radius,
                              float angle);
// Sparks flying out of a point, stretched along their flight.
engine::ParticleSystem& Sparks(engine::GameObject& go, int count, engine::FloatRange speed,
                               engine::FloatRange size, float gravity);
// A single bright flash that grows and fades in a blink.
engine::ParticleSystem& Flash(engine::GameObject& go, const char* texture, float size, float life,
                              const engine::Color& tint);
// The flash emitter at a gun's mouth: one flash per Emit(1) of the launcher, riding with the gun.
engine::ParticleSystem& MuzzleEmitter(engine::Transform& muzzle, float size, const engine::Color& tint);

}  // namespace tidewing
