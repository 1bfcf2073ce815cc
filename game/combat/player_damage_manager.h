// Hit points of the player plane: takes damage, and at zero ends the run and destroys the plane.
// Stand-in until the weapons land: only what PlaneController uses (hp, Dead).
#pragma once

#include "engine/core/core.h"

namespace tidewing {

class PlayerDamageManager : public engine::Component {
 public:
  int hp = 100;

  // The plane dies: destroyed at the end of the frame.
  void Dead() {
    ++deadCalls;
    engine::Destroy(gameObject());
  }
  int deadCalls = 0;
};

}  // namespace tidewing
