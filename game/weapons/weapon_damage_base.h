// WeaponDamageBase: what every damage carrier on a projectile template has (impact effect, damage, owner);
// the launcher hands the owner and the target tags on to it.
#pragma once

#include <string>
#include <vector>

#include "engine/core/core.h"

namespace tidewing {

class WeaponDamageBase : public engine::Component {
 public:
  // Impact effect spawned from the pool when the carrier goes off.
  engine::Prefab effect;
  // Lifetime of the impact effect, seconds (the effect template's own timer removes it).
  float lifeTimeEffect = 3.0f;
  int damage = 20;
  std::vector<std::string> targetTag{"Enemy"};
  engine::Ref<engine::GameObject> owner;
};

}  // namespace tidewing
