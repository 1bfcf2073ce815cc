// Stand-in until the enemy AI lands: the members the spawner and the damage rules use.
#pragma once

#include "engine/core/core.h"

namespace tidewing {

class PlaneAIController : public engine::Component {
 public:
  engine::Ref<engine::Transform> target;
  void RestartAI() {}
  void OnAIDead() {}
};

}  // namespace tidewing
