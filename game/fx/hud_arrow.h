// HudArrow: an arrow head drawn by the HUD canvas, pointing at `angle`, with a dark rim so that it reads over
// the brightest sea. The threat arrows and the combat zone's way back use it.
#pragma once

#include "engine/ui/graphics.h"

namespace tidewing {

class HudArrow : public engine::ui::Graphic {
 public:
  float angle = 0.0f;  // radians, counter-clockwise from pointing right
  engine::Color rim{0.05f, 0.05f, 0.08f, 0.85f};

  void Populate(DrawContext& ctx) override;
};

}  // namespace tidewing
