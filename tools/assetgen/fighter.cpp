/*
 * Builds the fighter mesh from small dimension tables and defines how model positions map to skin
 * pixels and back. BuildFighter runs the part builders in turn, and a UV mapping is set with SetUv
 * before the faces that need it, so the order of those calls matters. The z axis runs from the
 * nose at 1.5 back to the nozzle rim at -1.5. The canopy takes its base height from FuselageAt, so
 * reshaping the hull moves the glass too. ViewToPixel, PixelToView and ViewOfPixel describe one
 * layout and have to change together.
 */
#include "tools/assetgen/fighter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace assetgen::fighter {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Nose tip to tail; the nozzle continues behind the last section.
const std::array<Section, 8> kSections = {{
    {1.50f, 0.000f, 0.000f, 0.000f, -0.030f},
    {1.30f, 0.070f, 0.055f, 0.050f, -0.020f},
    {1.00f, 0.140f, 0.110f, 0.110f, -0.005f},
    {0.65f, 0.200f, 0.150f, 0.140f, 0.000f},
    {0.25f, 0.250f, 0.160f, 0.160f, 0.000f},
    {-0.30f, 0.270f, 0.150f, 0.160f, 0.000f},
    {-0.90f, 0.240f, 0.130f, 0.140f, 0.000f},
    {-1.30f, 0.180f, 0.120f, 0.120f, 0.000f},
}};

// Superellipse exponent of the cross-sections: a little boxy, like an area-ruled fuselage.
constexpr float kBoxiness = 0.8f;

// A surface is cut at distance `s` along its span. `zLe` and `zTe` are the chord ends there, and
// `thick` is the full height at the ridge, which BuildSurface divides between the two faces.
struct Station {
  float s, zLe, zTe, thick;
};

// The inboard trailing edge of -0.85 repeats kWingTrailingZ from the header, so change both
// together. WingLeadingEdge reads these three entries by index.
const std::vector<Station> kWing = {
    {0.12f, 0.90f, -0.85f, 0.070f}, {0.42f, 0.15f, -0.85f, 0.060f}, {1.60f, -0.52f, -0.84f, 0.020f}};
constexpr float kWingY = -0.03f;
const std::vector<Station> kTailplane = {{0.12f, -0.98f, -1.40f, 0.035f}, {0.80f, -1.22f, -1.42f, 0.012f}};
constexpr float kTailplaneY = -0.04f;
const std::vector<Station> kFin = {{0.0f, kFinBaseZ, -1.36f, 0.035f}, {0.58f, -1.13f, -1.43f, 0.015f}};
constexpr float kFinCant = 20.0f * kPi / 180.0f;

struct Canopy {
  float z, w, h;
};
// Zero width and height at both ends collapse the five outline points into one, which closes the
// glass to a point at front and back.
const std::array<Canopy, 5> kCanopy = {{{1.05f, 0.0f, 0.0f},
                                        {0.88f, 0.085f, 0.075f},
                                        {0.62f, 0.105f, 0.115f},
                                        {0.35f, 0.090f, 0.085f},
                                        {0.12f, 0.0f, 0.0f}}};

struct IntakeSection {
  float z, x0, x1, y0, y1;
};
const std::array<IntakeSection, 3> kIntake = {{{0.55f, 0.16f, 0.33f, -0.17f, -0.05f},
                                               {0.0f, 0.16f, 0.33f, -0.17f, -0.05f},
                                               {-0.60f, 0.16f, 0.27f, -0.13f, -0.05f}}};

// kNozzleFrontZ has to equal the z of the last entry in kSections: the end cap is drawn at that
// section, while the nozzle starts at this constant.
constexpr float kNozzleFrontZ = -1.30f, kNozzleBackZ = -1.50f, kTurbineZ = -1.40f;
constexpr float kNozzleFrontR = 0.165f, kNozzleBackR = 0.150f, kNozzleInnerR = 0.118f;

// std::pow of a negative base with a fractional exponent is NaN, so the magnitude is raised and
// the sign put back afterwards.
float SignedPow(float v, float e) {
  return std::copysign(std::pow(std::abs(v), e), v);
}

// View chosen by the face normal, ignoring its z part: most fuselage faces look up, down or sideways.
View AutoView(const glm::vec3& n) {
  // Ties go to the horizontal views: a normal of (0.5, 0.5, 0.7) picks Top.
  if (std::abs(n.y) >= std::abs(n.x)) return n.y > 0.0f ? View::Top : View::Bottom;
  return View::Side;
}

