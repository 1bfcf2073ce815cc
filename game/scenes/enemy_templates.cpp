// The enemy side of a level: the fighter "EnemyPlane" that EnemyManager spawns through the pool.
#include <memory>

#include "engine/audio/audio.h"
#include "engine/io/resources.h"
#include "engine/kit/kit.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "game/combat/ai_damage_manager.h"
#include "game/combat/plane_ai_banking.h"
#include "game/combat/plane_ai_controller.h"
#include "game/combat/plane_body.h"
#include "game/combat/safe_point_chooser.h"
#include "game/core/static_config.h"
#include "game/scenes/templates.h"
#include "game/weapons/weapon_system.h"

namespace tidewing {

using engine::Color;
using engine::GameObject;
using engine::Vector3;

namespace {

// Steering tuning (mass 1, so a force limit is an acceleration limit). Near the player (normal limits 30/30)
// the enemy turns on a circle of about 30 units, far away (50/50) on one of 50: wide arcs that the player,
// who turns on an 11-unit circle at 24 units per second, can cut inside of, while the enemy is faster in a
// straight line. Pursuit leads the player by up to 2 s, so a far enemy comes in across the player's path
// rather than trailing it. Evasion looks only 0.4 s ahead: an enemy inside the run-out distance breaks away
// late, from where the player is about to be, and sweeps past close by (on screen, guns firing) instead of
// turning away out of sight. Over six 10-minute autoplays a 1.5 s lead and a 0.8 s look-ahead gave runs of
// 157 s and 3.5 kills a minute; these give 115 s and 5.5. Holding the speed weighs as much as turning: a
// reversal bleeds the speed to about 7 (8 at the boost limits), a short swing round. More weight would keep
// the planes faster in a reversal, but would widen the circles a plane flies round a point it seeks past the
// reach of a safe point's trigger (12.5 units at the boost limits now, 22 at double weight, against 8 + 6):
// planes sent back to a safe point would circle it for ever.
constexpr float kMass = 1.0f;
constexpr float kPursuitPrediction = 2.0f;
constexpr float kEvasionPrediction = 0.4f;
// Below this a plane slowed by a hard turn gets an extra push forward.
constexpr float kMinimumSpeed = 18.0f;
// The obstacle sensor: a little larger than the plane, so the turn-away starts just before the body reaches
// a building or the boundary; it stays clear of the sea and the ceiling at the flying height, and with a safe
// point's radius of 8 it meets the point from 14 units, outside the circles a seeking plane settles on.
constexpr float kSensorRadius = 6.0f;
// The body's box, a little inside the model (wingspan 3.2, length 3).
const Vector3 kBodyBox(2.6f, 0.7f, 2.6f);

int LayerOf(const char* name) {
  int layer = engine::Layers::NameToLayer(name);
  return layer < 0 ? 0 : layer;
}

GameObject& Child(GameObject& parent, const char* name, const Vector3& localPosition) {
  GameObject& o = GameObject::Create(name);
  o.transform().SetParent(&parent.transform(), false);
  o.transform().SetLocalPosition(localPosition);
  o.layer = parent.layer;
  o.tag = parent.tag;
  return o;
}

// The fighter's mesh with a dark red skin, so that enemies never look like a plane the player can own.
std::shared_ptr<engine::Material> EnemySkin() {
  static std::weak_ptr<engine::Material> cache;
  if (auto m = cache.lock()) return m;
  auto m = engine::Material::Create("Lit");
  m->name = "EnemyNormal";
  m->SetMainTexture(engine::Resources::Load<engine::Texture>("PlaneTextures/Plane_5"));
  m->SetColor(Color(1.0f, 0.42f, 0.36f, 1.0f));
  cache = m;
  return m;
}

std::shared_ptr<engine::Material> EnemyHitFlash() {
  static std::weak_ptr<engine::Material> cache;
  if (auto m = cache.lock()) return m;
  auto m = engine::Material::Copy(*EnemySkin());
  m->name = "EnemyGetHit";
  m->SetColor(Color(2.2f, 1.6f, 1.3f, 1.0f));  // a white-hot flash over the same skin
  cache = m;
  return m;
}

GameObject& BuildEnemyPlane() {
  engine::render::RegisterResourceLoaders();
  GameObject& root = GameObject::Create("EnemyPlane");
  root.tag = StaticConfig::ENEMY_TAG;
  root.layer = LayerOf(StaticConfig::ENEMY_LAYER);

  // Carries the colliders, which are all triggers: the plane is moved by its steering, never pushed, and only
  // falls when a crash turns gravity on.
  auto& body = root.AddComponent<engine::Rigidbody>();
  body.useGravity = false;
  body.freezeRotation = true;
  body.drag = 0.0f;
  auto& sensor = root.AddComponent<engine::SphereCollider>();
  sensor.isTrigger = true;
  sensor.radius = kSensorRadius;

  auto& vehicle = root.AddComponent<engine::AutonomousVehicle>();
  vehicle.mass = kMass;
  vehicle.radius = 1.6f;
  vehicle.maxSpeed = 30.0f;
  vehicle.maxForce = 30.0f;
  vehicle.initialSpeed = 0.0f;  // at a spawn the first heading comes from the steering: towards the player
  auto& pursuit = root.AddComponent<engine::PursuitBehaviour>();
  pursuit.maxPredictionTime = kPursuitPrediction;
  auto& evasion = root.AddComponent<engine::EvasionBehaviour>();
  evasion.maxPredictionTime = kEvasionPrediction;
  evasion.SetEnabled(false);
  auto& seek = root.AddComponent<engine::SeekPointBehaviour>();
  seek.SetEnabled(false);
  auto& minimum = root.AddComponent<engine::MinimumSpeedBehaviour>();
  minimum.minimumSpeed = kMinimumSpeed;
  auto& holdSpeed = root.AddComponent<engine::TargetSpeedBehaviour>();
  holdSpeed.targetSpeed = 30.0f;

  auto& gun = root.AddComponent<WeaponSystem>();
  GameObject& muzzle = Child(root, "Gun", Vector3(0.0f, 0.0f, 1.6f));
  SetUpEnemyGun(gun, muzzle.transform());

  // The visual body: banks and spins; its box is what bullets and the player's plane hit.
  GameObject& planeBody = Child(root, "PlaneBody", Vector3(0.0f));
  auto& box = planeBody.AddComponent<engine::BoxCollider>();
  box.isTrigger = true;
  box.size = kBodyBox;
  box.center = Vector3(0.0f, 0.2f, 0.0f);
  planeBody.AddComponent<PlaneBody>().layer =
      engine::LayerMask::FromLayer(LayerOf(StaticConfig::BUILDING_COLLIDER_LAYER));
  planeBody.AddComponent<engine::MeshFilter>().SetSharedMesh(
      engine::Resources::Load<engine::Mesh>("Models/Fighter"));
  auto& renderer = planeBody.AddComponent<engine::MeshRenderer>();
  renderer.SetSharedMaterial(EnemySkin());

  // The engine's drone, heard only nearby so that five enemies do not drown the player's own.
  auto& engineSound = root.AddComponent<engine::AudioSource>();
  engineSound.clip = engine::Resources::Load<engine::AudioClip>("Sounds/Engine");
  engineSound.loop = true;
  engineSound.volume = 0.35f;
  engineSound.pitch = 1.15f;
  engineSound.spatialBlend = 1.0f;
  engineSound.minDistance = 6.0f;
  engineSound.maxDistance = 60.0f;
  engineSound.playOnAwake = true;

  // Five hits of the player's gun bring it down; flashes, hit sounds, fire below half health, the explosion.
  auto& damage = root.AddComponent<AIDamageManager>();
  damage.hp = 100;
  damage.getHitMat = EnemyHitFlash();
  damage.bodyRender = &renderer;
  SetUpEnemyDamage(damage);

  // Before the controller, so that it banks on this frame's turn.
  root.AddComponent<PlaneAIBanking>();
  auto& ai = root.AddComponent<PlaneAIController>();
  ai.planeBody = &planeBody;
  ai.evasion = &evasion;
  ai.pursuit = &pursuit;
  ai.steerForPoint = &seek;
  ai.autonomousVehicle = &vehicle;
  ai.steerForMinimumSpeed = &minimum;
  ai.steerForSpeed = &holdSpeed;
  ai.roundObstacleLayer = engine::LayerMask::FromLayer(LayerOf(StaticConfig::BUILDING_COLLIDER_LAYER)) |
                          engine::LayerMask::FromLayer(LayerOf(StaticConfig::ROUND_COLLIDER_LAYER));
  ai.weaponSystem = &gun;
  root.AddComponent<SafePointChooser>();
  return root;
}

}  // namespace

void RegisterEnemyTemplates(engine::Engine& engine) {
  engine.RegisterTemplate("EnemyPlane", BuildEnemyPlane);
}

}  // namespace tidewing
