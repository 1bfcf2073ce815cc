// The ten liveries of the fighter (PlaneTextures/Plane_0 … Plane_9), painted in model units on the skin
// layout described in fighter.h.
#include <cmath>
#include <functional>
#include <numbers>

#include <fmt/format.h>

#include "tools/assetgen/fighter.h"
#include "tools/assetgen/image.h"
#include "tools/assetgen/jobs.h"
#include "tools/assetgen/rng.h"

namespace assetgen {

namespace {

using fighter::View;
constexpr float kPi = std::numbers::pi_v<float>;

// ---- Shared geometry queries on the three views -------------------------------------------------------

bool IsPlanform(View v) {
  return v == View::Top || v == View::Bottom;
}

// Top or bottom texel outside the fuselage: a wing, a tailplane or the leading-edge extension.
bool OnWing(View v, glm::vec2 q) {
  return IsPlanform(v) && std::abs(q.x) > fighter::FuselageHalfWidth(q.y) * 0.92f;
}
bool OnTailplane(View v, glm::vec2 q) {
  return OnWing(v, q) && q.y < -0.93f;
}
bool OnMainWing(View v, glm::vec2 q) {
  return OnWing(v, q) && q.y >= -0.93f;
}
// Side texel above the spine, behind the fin roots: a fin.
bool OnFin(View v, glm::vec2 q) {
  return v == View::Side && q.x < fighter::kFinBaseZ + 0.02f && q.y > fighter::FuselageTopY(q.x) - 0.01f;
}
// Height along the fin, 0 at its root and 1 at its tip (the fin is canted, so its tip sits at y≈0.63).
float FinHeight(glm::vec2 q) {
  return Clamp01((q.y - 0.08f) / 0.545f);
}
// Distance to the right wing's leading edge in the top view.
float LeadingEdgeDistance(glm::vec2 q) {
  const auto& le = fighter::WingLeadingEdge();
  glm::vec2 p(std::abs(q.x), q.y);
  return std::min(sdf::Segment(p, le[0], le[1]), sdf::Segment(p, le[1], le[2]));
}

struct Roundel {
  glm::vec2 centre;  // in view units; planform roundels are mirrored to both wings
  float radius;
  std::vector<Rgba> rings;  // outer to inner, equal widths
};

// Paints `r` over `c` if q falls inside it; planform roundels are mirrored onto both wings.
Rgba Apply(const Roundel& r, Rgba c, glm::vec2 q, bool mirrorX) {
  glm::vec2 p = mirrorX ? glm::vec2(std::abs(q.x), q.y) : q;
  float d = glm::length(p - r.centre) / r.radius;
  if (d >= 1.0f) return c;
  int ring = std::min(int(d * float(r.rings.size())), int(r.rings.size()) - 1);
  return r.rings[r.rings.size() - 1 - size_t(ring)];
}

Rgba Chequer(glm::vec2 q, float cell, Rgba a, Rgba b) {
  int ix = int(std::floor(q.x / cell)), iy = int(std::floor(q.y / cell));
  return ((ix + iy) & 1) ? a : b;
}

// Sharp-edged camouflage blobs: noise above a threshold.
bool Blob(glm::vec2 q, float freq, float threshold, uint32_t seed) {
  return Fbm(q * freq, 3, seed, 0.55f) > threshold;
}

// Upper/lower colour split on the fuselage sides at height `split` (a soft 0.01-unit edge).
Rgba SideSplit(glm::vec2 q, Rgba upper, Rgba lower, float split) {
  return Mix(lower, upper, Smoothstep(split - 0.006f, split + 0.006f, q.y));
}

using Livery = std::function<Rgba(View, glm::vec2)>;

// ---- The ten liveries ---------------------------------------------------------------------------------

Rgba NavyGrey(View v, glm::vec2 q) {
  const Rgba top = Hex(0x8f9caa), belly = Hex(0xd6dbe0), blue = Hex(0x1f4e9c), white = Hex(0xf4f4f2),
             red = Hex(0xc8292e), glare = Hex(0x3b4148);
  Rgba c = v == View::Bottom ? belly : v == View::Side ? SideSplit(q, top, belly, -0.02f) : top;
  if (IsPlanform(v) && OnMainWing(v, q) && std::abs(q.x) > 1.42f) c = blue;
  if (v == View::Top) {
    c = Apply({{1.0f, -0.52f}, 0.19f, {blue, white, red}}, c, q, true);
    if (q.y > 1.02f && q.y < 1.30f && std::abs(q.x) < fighter::FuselageHalfWidth(q.y) * 0.8f) c = glare;
  }
  if (v == View::Side) {
    if (q.x > 1.02f && q.x < 1.30f && q.y > fighter::FuselageTopY(q.x) - 0.05f) c = glare;
    c = Apply({{-0.35f, 0.0f}, 0.085f, {blue, white, red}}, c, q, false);
    if (OnFin(v, q)) {
      float h = FinHeight(q);
      c = top;
      if (h > 0.72f)
        c = blue;
      else if (h > 0.64f)
        c = white;
    }
  }
  return c;
}

Rgba Desert(View v, glm::vec2 q) {
  const Rgba sand = Hex(0xc8a46a), brown = Hex(0x8b5e34), pale = Hex(0xe2cda2), sky = Hex(0xa9c2d4),
             black = Hex(0x1e1c1a), yellow = Hex(0xe6b422), red = Hex(0xb5322b), white = Hex(0xf2efe6);
  auto camo = [&](glm::vec2 p, uint32_t seed) {
    if (Blob(p, 2.4f, 0.10f, seed)) return brown;
    if (Blob(p + glm::vec2(7.3f, 1.1f), 2.0f, 0.28f, seed + 17)) return pale;
    return sand;
  };
  Rgba c;
  if (v == View::Bottom)
    c = sky;
  else if (v == View::Top)
    c = camo(q, 101);
  else
    c = SideSplit(q, camo(q * 1.3f, 202), sky, -0.03f);
  if (v == View::Top) c = Apply({{1.02f, -0.55f}, 0.18f, {black, yellow, black}}, c, q, true);
  if (OnFin(v, q)) {
    float h = FinHeight(q);
    c = camo(q * 1.3f, 202);
    if (h > 0.75f)
      c = red;
    else if (h > 0.68f)
      c = white;
    else if (h > 0.61f)
      c = red;
  }
  return c;
}

Rgba Forest(View v, glm::vec2 q) {
  const Rgba green = Hex(0x4a5a32), dark = Hex(0x2c3820), earth = Hex(0x6e5b3b), grey = Hex(0x8f9a92),
             yellow = Hex(0xf2c318), black = Hex(0x161814);
  auto camo = [&](glm::vec2 p, uint32_t seed) {
    if (Blob(p, 2.0f, 0.06f, seed)) return dark;
    if (Blob(p + glm::vec2(3.7f, -2.1f), 2.6f, 0.22f, seed + 5)) return earth;
    return green;
  };
  Rgba c;
  if (v == View::Bottom)
    c = grey;
  else if (v == View::Top)
    c = camo(q, 303);
  else
    c = SideSplit(q, camo(q * 1.25f, 404), grey, -0.04f);
  if (v == View::Top) c = Apply({{1.0f, -0.52f}, 0.17f, {yellow, dark, yellow}}, c, q, true);
  if (v == View::Bottom) c = Apply({{1.0f, -0.52f}, 0.15f, {yellow, dark, yellow}}, c, q, true);
  if (OnFin(v, q)) {
    c = black;
    // A yellow lightning bolt across the fin.
    std::vector<glm::vec2> bolt = {{-0.86f, 0.22f}, {-1.12f, 0.42f}, {-1.10f, 0.36f},
                                   {-1.32f, 0.52f}, {-1.08f, 0.30f}, {-1.10f, 0.35f}};
    if (sdf::Polygon(q, bolt) < 0.0f) c = yellow;
  }
  if (q.y > 1.34f && v != View::Side) c = black;
  if (v == View::Side && q.x > 1.34f) c = black;
  return c;
}

Rgba Arctic(View v, glm::vec2 q) {
  const Rgba white = Hex(0xeef1f4), grey = Hex(0xc9d0d6), red = Hex(0xd1322a), black = Hex(0x1c1f24);
  Rgba c = v == View::Bottom ? grey : v == View::Side ? SideSplit(q, white, grey, -0.06f) : white;
  float z = v == View::Side ? q.x : q.y;
  if (IsPlanform(v)) {
    if (OnMainWing(v, q) && std::abs(q.x) > 1.18f) c = red;
    if (OnTailplane(v, q) && std::abs(q.x) > 0.55f) c = red;
  }
  if (z > 0.98f && z < 1.25f) c = red;
  if (v == View::Top && std::abs(q.x) < 0.022f && z < 0.12f && z > -1.3f) c = black;
  if (v == View::Top) c = Apply({{0.98f, -0.55f}, 0.17f, {red, white, red}}, c, q, true);
  if (OnFin(v, q)) c = FinHeight(q) > 0.35f ? red : white;
  if (v == View::Side && std::abs(q.y + 0.005f) < 0.012f && q.x < 0.95f && q.x > -1.2f) c = black;
  return c;
}

Rgba Racer(View v, glm::vec2 q) {
  const Rgba blue = Hex(0x1d5fc4), white = Hex(0xf5f5f5), red = Hex(0xd7262e);
  Rgba c = v == View::Bottom ? white : v == View::Side ? SideSplit(q, blue, white, -0.05f) : blue;
  float z = v == View::Side ? q.x : q.y;
  if (v == View::Top) {
    float ax = std::abs(q.x);
    if (ax > 0.035f && ax < 0.075f && z < 1.0f && z > -1.3f) c = white;
    if (OnMainWing(v, q) && ax > 1.32f) c = Chequer(q, 0.07f, red, white);
    c = Apply({{1.0f, -0.53f}, 0.16f, {white, red}}, c, q, true);
  }
  if (z > 0.95f && z < 1.35f) c = Chequer(v == View::Side ? q : glm::vec2(q.x, q.y), 0.055f, red, white);
  if (z >= 1.35f) c = red;
  if (OnFin(v, q)) c = Chequer(q, 0.06f, red, white);
  return c;
}

Rgba Tiger(View v, glm::vec2 q) {
  const Rgba orange = Hex(0xe8821e), cream = Hex(0xf3e3c3), black = Hex(0x15120f);
  Rgba c = v == View::Bottom ? cream : v == View::Side ? SideSplit(q, orange, cream, -0.05f) : orange;
  if (v != View::Bottom) {
    float z = v == View::Side ? q.x : q.y;
    float across = v == View::Side ? (q.y + 0.1f) * 3.0f : std::abs(q.x);
    float wobble = 0.35f * Fbm(q * 3.0f, 3, 505u);
    float s = std::sin((z * 5.5f + wobble) * kPi);
    // Stripes thin out towards the wing tips and the belly, like a tiger's flank.
    if (s > 0.45f + 0.3f * Clamp01(across / 1.6f)) c = black;
  }
  if (OnFin(v, q)) c = FinHeight(q) > 0.8f ? orange : black;
  float z = v == View::Side ? q.x : q.y;
  if (z > 1.2f && v != View::Bottom) c = black;
  return c;
}

Rgba Midnight(View v, glm::vec2 q) {
  const Rgba night = Hex(0x161c2e), belly = Hex(0x262d40), cyan = Hex(0x3fe6ff), magenta = Hex(0xff3fa4);
  Rgba c = v == View::Bottom ? belly : night;
  if (IsPlanform(v) && OnWing(v, q)) {
    float d = LeadingEdgeDistance(q);
    if (d < 0.035f && q.y > -0.93f) c = cyan;
    if (OnMainWing(v, q) && std::abs(q.x) > 1.5f) c = magenta;
    if (OnTailplane(v, q) && std::abs(q.x) > 0.7f) c = cyan;
  }
  if (v == View::Top) {
    glm::vec2 p(std::abs(q.x), q.y);
    float ring = std::abs(glm::length(p - glm::vec2(1.0f, -0.58f)) - 0.15f);
    if (ring < 0.018f) c = cyan;
    if (std::abs(q.x) < 0.015f && q.y < 0.1f && q.y > -1.25f) c = magenta;
  }
  if (v == View::Side) {
    if (std::abs(q.y + 0.01f) < 0.011f && q.x < 1.2f && q.x > -1.25f) c = cyan;
    if (OnFin(v, q)) {
      c = night;
      // A diagonal magenta flash.
      float t = q.y * 0.9f + (q.x + 1.0f) * 0.6f;
      if (std::abs(t - 0.25f) < 0.045f) c = magenta;
      if (FinHeight(q) > 0.9f) c = cyan;
    }
  }
  return c;
}

Rgba Shark(View v, glm::vec2 q) {
  const Rgba grey = Hex(0x6f7d8c), white = Hex(0xf0f0ee), red = Hex(0xb8232b), black = Hex(0x121212),
             blue = Hex(0x2a4f8f);
  Rgba c = v == View::Bottom ? white : grey;
  if (v == View::Side) {
    float split = -0.03f + 0.025f * std::sin(q.x * 9.0f);
    c = SideSplit(q, grey, white, split);
    // The shark's mouth between two lips that meet at the corner (z 0.74) and open towards the nose; it stays
    // on the fuselage's side faces (|y| below ~0.08 there).
    float z = q.x;
    if (z > 0.74f && z < 1.34f) {
      float t = (z - 0.74f) / 0.6f;
      float open = std::sin(std::min(t, 1.0f) * kPi * 0.8f) * 0.085f;
      float upper = 0.0f + 0.015f * t, lower = upper - open;
      if (q.y < upper + 0.01f && q.y > lower - 0.01f) c = black;
      if (q.y < upper && q.y > lower) {
        c = red;
        // Teeth: white triangles hanging from the upper lip and rising from the lower one.
        float phase = std::fmod(z * 30.0f, 1.0f);
        float tooth = (1.0f - std::abs(phase * 2.0f - 1.0f)) * open * 0.42f;
        if (q.y > upper - tooth || q.y < lower + tooth) c = white;
      }
    }
    float eye = glm::length(q - glm::vec2(0.86f, 0.045f));
    if (eye < 0.03f) c = eye < 0.016f ? black : white;
    if (OnFin(v, q)) c = FinHeight(q) > 0.78f ? white : grey;
  }
  if (v == View::Top) c = Apply({{1.0f, -0.55f}, 0.13f, {blue, white}}, c, q, true);
  return c;
}

// Hot-rod flames licking back from the nose: `along` runs from the nose, `across` over the tongues.
int Flame(float along, float across) {
  float t = across * 4.5f + 0.5f;
  float cell = std::floor(t);
  float tri = 1.0f - std::abs(2.0f * (t - cell) - 1.0f);
  float len = 0.9f + 0.8f * HashUnit(int(cell), 3, 909u);
  float tip = len * std::pow(tri, 0.6f) + 0.12f;
  if (along < tip) return 2;
  if (along < tip + 0.04f) return 1;  // black outline
  return 0;
}

Rgba HotRod(View v, glm::vec2 q) {
  const Rgba cherry = Hex(0x8e1b1b), black = Hex(0x151313), yellow = Hex(0xffd23a), orange = Hex(0xff7b1c),
             white = Hex(0xf4f1ea);
  Rgba c = v == View::Bottom ? black : v == View::Side ? SideSplit(q, cherry, black, -0.07f) : cherry;
  float along = 1.5f - (v == View::Side ? q.x : q.y);
  float across = v == View::Side ? q.y * 1.6f : q.x;
  if (v != View::Bottom && !OnFin(v, q)) {
    int f = Flame(along, across);
    if (f == 1) c = black;
    if (f == 2) c = Mix(yellow, orange, Smoothstep(0.2f, 1.3f, along));
  }
  if (IsPlanform(v) && OnMainWing(v, q)) {
    // Black and white chevrons at the wing tips.
    float ax = std::abs(q.x);
    float chev = ax + std::abs(q.y + 0.68f) * 1.2f;
    if (ax > 1.2f) c = std::fmod(chev * 6.0f, 1.0f) < 0.5f ? black : white;
  }
  if (OnFin(v, q)) {
    c = black;
    // Flames rising up the fins from their roots.
    int f = Flame(FinHeight(q) * 1.2f, q.x * 1.4f);
    if (f == 2) c = Mix(orange, yellow, FinHeight(q));
  }
  if (along < 0.14f) c = black;
  return c;
}

Rgba Digital(View v, glm::vec2 q) {
  const Rgba mid = Hex(0x5b6f87), light = Hex(0x8ea3b8), dark = Hex(0x3c4a5c), pale = Hex(0xb8c4cf),
             paler = Hex(0xd3dbe2), white = Hex(0xf2f4f6), blue = Hex(0x1f3f8a);
  // Square "pixels" 0.05 units wide, each taking one of three tones from a smooth field plus jitter.
  glm::vec2 cell = glm::floor(q / 0.05f);
  float n = Fbm(cell * 0.09f, 3, v == View::Side ? 606u : 707u) +
            (HashUnit(int(cell.x), int(cell.y), 808u) - 0.5f) * 0.35f;
  Rgba c;
  if (v == View::Bottom)
    c = n > 0.2f ? paler : pale;
  else
    c = n > 0.18f ? dark : n < -0.12f ? light : mid;
  if (v == View::Side && q.y < -0.06f) c = n > 0.2f ? paler : pale;
  if (v == View::Top) {
    glm::vec2 p(std::abs(q.x), q.y);
    if (glm::length(p - glm::vec2(1.0f, -0.55f)) < 0.16f) {
      c = blue;
      if (sdf::Star(p - glm::vec2(1.0f, -0.55f), 0.13f, 0.055f, 5) < 0.0f) c = white;
    }
  }
  if (OnFin(v, q)) {
    c = dark;
    glm::vec2 centre(-1.17f, 0.36f);
    if (sdf::Box(q - centre, glm::vec2(0.1f, 0.09f)) < 0.0f) c = blue;
    if (sdf::Star(q - centre, 0.075f, 0.032f, 5) < 0.0f) c = white;
  }
  return c;
}

// ---- Fixed parts and finish shared by all liveries -----------------------------------------------------

Rgba Canopy(glm::vec2 q, bool gold) {
  // Tinted glass, darker at the rim, with a soft streak of sky reflection and the canopy bow frame.
  float across = std::abs(q.x) / 0.11f;
  Rgba deep = gold ? Hex(0x5a3d10) : Hex(0x0f1c2e), sky = gold ? Hex(0xf0c060) : Hex(0x6f9cc8);
  Rgba c = Mix(deep, Scale(deep, 0.6f), Clamp01(across));
  float streak = std::exp(-std::pow((q.x + 0.03f - (q.y - 0.6f) * 0.08f) / 0.018f, 2.0f));
  c = Mix(c, sky, 0.55f * streak * Smoothstep(0.2f, 0.6f, q.y) * (1.0f - Smoothstep(0.9f, 1.02f, q.y)));
  if (std::abs(q.y - 0.58f) < 0.012f || std::abs(q.y - 0.86f) < 0.008f) c = Hex(0x2a2e33);
  return c;
}

Rgba IntakeMouth(glm::vec2 q, Rgba body) {
  float ax = std::abs(q.x);
  bool duct = ax > 0.16f + 0.018f && ax < 0.33f - 0.018f && q.y > -0.17f + 0.018f && q.y < -0.05f - 0.018f;
  if (duct) return Mix(Hex(0x0c0d10), Hex(0x2a2d33), Clamp01((q.y + 0.15f) / 0.1f));
  return Scale(body, 0.85f);
}

Rgba Back(glm::vec2 q, Rgba body) {
  float r = glm::length(q);
  if (r < 0.118f) {
    // Turbine face: dark blades with an ember glow in the middle.
    float ang = std::atan2(q.y, q.x);
    float blade = 0.5f + 0.5f * std::sin(ang * 14.0f + r * 40.0f);
    Rgba c = Mix(Hex(0x1a1a1c), Hex(0x3a3a40), blade);
    return Mix(c, Hex(0xff7a1a), 0.8f * (1.0f - Smoothstep(0.0f, 0.07f, r)));
  }
  if (r < 0.17f) return Mix(Hex(0x4a4c52), Hex(0x7d8088), Clamp01((r - 0.118f) / 0.05f));
  return Scale(body, 0.55f);
}

// Thin dark lines along panel seams, in model units.
float PanelLines(View v, glm::vec2 q) {
  const float w = v == View::Side ? 0.0045f : 0.008f;
  float k = 1.0f;
  auto line = [&](float d) {
    if (std::abs(d) < w) k = std::min(k, 0.78f);
  };
  float z = v == View::Side ? q.x : q.y;
  bool fuselage = v == View::Side ? !OnFin(v, q) : !OnWing(v, q);
  if (fuselage && z < 1.3f && z > -1.3f) {
    for (float seam : {1.02f, 0.35f, -0.25f, -0.80f, -1.12f}) line(z - seam);
  }
  if (IsPlanform(v) && OnMainWing(v, q)) {
    float ax = std::abs(q.x);
    if (ax > 0.45f && ax < 1.45f) line(q.y + 0.70f);  // flap / aileron hinge
    if (q.y < -0.70f) line(ax - 1.0f);                // flap / aileron split
    if (ax > 0.42f && ax < 0.46f + 1.0f) line(ax - 0.46f - 0.0f * q.y);
  }
  if (OnFin(v, q) && q.x < -1.22f) line(q.x + 1.25f);  // rudder hinge
  return k;
}

Rgba Finish(View v, glm::vec2 q, Rgba c, uint32_t seed) {
  c = Scale(c, PanelLines(v, q));
  // Gentle paint wear so large areas are not flat.
  float wear = 1.0f + 0.045f * Fbm(q * 7.0f, 3, seed + uint32_t(v) * 31u);
  c = Scale(c, wear);
  // Exhaust soot around the tail.
  float z = v == View::Side ? q.x : q.y;
  float across = v == View::Side ? std::abs(q.y) : std::abs(q.x);
  if (!OnFin(v, q) && !(IsPlanform(v) && OnTailplane(v, q))) {
    float soot = Smoothstep(-1.05f, -1.32f, z) * (1.0f - Smoothstep(0.1f, 0.24f, across));
    c = Mix(c, Hex(0x2b2a28), 0.45f * soot);
  }
  if (z < -1.30f && across < 0.17f) c = Mix(Hex(0x55585e), Hex(0x7b7e85), Clamp01((z + 1.5f) / 0.2f));
  c.a = 1.0f;
  return c;
}

struct SkinDef {
  Livery livery;
  bool goldCanopy;
};

const std::vector<SkinDef>& Skins() {
  static const std::vector<SkinDef> skins = {
      {NavyGrey, false}, {Desert, false},  {Forest, false}, {Arctic, false}, {Racer, false},
      {Tiger, false},    {Midnight, true}, {Shark, false},  {HotRod, false}, {Digital, false},
  };
  return skins;
}

Rgba PaintSkin(const SkinDef& skin, glm::vec2 px, uint32_t seed) {
  View v = fighter::ViewOfPixel(px);
  glm::vec2 q = fighter::PixelToView(v, px);
  switch (v) {
    case View::Canopy:
      return Canopy(q, skin.goldCanopy);
    case View::Front:
      return IntakeMouth(q, skin.livery(View::Side, {0.55f, q.y}));
    case View::Back:
      return Back(q, skin.livery(View::Side, {-1.3f, q.y}));
    default:
      return Finish(v, q, skin.livery(v, q), seed);
  }
}

}  // namespace

Image RenderSkin(int index) {
  Image img(fighter::kSkinSize, fighter::kSkinSize);
  const SkinDef& skin = Skins()[size_t(index) % Skins().size()];
  uint32_t seed = uint32_t(SeedFromName(fmt::format("Plane_{}", index)));
  img.Render(2, [&](glm::vec2 p) { return PaintSkin(skin, p, seed); });
  return img;
}

void AddSkinJobs(std::vector<AssetJob>& jobs) {
  for (int i = 0; i < 10; ++i) {
    AssetJob job;
    job.resource = fmt::format("PlaneTextures/Plane_{}", i);
    job.file = job.resource + ".png";
    job.cost = 3.0f;
    job.run = [i, file = job.file](const Context& ctx, std::string* error) {
      return RenderSkin(i).WritePng(ctx.File(file), error);
    };
    jobs.push_back(std::move(job));
  }
}

}  // namespace assetgen
