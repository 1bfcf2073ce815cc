// Internal to engine/ui: rectangle layout helpers shared by the components and the subsystem.
#pragma once

#include "engine/ui/ui.h"

namespace engine::ui {

// Canvas space to screen pixels: p * scale + offset (scales and moves only; UI boxes never rotate).
struct Mapping {
  Vector2 scale{1.0f};
  Vector2 offset{0.0f};
  Vector2 Apply(Vector2 p) const { return p * scale + offset; }
  Rect Apply(const Rect& r) const;
  // Scaling by `s` about `point` first, then this mapping.
  Mapping ScaledAbout(Vector2 point, Vector2 s) const;
};

// The box of `rt` inside its parent's box (both in the parent's space).
Rect BoxInParent(const RectTransform& rt, const Rect& parent);
// The box `rt` is laid out in, and the mapping of that space to the screen.
Rect ParentBox(const RectTransform& rt, Mapping* mappingOut);
Vector2 PivotPoint(const RectTransform& rt, const Rect& box);
Vector2 LocalScale2D(const GameObject& o);
// The topmost Canvas among the object and its parents.
Canvas* RootCanvasOf(const GameObject& o);
// The render size in pixels (at least 1 x 1).
Vector2 ScreenSize();

}  // namespace engine::ui
