// RotateObject: spins an object fast about one of its own axes (propellers).
#pragma once

#include "engine/core/core.h"

namespace tidewing {

enum class RotateDirection { Up = 0, Left = 1, Right = 2 };

class RotateObject : public engine::Component {
 public:
  RotateDirection direction = RotateDirection::Up;
  float rotateSpeed = 1500.0f;  // degrees per second of game time
  // The axis, set at start from `direction`; an unknown direction leaves it zero (no spin).
  engine::Vector3 rotate{0.0f};

  void Start() override;
  void Update() override;
};

}  // namespace tidewing
