/*
 * Works out the pixel rectangles and colours of canvas graphics and screen textures. An image
 * takes the box, colour and scale in its DrawContext, becomes one quad or up to nine, and goes
 * into the context's draw list. Unsliced images are first cut to their visible texels, and the
 * fill fraction then cuts any image. Positions and texture coordinates are cut together, so a cut
 * hides part of the picture without squeezing the rest. Screen textures only report their
 * rectangle here and are registered with the UI subsystem while enabled.
 */
#include <algorithm>
#include <cmath>

#include "engine/ui/layout.h"
#include "engine/ui/ui.h"

namespace engine::ui {

namespace {

// Multiplies the group alphas from the object up to the root: 0.5 inside 0.5 gives 0.25. Disabled
// groups are skipped, and a group with ignoreParentGroups still applies its own alpha before it
// ends the walk.
float GroupAlphaOf(const GameObject& o) {
  float a = 1.0f;
  for (const Transform* t = &o.transform(); t; t = t->parent()) {
    for (const CanvasGroup* g : t->gameObject().GetComponents<CanvasGroup>()) {
      if (!g->enabled()) continue;
      a *= math::Clamp01(g->alpha);
      if (g->ignoreParentGroups) return a;
    }
  }
  return a;
}

struct Quad {
  Vector2 min, max, uvMin, uvMax;
};

// Keeps the part of `q` inside [lo, hi] on one axis, with texture coordinates cut to match.
bool ClipQuad(Quad& q, int axis, float lo, float hi) {
  float a = q.min[axis], b = q.max[axis];
  // An empty quad leaves here too, so b - a is not zero in the divisions below.
  if (b <= lo || a >= hi || b <= a) return false;
  float na = std::max(a, lo), nb = std::min(b, hi);
  float ua = q.uvMin[axis], ub = q.uvMax[axis];
  // A quad from 0 to 100 with u from 0 to 1, cut to 25..50, gets u from 0.25 to 0.5.
  q.uvMin[axis] = ua + (ub - ua) * (na - a) / (b - a);
  q.uvMax[axis] = ua + (ub - ua) * (nb - a) / (b - a);
  q.min[axis] = na;
  q.max[axis] = nb;
  return true;
}

// Cuts `q` down to the part where `texture` (drawn at `texelsPerPixel`) is not transparent: icons and round
// buttons leave much of their square clear, and the pixels cut would have been blended with alpha 0. False
// when nothing of it shows.
bool TrimToVisible(Quad& q, const Texture* texture, float texelsPerPixelX, float texelsPerPixelY) {
  if (!texture) return true;
  for (int axis = 0; axis < 2; ++axis) {
    // Repeating or flipped coordinates do not cross the visible area just once from low to high,
    // so such a quad stays whole. The negated test sends NaN the same way.
    if (!(q.uvMin[axis] >= 0.0f && q.uvMax[axis] <= 1.0f && q.uvMin[axis] < q.uvMax[axis])) return true;
  }
  // The mip levels the quad can read: up to the one above its texel-to-pixel ratio.
  int maxLevel = 0;
  if (texture->mipmaps && texture->filterMode != FilterMode::Point) {
    // Three texels per pixel give log2 of about 1.58, so level 2. Coarser levels blend neighbours
    // together and can show colour where level 0 is clear.
    const float rho = std::max({texelsPerPixelX, texelsPerPixelY, 1.0f});
    maxLevel = std::isfinite(rho) ? static_cast<int>(std::ceil(std::log2(rho))) : 16;
  }
  Vector2 visibleMin, visibleMax;
  if (!texture->VisibleUv(maxLevel, visibleMin, visibleMax)) return true;
  for (int axis = 0; axis < 2; ++axis) {
    const float u0 = q.uvMin[axis], u1 = q.uvMax[axis], a = q.min[axis], b = q.max[axis];
    // The visible bounds as positions on this axis: a quad from 0 to 100 showing u 0.5 to 1, with
    // u visible up to 0.75, gets hi = 50.
    const float lo = a + (b - a) * (visibleMin[axis] - u0) / (u1 - u0);
    const float hi = a + (b - a) * (visibleMax[axis] - u0) / (u1 - u0);
    if (lo <= a && hi >= b) continue;
    if (!ClipQuad(q, axis, lo, hi)) return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Graphic

void Graphic::Awake() {
  rectTransform();
}

RectTransform& Graphic::rectTransform() {
  if (RectTransform* rt = GetComponent<RectTransform>()) return *rt;
  return gameObject().AddComponent<RectTransform>();
}

const RectTransform* Graphic::rectTransformIfAny() const {
  return GetComponent<RectTransform>();
}

Color Graphic::drawColor() const {
  Color c = color * tint_;
  c.a *= GroupAlphaOf(gameObject());
  return c;
}

bool Graphic::Raycast(Vector2 screenPoint) const {
  // A const lookup that adds no RectTransform; without one the graphic is never hit.
  const RectTransform* rt = rectTransformIfAny();
  return rt && rt->screenRect().Contains(screenPoint);
}

// ---------------------------------------------------------------------------------------------------------------
// Image

void Image::Populate(DrawContext& ctx) {
  Rect r = ctx.screenRect;
  if (r.width <= 0.0f || r.height <= 0.0f || ctx.color.a <= 0.0f) return;
  // A NaN or infinite fill counts as 0 and draws nothing, instead of spreading into the vertex
  // positions.
  float fill = std::isfinite(fillAmount) ? math::Clamp01(fillAmount) : 0.0f;
  if (fill <= 0.0f) return;

  Vector2 uvMin = uvRect.min(), uvMax = uvRect.max();
  float texW = texture ? static_cast<float>(texture->width()) * uvRect.width : r.width;
  float texH = texture ? static_cast<float>(texture->height()) * uvRect.height : r.height;

  if (preserveAspect && texture && texW > 0.0f && texH > 0.0f && type != Type::Sliced) {
    float aspect = texW / texH;
    // A 200 x 100 box with a 64 x 64 texture has aspect 1, so the picture becomes 100 wide and
    // starts 50 in from the left.
    if (r.width / r.height > aspect) {
      float w = r.height * aspect;
      r = Rect(r.x + (r.width - w) * 0.5f, r.y, w, r.height);
    } else {
      float h = r.width / aspect;
      r = Rect(r.x, r.y + (r.height - h) * 0.5f, r.width, h);
    }
  }

  Quad quads[9];
  int count = 0;
  bool sliced =
      type == Type::Sliced && texture && (border.x > 0 || border.y > 0 || border.z > 0 || border.w > 0);
  if (!sliced) {
    Quad q{r.min(), r.max(), uvMin, uvMax};
    if (!TrimToVisible(q, texture.get(), texW / r.width, texH / r.height)) return;
    quads[count++] = q;
  } else {
    // Border sizes on the screen, shrunk together when the box is smaller than the borders.
    float l = border.x * borderScale * ctx.pixelScale.x, rr = border.z * borderScale * ctx.pixelScale.x;
    float b = border.y * borderScale * ctx.pixelScale.y, t = border.w * borderScale * ctx.pixelScale.y;
    if (l + rr > r.width && l + rr > 0.0f) {
      // Borders of 30 and 30 in a width of 40 give k = 2/3, so 20 each and no room for the middle.
      float k = r.width / (l + rr);
      l *= k;
      rr *= k;
    }
    if (b + t > r.height && b + t > 0.0f) {
      float k = r.height / (b + t);
      b *= k;
      t *= k;
    }
    float tw = static_cast<float>(texture->width()), th = static_cast<float>(texture->height());
    float xs[4] = {r.x, r.x + l, r.xMax() - rr, r.xMax()};
    float ys[4] = {r.y, r.y + b, r.yMax() - t, r.yMax()};
    // Taken from the unscaled border, so shrunken borders still show their whole strip of texture.
    float us[4] = {uvMin.x, uvMin.x + border.x / tw, uvMax.x - border.z / tw, uvMax.x};
    float vs[4] = {uvMin.y, uvMin.y + border.y / th, uvMax.y - border.w / th, uvMax.y};
    for (int j = 0; j < 3; ++j) {
      for (int i = 0; i < 3; ++i) {
        // Borders of zero and a squeezed-out middle leave empty cells, which add no quad.
        if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
        quads[count++] = {{xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j]}, {us[i + 1], vs[j + 1]}};
      }
    }
  }

  // The fill shows a fraction of the box from one end.
  int axis = fillMethod == FillMethod::Horizontal ? 0 : 1;
  float lo = r.min()[axis], hi = r.max()[axis];
  if (fill < 1.0f) {
    // Measured on the box after the aspect fit, not on the trimmed quad, so clear texture edges do
    // not shift the bar. A fill of 0.25 from the End of 0..200 shows 150..200.
    float extent = (hi - lo) * fill;
    if (fillOrigin == FillOrigin::Start)
      hi = lo + extent;
    else
      lo = hi - extent;
  }
  for (int i = 0; i < count; ++i) {
    Quad q = quads[i];
    if (fill < 1.0f && !ClipQuad(q, axis, lo, hi)) continue;
    ctx.list.AddQuad(texture, q.min, q.max, q.uvMin, q.uvMax, ctx.color);
  }
}

// ---------------------------------------------------------------------------------------------------------------
// ScreenTexture

Rect ScreenTexture::GetScreenRect() const {
  Vector2 screen = ScreenSize();
  Vector3 p = transform().position();
  // Position x 0.5 on an 800 pixel wide screen with an inset x of -32 starts at 368.
  Rect r(p.x * screen.x + pixelInset.x, p.y * screen.y + pixelInset.y, pixelInset.width, pixelInset.height);
  // A negative size flips the picture; the area is the same.
  return Rect::MinMax(glm::min(r.min(), r.max()), glm::max(r.min(), r.max()));
}

bool ScreenTexture::HitTest(Vector2 screenPoint) const {
  return GetScreenRect().Contains(screenPoint);
}

void ScreenTexture::OnEnable() {
  Engine::Current().GetSubsystem<UISystem>().AddScreenTexture(this);
}

void ScreenTexture::OnDisable() {
  // Looked up without assuming it exists: with no UI subsystem there is no list to leave.
  if (auto* ui = Engine::Current().FindSubsystem<UISystem>()) ui->RemoveScreenTexture(this);
}

}  // namespace engine::ui
