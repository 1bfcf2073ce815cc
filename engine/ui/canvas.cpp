/*
 * Turns anchored rectangles into boxes, in canvas units or screen pixels, by working down the
 * Transform hierarchy from the root canvas. Boxes are worked out afresh on each call. ParentBox
 * does the walk and yields both the parent's box and the mapping of its space to pixels; rect and
 * screenRect add the object's own box to that. The canvas methods derive the scale factor from the
 * screen size and keep the UISystem informed as canvases are enabled and disabled, while group
 * opacity is a product taken up the chain of parents.
 */
#include <cmath>

#include "engine/render/screen.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"

namespace engine::ui {

// ---------------------------------------------------------------------------------------------------------------
// Layout math

Rect BoxInParent(const RectTransform& rt, const Rect& parent) {
  // Worked along x: a parent from 0 to 200 with anchors 0 and 1, pivot 0.5 and sizeDelta -20 gives
  // size 180 and pivotAt 100, so the box starts at 100 - 90 = 10.
  Vector2 aMin = parent.min() + rt.anchorMin * parent.size();
  Vector2 aMax = parent.min() + rt.anchorMax * parent.size();
  Vector2 size = (aMax - aMin) + rt.sizeDelta;
  Vector2 pivotAt = aMin + (aMax - aMin) * rt.pivot + rt.anchoredPosition;
  return Rect(pivotAt.x - rt.pivot.x * size.x, pivotAt.y - rt.pivot.y * size.y, size.x, size.y);
}

Mapping Mapping::ScaledAbout(Vector2 point, Vector2 s) const {
  // q -> point + s * (q - point), then this mapping.
  Mapping m;
  m.scale = scale * s;
  // The offset keeps `point` where this mapping alone puts it. With scale 2, offset 0, point 10
  // and s 0.5, the result has scale 1 and offset 2 * (10 - 5) = 10, and 10 still lands on 20.
  m.offset = scale * (point - s * point) + offset;
  return m;
}

Rect Mapping::Apply(const Rect& r) const {
  // A negative scale swaps the corners, so they are sorted again before the rectangle is built.
  Vector2 a = Apply(r.min()), b = Apply(r.max());
  return Rect::MinMax(glm::min(a, b), glm::max(a, b));
}

Vector2 PivotPoint(const RectTransform& rt, const Rect& box) {
  return box.min() + rt.pivot * box.size();
}

Vector2 LocalScale2D(const GameObject& o) {
  Vector3 s = o.transform().localScale();
  return Vector2(s.x, s.y);
}

Canvas* RootCanvasOf(const GameObject& o) {
  Canvas* root = nullptr;
  for (const Transform* t = &o.transform(); t; t = t->parent()) {
    // The walk goes on after a hit, so the topmost canvas wins and a nested one does not count as
    // the root.
    if (Canvas* c = t->gameObject().GetComponent<Canvas>()) root = c;
  }
  return root;
}

Vector2 ScreenSize() {
  // At least 1 each way, which keeps later divisions and logarithms on positive numbers.
  return Vector2(static_cast<float>(std::max(1, Screen::width())),
                 static_cast<float>(std::max(1, Screen::height())));
}

// ---------------------------------------------------------------------------------------------------------------
// RectTransform

void RectTransform::Place(Vector2 anchor, Vector2 position, Vector2 size) {
  Place(anchor, anchor, position, size);
}

void RectTransform::Place(Vector2 anchor, Vector2 pivotPoint, Vector2 position, Vector2 size) {
  anchorMin = anchorMax = anchor;
  pivot = pivotPoint;
  anchoredPosition = position;
  sizeDelta = size;
}

void RectTransform::Stretch(float margin) {
  anchorMin = Vector2(0.0f);
  anchorMax = Vector2(1.0f);
  pivot = Vector2(0.5f);
  anchoredPosition = Vector2(0.0f);
  // The anchors span the whole parent, so sizeDelta is pure inset: a margin of 10 gives -20, split
  // evenly by the centred pivot.
  sizeDelta = Vector2(-2.0f * margin);
}

Canvas* RectTransform::canvas() const {
  return RootCanvasOf(gameObject());
}

Rect RectTransform::rect() const {
  Canvas* root = RootCanvasOf(gameObject());
  if (root && &root->gameObject() == &gameObject()) {
    Vector2 s = root->size();
    return Rect(-pivot.x * s.x, -pivot.y * s.y, s.x, s.y);
  }
  // The size needs the parent's box when the anchors are apart.
  Rect box = BoxInParent(*this, ParentBox(*this, nullptr));
  return Rect(-pivot.x * box.width, -pivot.y * box.height, box.width, box.height);
}

Rect RectTransform::screenRect() const {
  Canvas* root = RootCanvasOf(gameObject());
  // The root canvas covers the screen whatever its own anchors, size or local scale say.
  if (root && &root->gameObject() == &gameObject()) {
    Vector2 screen = ScreenSize();
    return Rect(0.0f, 0.0f, screen.x, screen.y);
  }
  Mapping m;
  Rect box = BoxInParent(*this, ParentBox(*this, &m));
  // The mapping from ParentBox ends at the parent's scale; this object's own scale about its pivot
  // is still to be added.
  Mapping own = m.ScaledAbout(PivotPoint(*this, box), LocalScale2D(gameObject()));
  return own.Apply(box);
}

// The box of the nearest UI parent in its own parent's space and the mapping of that space to the screen,
// walking up to the root canvas (whose box is the whole canvas, mapped by its scale factor).
Rect ParentBox(const RectTransform& rt, Mapping* mappingOut) {
  // Asked every frame for boxes on the screen: the chain of parents lives on the stack unless it is very deep.
  constexpr size_t kInline = 32;
  const RectTransform* inlineChain[kInline];
  std::vector<const RectTransform*> deepChain;
  size_t depth = 0;
  const Canvas* root = RootCanvasOf(rt.gameObject());
  for (const Transform* t = rt.transform().parent(); t; t = t->parent()) {
    const GameObject& g = t->gameObject();
    // The root canvas stays off the chain because its box is the starting box below.
    if (root && g.GetComponent<Canvas>() == root) break;
    const RectTransform* p = g.GetComponent<RectTransform>();
    // An object without a RectTransform is passed over together with its scale, and its children
    // are laid out in the next UI parent up.
    if (!p) continue;
    // On the 33rd parent the first 32 move to the vector, so that the chain stays in one
    // contiguous array.
    if (depth == kInline) deepChain.assign(inlineChain, inlineChain + kInline);
    if (depth >= kInline) {
      deepChain.push_back(p);
    } else {
      inlineChain[depth] = p;
    }
    ++depth;
  }
  const RectTransform* const* chain = depth > kInline ? deepChain.data() : inlineChain;
  Mapping m;
  Rect box;
  // Without a canvas above, or for the root itself, the starting box is the screen in pixels.
  if (root && &root->gameObject() != &rt.gameObject()) {
    float f = root->scaleFactor();
    m.scale = Vector2(f);
    box = Rect(0.0f, 0.0f, root->size().x, root->size().y);
  } else {
    Vector2 screen = ScreenSize();
    box = Rect(0.0f, 0.0f, screen.x, screen.y);
  }
  // The chain was filled from the nearest parent outwards. It is read backwards because each box
  // depends on the one outside it; at depth 0 the loop does not run.
  for (size_t i = depth; i-- > 0;) {
    const RectTransform& p = *chain[i];
    Rect pbox = BoxInParent(p, box);
    // Scales gather in the mapping only; the boxes themselves stay unscaled.
    m = m.ScaledAbout(PivotPoint(p, pbox), LocalScale2D(p.gameObject()));
    box = pbox;
  }
  if (mappingOut) *mappingOut = m;
  return box;
}

// ---------------------------------------------------------------------------------------------------------------
// Canvas

float Canvas::ScaleFactorFor(int screenWidth, int screenHeight) const {
  if (scaleMode == ScaleMode::ConstantPixelSize)
    return constantScaleFactor > 0.0f ? constantScaleFactor : 1.0f;
  if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f || screenWidth <= 0 || screenHeight <= 0)
    return 1.0f;
  // Blending logarithms lets opposite ratios cancel: twice the reference width and half its height
  // at match 0.5 gives (1 - 1) / 2 = 0, a factor of 1, where a plain average would give 1.25.
  float logW = std::log2(static_cast<float>(screenWidth) / referenceResolution.x);
  float logH = std::log2(static_cast<float>(screenHeight) / referenceResolution.y);
  float blended = math::LerpUnclamped(logW, logH, math::Clamp01(matchWidthOrHeight));
  return std::exp2(blended);
}

