// engine/ui: controls on the canvas: the Selectable base with its state tints, buttons, toggles and sliders.
#pragma once

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/event.h"
#include "engine/ui/graphics.h"
#include "engine/ui/pointer.h"

namespace engine::ui {

struct ColorBlock {
  Color normal{1.0f, 1.0f, 1.0f, 1.0f};
  Color highlighted{0.96f, 0.96f, 0.96f, 1.0f};
  Color pressed{0.78f, 0.78f, 0.78f, 1.0f};
  Color disabled{0.78f, 0.78f, 0.78f, 0.5f};
};

// Base of controls: a state tint on the target graphic (the Graphic on the same object unless set).
class Selectable : public Component, public PointerHandler {
 public:
  bool interactable = true;
  Ref<Graphic> targetGraphic;
  ColorBlock colors;

  // interactable, and no enclosing canvas group forbids it.
  bool IsInteractable() const;
  bool isPressed() const { return pressedBy_ > 0 && pressedOver_; }
  bool isHovered() const { return hovered_; }

  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  void OnPointerEnter(const PointerEvent& e) override;
  void OnPointerExit(const PointerEvent& e) override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;  // applies the tint of the current state

  Graphic* graphic() const;

 protected:
  int pressedBy_ = 0;
  bool pressedOver_ = false;
  bool hovered_ = false;
};

// Calls onClick when a pointer presses and releases on it while it is interactable.
class Button : public Selectable {
 public:
  Event<> onClick;
  void OnPointerClick(const PointerEvent& e) override;
  // Clicks it from code (same checks as a pointer).
  void Click();
};

// On or off; a click flips it. onValueChanged runs whenever the value changes (also from SetIsOn).
class Toggle : public Selectable {
 public:
  Event<bool> onValueChanged;
  // Shown while on (a checkmark); its component is enabled and disabled.
  Ref<Graphic> checkmark;

  bool isOn() const { return isOn_; }
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  void OnPointerClick(const PointerEvent& e) override;
  void Start() override;

 private:
  void ShowCheckmark();
  bool isOn_ = true;
};

// A value 0..1 set by pressing or dragging along its box, left to right; `fill` (an Image) shows it as its
// fill amount. onValueChanged runs whenever the value changes (also from SetValue).
class Slider : public Selectable {
 public:
  Event<float> onValueChanged;
  Ref<Image> fill;

  float value() const { return value_; }
  // Clamped to 0..1; a NaN is ignored.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);

  void OnPointerDown(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  void Start() override;

 private:
  void SetFromPointer(Vector2 screenPoint);
  void ShowFill();
  float value_ = 1.0f;
};

}  // namespace engine::ui
