// Registration of the game's layers, tags, templates (prefabs) and scenes on the engine.
#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {
class Engine;
class GameObject;
class ParticleSystem;
class Transform;
}  // namespace engine

namespace tidewing {

// Layers "Player" (8), "Enemy" (9), "BuildingCollider" (10), "RoundCollider" (11) and the game's tags.
void RegisterLayersAndTags();

// Template families, each in its own file.
void RegisterPlayerTemplates(engine::Engine& engine);
void RegisterEnemyTemplates(engine::Engine& engine);
// "PlayerRing": the glowing dashed ring on the sea under the player's plane (ring_templates.cpp). SpawnPlayerRing
// places one in the level being built (registering the template first if needed).
void RegisterRingTemplates(engine::Engine& engine);
engine::GameObject* SpawnPlayerRing();
// Bullets, the homing missile and the effects, under the names below (weapon_templates.cpp).
void RegisterWeaponTemplates(engine::Engine& engine);

struct WeaponTemplateNames {
  static constexpr const char* kPlayerBullet = "PlayerBullet";
  static constexpr const char* kEnemyBullet = "EnemyBullet";
  static constexpr const char* kHomingMissile = "HomingMissile";
  static constexpr const char* kImpact = "BulletImpact";
  static constexpr const char* kExplosion = "Explosion";
  static constexpr const char* kMuzzleFlash = "MuzzleFlash";
  static constexpr const char* kFire = "Fire";
};

// The gun turret "Turret" (turret_templates.cpp). SpawnTurret places one at `position` under `parent`,
// attacking the tags `targets` in order (registering the template first if needed).
struct TurretTemplateNames {
  static constexpr const char* kTurret = "Turret";
};
void RegisterTurretTemplates(engine::Engine& engine);
engine::GameObject* SpawnTurret(const engine::Vector3& position, const std::vector<std::string>& targets,
                                engine::Transform* parent = nullptr);

// The planes' weapons and hit points, for the templates that carry them (weapon_templates.cpp).
class WeaponSystem;
class PlayerDamageManager;
class AIDamageManager;
// The player's gun firing "PlayerBullet" from two wing guns in turn, with their flashes and sounds.
void SetUpPlayerGun(WeaponSystem& gun, engine::Transform& muzzleLeft, engine::Transform& muzzleRight);
// An enemy's gun firing "EnemyBullet" from one muzzle.
void SetUpEnemyGun(WeaponSystem& gun, engine::Transform& muzzle);
// Hit sounds and the death explosion; adds a fire emitter on the plane unless one is set already.
void SetUpPlayerDamage(PlayerDamageManager& damage);
void SetUpEnemyDamage(AIDamageManager& damage);
// Flames and smoke on `parent`, stopped until played (a plane below half health).
engine::ParticleSystem& AddFireEmitter(engine::GameObject& parent, const engine::Vector3& localPosition);

}  // namespace tidewing
