/*
 * Start fixes the local axis once, so later changes to `direction` do nothing; Update turns by
 * speed times frame time, 25 degrees at 1500 and 1/60 s.
 */
#include "game/fx/rotate_object.h"

namespace tidewing {

void RotateObject::Start() {
  switch (direction) {
    case RotateDirection::Up:
      rotate = engine::Vector3(0.0f, 1.0f, 0.0f);
      break;
    case RotateDirection::Left:
      rotate = engine::Vector3(-1.0f, 0.0f, 0.0f);
      break;
    case RotateDirection::Right:
      rotate = engine::Vector3(1.0f, 0.0f, 0.0f);
      break;
  }
}

void RotateObject::Update() {
  transform().Rotate(rotate * (engine::Time::deltaTime() * rotateSpeed), engine::Space::Self);
}

}  // namespace tidewing