glm::vec2 ProjectToUv(View v, const glm::vec3& p) {
  glm::vec2 q;
  switch (v) {
    case View::Top:
    case View::Bottom:
    case View::Canopy:
      q = {p.x, p.z};
      break;
    case View::Side:
      // Dropping x makes the left and right flanks sample the same texels.
      q = {p.z, p.y};
      break;
    case View::Front:
    case View::Back:
      q = {p.x, p.y};
      break;
  }
  return PixelToUv(ViewToPixel(v, q));
}

MeshBuilder::UvFn AutoUv() {
  return [](const glm::vec3& p, const glm::vec3& n) { return ProjectToUv(AutoView(n), p); };
}
MeshBuilder::UvFn FixedUv(View v) {
  return [v](const glm::vec3& p, const glm::vec3&) { return ProjectToUv(v, p); };
}

// A thin lifting surface: leading and trailing edges are sharp, a ridge at 40 % chord gives it thickness.
// `span` runs from root to tip, `thickAxis` is the "up" side of the surface, chords run along z.
void BuildSurface(MeshBuilder& mesh, glm::vec3 origin, glm::vec3 span, glm::vec3 thickAxis,
                  const std::vector<Station>& stations, float topShare) {
  const glm::vec3 zAxis(0.0f, 0.0f, 1.0f);
  struct Row {
    glm::vec3 le, te, rt, rb;
  };
  std::vector<Row> rows;
  for (const Station& st : stations) {
    glm::vec3 base = origin + span * st.s;
    // At the wing root this is 0.90 - 0.4 * 1.75 = 0.20. With a topShare of 0.65, the thickness of
    // 0.070 there splits into 0.0455 above and 0.0245 below.
    float zr = st.zLe - 0.4f * (st.zLe - st.zTe);
    rows.push_back({base + zAxis * st.zLe, base + zAxis * st.zTe,
                    base + zAxis * zr + thickAxis * (st.thick * topShare),
                    base + zAxis * zr - thickAxis * (st.thick * (1.0f - topShare))});
  }
  for (size_t i = 0; i + 1 < rows.size(); ++i) {
    const Row& a = rows[i];
    const Row& b = rows[i + 1];
    mesh.Quad(a.le, b.le, b.rt, a.rt, thickAxis);
    mesh.Quad(a.rt, b.rt, b.te, a.te, thickAxis);
    mesh.Quad(a.le, b.le, b.rb, a.rb, -thickAxis);
    mesh.Quad(a.rb, b.rb, b.te, a.te, -thickAxis);
  }
  // Only the outer end is closed; the wing root, at x = 0.12, is buried in the hull. The last
  // station must therefore be the tip, and the list must not be empty.
  const Row& tip = rows.back();
  mesh.Tri(tip.le, tip.rt, tip.te, span);
  mesh.Tri(tip.le, tip.te, tip.rb, span);
}

