// The enemy side of a level: the fighter "EnemyPlane" that EnemyManager spawns through the pool.
#include <memory>

#include "engine/audio/audio.h"
#include "engine/io/resources.h"
#include "engine/kit/kit.h"
#include "engine/physics/physics.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "game/combat/ai_damage_manager.h"
#include "game/combat/plane_ai_banking.h"
#include "game/combat/plane_ai_controller.h"
#include "game/combat/plane_body.h"
#include "game/combat/safe_point_chooser.h"
#include "game/core/static_config.h"
#include "game/scenes/enemy_tuning.h"
#include "game/scenes/fx_tuning.h"
#include "game/scenes/template_builders.h"
#include "game/scenes/templates.h"
#include "game/weapons/weapon_system.h"

namespace tidewing {

using engine::Color;
using engine::GameObject;
using engine::Vector3;

namespace enemy = tuning::enemy;

namespace {

// The body's box, a little inside the model (wingspan 3.2, length 3).
const Vector3 kBodyBox(2.6f, 0.7f, 2.6f);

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
  // Carries the colliders, which are all triggers: the plane is moved by its steering, never pushed, and only
  // falls when a crash turns gravity on.
  GameObject& root = FighterRoot("EnemyPlane", StaticConfig::ENEMY_TAG, StaticConfig::ENEMY_LAYER);
  auto& sensor = root.AddComponent<engine::SphereCollider>();
  sensor.isTrigger = true;
  sensor.radius = enemy::kSensorRadius;

  auto& vehicle = root.AddComponent<engine::AutonomousVehicle>();
  vehicle.mass = enemy::kMass;
  vehicle.radius = 1.6f;
  vehicle.maxSpeed = enemy::kMaxSpeed;
  vehicle.maxForce = enemy::kMaxForce;
  vehicle.initialSpeed = 0.0f;  // at a spawn the first heading comes from the steering: towards the player
  auto& pursuit = root.AddComponent<engine::PursuitBehaviour>();
  pursuit.maxPredictionTime = enemy::kPursuitPrediction;
  auto& evasion = root.AddComponent<engine::EvasionBehaviour>();
  evasion.maxPredictionTime = enemy::kEvasionPrediction;
  evasion.SetEnabled(false);
  auto& seek = root.AddComponent<engine::SeekPointBehaviour>();
  seek.SetEnabled(false);
  auto& minimum = root.AddComponent<engine::MinimumSpeedBehaviour>();
  minimum.minimumSpeed = enemy::kMinimumSpeed;
  auto& holdSpeed = root.AddComponent<engine::TargetSpeedBehaviour>();
  holdSpeed.targetSpeed = enemy::kCruiseSpeed;

  auto& gun = root.AddComponent<WeaponSystem>();
  GameObject& muzzle = PlanePart(root, "Gun", Vector3(0.0f, 0.0f, 1.6f));
  SetUpEnemyGun(gun, muzzle.transform());

  // The visual body: banks and spins; its box is what bullets and the player's plane hit.
  GameObject& planeBody = PlanePart(root, "PlaneBody", Vector3(0.0f));
  auto& box = planeBody.AddComponent<engine::BoxCollider>();
  box.isTrigger = true;
  box.size = kBodyBox;
  box.center = Vector3(0.0f, 0.2f, 0.0f);
  planeBody.AddComponent<PlaneBody>().layer =
      engine::LayerMask::FromLayer(LayerOf(StaticConfig::BUILDING_COLLIDER_LAYER));
  auto& renderer = FighterModel(planeBody, EnemySkin());
  AddWingTipTrails(planeBody, tuning::fx::kEnemyTrail);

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
  AddPlaneShadow(root);
  return root;
}

}  // namespace

void RegisterEnemyTemplates(engine::Engine& engine) {
  engine.RegisterTemplate("EnemyPlane", BuildEnemyPlane);
}

}  // namespace tidewing
