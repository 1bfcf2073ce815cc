// The gun turret "Turret": a fixed base and a head that turns towards the player and fires homing missiles
// from its two barrels in turn. It sits on the enemy layer, so its own missiles pass through it.
#include "engine/io/resources.h"
#include "engine/physics/physics.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "game/core/static_config.h"
#include "game/scenes/gun_tuning.h"
#include "game/scenes/template_builders.h"
#include "game/scenes/templates.h"
#include "game/weapons/turret_controller.h"
#include "game/weapons/weapon_system.h"

namespace tidewing {

using engine::GameObject;
using engine::Vector3;
namespace guns = tuning::guns;

namespace {

// In the model's units: the barrels' axis, which the head turns about, and their muzzles.
constexpr float kBarrelHeight = 0.39f;
constexpr float kBarrelSide = 0.075f;
constexpr float kBarrelEnd = 0.82f;

engine::MeshRenderer& Model(GameObject& holder, const char* mesh) {
  holder.AddComponent<engine::MeshFilter>().SetSharedMesh(engine::Resources::Load<engine::Mesh>(mesh));
  auto& renderer = holder.AddComponent<engine::MeshRenderer>();
  renderer.SetSharedMaterial(engine::Material::Create("Lit"));  // the models carry their own colours
  return renderer;
}

GameObject& BuildTurret() {
  GameObject& root = TemplateRoot(TurretTemplateNames::kTurret, "Untagged");
  root.layer = LayerOf(StaticConfig::ENEMY_LAYER);
  root.transform().SetLocalScale(Vector3(guns::kTurretScale));
  Model(root, "Models/TurretBase");
  // Something to shoot at: the player's bullets strike it.
  auto& box = root.AddComponent<engine::BoxCollider>();
  box.center = Vector3(0.0f, 0.25f, 0.0f);
  box.size = Vector3(0.8f, 0.5f, 0.8f);

  GameObject& head = Child(root, "Head", Vector3(0.0f, kBarrelHeight, 0.0f));
  Model(Child(head, "Model", Vector3(0.0f, -kBarrelHeight, 0.0f)), "Models/TurretHead");
  GameObject& left = Child(head, "BarrelLeft", Vector3(-kBarrelSide, 0.0f, kBarrelEnd));
  GameObject& right = Child(head, "BarrelRight", Vector3(kBarrelSide, 0.0f, kBarrelEnd));

  auto& gun = head.AddComponent<WeaponSystem>();
  gun.isActive = true;
  gun.missile = WeaponTemplateNames::kHomingMissile;
  gun.targetTag = {StaticConfig::PLAYER_TAG};
  gun.shootingPos = {&left.transform(), &right.transform()};
  gun.fireRate = guns::kTurretFireRate;
  gun.spread = 0.0f;
  gun.ammo = 1;
  gun.ammoMax = 1;
  gun.reloadTime = guns::kTurretReload;
  // The volley from the left barrel leaves the index at 1: the right group lights the barrel that fired.
  const engine::Color flash(0.65f, 0.4f, 0.25f, 0.5f);
  gun.muzzleRight = {&MuzzleEmitter(left.transform(), 1.6f, flash)};
  gun.muzzleLeft = {&MuzzleEmitter(right.transform(), 1.6f, flash)};

  auto& turret = head.AddComponent<TurretController>();
  turret.targetTag = {StaticConfig::PLAYER_TAG};
  turret.maxDistanceToTarget = guns::kTurretRange;
  turret.rotateSpeed = guns::kTurretTurnRate;
  return root;
}

}  // namespace

void RegisterTurretTemplates(engine::Engine& engine) {
  engine.RegisterTemplate(TurretTemplateNames::kTurret, BuildTurret);
}

GameObject* SpawnTurret(const Vector3& position, const std::vector<std::string>& targets,
                        engine::Transform* parent) {
  engine::Engine& engine = engine::Engine::Current();
  if (!engine.HasTemplate(TurretTemplateNames::kTurret)) RegisterTurretTemplates(engine);
  GameObject* turret =
      engine.Instantiate(TurretTemplateNames::kTurret, position, engine::math::Identity(), parent);
  if (!turret) return nullptr;
  if (auto* controller = turret->GetComponentInChildren<TurretController>()) controller->targetTag = targets;
  return turret;
}

}  // namespace tidewing
