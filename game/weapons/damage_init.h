// The damage protocol: the record a hit carries and the names of the messages by which damage and death are
// announced (delivered synchronously by name; an object without a receiver ignores them).
#pragma once

#include "engine/core/core.h"

namespace tidewing {

// Hit points to take and who fired (the root of the shooter; empty for homing missiles). Copied when passed.
struct DamageInit {
  int damage = 0;
  engine::Ref<engine::GameObject> owner;
  bool fromMissile = false;  // a homing missile's hit (gun turrets fire them), named on the summary
};

struct DamageMessages {
  // Argument DamageInit; handled by the planes' hit-point components.
  static constexpr const char* kApplyDamage = "ApplyDamage";
  // Argument float, the negated damage of a missile's physical hit; sent upwards from the object touched.
  static constexpr const char* kChangeHealth = "ChangeHealth";
  // Argument engine::Ref<engine::GameObject>, the owner of the killing hit; sent to the dead player plane.
  static constexpr const char* kOnDead = "OnDead";
};

}  // namespace tidewing
