// TurretController: makes a stationary gun out of the WeaponSystem on its object. It picks the nearest object
// carrying one of its target tags within range, turns towards it, fires while the target is close to its line
// of fire, and gives the target up after a few seconds so that it picks the nearest one again.
#pragma once

#include <string>
#include <vector>

#include "engine/core/core.h"

namespace tidewing {

class WeaponSystem;

class TurretController : public engine::Component {
 public:
  // Seconds of game time a target is attacked before the turret searches again.
  static constexpr float kAttackTime = 3.0f;
  // Cosine of the widest angle off the nose at which it fires (about 25.8 degrees).
  static constexpr float kFireCone = 0.9f;

  std::vector<std::string> targetTag{"Enemy"};  // searched in order
  float maxDistanceToTarget = 30.0f;            // 0 or less: unlimited
  float rotateSpeed = 3.0f;                     // turn rate factor, per second
  bool drawGizmos = true;                       // editor aid only
  // Turn towards the target and fire only when aligned; when clear, fire without turning.
  bool isRotateFollowTarget = true;

  engine::GameObject* target() const { return target_.get(); }
  const std::vector<engine::Ref<engine::GameObject>>& targets() const { return targets_; }
  WeaponSystem* weapon() const { return weapon_.get(); }
  float timeAttack() const { return timeAttack_; }

  void Awake() override;
  void Update() override;

 private:
  // Active and still wearing one of the target tags: a pooled enemy that went back to the pool is gone.
  bool TargetStillThere(const engine::GameObject& o) const;
  void Attack(engine::GameObject& o);
  void Search();

  engine::Ref<engine::GameObject> target_;
  std::vector<engine::Ref<engine::GameObject>> targets_;
  engine::Ref<WeaponSystem> weapon_;
  float timeAttack_ = 0.0f;
  std::vector<engine::GameObject*> found_;  // reused by every search
};

}  // namespace tidewing
