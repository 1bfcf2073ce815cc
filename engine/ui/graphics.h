// engine/ui: what a canvas draws: the Graphic base, images (plain, sliced, filled) and screen-space textures.
#pragma once

#include <memory>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/draw_list.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect.h"

namespace engine::ui {

// Something drawn in its RectTransform's box (added when the object has none).
class Graphic : public Component {
 public:
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  // Takes part in hit testing (blocks pointers from what lies under it).
  bool raycastTarget = true;

  RectTransform& rectTransform();
  const RectTransform* rectTransformIfAny() const;
  void SetAlpha(float a) { color.a = a; }

  // The colour a state (a button's press) multiplies in; set by Selectable.
  Color tint() const { return tint_; }
  void SetTint(const Color& t) { tint_ = t; }
  // color × tint × the alpha of enclosing canvas groups: what the vertices get.
  Color drawColor() const;

  // Hit test at a screen point; the default is the box.
  bool Raycast(Vector2 screenPoint) const;

  struct DrawContext {
    render::DrawList2D& list;
    Rect screenRect;     // the box in pixels
    Vector2 pixelScale;  // pixels per canvas unit (x, y)
    Color color;         // drawColor()
    float canvasScale = 0.0f;  // pixels per canvas unit without the objects' own scales; 0: pixelScale.y
  };
  // Adds this graphic's triangles.
  virtual void Populate(DrawContext& ctx) = 0;

  void Awake() override;

 private:
  Color tint_{1.0f, 1.0f, 1.0f, 1.0f};
};

// A texture or a plain colour. Sliced images keep `border` (texture pixels: left, bottom, right, top) at
// their size (× borderScale canvas units per pixel) and stretch the middle. `fillAmount` below 1 shows only
// that fraction of the box (progress and loading bars); it is clamped to 0..1, so a negative value shows
// nothing.
class Image : public Graphic {
 public:
  enum class Type { Simple, Sliced, Filled };
  enum class FillMethod { Horizontal, Vertical };
  enum class FillOrigin { Start, End };  // left/bottom or right/top

  std::shared_ptr<Texture> texture;
  Rect uvRect{0.0f, 0.0f, 1.0f, 1.0f};  // part of the texture shown (atlases, icons)
  Type type = Type::Simple;
  Vector4 border{0.0f};  // left, bottom, right, top in texture pixels
  float borderScale = 1.0f;
  FillMethod fillMethod = FillMethod::Horizontal;
  FillOrigin fillOrigin = FillOrigin::Start;
  float fillAmount = 1.0f;
  bool preserveAspect = false;

  void Populate(DrawContext& ctx) override;
};


// Screen-space texture: drawn at a pixel rectangle, independent of any canvas. Its screen rectangle is the
// inset moved by the object's position x and y as fractions of the screen (x × screen width, y × screen
// height); the position's z orders them (higher on top). They draw under the canvases.

class ScreenTexture : public Component {
 public:
  std::shared_ptr<Texture> texture;
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  Rect pixelInset{0.0f, 0.0f, 64.0f, 64.0f};

  Rect GetScreenRect() const;
  bool HitTest(Vector2 screenPoint) const;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine::ui
