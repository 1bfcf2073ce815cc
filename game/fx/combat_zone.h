// CombatZoneWarning: the HUD's warning as the player's plane nears the edge of the play area — "RETURN TO THE
// COMBAT ZONE" with the seconds left at the current heading, and an arrow pointing back to the middle. Sits on
// the HUD canvas; the edge itself is drawn on the sea by the level builder.
#pragma once

#include "engine/core/core.h"
#include "engine/ui/text.h"
#include "game/fx/hud_arrow.h"

namespace tidewing {

class CombatZoneWarning : public engine::Component {
 public:
  float warningSeconds = 4.0f;  // the warning shows this long before the edge, at the current heading
  engine::Ref<engine::GameObject> panel;
  engine::Ref<engine::ui::Text> countdown;
  engine::Ref<HudArrow> arrow;

  // Seconds until a point at `position` moving at `velocity` leaves the rectangle |x| <= half.x, |z| <= half.y;
  // infinity when it is not heading out, 0 when it is already outside.
  static float SecondsToEdge(const engine::Vector3& position, const engine::Vector3& velocity, engine::Vector2 half);

  bool warning() const { return warning_; }
  float secondsLeft() const { return secondsLeft_; }

  void LateUpdate() override;

 private:
  bool warning_ = false;
  float secondsLeft_ = 0.0f;
  int shownTenths_ = -1;
};

}  // namespace tidewing
