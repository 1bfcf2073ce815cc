/*
 * Schedules the removal of its own object when it starts.
 */
#include "game/fx/destroy_timed.h"

namespace tidewing {

void DestroyTimed::Start() {
  engine::Destroy(gameObject(), time);
}

}  // namespace tidewing
