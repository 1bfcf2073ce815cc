// Hit points of an enemy plane: takes damage, and at zero explodes and goes back to the object pool.
// Stand-in until the weapons land: only what the player plane's trigger handler uses (Dead).
#pragma once

#include "engine/core/core.h"
#include "engine/kit/pool.h"

namespace tidewing {

class AIDamageManager : public engine::Component {
 public:
  int hp = 100;

  // The enemy dies; immediately: it goes back to the pool at once.
  void Dead(bool isImmediate) {
    ++deadCalls;
    lastDeadImmediate = isImmediate;
    if (engine::Pool::IsSpawned(&gameObject())) engine::Pool::Despawn(&gameObject());
  }
  int deadCalls = 0;
  bool lastDeadImmediate = false;
};

}  // namespace tidewing
