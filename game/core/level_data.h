// Per-level placements: the enemy spawn points and the player's start, on the object tagged "LevelData".
#pragma once

#include <vector>

#include "engine/core/core.h"

namespace tidewing {

class LevelData : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> enemySpawnPoints;
  engine::Ref<engine::GameObject> playerSpawnPoint;
  // Points the enemy AI flies back to when it comes too close to an obstacle.
  std::vector<engine::Ref<engine::GameObject>> safePoints;
  // The play area: x and z from -half to +half; its walls end a run.
  engine::Vector2 playAreaHalfSize{0.0f};
};

}  // namespace tidewing
