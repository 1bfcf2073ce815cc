// A self-contained on-screen touch joystick drawn as a screen-space texture: a draggable knob or a relative
// touch pad over a zone. Publishes `position` (each axis in -1..1, with a dead zone) and counts quick taps.
#pragma once

#include <vector>

#include "engine/core/core.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect.h"

namespace tidewing {

class MyJoystick : public engine::Component {
 public:
  class Boundary {
   public:
    engine::Vector2 min{0.0f};
    engine::Vector2 max{0.0f};
  };

  // Every joystick of the scene, gathered on the first frame after `enumeratedJoysticks` is cleared.
  static inline std::vector<engine::Ref<MyJoystick>> joysticks;
  static inline bool enumeratedJoysticks = false;
  static inline float tapTimeDelta = 0.3f;

  bool touchPad = false;
  engine::Rect touchZone;
  engine::Vector2 deadZone{0.0f};
  bool normalize = false;
  engine::Vector2 position{0.0f};
  int tapCount = 0;

  engine::Rect getBoundary() const;
  // Deactivates the joystick's object; the joysticks are gathered again next frame.
  void Disable();
  void ResetJoystick();
  bool IsFingerDown() const { return lastFingerId_ != -1; }
  // Lets go when `fingerId` is the finger that owns this joystick.
  void LatchedFinger(int fingerId);

  int lastFingerId() const { return lastFingerId_; }
  const engine::Rect& defaultRect() const { return defaultRect_; }
  engine::ui::ScreenTexture* gui() const { return gui_.get(); }

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

 private:
  float ApplyDeadZone(float value, float zone) const;

  int lastFingerId_ = -1;
  float tapTimeWindow_ = 0.0f;
  engine::Vector2 fingerDownPos_{0.0f};
  engine::Ref<engine::ui::ScreenTexture> gui_;
  engine::Rect defaultRect_;
  Boundary guiBoundary_;
  engine::Vector2 guiTouchOffset_{0.0f};
  engine::Vector2 guiCenter_{0.0f};
};

}  // namespace tidewing
