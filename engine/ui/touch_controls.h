// engine/ui: on-screen touch controls (stick, digital pad, button) that feed the controls kit.
#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/pointer.h"

namespace engine::ui {

class UISystem;

// On-screen controls: they feed the controls kit (engine/input: ControlsKit) every frame.

// A stick: a touch or click on its box grabs it; the value is the offset of the pointer from the box's
// centre divided by `radius` (canvas units; 0: half the box width), limited to length 1, so the full left
// reads exactly (-1, 0). Released it reads 0. An optional `knob` (a child box) follows the value. The single
// axes it feeds (`horizontalAxisName`, `verticalAxisName`) are limited per axis instead, so that pushing past
// the edge reads exactly -1 or 1 even a little off the axis.
class TouchStick : public Component, public PointerHandler {
 public:
  std::string dualAxisName = "DPad";
  std::string horizontalAxisName = "Horizontal";
  std::string verticalAxisName;
  float radius = 0.0f;
  float deadZone = 0.0f;  // fraction of the radius that reads as 0
  Ref<RectTransform> knob;

  Vector2 value() const { return value_; }
  // Per-axis value: each component limited to [-1, 1] on its own.
  Vector2 axes() const { return axes_; }
  bool isHeld() const { return pointer_ != kNoPointer; }

  void OnPointerDown(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class UISystem;
  static constexpr int kNoPointer = -1000;
  void Follow(Vector2 screenPoint);
  void Release();
  Vector2 value_{0.0f};
  Vector2 axes_{0.0f};
  int pointer_ = kNoPointer;
};

// A digital pad: the pointer's side of the box centre gives -1, 0 or 1 per axis (a centre band of `deadZone`
// of the half size reads 0). With `vertical` off only X is read (a left/right pad).
class TouchDPad : public Component, public PointerHandler {
 public:
  std::string dualAxisName = "DPad";
  std::string horizontalAxisName = "Horizontal";
  std::string verticalAxisName;
  bool vertical = false;
  float deadZone = 0.2f;

  Vector2 value() const { return value_; }

  void OnPointerDown(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class UISystem;
  void Follow(Vector2 screenPoint);
  Vector2 value_{0.0f};
  int pointer_ = -1000;
};

// A button held while any pointer presses it ("btn_Shooting").
class TouchButton : public Component, public PointerHandler {
 public:
  std::string buttonName = "btn_Shooting";
  Color pressedTint{0.7f, 0.7f, 0.7f, 1.0f};

  bool isHeld() const { return !pointers_.empty(); }

  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  friend class UISystem;
  std::vector<int> pointers_;
};

}  // namespace engine::ui
