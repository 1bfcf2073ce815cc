/*
 * Scales the turn by frame time, so its speed ignores frame rate.
 */
#include "game/fx/radar.h"

namespace tidewing {

void Radar::Update() {
  transform().Rotate(engine::Vector3(0.0f, 1.0f, 0.0f), rotateSpeed * engine::Time::deltaTime(),
                     engine::Space::Self);
}

}  // namespace tidewing