void BuildFuselage(MeshBuilder& mesh) {
  mesh.SetUv(AutoUv());
  for (size_t i = 0; i + 1 < kSections.size(); ++i) {
    const Section& a = kSections[i];
    const Section& b = kSections[i + 1];
    glm::vec3 axis(0.0f, (a.yc + b.yc) * 0.5f, (a.z + b.z) * 0.5f);
    for (int k = 0; k < 8; ++k) {
      mesh.QuadAway(SectionPoint(a, k), SectionPoint(a, (k + 1) % 8), SectionPoint(b, (k + 1) % 8),
                    SectionPoint(b, k), axis);
    }
  }
  // Tail end cap around the nozzle, and the nozzle itself.
  auto ring = [](float r, float z, int k) {
    // Starts at the bottom and turns towards +x exactly as SectionPoint does, so corner k of a
    // ring lies next to corner k of the last section and the cap quads don't twist.
    float phi = float(k) / 8.0f * 2.0f * kPi;
    return glm::vec3(r * std::sin(phi), -r * std::cos(phi), z);
  };
  const Section& last = kSections.back();
  // The cap is flat in z, so a top or side projection would squash it into a line of texels; the
  // (x, y) view keeps its area.
  mesh.SetUv(FixedUv(View::Back));
  for (int k = 0; k < 8; ++k) {
    mesh.Quad(SectionPoint(last, k), SectionPoint(last, (k + 1) % 8),
              ring(kNozzleFrontR, last.z, (k + 1) % 8), ring(kNozzleFrontR, last.z, k), {0.0f, 0.0f, -1.0f});
  }
  mesh.SetUv(AutoUv());
  for (int k = 0; k < 8; ++k) {
    mesh.QuadAway(ring(kNozzleFrontR, kNozzleFrontZ, k), ring(kNozzleFrontR, kNozzleFrontZ, (k + 1) % 8),
                  ring(kNozzleBackR, kNozzleBackZ, (k + 1) % 8), ring(kNozzleBackR, kNozzleBackZ, k),
                  {0.0f, 0.0f, (kNozzleFrontZ + kNozzleBackZ) * 0.5f});
  }
  mesh.SetUv(FixedUv(View::Back));
  for (int k = 0; k < 8; ++k) {
    int k1 = (k + 1) % 8;
    mesh.Quad(ring(kNozzleBackR, kNozzleBackZ, k), ring(kNozzleBackR, kNozzleBackZ, k1),
              ring(kNozzleInnerR, kNozzleBackZ, k1), ring(kNozzleInnerR, kNozzleBackZ, k),
              {0.0f, 0.0f, -1.0f});
    // The inner wall faces the axis.
    glm::vec3 a = ring(kNozzleInnerR, kNozzleBackZ, k), b = ring(kNozzleInnerR, kNozzleBackZ, k1);
    // The wall runs 0.10 forward from the rim to the turbine face, where eight triangles around
    // the axis close the hole.
    glm::vec3 c = ring(kNozzleInnerR, kTurbineZ, k1), d = ring(kNozzleInnerR, kTurbineZ, k);
    glm::vec3 mid = (a + b + c + d) * 0.25f;
    mesh.Quad(a, b, c, d, glm::vec3(0.0f, 0.0f, mid.z) - mid);
    mesh.Tri(ring(kNozzleInnerR, kTurbineZ, k), ring(kNozzleInnerR, kTurbineZ, k1), {0.0f, 0.0f, kTurbineZ},
             {0.0f, 0.0f, -1.0f});
  }
}

void BuildCanopy(MeshBuilder& mesh) {
  mesh.SetUv(FixedUv(View::Canopy));
  auto points = [](const Canopy& c) {
    Section s = FuselageAt(c.z);
    // The base sits at 80 % of the upper hull height, so the open underside is sunk into the
    // fuselage. At z = 0.62 the base is at about 0.120 and the crown at 0.235, against a hull top
    // of 0.150.
    float base = s.yc + 0.80f * s.ht;
    return std::array<glm::vec3, 5>{
        glm::vec3(c.w, base, c.z), glm::vec3(0.72f * c.w, base + 0.72f * c.h, c.z),
        glm::vec3(0.0f, base + c.h, c.z), glm::vec3(-0.72f * c.w, base + 0.72f * c.h, c.z),
        glm::vec3(-c.w, base, c.z)};
  };
  for (size_t i = 0; i + 1 < kCanopy.size(); ++i) {
    auto a = points(kCanopy[i]);
    auto b = points(kCanopy[i + 1]);
    Section s = FuselageAt((kCanopy[i].z + kCanopy[i + 1].z) * 0.5f);
    // Half the upper hull height is below the glass base, which makes this a point the panes can
    // face away from.
    glm::vec3 inside(0.0f, s.yc + 0.5f * s.ht, (kCanopy[i].z + kCanopy[i + 1].z) * 0.5f);
    for (int k = 0; k < 4; ++k)
      mesh.QuadAway(a[size_t(k)], a[size_t(k) + 1], b[size_t(k) + 1], b[size_t(k)], inside);
  }
}

