// The visual body of an enemy plane: when it flies into a building the enemy dies at once.
#pragma once

#include "engine/core/core.h"
#include "engine/physics/physics.h"

namespace tidewing {

// Sits on the body child (with its box collider, a trigger on layer "Enemy"); the enemy's AIDamageManager is
// on the parent object.
class PlaneBody : public engine::Component {
 public:
  engine::LayerMask layer;  // kept for the template; the building layer is looked up by name

  void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace tidewing
