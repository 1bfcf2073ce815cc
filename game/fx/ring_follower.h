// RingFollower: keeps the player's ring on the sea under the player's plane, and hides it while there is
// none.
#pragma once

#include "engine/core/core.h"

namespace tidewing {

// Sits on the ring's root object. Each frame, after everything has moved, the object goes to the point of the
// sea surface (y = `height`) under GameManager's character; the `ring` object is shown only while that plane
// exists and is active.
class RingFollower : public engine::Component {
 public:
  float height = 0.6f;  // above the calm sea (y = 0), clear of most wave crests
  engine::Ref<engine::GameObject> ring;

  void LateUpdate() override;
};

}  // namespace tidewing
