// WeaponDamage: the damage carrier on bullet templates. Decides whether a contact counts, sends the damage to
// what was hit, goes off (impact effect, optional blast, release of a trailing child) and returns its bullet
// to the object pool.
#pragma once

#include "engine/core/core.h"
#include "game/weapons/weapon_damage_base.h"

namespace engine {
class Collider;
struct Collision;
}  // namespace engine

namespace tidewing {

class WeaponDamage : public WeaponDamageBase {
 public:
  bool explosive = false;         // goes off as a blast instead of a direct hit
  bool hitedActive = true;        // contacts are handled at all
  bool randomTimeActive = false;  // randomise the fuse at first activation
  float explosionRadius = 20.0f;
  float explosionForce = 1000.0f;
  // Fuse: seconds after first activation at which the carrier goes off by itself; 0 = none.
  float timeActive = 0.0f;
  float destroyAfterDuration = 10.0f;  // seconds the released trail object lives on
  // A child that is detached when the carrier goes off, stops emitting and is destroyed later.
  engine::Ref<engine::GameObject> DestroyAfterObject;
  // The impact effect's sound plays only after a contact with a plane (never after the fuse).
  bool targetPlayer = false;

  // Goes off: effect, blast, trail release, back to the pool. Once per spawn.
  void Active(bool playSoundEffect);
  // Damages and pushes everything inside the blast sphere.
  void ExplosionDamage();
  // The direct hit: ApplyDamage to the root of the collider's hierarchy.
  void NormalDamage(engine::Collider& c);

  float timetemp() const { return timetemp_; }
  // Set from going off until the pool hands the carrier out again.
  bool spent() const { return spent_; }

  void Start() override;
  void OnSpawned() override;
  void Update() override;
  void OnCollisionEnter(const engine::Collision& col) override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  // Rules shared by physical and trigger contacts, after their own checks.
  void Contact(engine::Collider& c);

  float timetemp_ = 0.0f;
  bool spent_ = false;
  bool spawnedByPool_ = false;
};

}  // namespace tidewing
