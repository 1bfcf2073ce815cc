// TweenText: makes the text on its object pulse (alpha 1 to 0.2 and back every half second) on real time, so
// it keeps pulsing on pause screens ("TAP TO FLY", "LOADING...").
#pragma once

#include "engine/core/core.h"
#include "engine/kit/tween.h"

namespace tidewing {

class TweenText : public engine::Component {
 public:
  static constexpr float kLowAlpha = 0.2f;
  static constexpr float kHalfPeriod = 0.5f;

  void Start() override;
  void OnDestroy() override;

 private:
  engine::Tween pulse_;
};

}  // namespace tidewing