float Canvas::scaleFactor() const {
  Vector2 s = ScreenSize();
  return ScaleFactorFor(static_cast<int>(s.x), static_cast<int>(s.y));
}

Vector2 Canvas::size() const {
  return ScreenSize() / scaleFactor();
}

void Canvas::Awake() {
  if (!GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
}

void Canvas::OnEnable() {
  Engine::Current().GetSubsystem<UISystem>().AddCanvas(this);
}

void Canvas::OnDisable() {
  // FindSubsystem can come back null, and then there is no list to leave.
  if (auto* ui = Engine::Current().FindSubsystem<UISystem>()) ui->RemoveCanvas(this);
}

// ---------------------------------------------------------------------------------------------------------------
// CanvasGroup

float CanvasGroup::effectiveAlpha() const {
  float a = 1.0f;
  for (const Transform* t = &transform(); t; t = t->parent()) {
    const GameObject& g = t->gameObject();
    for (const CanvasGroup* cg : g.GetComponents<CanvasGroup>()) {
      // A disabled group neither dims nor stops the walk, not even the group that was asked.
      if (!cg->enabled()) continue;
      a *= math::Clamp01(cg->alpha);
      if (cg->ignoreParentGroups) return a;
    }
  }
  return a;
}

}  // namespace engine::ui
