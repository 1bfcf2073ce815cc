// engine/ui: Rect, an axis-aligned rectangle (canvas boxes, screen rectangles, immediate-mode windows).
#pragma once

#include "engine/core/math.h"

namespace engine {

// A rectangle: x, y of its bottom-left corner, width and height.
struct Rect {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;

  Rect() = default;
  Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
  static Rect MinMax(Vector2 min, Vector2 max) { return Rect(min.x, min.y, max.x - min.x, max.y - min.y); }

  float xMin() const { return x; }
  float yMin() const { return y; }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  Vector2 min() const { return {x, y}; }
  Vector2 max() const { return {x + width, y + height}; }
  Vector2 position() const { return {x, y}; }
  Vector2 size() const { return {width, height}; }
  Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  // Edges included (a point on the border is inside).
  bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  bool Overlaps(const Rect& o) const { return o.xMax() > x && o.x < xMax() && o.yMax() > y && o.y < yMax(); }
  bool operator==(const Rect&) const = default;
};

}  // namespace engine
