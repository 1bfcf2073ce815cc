// engine/ui: pointer events and the handler interface of the components that take them.
#pragma once

#include "engine/core/math.h"

namespace engine::ui {

// Pointers: touches and the mouse's left button, routed to the topmost graphic under them at the start of
// each frame. A pointer that goes down on an object belongs to it (its first PointerHandler component,
// looking up from the graphic hit) until it lifts; a click is a press and release on the same handler.

struct PointerEvent {
  int pointerId = 0;  // finger id, or -1 for the mouse
  Vector2 position{0.0f};
  Vector2 pressPosition{0.0f};
  Vector2 delta{0.0f};
  int clickCount = 1;
  bool overPressed = true;  // the pointer is over the object it pressed
};

// OnDrag runs every frame while the handler holds a pointer (with the movement since the last frame);
// OnPointerUp comes before OnPointerClick; Enter and Exit are for the mouse hovering.
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void OnPointerDown(const PointerEvent&) {}
  virtual void OnPointerUp(const PointerEvent&) {}
  virtual void OnPointerClick(const PointerEvent&) {}
  virtual void OnDrag(const PointerEvent&) {}
  virtual void OnPointerEnter(const PointerEvent&) {}
  virtual void OnPointerExit(const PointerEvent&) {}
};

}  // namespace engine::ui
