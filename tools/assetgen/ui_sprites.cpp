// Interface sprites: panels, buttons, the on-screen stick and fire button, a tintable bar and the icon set.
// Icons are white on transparent (the interface tints them), drawn as anti-aliased distance shapes.
#include <cmath>
#include <functional>
#include <numbers>

#include "tools/assetgen/image.h"
#include "tools/assetgen/jobs.h"

namespace assetgen {

namespace {

// Builds each sprite from distance formulas, negative inside a shape, which Cover turns into
// alpha. There are two paths with different coordinates. Icons are single distance functions in a
// unit square with y up, and IconImage rasterises them in white. The other sprites have their own
// drawing function, which works in pixels with y down and mostly stacks coloured layers back to
// front with Over. AddUiJobs hands both kinds over as named jobs, and the drawing functions share
// no mutable state.
constexpr float kPi = std::numbers::pi_v<float>;
using Shape = std::function<float(glm::vec2)>;

// Shape coordinates: centre (0, 0), edges at ±1, y up.
glm::vec2 Unit(int size, glm::vec2 px) {
  return {px.x / float(size) * 2.0f - 1.0f, 1.0f - px.y / float(size) * 2.0f};
}

Image IconImage(const Shape& shape) {
  constexpr int kSize = 128;
  Image img(kSize, kSize);
  // The unit square is 2 wide, so 2 / 128 is the width of one pixel in shape coordinates. It must
  // follow kSize, or the icon edges turn jagged or blurred.
  const float aa = 2.0f / float(kSize);
  img.Render(1, [&](glm::vec2 px) { return Rgba{1.0f, 1.0f, 1.0f, Cover(shape(Unit(kSize, px)), aa)}; });
  return img;
}

// Points left, with its tip at x = -0.3. The other arrows reuse it by mirroring or swapping the
// sample point: Icon_Up passes (-y + 0.02, x), so the tip lands at y = 0.32.
float Chevron(glm::vec2 p, float r) {
  return std::min(sdf::Capsule(p, {0.22f, 0.55f}, {-0.3f, 0.0f}, r),
                  sdf::Capsule(p, {-0.3f, 0.0f}, {0.22f, -0.55f}, r));
}

float Speaker(glm::vec2 p) {
  float body = sdf::RoundBox(p - glm::vec2(-0.55f, 0.0f), {0.17f, 0.22f}, 0.04f);
  float cone =
      sdf::Polygon(p, {{-0.45f, 0.22f}, {-0.02f, 0.58f}, {-0.02f, -0.58f}, {-0.45f, -0.22f}}) - 0.03f;
  return std::min(body, cone);
}

// Ring arc travelling counter-clockwise from one side of the gap to the other, with an arrowhead at the end.
float CircularArrow(glm::vec2 p, float r, float t, float gapCentre, float gapHalf) {
  float arc = sdf::Arc(p, r, t, gapCentre, gapHalf);
  // The arc runs counter-clockwise, so it finishes on the low-angle side of the gap. For
  // Icon_Restart that is 0.35 pi - 0.5, about 0.6 radians. The head points along the tangent into
  // the gap, and its 0.3 length has to fit in the gap's arc length, 2 * 0.5 * 0.52 = 0.52.
  float end = gapCentre - gapHalf;
  glm::vec2 normal(std::cos(end), std::sin(end));
  glm::vec2 tangent(-normal.y, normal.x);
  glm::vec2 at = normal * r;
  return std::min(arc,
                  sdf::Triangle(p, at + tangent * 0.3f, at + normal * 0.24f, at - normal * 0.24f) - 0.02f);
}

// One entry of the icon table. The shape takes Unit's coordinates and returns a distance that is
// negative inside; the name becomes the last part of the job's path.
struct Icon {
  const char* name;
  Shape shape;
};

std::vector<Icon> Icons() {
  return {
      {"Icon_Pause",
       [](glm::vec2 p) {
         return std::min(sdf::RoundBox(p - glm::vec2(-0.3f, 0.0f), {0.15f, 0.6f}, 0.07f),
                         sdf::RoundBox(p - glm::vec2(0.3f, 0.0f), {0.15f, 0.6f}, 0.07f));
       }},
      {"Icon_Play",
       [](glm::vec2 p) {
         return sdf::Triangle(p, {-0.38f, 0.58f}, {0.6f, 0.0f}, {-0.38f, -0.58f}) - 0.07f;
       }},
      {"Icon_Sound",
       [](glm::vec2 p) {
         // The gap is centred on pi, the left side, and spans all but 0.85 radians either side of
         // the +x axis, so only the part facing away from the speaker is drawn. The arcs take the
         // same -0.05 shift as the speaker and must move with it.
         float waves = std::min(sdf::Arc(p - glm::vec2(-0.05f, 0.0f), 0.36f, 0.065f, kPi, kPi - 0.85f),
                                sdf::Arc(p - glm::vec2(-0.05f, 0.0f), 0.66f, 0.065f, kPi, kPi - 0.85f));
         return std::min(Speaker(p - glm::vec2(-0.05f, 0.0f)), waves);
       }},
      {"Icon_SoundOff",
       [](glm::vec2 p) {
         // The speaker sits further left here than in Icon_Sound, -0.12 against -0.05, to make
         // room for the cross centred at x = 0.5.
         glm::vec2 c(0.5f, 0.0f);
         float cross =
             std::min(sdf::Capsule(p, c + glm::vec2(-0.24f, -0.24f), c + glm::vec2(0.24f, 0.24f), 0.075f),
                      sdf::Capsule(p, c + glm::vec2(-0.24f, 0.24f), c + glm::vec2(0.24f, -0.24f), 0.075f));
         return std::min(Speaker(p - glm::vec2(-0.12f, 0.0f)), cross);
       }},
      {"Icon_Leaderboard",
       [](glm::vec2 p) {
         // The bars share a baseline: centre y minus half height is -0.72 for each of them, as in
         // -0.42 - 0.3 and -0.27 - 0.45. Changing a bar's height means moving its centre too.
         float bars = std::min({sdf::RoundBox(p - glm::vec2(-0.55f, -0.42f), {0.2f, 0.3f}, 0.05f),
                                sdf::RoundBox(p - glm::vec2(0.0f, -0.27f), {0.2f, 0.45f}, 0.05f),
                                sdf::RoundBox(p - glm::vec2(0.55f, -0.5f), {0.2f, 0.22f}, 0.05f)});
         return std::min(bars, sdf::Star(p - glm::vec2(0.0f, 0.5f), 0.3f, 0.13f, 5) - 0.02f);
       }},
      {"Icon_Share",
       [](glm::vec2 p) {
         glm::vec2 a(0.45f, 0.52f), b(-0.45f, 0.0f), c(0.45f, -0.52f);
         float nodes =
             std::min({sdf::Circle(p - a, 0.22f), sdf::Circle(p - b, 0.22f), sdf::Circle(p - c, 0.22f)});
         return std::min({nodes, sdf::Capsule(p, a, b, 0.06f), sdf::Capsule(p, b, c, 0.06f)});
       }},
      {"Icon_Shop",
       [](glm::vec2 p) {
         float bag = sdf::RoundBox(p - glm::vec2(0.0f, -0.2f), {0.58f, 0.5f}, 0.1f);
         // A gap of half a turn centred straight down leaves the upper half of the ring, whose
         // ends meet the top of the bag at y = 0.3.
         float handle = sdf::Arc(p - glm::vec2(0.0f, 0.3f), 0.3f, 0.07f, -kPi * 0.5f, kPi * 0.5f);
         float holes = std::min(sdf::Circle(p - glm::vec2(-0.3f, 0.12f), 0.07f),
                                sdf::Circle(p - glm::vec2(0.3f, 0.12f), 0.07f));
         // The holes are cut after the bag and handle are joined; cutting them from one part alone
         // would let the other fill them again.
         return sdf::Subtract(std::min(bag, handle), holes);
       }},
      {"Icon_Settings",
       [](glm::vec2 p) {
         float gear = sdf::Circle(p, 0.56f);
         for (int i = 0; i < 8; ++i) {
           // Turning the sample point draws the same tooth at eight angles, 45 degrees apart. The
           // tooth reaches from radius 0.48 to 0.88, so its root is buried in the 0.56 disc and no
           // seam shows.
           glm::vec2 q = sdf::Rotate(p, -float(i) * kPi / 4.0f);
           gear = std::min(gear, sdf::RoundBox(q - glm::vec2(0.0f, 0.68f), {0.14f, 0.2f}, 0.05f));
         }
         return sdf::Subtract(gear, sdf::Circle(p, 0.24f));
       }},
      {"Icon_Boost",
       [](glm::vec2 p) {
         auto up = [](glm::vec2 q) {
           return std::min(sdf::Capsule(q, {-0.5f, -0.22f}, {0.0f, 0.28f}, 0.1f),
                           sdf::Capsule(q, {0.0f, 0.28f}, {0.5f, -0.22f}, 0.1f));
         };
         return std::min(up(p - glm::vec2(0.0f, 0.28f)), up(p - glm::vec2(0.0f, -0.3f)));
       }},
      {"Icon_Manoeuvre",
       [](glm::vec2 p) {
         // A climbing turn-about: run in to the right, loop up and over, head back to the left.
         glm::vec2 c(0.15f, 0.0f);
         float bottom = sdf::Capsule(p, {-0.65f, -0.45f}, c + glm::vec2(0.0f, -0.45f), 0.08f);
         // Only the right half of the ring is wanted. Elsewhere 1e9 makes this part lose every
         // min, and the capsules above and below, of the same 0.08 radius, join the ring's cut
         // ends at x = 0.15.
         float turn = p.x >= c.x ? std::abs(glm::length(p - c) - 0.45f) - 0.08f : 1e9f;
         float top = sdf::Capsule(p, c + glm::vec2(0.0f, 0.45f), {-0.3f, 0.45f}, 0.08f);
         float head = sdf::Triangle(p, {-0.72f, 0.45f}, {-0.3f, 0.72f}, {-0.3f, 0.18f}) - 0.02f;
         return std::min({bottom, turn, top, head});
       }},
      {"Icon_Back",
       [](glm::vec2 p) {
         float shaft = sdf::Capsule(p, {0.6f, 0.0f}, {-0.5f, 0.0f}, 0.09f);
         float head = std::min(sdf::Capsule(p, {-0.55f, 0.0f}, {-0.1f, 0.46f}, 0.09f),
                               sdf::Capsule(p, {-0.55f, 0.0f}, {-0.1f, -0.46f}, 0.09f));
         return std::min(shaft, head);
       }},
      {"Icon_Lock",
       [](glm::vec2 p) {
         float body = sdf::RoundBox(p - glm::vec2(0.0f, -0.28f), {0.52f, 0.42f}, 0.1f);
         float arch = sdf::Arc(p - glm::vec2(0.0f, 0.2f), 0.3f, 0.085f, -kPi * 0.5f, kPi * 0.5f);
         // The legs repeat the arch's 0.3 radius and 0.085 thickness so the edges line up. They
         // carry its ends at y = 0.2 down into the body.
         float legs = std::min(sdf::Box(p - glm::vec2(-0.3f, 0.1f), {0.085f, 0.12f}),
                               sdf::Box(p - glm::vec2(0.3f, 0.1f), {0.085f, 0.12f}));
         float hole = std::min(sdf::Circle(p - glm::vec2(0.0f, -0.2f), 0.1f),
                               sdf::Box(p - glm::vec2(0.0f, -0.38f), {0.045f, 0.14f}));
         return sdf::Subtract(std::min({body, arch, legs}), hole);
       }},
      {"Icon_Coin",
       [](glm::vec2 p) {
         float disc = sdf::Circle(p, 0.82f);
         float groove = sdf::Annulus(sdf::Circle(p, 0.64f), 0.035f);
         float star = sdf::Star(p, 0.42f, 0.18f, 5);
         // Groove and star are cut out as transparent areas, since a white icon has no second
         // colour to draw them with.
         return sdf::Subtract(sdf::Subtract(disc, groove), star);
       }},
      {"Icon_Star",
       [](glm::vec2 p) { return sdf::Star(p - glm::vec2(0.0f, -0.04f), 0.84f, 0.36f, 5) - 0.03f; }},
      {"Icon_Restart", [](glm::vec2 p) { return CircularArrow(p, 0.52f, 0.085f, kPi * 0.35f, 0.5f); }},
      {"Icon_Home",
       [](glm::vec2 p) {
         float roof = sdf::Triangle(p, {-0.78f, 0.02f}, {0.0f, 0.72f}, {0.78f, 0.02f}) - 0.03f;
         float walls = sdf::Box(p - glm::vec2(0.0f, -0.33f), {0.5f, 0.4f});
         // The door reaches down to -0.75, just past the bottom of the walls at -0.73, so the cut
         // opens through the lower edge instead of leaving a thin sill.
         float door = sdf::RoundBox(p - glm::vec2(0.0f, -0.45f), {0.14f, 0.3f}, 0.04f);
         return sdf::Subtract(std::min(roof, walls), door);
       }},
      {"Icon_Left", [](glm::vec2 p) { return Chevron(p - glm::vec2(0.02f, 0.0f), 0.11f); }},
      {"Icon_Right", [](glm::vec2 p) { return Chevron(glm::vec2(-p.x + 0.02f, p.y), 0.11f); }},
      {"Icon_Up", [](glm::vec2 p) { return Chevron(glm::vec2(-p.y + 0.02f, p.x), 0.11f); }},
      {"Icon_Down", [](glm::vec2 p) { return Chevron(glm::vec2(p.y + 0.02f, p.x), 0.11f); }},
  };
}

// A raised, light, tintable face: vertical gradient, a gloss band and a darker rim, over a soft shadow.
Rgba RaisedFace(float d, float dShadow, float yUnit, float aa) {
  Rgba out{0.0f, 0.0f, 0.0f, 0.0f};
  out = Over(out, Rgba{0.0f, 0.0f, 0.0f, 0.35f * Cover(dShadow, aa * 6.0f)});
  Rgba face = Mix(Hex(0xd5dae1), Hex(0xffffff), Clamp01(yUnit * 0.5f + 0.5f));
  face = Mix(face, Hex(0xffffff), 0.5f * Smoothstep(0.25f, 0.55f, yUnit));
  Rgba rim = Hex(0x98a2ae);
  // The face is the same outline shrunk by three pixels when aa is 1. The rim is filled across the
  // full shape first, and what the face leaves uncovered becomes the border.
  float inner = Cover(d + 3.0f * aa, aa);
  out = Over(out, WithAlpha(rim, Cover(d, aa)));
  out = Over(out, WithAlpha(face, inner));
  return out;
}

Image Panel() {
  Image img(128, 128);
  img.Render(2, [&](glm::vec2 px) {
    glm::vec2 c = px - glm::vec2(64.0f);
    float d = sdf::RoundBox(c, {60.0f, 60.0f}, 24.0f);
    Rgba out =
        Over(Rgba{0.0f, 0.0f, 0.0f, 0.0f},
             Rgba{0.0f, 0.0f, 0.0f,
                  0.3f * Cover(sdf::RoundBox(c - glm::vec2(0.0f, 2.0f), {62.0f, 62.0f}, 26.0f), 4.0f)});
    Rgba face = Mix(Hex(0x22365a), Hex(0x15223b), Clamp01(px.y / 128.0f));
    out = Over(out, WithAlpha(Hex(0x8fc3ff), Cover(d, 1.0f)));
    // The border colour already fills the whole panel, so at 0.94 alpha a little of its blue shows
    // through the face rather than the background behind the sprite.
    out = Over(out, WithAlpha(face, 0.94f * Cover(d + 3.0f, 1.0f)));
    // Faint inner highlight along the top edge.
    float top = Cover(std::abs(d + 6.0f) - 0.8f, 1.0f) * Smoothstep(10.0f, -40.0f, c.y);
    // The highlight follows the outline six pixels in, three inside the border. It is at full
    // strength from c.y = -40 upwards and gone by c.y = 10.
    out = Over(out, WithAlpha(Hex(0xbfdcff), 0.35f * top));
    return out;
  });
  return img;
}

Image Button() {
  Image img(256, 128);
  img.Render(2, [&](glm::vec2 px) {
    // The centre is two pixels above the middle to leave room for the shadow: the face ends at y =
    // 118 and the shadow, four lower, at 122 of 128.
    glm::vec2 c = px - glm::vec2(128.0f, 62.0f);
    float d = sdf::RoundBox(c, {122.0f, 56.0f}, 30.0f);
    float shadow = sdf::RoundBox(c - glm::vec2(0.0f, 4.0f), {122.0f, 56.0f}, 30.0f);
    return RaisedFace(d, shadow, -c.y / 56.0f, 1.0f);
  });
  return img;
}

Image ButtonRound() {
  Image img(128, 128);
  img.Render(2, [&](glm::vec2 px) {
    glm::vec2 c = px - glm::vec2(64.0f, 62.0f);
    return RaisedFace(sdf::Circle(c, 58.0f), sdf::Circle(c - glm::vec2(0.0f, 3.0f), 58.0f), -c.y / 58.0f,
                      1.0f);
  });
  return img;
}

Image StickBase() {
  Image img(256, 256);
  img.Render(2, [&](glm::vec2 px) {
    glm::vec2 c = px - glm::vec2(128.0f);
    float r = glm::length(c);
    Rgba out{1.0f, 1.0f, 1.0f, 0.0f};
    out = Over(out, Rgba{1.0f, 1.0f, 1.0f, 0.16f * Cover(r - 120.0f, 1.0f)});
    // The rim covers radii 115.5 to 122.5, overlapping the edge of the faint disc at 120 so no gap
    // opens between them. The outermost radius must stay below 128, half the image.
    out = Over(out, Rgba{1.0f, 1.0f, 1.0f, 0.75f * Cover(std::abs(r - 119.0f) - 3.5f, 1.0f)});
    out = Over(out, Rgba{1.0f, 1.0f, 1.0f, 0.3f * Cover(std::abs(r - 70.0f) - 1.5f, 1.0f)});
    // Direction marks near the rim.
    for (int i = 0; i < 4; ++i) {
      glm::vec2 q = sdf::Rotate(c, float(i) * kPi * 0.5f);
      // With y down, the first mark points up. It lies between radii 86 and 104, clear of the
      // inner ring at 70 and the rim.
      float tri = sdf::Triangle(q, {-14.0f, -86.0f}, {0.0f, -104.0f}, {14.0f, -86.0f});
      out = Over(out, Rgba{1.0f, 1.0f, 1.0f, 0.6f * Cover(tri, 1.0f)});
    }
    return out;
  });
  return img;
}

Image StickKnob() {
  Image img(128, 128);
  img.Render(2, [&](glm::vec2 px) {
    glm::vec2 c = px - glm::vec2(64.0f, 62.0f);
    float d = sdf::Circle(c, 56.0f);
    Rgba out{1.0f, 1.0f, 1.0f, 0.0f};
    out =
        Over(out, Rgba{0.0f, 0.0f, 0.0f, 0.3f * Cover(sdf::Circle(c - glm::vec2(0.0f, 3.0f), 57.0f), 5.0f)});
    // Light comes from the upper left. The shade is 0.5 at the centre, about 0.97 at the lit edge
    // and 0.03 opposite. The 1e-3 offset keeps normalize from dividing by zero for a sample
    // exactly at the centre.
    float shade =
        Clamp01(0.5f + 0.5f * glm::dot(glm::normalize(c + glm::vec2(1e-3f)), glm::vec2(-0.5f, -0.8f)) *
                           glm::length(c) / 56.0f);
    Rgba face = Mix(Hex(0xc7cfd8), Hex(0xffffff), shade);
    out = Over(out, WithAlpha(Hex(0x8d97a3), 0.95f * Cover(d, 1.0f)));
    out = Over(out, WithAlpha(face, 0.95f * Cover(d + 3.0f, 1.0f)));
    float gloss = std::exp(-glm::dot(c - glm::vec2(-16.0f, -20.0f), c - glm::vec2(-16.0f, -20.0f)) / 300.0f);
    // The glow has no edge of its own, so it is masked with the face's coverage to keep it off the
    // rim and the transparent surroundings.
    out = Over(out, WithAlpha(Hex(0xffffff), 0.6f * gloss * Cover(d + 3.0f, 1.0f)));
    return out;
  });
  return img;
}

Image FireButton() {
  Image img(256, 256);
  img.Render(2, [&](glm::vec2 px) {
    glm::vec2 c = px - glm::vec2(128.0f, 126.0f);
    float d = sdf::Circle(c, 116.0f);
    Rgba out{1.0f, 0.3f, 0.25f, 0.0f};
    out = Over(out,
               Rgba{0.0f, 0.0f, 0.0f, 0.35f * Cover(sdf::Circle(c - glm::vec2(0.0f, 4.0f), 118.0f), 8.0f)});
    Rgba face = Mix(Hex(0xff5e4d), Hex(0xbd221a), Clamp01(c.y / 232.0f + 0.5f));
    out = Over(out, WithAlpha(Hex(0x76140e), Cover(d, 1.0f)));
    out = Over(out, WithAlpha(face, Cover(d + 6.0f, 1.0f)));
    // Scaling y by 1.8 before measuring squashes the circle into an ellipse 84 wide and about 47
    // high from its centre. The soft edge is squeezed vertically by the same factor.
    float gloss = Cover(sdf::Circle((c - glm::vec2(0.0f, -52.0f)) * glm::vec2(1.0f, 1.8f), 84.0f), 20.0f);
    out = Over(out, WithAlpha(Hex(0xffffff), 0.22f * gloss));
    // Crosshair.
    float ring = std::abs(glm::length(c) - 46.0f) - 6.0f;
    // Starts far outside any shape so the first tick wins the min. With their round ends the ticks
    // span radii 24 to 76, crossing the ring and leaving a space around the centre dot.
    float ticks = 1e9f;
    for (int i = 0; i < 4; ++i) {
      glm::vec2 q = sdf::Rotate(c, float(i) * kPi * 0.5f);
      ticks = std::min(ticks, sdf::Capsule(q, {0.0f, 30.0f}, {0.0f, 70.0f}, 6.0f));
    }
    float cross = std::min({ring, ticks, sdf::Circle(c, 8.0f)});
    out = Over(out, WithAlpha(Hex(0xffffff), 0.95f * Cover(cross, 1.0f)));
    return out;
  });
  return img;
}

Image Bar() {
  Image img(128, 32);
  img.Render(2, [&](glm::vec2 px) {
    // The corner radius equals the half height, which makes both ends full semicircles.
    float d = sdf::RoundBox(px - glm::vec2(64.0f, 16.0f), {63.0f, 15.0f}, 15.0f);
    return Rgba{1.0f, 1.0f, 1.0f, Cover(d, 1.0f)};
  });
  return img;
}

// The hit marker: four short ticks around an empty centre, pointing at it like an X.
Image HitMarker() {
  Image img(64, 64);
  img.Render(2, [&](glm::vec2 px) {
    // Taking absolute values folds the four quadrants onto one, so a single diagonal capsule draws
    // all four ticks.
    glm::vec2 p = glm::abs(px - glm::vec2(32.0f));
    float d = sdf::Capsule(p, {9.0f, 9.0f}, {22.0f, 22.0f}, 2.6f);
    return Rgba{1.0f, 1.0f, 1.0f, Cover(d, 1.0f)};
  });
  return img;
}

// The damage glow along one screen edge: opaque at the edge (x = 0, or y = 0 for the horizontal strip), fading
// inwards and towards both ends.
Image DamageEdge(bool horizontal) {
  const int w = horizontal ? 256 : 64, h = horizontal ? 64 : 256;
  Image img(w, h);
  img.Render(1, [&](glm::vec2 px) {
    // The horizontal strip is strongest at its last pixel row, where px.y equals h, because pixel
    // rows count downwards.
    float across = horizontal ? 1.0f - px.y / float(h) : px.x / float(w);  // 0 at the edge
    float along = (horizontal ? px.x / float(w) : px.y / float(h)) * 2.0f - 1.0f;
    // Halfway in, 0.5 to the power 2.2 leaves about 0.22 of the strength. The ends stay at full
    // strength until 0.55 of the way from the middle and reach zero at the corners. Clamping keeps
    // the base of pow from going negative, which would give NaN.
    float fade = std::pow(1.0f - Clamp01(across), 2.2f) * (1.0f - Smoothstep(0.55f, 1.0f, std::abs(along)));
    return Rgba{1.0f, 1.0f, 1.0f, Clamp01(fade)};
  });
  return img;
}


}  // namespace

void AddUiJobs(std::vector<AssetJob>& jobs) {
  jobs.push_back(PngJob("UI/Panel", 0.2f, Panel));
  jobs.push_back(PngJob("UI/Button", 0.3f, Button));
  jobs.push_back(PngJob("UI/ButtonRound", 0.2f, ButtonRound));
  jobs.push_back(PngJob("UI/StickBase", 0.4f, StickBase));
  jobs.push_back(PngJob("UI/StickKnob", 0.2f, StickKnob));
  jobs.push_back(PngJob("UI/FireButton", 0.4f, FireButton));
  jobs.push_back(PngJob("UI/Bar", 0.1f, Bar));
  jobs.push_back(PngJob("UI/HitMarker", 0.05f, HitMarker));
  jobs.push_back(PngJob("UI/DamageEdge", 0.05f, [] { return DamageEdge(false); }));
  jobs.push_back(PngJob("UI/DamageEdgeH", 0.05f, [] { return DamageEdge(true); }));
  jobs.push_back(PngJob("UI/White", 0.01f, [] { return Image(4, 4, Rgba{1.0f, 1.0f, 1.0f, 1.0f}); }));
  for (Icon& icon : Icons()) {
    // The table from Icons() lives only as long as this loop, so the job captures its own copy of
    // the shape. A reference to the entry would dangle if the job ran later.
    Shape shape = icon.shape;
    jobs.push_back(PngJob(std::string("UI/") + icon.name, 0.1f, [shape] { return IconImage(shape); }));
  }
}

}  // namespace assetgen
