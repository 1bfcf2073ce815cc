/*
 * Drives a bullet's body each physics step and returns it to the pool after its lifetime.
 * Depending on rigidbodyProjectile, either the nose follows the velocity or the velocity follows
 * the nose.
 */
#include "game/weapons/moving_bullet.h"

#include "engine/kit/pool.h"
#include "engine/physics/physics.h"
#include "game/weapons/pool_return.h"

namespace tidewing {

void MovingBullet::Awake() {
  body_ = GetComponent<engine::Rigidbody>();
}

void MovingBullet::OnSpawned() {
  spawnedByPool_ = true;
  // Taken back earlier, the bullet is deactivated and the routine stops with it.
  StartRoutine(DespawnAfterLifetime());
}

engine::Routine MovingBullet::DespawnAfterLifetime() {
  co_await engine::WaitForSeconds(lifetime);
  ReturnToPool(gameObject(), spawnedByPool_);
}

void MovingBullet::FixedUpdate() {
  engine::Rigidbody* body = body_.get();
  if (!body) return;
  if (rigidbodyProjectile) {
    engine::Vector3 v = body->velocity();
    // A body at rest has no direction to face, and normalizing a zero vector would give NaN.
    if (glm::dot(v, v) > 0.0f) transform().SetForward(glm::normalize(v));
  } else {
    body->SetVelocity(transform().forward() * speed);
  }
  // Grows after the velocity is set, so the gain shows from the next step.
  if (speed < speedMax) speed += speedMult * engine::Time::fixedDeltaTime();
}

}  // namespace tidewing
