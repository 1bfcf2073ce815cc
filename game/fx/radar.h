// Radar: turns a radar dish slowly about its own up axis (the masts on level props).
#pragma once

#include "engine/core/core.h"

namespace tidewing {

class Radar : public engine::Component {
 public:
  float rotateSpeed = 2.0f;  // degrees per second of game time

  void Update() override;
};

}  // namespace tidewing
