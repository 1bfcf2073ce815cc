// A plane's shadow on the sea: a soft dark blob straight below it, turned with its heading, that grows and
// spreads as the plane climbs, so the plane's height and its place over the water read at a glance.
#pragma once

#include "engine/core/core.h"

namespace tidewing {

class PlaneShadow : public engine::Component {
 public:
  float seaLevel = 0.55f;    // above the wave crests, so the swell never cuts the blob
  float size = 3.2f;         // metres across at sea level
  float growPerMetre = 0.02f;

  // The blob's size across for a plane `height` metres above the sea (never below its own size).
  float SizeAt(float height) const;
  void LateUpdate() override;
};

}  // namespace tidewing
