// Weapon: the common base of the launcher (WeaponSystem) and of the straight bullet (MovingBullet): target
// tags, the spin of an attached part, the object that fired and a locked target handed on to projectiles.
#pragma once

#include <string>
#include <vector>

#include "engine/core/core.h"

namespace tidewing {

class Weapon : public engine::Component {
 public:
  // Tags of the targets; handed on to projectiles.
  std::vector<std::string> targetTag{"Enemy"};
  // Projectiles are pushed by a force (launcher) and turn to face their velocity (bullet).
  bool rigidbodyProjectile = false;
  // Spin given to `torqueObject` by each shot, degrees per second per axis.
  engine::Vector3 torqueSpeedAxis{0.0f};
  engine::Ref<engine::GameObject> torqueObject;
  // The object that fired: the root of the armed object.
  engine::Ref<engine::GameObject> owner;
  // Locked target handed to a projectile.
  engine::Ref<engine::GameObject> target;
};

}  // namespace tidewing
