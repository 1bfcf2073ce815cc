// Gives an enemy plane a safe point of the current level each time the pool hands it out.
#pragma once

#include "engine/core/core.h"

namespace tidewing {

// Sits next to PlaneAIController. On every spawn it picks one of the level's safe points
// (LevelData.safePoints) at random, so that planes turned away by the boundary or a building scatter over the
// level instead of all queueing for one point; RestartAI, which the spawner calls right after, takes the
// point's position. A level without safe points leaves the plane without one.
class SafePointChooser : public engine::Component {
 public:
  void OnSpawned() override;
};

}  // namespace tidewing