void BuildIntake(MeshBuilder& mesh, float side) {
  // Corners run round the outline, so k and (k + 1) % 4 share an edge. A `side` of -1 mirrors x
  // and reverses that direction of travel, which is why each face also gets a reference point or
  // direction.
  auto corner = [side](const IntakeSection& s, int k) {
    // 0 bottom-inner, 1 bottom-outer, 2 top-outer, 3 top-inner
    float x = (k == 1 || k == 2) ? s.x1 : s.x0;
    float y = (k >= 2) ? s.y1 : s.y0;
    return glm::vec3(side * x, y, s.z);
  };
  mesh.SetUv(AutoUv());
  for (size_t i = 0; i + 1 < kIntake.size(); ++i) {
    const IntakeSection& a = kIntake[i];
    const IntakeSection& b = kIntake[i + 1];
    glm::vec3 inside(side * (a.x0 + a.x1) * 0.5f, (a.y0 + a.y1) * 0.5f, (a.z + b.z) * 0.5f);
    for (int k = 0; k < 4; ++k)
      mesh.QuadAway(corner(a, k), corner(a, (k + 1) % 4), corner(b, (k + 1) % 4), corner(b, k), inside);
  }
  mesh.Quad(corner(kIntake.back(), 0), corner(kIntake.back(), 1), corner(kIntake.back(), 2),
            corner(kIntake.back(), 3), {0.0f, 0.0f, -1.0f});
  // Mouth: a lip frame around a short recessed duct.
  mesh.SetUv(FixedUv(View::Front));
  const IntakeSection& f = kIntake.front();
  constexpr float kLip = 0.018f, kDepth = 0.06f;
  // The opening shrinks by the lip on each side: x 0.16..0.33 becomes 0.178..0.312, and y
  // -0.17..-0.05 becomes -0.152..-0.068.
  IntakeSection inner{f.z, f.x0 + kLip, f.x1 - kLip, f.y0 + kLip, f.y1 - kLip};
  IntakeSection deep = inner;
  deep.z = f.z - kDepth;
  for (int k = 0; k < 4; ++k) {
    mesh.Quad(corner(f, k), corner(f, (k + 1) % 4), corner(inner, (k + 1) % 4), corner(inner, k),
              {0.0f, 0.0f, 1.0f});
    glm::vec3 a = corner(inner, k), b = corner(inner, (k + 1) % 4), c = corner(deep, (k + 1) % 4),
              d = corner(deep, k);
    glm::vec3 mid = (a + b + c + d) * 0.25f;
    glm::vec3 axis(side * (inner.x0 + inner.x1) * 0.5f, (inner.y0 + inner.y1) * 0.5f, mid.z);
    mesh.Quad(a, b, c, d, axis - mid);
  }
  mesh.Quad(corner(deep, 0), corner(deep, 1), corner(deep, 2), corner(deep, 3), {0.0f, 0.0f, 1.0f});
}

}  // namespace

Section FuselageAt(float z) {
  // Clamped results keep the end section's own z, not the requested one: z = 2 returns the nose
  // section at 1.5. The search below relies on kSections being sorted by falling z.
  if (z >= kSections.front().z) return kSections.front();
  if (z <= kSections.back().z) return kSections.back();
  for (size_t i = 0; i + 1 < kSections.size(); ++i) {
    const Section& a = kSections[i];
    const Section& b = kSections[i + 1];
    if (z <= a.z && z >= b.z) {
      // For z = 0 the neighbours are 0.25 and -0.30, so t = 0.25 / 0.55 = 0.45 and the half width
      // comes to about 0.259.
      float t = (a.z - z) / (a.z - b.z);
      return {z, a.w + (b.w - a.w) * t, a.ht + (b.ht - a.ht) * t, a.hb + (b.hb - a.hb) * t,
              a.yc + (b.yc - a.yc) * t};
    }
  }
  return kSections.back();
}

glm::vec3 SectionPoint(const Section& s, int k) {
  float phi = float(k) / 8.0f * 2.0f * kPi;
  float sx = std::sin(phi), cy = std::cos(phi);
  // An exponent below 1 pushes the diagonal corners outwards: for k = 1, sin 45° = 0.707 becomes
  // 0.758.
  float x = s.w * SignedPow(sx, kBoxiness);
  // Positive cosine is the lower half, which uses `hb`; the upper half uses `ht`, so the two
  // halves can differ in height.
  float y = cy >= 0.0f ? -s.hb * SignedPow(cy, kBoxiness) : -s.ht * SignedPow(cy, kBoxiness);
  return {x, s.yc + y, s.z};
}

float FuselageTopY(float z) {
  Section s = FuselageAt(z);
  return s.yc + s.ht;
}

float FuselageHalfWidth(float z) {
  // Behind the hull the result stays at the nozzle's front radius, even where the nozzle itself is
  // narrower.
  if (z < kNozzleFrontZ) return kNozzleFrontR;
  return FuselageAt(z).w;
}

const std::vector<glm::vec2>& WingLeadingEdge() {
  // Filled once on the first call, so the returned reference stays valid. kWing is a global vector
  // itself, so don't call this from another file's static initialisers.
  static const std::vector<glm::vec2> le = {
      {kWing[0].s, kWing[0].zLe}, {kWing[1].s, kWing[1].zLe}, {kWing[2].s, kWing[2].zLe}};
  return le;
}

