/*
 * Draws a notched arrow head in two passes, the rim and then a smaller fill over it. The shape is
 * defined pointing right, turned by angle and scaled to half the rectangle's shorter side.
 */
#include "game/fx/hud_arrow.h"

#include <cmath>

namespace tidewing {

void HudArrow::Populate(DrawContext& ctx) {
  const engine::Rect& r = ctx.screenRect;
  if (r.width <= 0.0f || r.height <= 0.0f || ctx.color.a <= 0.0f || !std::isfinite(angle)) return;
  const engine::Vector2 c(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
  const float half = std::min(r.width, r.height) * 0.5f;
  const float cs = std::cos(angle), sn = std::sin(angle);
  auto at = [&](float x, float y) { return c + engine::Vector2(x * cs - y * sn, x * sn + y * cs) * half; };
  // A notched head: tip, two barbs and the notch; the rim is the same shape a little larger, drawn first.
  const float shape[4][2] = {{1.0f, 0.0f}, {-0.7f, 0.75f}, {-0.35f, 0.0f}, {-0.7f, -0.75f}};
  // Both triangles share the line from tip to notch, which splits the concave outline correctly.
  const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
  engine::render::Vertex2D v[4];
  engine::Color rimColor = rim;
  rimColor.a *= ctx.color.a;
  for (int pass = 0; pass < 2; ++pass) {
    float grow = pass == 0 ? 1.0f : 0.72f;
    for (int i = 0; i < 4; ++i) {
      // The fill's tip lands at 0.72 + 0.06 = 0.78, inside the rim's 1.0.
      v[i].position = at(shape[i][0] * grow + (pass == 0 ? 0.0f : 0.06f), shape[i][1] * grow);
      v[i].uv = engine::Vector2(0.5f);
      v[i].color = pass == 0 ? rimColor : ctx.color;
    }
    ctx.list.AddTriangles(nullptr, v, 4, indices, 6);
  }
}

}  // namespace tidewing
