// DestroyTimed: removes its object `time` seconds of game time after it starts. For one-off effects that are
// not pooled (pooled effects use DespawnTimed, which hands them back to the pool).
#pragma once

#include "engine/core/core.h"

namespace tidewing {

class DestroyTimed : public engine::Component {
 public:
  float time = 5.0f;  // seconds of game time

  void Start() override;
};

}  // namespace tidewing
