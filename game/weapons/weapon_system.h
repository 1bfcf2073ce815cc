// The gun of every armed object: fires volleys of projectiles on request, within its ammunition and rate.
// Stand-in until the weapons land: only what the player plane uses (ammo, ammoMax, Shoot).
#pragma once

#include "engine/core/core.h"

namespace tidewing {

class WeaponSystem : public engine::Component {
 public:
  bool isActive = false;
  int ammo = 10;
  int ammoMax = 10;

  // Called each frame by the owner while it wants to fire; the stand-in only counts the requests.
  virtual void Shoot() { ++shootRequests; }
  int shootRequests = 0;
};

}  // namespace tidewing
