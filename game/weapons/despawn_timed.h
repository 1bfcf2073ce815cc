// DespawnTimed: removes an effect (impact, explosion, flash) a fixed time after it appears: back to the
// object pool when the pool handed it out, destroyed otherwise.
#pragma once

#include "engine/core/core.h"

namespace tidewing {

class DespawnTimed : public engine::Component {
 public:
  float lifeTime = 3.0f;  // seconds of game time

  void OnSpawned() override;
  void Start() override;

 private:
  bool spawnedByPool_ = false;
};

}  // namespace tidewing
