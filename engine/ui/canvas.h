// engine/ui: the canvas and its layout: rectangles placed by anchors and pivots, reference-resolution
// scaling, and groups with opacity.
#pragma once

#include <cstdint>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/rect.h"

namespace engine::ui {

class Canvas;
class UISystem;

// A rectangle on the canvas, placed relative to its parent's rectangle. The anchors are fractions of the
// parent's rectangle (anchorMin == anchorMax: a fixed-size box at that point; apart: the box stretches with
// the parent); `sizeDelta` is the size beyond the anchors' span, `anchoredPosition` moves the pivot from the
// anchors' point, `pivot` is the point of the box (fractions of its size) that sits there. Units are canvas
// units (reference pixels). The object's Transform local scale (x, y) scales the box and its children about
// the pivot.
class RectTransform : public Component {
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition{0.0f, 0.0f};
  Vector2 sizeDelta{100.0f, 100.0f};

  // A box of `size` with anchors and pivot at `anchor` (e.g. (1, 0): bottom right), moved by `position`.
  void Place(Vector2 anchor, Vector2 position, Vector2 size);
  // Anchors and pivot separately.
  void Place(Vector2 anchor, Vector2 pivotPoint, Vector2 position, Vector2 size);
  // Fills the parent, inset by `margin` canvas units on every side.
  void Stretch(float margin = 0.0f);
  // The box relative to its pivot, in canvas units, before scale: (-pivot * size, size).
  Rect rect() const;
  // The box in screen pixels (parents' scales included). Computed from the current fields, also mid-frame.
  Rect screenRect() const;
  // The root canvas above this box (null when there is none).
  Canvas* canvas() const;
  bool ContainsScreenPoint(Vector2 screenPoint) const { return screenRect().Contains(screenPoint); }
};

// The root of a UI hierarchy, drawn over the 3D picture. Its own rectangle is the whole screen; canvas units
// are reference pixels: with ScaleWithScreenSize the scale factor is chosen so that the reference resolution
// fits, blending between matching the width (0) and the height (1) logarithmically, so a layout holds on
// 16:9, 19.5:9 and 4:3 screens. Canvases draw in increasing `sortingOrder` (ties: the order they were
// enabled); inside one, objects draw in hierarchy order (parent before children, siblings in order), later on
// top.
class Canvas : public Component {
 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
  ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
  Vector2 referenceResolution{1280.0f, 720.0f};
  float matchWidthOrHeight = 0.5f;
  float constantScaleFactor = 1.0f;  // ConstantPixelSize
  int sortingOrder = 0;

  // Pixels per canvas unit for a screen of that size.
  float ScaleFactorFor(int screenWidth, int screenHeight) const;
  float scaleFactor() const;
  // The canvas in canvas units (the screen divided by the scale factor).
  Vector2 size() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class UISystem;
  uint64_t enableOrder_ = 0;
};

// Opacity and interaction for a whole subtree: alpha multiplies into every graphic below (nested groups
// multiply), `interactable` false disables every button and toggle below, `blocksRaycasts` false lets
// pointers through.
class CanvasGroup : public Component {
 public:
  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  // The product of this group's alpha and its parent groups' (stops at ignoreParentGroups).
  float effectiveAlpha() const;
};

}  // namespace engine::ui
