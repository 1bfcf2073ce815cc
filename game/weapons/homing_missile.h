// HomingMissile: a self-contained missile. Flies straight or homes on the tagged object most nearly ahead,
// explodes at the end of its life or on contact, and delivers its own damage.
#pragma once

#include <string>
#include <vector>

#include "engine/core/core.h"

namespace engine {
class Collider;
class Rigidbody;
struct Collision;
}  // namespace engine

namespace tidewing {

enum class MissileType { Standard = 0, Seeker = 1 };

class HomingMissile : public engine::Component {
 public:
  MissileType missileType = MissileType::Standard;
  float damage = 10.0f;
  float speed = 10.0f;           // flight speed when no launch force is used
  float initialForce = 1000.0f;  // launch force along the missile's forward; 0: flies at `speed`
  float lifetime = 10.0f;        // seconds until it explodes by itself
  float seekRate = 1.0f;         // turn rate factor, per second
  float targetListUpdateRate = 1.0f;
  std::string targetTag = "Enemy";
  engine::Prefab explosion;
  float distanceToLockTarget = 0.0f;

  // Every active object tagged `targetTag` becomes a candidate.
  void UpdateTargetList();
  // Spawns the explosion at `pos` (no rotation), then goes back to the pool.
  void Explode(const engine::Vector3& pos);
  void Hit(const engine::Collision& col);
  void TriggerHit(engine::Collider& other);
  void ApplyMultiplyDamage(float amount) { damage *= amount; }
  void ApplyMultiplyInitialForce(float amount) { initialForce *= amount; }

  float lifeTimer() const { return lifeTimer_; }
  const std::vector<engine::Ref<engine::GameObject>>& targetList() const { return targetList_; }
  // The point the last seeking step turned towards.
  const engine::Vector3& aimPoint() const { return aimPoint_; }

  // The missiles in flight (active and enabled), for the HUD's threat arrows; no search needed.
  static const std::vector<HomingMissile*>& Active();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnSpawned() override;
  void Update() override;
  void OnCollisionEnter(const engine::Collision& col) override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  void Seek(float dt);

  float lifeTimer_ = 0.0f;
  float targetListUpdateTimer_ = 0.0f;
  std::vector<engine::Ref<engine::GameObject>> targetList_;
  engine::Vector3 aimPoint_{0.0f};
  engine::Ref<engine::Rigidbody> body_;
  bool spawnedByPool_ = false;
};

}  // namespace tidewing
