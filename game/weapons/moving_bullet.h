// MovingBullet: a straight bullet. Keeps its physics body moving along its nose (or turns its nose along the
// velocity a launcher's force gave it) and goes back to the object pool after a fixed lifetime.
#pragma once

#include "engine/core/core.h"
#include "game/weapons/weapon.h"

namespace engine {
class Rigidbody;
}

namespace tidewing {

// Its hits are handled by the WeaponDamage carrier on the same template.
class MovingBullet : public Weapon {
 public:
  float lifetime = 0.5f;  // seconds from spawn to despawn
  float speed = 80.0f;    // units per second
  float speedMax = 80.0f;
  float speedMult = 1.0f;  // growth of `speed` per second, up to speedMax; kept across reuses

  engine::Rigidbody* body() const { return body_.get(); }

  void Awake() override;
  void OnSpawned() override;
  void FixedUpdate() override;

 private:
  engine::Routine DespawnAfterLifetime();

  engine::Ref<engine::Rigidbody> body_;
  bool spawnedByPool_ = false;
};

}  // namespace tidewing
