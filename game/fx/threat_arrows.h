// ThreatArrows: for every enemy fighter and homing missile outside the view, an arrow at the screen's edge
// pointing at it, larger and more opaque the closer it is, red while it is firing at the player or homing on
// them. Sits on the HUD canvas; shown only while a run is in play. Its arrows are made once: nothing is
// allocated per frame.
#pragma once

#include <vector>

#include "engine/core/core.h"
#include "game/fx/hud_arrow.h"

namespace engine {
class Camera;
}

namespace tidewing {

class ThreatArrows : public engine::Component {
 public:
  int maxArrows = 12;
  float edgeInset = 40.0f;  // canvas units between the screen's edge and an arrow's centre
  float nearSize = 60.0f, farSize = 30.0f;  // canvas units, at `nearDistance` and `farDistance` from the player
  float nearDistance = 25.0f, farDistance = 110.0f;
  engine::Color firingColor{1.0f, 0.16f, 0.1f, 1.0f};
  engine::Color watchColor{1.0f, 0.72f, 0.25f, 1.0f};

  // Where the arrow of a point seen at `viewport` (the camera's viewport coordinates; z < 0 behind it) goes on
  // a screen of `screen` pixels: false when the point is in view. Otherwise `edge` is the pixel on the
  // rectangle `inset` pixels inside the screen's edge, on the line from the screen's centre towards the
  // point, and `angle` the arrow's direction (radians, counter-clockwise from right).
  static bool EdgePlacement(const engine::Vector3& viewport, engine::Vector2 screen, float inset,
                            engine::Vector2& edge, float& angle);

  // The arrows shown last frame (tests).
  int shownCount() const { return shown_; }
  const HudArrow* arrow(int i) const { return i >= 0 && i < static_cast<int>(arrows_.size()) ? arrows_[i].get() : nullptr; }

  void Awake() override;
  void LateUpdate() override;

 private:
  void Show(engine::Camera& camera, const engine::Vector3& target, const engine::Vector3& player, bool firing,
            float pixelsPerUnit);
  void HideFrom(int first);

  std::vector<engine::Ref<HudArrow>> arrows_;
  std::vector<engine::GameObject*> found_;
  int shown_ = 0;
};

}  // namespace tidewing