glm::vec2 ViewToPixel(View v, glm::vec2 q) {
  switch (v) {
    case View::Top:
      return {128.0f + q.x * 75.0f, 128.0f - q.y * 75.0f};
    case View::Bottom:
      return {384.0f + q.x * 75.0f, 128.0f - q.y * 75.0f};
    case View::Side:
      // Here q is (z, y): the nose at z = 1.5 lands in column 493 and the nozzle rim at -1.5 in
      // column 19.
      return {256.0f + q.x * 158.0f, 352.0f - (q.y - 0.22f) * 158.0f};
    case View::Canopy:
      // The axes are swapped so the long side of the glass runs across the cell: z = 1.05 gives
      // column 118 and z = 0.12 gives column 11.
      return {64.0f + (q.y - 0.58f) * 115.0f, 480.0f + q.x * 110.0f};
    case View::Front:
      return {192.0f + q.x * 110.0f, 480.0f - (q.y + 0.1f) * 110.0f};
    case View::Back:
      return {320.0f + q.x * 150.0f, 480.0f - q.y * 150.0f};
  }
  return {};
}

glm::vec2 PixelToView(View v, glm::vec2 px) {
  switch (v) {
    case View::Top:
      return {(px.x - 128.0f) / 75.0f, (128.0f - px.y) / 75.0f};
    case View::Bottom:
      return {(px.x - 384.0f) / 75.0f, (128.0f - px.y) / 75.0f};
    case View::Side:
      return {(px.x - 256.0f) / 158.0f, (352.0f - px.y) / 158.0f + 0.22f};
    case View::Canopy:
      return {(px.y - 480.0f) / 110.0f, (px.x - 64.0f) / 115.0f + 0.58f};
    case View::Front:
      return {(px.x - 192.0f) / 110.0f, (480.0f - px.y) / 110.0f - 0.1f};
    // Column 448 gives fmod(192, 128) - 64 = 0, the same x as column 320. The columns must start
    // at 256, since fmod keeps a negative sign.
    case View::Back:
      // The spare cell right of the back view repeats it.
      return {(std::fmod(px.x - 256.0f, 128.0f) - 64.0f) / 150.0f, (480.0f - px.y) / 150.0f};
  }
  return {};
}

View ViewOfPixel(glm::vec2 px) {
  // Each test assumes the ones above it failed, and upper bounds are exclusive: pixel (128, 448)
  // is Front.
  if (px.y < 256.0f) return px.x < 256.0f ? View::Top : View::Bottom;
  if (px.y < 448.0f) return View::Side;
  if (px.x < 128.0f) return View::Canopy;
  if (px.x < 256.0f) return View::Front;
  return View::Back;
}

void BuildFighter(MeshBuilder& mesh) {
  mesh.Group("Fighter");
  BuildFuselage(mesh);
  BuildCanopy(mesh);
  BuildIntake(mesh, 1.0f);
  BuildIntake(mesh, -1.0f);
  mesh.SetUv(AutoUv());
  BuildSurface(mesh, {0.0f, kWingY, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, kWing, 0.65f);
  BuildSurface(mesh, {0.0f, kWingY, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, kWing, 0.65f);
  BuildSurface(mesh, {0.0f, kTailplaneY, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, kTailplane, 0.6f);
  BuildSurface(mesh, {0.0f, kTailplaneY, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, kTailplane, 0.6f);
  // Fin tips face mostly upwards, so AutoUv would send them to the Top cell; a fixed view keeps
  // them with the fin faces.
  mesh.SetUv(FixedUv(View::Side));
  // The thickness axis (cc, -sc) is perpendicular to the span (sc, cc). With 20° of cant, the
  // right fin's tip ends at about x = 0.33, y = 0.63.
  float sc = std::sin(kFinCant), cc = std::cos(kFinCant);
  BuildSurface(mesh, {0.13f, 0.08f, 0.0f}, {sc, cc, 0.0f}, {cc, -sc, 0.0f}, kFin, 0.5f);
  BuildSurface(mesh, {-0.13f, 0.08f, 0.0f}, {-sc, cc, 0.0f}, {-cc, -sc, 0.0f}, kFin, 0.5f);
}

}  // namespace assetgen::fighter
