// Low-poly models: the fighter (fighter.cpp), islands, a rock, three buildings, a gun turret, a radar and a
// missile. Flat shaded: every face has its own three vertices and one normal.
#include <array>
#include <cmath>
#include <map>
#include <numbers>

#include "tools/assetgen/fighter.h"
#include "tools/assetgen/image.h"
#include "tools/assetgen/jobs.h"
#include "tools/assetgen/mesh.h"
#include "tools/assetgen/rng.h"

namespace assetgen {

namespace {

// Builds low-poly models in code and registers each as a job that writes an OBJ file. AddModelJobs
// stores one closure per model; when a job runs, ModelJob makes a fresh MeshBuilder, lets the
// closure fill it and writes the result, so jobs share no mesh. Shape functions pass corners in
// either winding plus an outward direction or an inner point, and the builder orders them. Group,
// UV function and colour are builder state, so they must be set before the faces they apply to.
// Most models carry vertex colours; the buildings instead map their faces into regions of one
// texture.
constexpr float kPi = std::numbers::pi_v<float>;

glm::vec3 Rgb(uint32_t hex) {
  Rgba c = Hex(hex);
  return {c.r, c.g, c.b};
}

// Scales all three channels by one factor, so brightness shifts while hue holds until a channel
// hits the clamp. The factor comes from the position, cut into cells 1/97 wide, and the seed, so
// no random state is drawn from.
glm::vec3 Vary(glm::vec3 c, const glm::vec3& at, float amount, uint32_t seed) {
  glm::ivec3 q(glm::floor(at * 97.0f));
  float h = HashUnit(q.x * 7 + q.y * 131, q.z, seed) - 0.5f;
  return glm::clamp(c * (1.0f + amount * h), glm::vec3(0.0f), glm::vec3(1.0f));
}

// Planar x/z texture coordinates, [-1.1, 1.1] onto [0, 1], for models drawn with vertex colours.
MeshBuilder::UvFn PlanarUv() {
  // The normal is ignored, so steep faces get stretched coordinates. An island's skirt reaches
  // radius 1.08, which maps to 1.08 / 2.2 + 0.5 = 0.99 and so stays clear of the clamp.
  return [](const glm::vec3& p, const glm::vec3&) {
    return glm::clamp(glm::vec2(p.x, p.z) / 2.2f + 0.5f, glm::vec2(0.0f), glm::vec2(1.0f));
  };
}

// Consecutive rings of equal size joined by quads; the outward side is away from each ring pair's centre.
void Loft(MeshBuilder& m, const std::vector<std::vector<glm::vec3>>& rings, bool capFirst, bool capLast) {
  // Plain average of the corners; the ring must not be empty, since the sum is divided by its
  // size.
  auto centre = [](const std::vector<glm::vec3>& r) {
    glm::vec3 c(0.0f);
    for (const glm::vec3& p : r) c += p;
    return c / float(r.size());
  };
  // Written as i + 1 < size so that an empty list does not wrap around below zero. The corner
  // count is taken from the first ring of each pair, so a shorter following ring would be read
  // past its end.
  for (size_t i = 0; i + 1 < rings.size(); ++i) {
    glm::vec3 c = (centre(rings[i]) + centre(rings[i + 1])) * 0.5f;
    size_t n = rings[i].size();
    for (size_t k = 0; k < n; ++k)
      m.QuadAway(rings[i][k], rings[i][(k + 1) % n], rings[i + 1][(k + 1) % n], rings[i + 1][k], c);
  }
  // A cap is a fan around the ring's centre. Its outward direction runs from the neighbouring
  // ring's centre to this one, so the two centres must differ for the cap to get a side.
  auto cap = [&](const std::vector<glm::vec3>& r, const std::vector<glm::vec3>& neighbour) {
    glm::vec3 c = centre(r);
    glm::vec3 out = c - centre(neighbour);
    for (size_t k = 0; k < r.size(); ++k) m.Tri(c, r[k], r[(k + 1) % r.size()], out);
  };
  // A cap needs a second ring to tell which way is out, hence the size check.
  if (capFirst && rings.size() > 1) cap(rings.front(), rings[1]);
  if (capLast && rings.size() > 1) cap(rings.back(), rings[rings.size() - 2]);
}

// u and v should be perpendicular unit vectors, or the result is an ellipse. The first point is
// not repeated at the end, because Loft closes the ring with its modulo. A phase of pi / 8 on
// eight sides puts the corners at 22.5°, so flat sides face the axes.
std::vector<glm::vec3> Circle(glm::vec3 centre, glm::vec3 u, glm::vec3 v, float r, int sides,
                              float phase = 0.0f) {
  std::vector<glm::vec3> out;
  for (int k = 0; k < sides; ++k) {
    float a = phase + float(k) / float(sides) * 2.0f * kPi;
    out.push_back(centre + (u * std::cos(a) + v * std::sin(a)) * r);
  }
  return out;
}

// Axis-aligned box; each face gets the colour set on the builder.
void Box(MeshBuilder& m, glm::vec3 lo, glm::vec3 hi) {
  glm::vec3 c = (lo + hi) * 0.5f;
  glm::vec3 p[8];
  // Bit 0 of the index picks x, bit 1 y and bit 2 z: corner 5 (binary 101) is hi.x, lo.y, hi.z.
  for (int i = 0; i < 8; ++i) p[i] = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
  // Neighbouring entries in a row differ in one bit, which keeps the corners in order around the
  // rim. The rows do not share a winding; QuadAway settles that from the box centre.
  const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                           {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
  for (const auto& f : faces) m.QuadAway(p[f[0]], p[f[1]], p[f[2]], p[f[3]], c);
}

// A thin flat plate from a convex outline given as (along z, out along `radial`), `thick` across `normal`.
void Plate(MeshBuilder& m, glm::vec3 origin, glm::vec3 radial, glm::vec3 normal,
           const std::vector<glm::vec2>& outline, float thick) {
  std::vector<glm::vec3> front, back;
  glm::vec3 c(0.0f);
  for (const glm::vec2& q : outline) {
    // The first outline coordinate runs along z and the second along `radial`, so `radial` and
    // `normal` should lie in the x/y plane to give an undistorted plate.
    glm::vec3 p = origin + glm::vec3(0.0f, 0.0f, q.x) + radial * q.y;
    front.push_back(p + normal * (thick * 0.5f));
    back.push_back(p - normal * (thick * 0.5f));
    c += p;
  }
  c /= float(outline.size());
  // Both faces are fans from corner 0, which is why the outline has to be convex. The point c lies
  // halfway through the thickness, so it is on the inner side of both. Four corners give 2 + 2
  // face triangles and 8 rim triangles.
  for (size_t k = 1; k + 1 < outline.size(); ++k) {
    m.TriAway(front[0], front[k], front[k + 1], c);
    m.TriAway(back[0], back[k], back[k + 1], c);
  }
  for (size_t k = 0; k < outline.size(); ++k) {
    size_t j = (k + 1) % outline.size();
    m.QuadAway(front[k], front[j], back[j], back[k], c);
  }
}

// ---- Islands ------------------------------------------------------------------------------------------

struct IslandStyle {
  std::function<float(float)> outline;  // radius by angle, about 1
  std::vector<glm::vec3> hills;         // (x, z, strength)
  glm::vec2 peak;                       // where the rings converge
  uint32_t seed;
};

// Lays rings of 22 corners from the skirt up to the summit, normalises them, then adds the faces.
// Colours depend on final heights, so normalising has to come before any face is added.
void BuildIsland(MeshBuilder& m, const IslandStyle& style) {
  constexpr int kSides = 22;
  // Ring radius fraction and base height, from the underwater skirt to the summit.
  const std::array<float, 7> rho = {1.08f, 1.0f, 0.88f, 0.72f, 0.52f, 0.3f, 0.1f};
  const std::array<float, 7> height = {-0.08f, 0.0f, 0.035f, 0.09f, 0.15f, 0.2f, 0.235f};
  // Hill noise draws from this generator after the jitter, so an extra draw anywhere reshapes the
  // rest of the island.
  Rng rng(style.seed);
  std::vector<float> jitterA(kSides);
  // One offset per spoke, in fractions of a step, is shared by all rings, so the quads between
  // rings do not twist. With offsets within 0.35 of a step, neighbouring spokes cannot swap order.
  for (float& j : jitterA) j = rng.Signed() * 0.35f;
  std::vector<std::vector<glm::vec3>> rings;
  for (size_t i = 0; i < rho.size(); ++i) {
    std::vector<glm::vec3> ring;
    // Rings slide towards the peak as they shrink: at fraction 0.1 the centre has moved 90% of the
    // way. The min keeps the skirt, at 1.08, from sliding in the opposite direction.
    glm::vec2 centre = style.peak * (1.0f - std::min(rho[i], 1.0f));
    for (int k = 0; k < kSides; ++k) {
      float a = (float(k) + jitterA[size_t(k)]) / float(kSides) * 2.0f * kPi;
      float r = style.outline(a) * rho[i];
      glm::vec2 xz = centre + glm::vec2(std::cos(a), std::sin(a)) * r;
      float y = height[i];
      // The skirt and the shoreline ring skip hills and noise, so the shoreline stays exactly at y
      // 0 and the skirt at -0.08.
      if (i >= 2) {
        for (const glm::vec3& h : style.hills) {
          float d2 = glm::dot(xz - glm::vec2(h.x, h.y), xz - glm::vec2(h.x, h.y));
          // h.z is the hill's height at its centre; it falls to 37% where the squared distance
          // reaches 0.12, about 0.35 units away.
          y += h.z * std::exp(-d2 / 0.12f);
        }
        y += rng.Signed() * 0.014f;
      }
      ring.emplace_back(xz.x, y, xz.y);
    }
    rings.push_back(ring);
  }
  // Normalise: outline radius 1 in x/z, summit 0.25 above the waterline (the skirt keeps its depth).
  float maxR = 0.0f, maxY = 0.0f;
  // Ring 1 has fraction 1 and centre 0, so it is the outline itself. The skirt follows the same
  // spokes and ends at most 1.08 from the centre after scaling.
  for (const glm::vec3& p : rings[1]) maxR = std::max(maxR, std::sqrt(p.x * p.x + p.z * p.z));
  for (const auto& ring : rings)
    for (const glm::vec3& p : ring) maxY = std::max(maxY, p.y);
  for (auto& ring : rings)
    for (glm::vec3& p : ring) {
      p.x /= maxR;
      p.z /= maxR;
      // Only heights above the water are scaled, so the base fan further down can rely on the
      // skirt still being at -0.08.
      if (p.y > 0.0f) p.y *= 0.25f / maxY;
    }

  const glm::vec3 wet = Rgb(0xb59f6c), sand = Rgb(0xe6d5a1), rock = Rgb(0x8c857a), stone = Rgb(0xa39c90);
  const glm::vec3 grass[3] = {Rgb(0x5c9a3a), Rgb(0x4f8a32), Rgb(0x6aa845)};
  m.SetUv(PlanarUv());
  // Captured by value, because the builder keeps this function after the locals here are gone.
  m.SetColourFn([=](const glm::vec3& c, const glm::vec3& n) {
    // The order of these tests matters: underside first, then bands by height, then slope. High
    // stone is chosen before slope is looked at, so even a flat summit face is stone.
    if (n.y < -0.5f) return Rgb(0x6b5c40);
    if (c.y < -0.005f) return Vary(wet, c, 0.1f, style.seed);
    if (c.y < 0.05f) return Vary(sand, c, 0.08f, style.seed);
    if (c.y > 0.205f) return Vary(stone, c, 0.12f, style.seed);
    // A normal with y below 0.8 means a slope steeper than about 37°. Lower down such faces stay
    // green, since rock also needs a height above 0.11.
    if (n.y < 0.8f && c.y > 0.11f) return Vary(rock, c, 0.12f, style.seed);
    // Cells 0.02 wide pick one of the three greens, and Vary then shifts its brightness.
    glm::ivec3 q(glm::floor(c * 50.0f));
    return Vary(grass[Hash2(q.x, q.z, style.seed) % 3], c, 0.1f, style.seed);
  });
  // Straight up serves as the outward side for all bands because each ring lies inside and, in
  // base height, above the one before it.
  for (size_t i = 0; i + 1 < rings.size(); ++i) {
    for (int k = 0; k < kSides; ++k) {
      int k1 = (k + 1) % kSides;
      m.Quad(rings[i][size_t(k)], rings[i][size_t(k1)], rings[i + 1][size_t(k1)], rings[i + 1][size_t(k)],
             {0.0f, 1.0f, 0.0f});
    }
  }
  glm::vec3 summit(0.0f);
  for (const glm::vec3& p : rings.back()) summit += p;
  summit /= float(kSides);
  // Replaces the averaged height with the normalised maximum, so the tip is not lower than any
  // corner of the last ring.
  summit.y = 0.25f;
  for (int k = 0; k < kSides; ++k)
    m.Tri(rings.back()[size_t(k)], rings.back()[size_t((k + 1) % kSides)], summit, {0.0f, 1.0f, 0.0f});
  // Same height as the skirt ring, which makes the base flat and facing down; the colour function
  // recognises it by that normal.
  glm::vec3 bottom(0.0f, -0.08f, 0.0f);
  for (int k = 0; k < kSides; ++k)
    m.Tri(rings[0][size_t(k)], rings[0][size_t((k + 1) % kSides)], bottom, {0.0f, -1.0f, 0.0f});
}

// Any index other than 0 and 1 gives the crescent. Radii need not peak at 1, since BuildIsland
// normalises the outline.
IslandStyle IslandVariant(int i) {
  switch (i) {
    case 0:  // round, one central peak, gently lobed
      return {[](float a) {
                return 1.0f + 0.08f * std::sin(3.0f * a + 0.4f) + 0.05f * std::sin(5.0f * a + 1.3f);
              },
              {{0.1f, -0.05f, 0.06f}},
              {0.1f, -0.05f},
              11u};
    case 1:  // long island with two hills
      return {[](float a) {
                // Polar form of an ellipse with half-axes 1 along x and 0.5 along z: at a = pi / 2
                // the root is 2 and the radius 0.5.
                float e = 1.0f / std::sqrt(std::pow(std::cos(a), 2.0f) + std::pow(std::sin(a) / 0.5f, 2.0f));
                return e * (1.0f + 0.06f * std::sin(4.0f * a + 0.7f));
              },
              {{-0.45f, 0.0f, 0.09f}, {0.4f, 0.05f, 0.07f}},
              {-0.25f, 0.0f},
              22u};
    default:  // crescent around a sheltered cove
      return {[](float a) {
                // The remainder wraps the angle to within pi of the cove's direction, +z, so the
                // notch is symmetric across the 0 / 2 pi seam. At its middle the radius is halved;
                // 0.45 rad to either side it is back to about 0.82, before the ripple.
                float cove = std::exp(-std::pow(std::remainder(a - kPi * 0.5f, 2.0f * kPi) / 0.45f, 2.0f));
                return (1.0f - 0.5f * cove) * (1.0f + 0.07f * std::sin(5.0f * a + 2.0f));
              },
              {{0.0f, -0.45f, 0.08f}},
              {0.0f, -0.35f},
              33u};
  }
}

// ---- Rock ---------------------------------------------------------------------------------------------

void BuildRock(MeshBuilder& m) {
  // Icosahedron subdivided once, each shared corner pushed in or out by noise so the faces stay joined.
  const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
  // Corners of an icosahedron built from the golden ratio; normalising puts them on the unit
  // sphere.
  std::vector<glm::vec3> v = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                              {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
  for (glm::vec3& p : v) p = glm::normalize(p);
  std::vector<glm::ivec3> f = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                               {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                               {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                               {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  // Remembers the midpoint made for each edge, so the two triangles that share an edge share the
  // new corner too. The 30 edges take the list from 12 to 42 corners.
  std::map<std::pair<int, int>, int> mid;
  auto midpoint = [&](int a, int b) {
    // Smaller index first, so an edge gives the same key whichever way a triangle walks it.
    auto key = std::minmax(a, b);
    auto it = mid.find(key);
    if (it != mid.end()) return it->second;
    v.push_back(glm::normalize(v[size_t(a)] + v[size_t(b)]));
    return mid[key] = int(v.size()) - 1;
  };
  std::vector<glm::ivec3> f2;
  for (const glm::ivec3& tri : f) {
    // a, b and c are the midpoints of edges xy, yz and zx. Each triangle becomes three corner
    // pieces and a middle one, 80 in all.
    int a = midpoint(tri.x, tri.y), b = midpoint(tri.y, tri.z), c = midpoint(tri.z, tri.x);
    f2.push_back({tri.x, a, c});
    f2.push_back({tri.y, b, a});
    f2.push_back({tri.z, c, b});
    f2.push_back({a, b, c});
  }
  for (glm::vec3& p : v) {
    float n = Noise(glm::vec2(p.x * 1.7f + p.y * 0.6f, p.z * 1.7f - p.y * 0.9f) + glm::vec2(3.0f), 91u);
    // A noise value of 0.5 leaves the radius at 1. Such a point at the top then ends at y 0.75 and
    // one at the bottom at -0.35, before the final scaling.
    p *= 0.85f + 0.3f * n;
    p.y = p.y * 0.55f + 0.2f;  // squat boulder, most of it above the water
  }
  // All three axes are divided by the widest horizontal radius, so the rock gets radius 1 in x/z
  // without changing its proportions.
  float maxR = 0.0f;
  for (const glm::vec3& p : v) maxR = std::max(maxR, std::sqrt(p.x * p.x + p.z * p.z));
  for (glm::vec3& p : v) {
    p.x /= maxR;
    p.z /= maxR;
    p.y /= maxR;
  }
  m.SetUv(PlanarUv());
  m.SetColourFn([](const glm::vec3& c, const glm::vec3& n) {
    glm::vec3 base = c.y < 0.04f ? Rgb(0x5f5a53) : n.y > 0.75f ? Rgb(0x8f8a80) : Rgb(0x7c776e);
    return Vary(base, c, 0.16f, 92u);
  });
  // Where the sphere's centre ends up after the 0.2 lift and the scaling; TriAway needs a point
  // inside the rock to find the outer side.
  glm::vec3 centre(0.0f, 0.2f / maxR, 0.0f);
  for (const glm::ivec3& tri : f2) m.TriAway(v[size_t(tri.x)], v[size_t(tri.y)], v[size_t(tri.z)], centre);
}

// ---- Buildings ----------------------------------------------------------------------------------------

// Regions of Textures/Building (256×256), in pixels: x0, y0, x1, y1 (rows from the top of the image).
struct Region {
  float x0, y0, x1, y1;
};
constexpr Region kTowerFacade{0, 0, 128, 128}, kBlockFacade{128, 0, 256, 128}, kFlatRoof{0, 128, 128, 192},
    kRoofTiles{0, 192, 128, 256}, kHangarDoor{128, 128, 256, 192}, kMetal{128, 192, 256, 256};

// (s, t) in 0..1 across a region, t = 0 at its lower edge, to OBJ texture coordinates (v up).
glm::vec2 RegionUv(const Region& r, float s, float t) {
  // Stays one pixel inside the region so that filtering at an edge does not pick up the
  // neighbouring one. For kBlockFacade, s = 0 and t = 0 give pixel (129, 127), hence u and v of
  // 129 / 256 = 0.504.
  const float inset = 1.0f;
  float x = r.x0 + inset + s * (r.x1 - r.x0 - 2.0f * inset);
  float y = r.y1 - inset - t * (r.y1 - r.y0 - 2.0f * inset);
  return {x / 256.0f, 1.0f - y / 256.0f};
}

// Four walls of a box from y0 to y1, the region spanning t0..t1 of its height.
void Walls(MeshBuilder& m, glm::vec2 half, float y0, float y1, const Region& r, float t0, float t1) {
  // The y of `half` is the extent along z.
  const glm::vec2 corners[4] = {{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}};
  for (int k = 0; k < 4; ++k) {
    glm::vec2 a = corners[k], b = corners[(k + 1) % 4];
    // The middle of the wall, seen from the origin, serves as its outward direction. That works
    // because the box is centred on the y axis.
    glm::vec3 out = glm::vec3((a.x + b.x) * 0.5f, 0.0f, (a.y + b.y) * 0.5f);
    m.QuadUv({a.x, y0, a.y}, {b.x, y0, b.y}, {b.x, y1, b.y}, {a.x, y1, a.y}, RegionUv(r, 0, t0),
             RegionUv(r, 1, t0), RegionUv(r, 1, t1), RegionUv(r, 0, t1), out);
  }
}

void FlatTop(MeshBuilder& m, glm::vec2 half, float y, const Region& r) {
  m.QuadUv({-half.x, y, -half.y}, {half.x, y, -half.y}, {half.x, y, half.y}, {-half.x, y, half.y},
           RegionUv(r, 0, 0), RegionUv(r, 1, 0), RegionUv(r, 1, 1), RegionUv(r, 0, 1), {0.0f, 1.0f, 0.0f});
}

// The upper storey shows half the façade over 0.3 units where the lower one shows all of it over
// 0.7, so the windows keep nearly the same height. No floor is made at y 0.
void BuildTower(MeshBuilder& m) {
  Walls(m, {0.42f, 0.42f}, 0.0f, 0.7f, kTowerFacade, 0.0f, 1.0f);
  FlatTop(m, {0.42f, 0.42f}, 0.7f, kFlatRoof);
  Walls(m, {0.32f, 0.32f}, 0.7f, 1.0f, kTowerFacade, 0.0f, 0.5f);
  FlatTop(m, {0.32f, 0.32f}, 1.0f, kFlatRoof);
}

void BuildBlock(MeshBuilder& m) {
  // The walls rise 0.02 above the eaves so no gap shows. They stay hidden, because the roof is
  // already at 0.64 above the wall line at z 0.45.
  const float wall = 0.62f, eaveY = 0.6f, ridge = 1.0f;
  Walls(m, {0.48f, 0.45f}, 0.0f, wall, kBlockFacade, 0.0f, 1.0f);
  // Gable roof along x with a small overhang; the gable ends are plaster from the façade's top.
  const float ex = 0.5f, ez = 0.5f;
  // `side` has two uses: it picks the z side for the roof slope and the x side for the gable.
  for (float side : {-1.0f, 1.0f}) {
    m.QuadUv({-ex, eaveY, side * ez}, {ex, eaveY, side * ez}, {ex, ridge, 0.0f}, {-ex, ridge, 0.0f},
             RegionUv(kRoofTiles, 0, 0), RegionUv(kRoofTiles, 1, 0), RegionUv(kRoofTiles, 1, 1),
             RegionUv(kRoofTiles, 0, 1), {0.0f, 1.0f, side});
    m.TriUv({side * ex, eaveY, -ez}, {side * ex, eaveY, ez}, {side * ex, ridge, 0.0f},
            RegionUv(kBlockFacade, 0.0f, 0.97f), RegionUv(kBlockFacade, 1.0f, 0.97f),
            RegionUv(kBlockFacade, 0.5f, 1.0f), {side, 0.0f, 0.0f});
  }
  // Closes the roof from below, which matters where it overhangs the walls by 0.02 in x and 0.05
  // in z.
  m.QuadUv({-ex, eaveY, -ez}, {ex, eaveY, -ez}, {ex, eaveY, ez}, {-ex, eaveY, ez}, RegionUv(kFlatRoof, 0, 0),
           RegionUv(kFlatRoof, 1, 0), RegionUv(kFlatRoof, 1, 1), RegionUv(kFlatRoof, 0, 1),
           {0.0f, -1.0f, 0.0f});
}

void BuildHangar(MeshBuilder& m) {
  // Cross-section in x/y: straight walls, then a round arch; extruded along z.
  std::vector<glm::vec2> section = {{0.5f, 0.0f}, {0.5f, 0.42f}};
  // Half an ellipse from x 0.5 to -0.5, reaching y 1.0 at i = 4. Steps 0 and 8 are left out
  // because the wall tops at y 0.42 are added explicitly.
  for (int i = 1; i < 8; ++i) {
    float a = float(i) / 8.0f * kPi;
    section.emplace_back(0.5f * std::cos(a), 0.42f + 0.58f * std::sin(a));
  }
  section.emplace_back(-0.5f, 0.42f);
  section.emplace_back(-0.5f, 0.0f);
  // Running length along the section. Using it for s spreads the metal texture evenly, although
  // the walls are longer than the arch segments.
  std::vector<float> along(section.size(), 0.0f);
  for (size_t i = 1; i < section.size(); ++i)
    along[i] = along[i - 1] + glm::length(section[i] - section[i - 1]);
  for (size_t i = 0; i + 1 < section.size(); ++i) {
    glm::vec2 a = section[i], b = section[i + 1];
    // Points away from an inner line at y 0.3, so the low wall segments and the arch all get a
    // usable outward direction.
    glm::vec3 out((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f - 0.3f, 0.0f);
    float s0 = along[i] / along.back(), s1 = along[i + 1] / along.back();
    m.QuadUv({a.x, a.y, -0.5f}, {b.x, b.y, -0.5f}, {b.x, b.y, 0.5f}, {a.x, a.y, 0.5f},
             RegionUv(kMetal, s0, 0), RegionUv(kMetal, s1, 0), RegionUv(kMetal, s1, 1),
             RegionUv(kMetal, s0, 1), out);
  }
  // Ends: the door at the front (+z), plain metal at the back.
  for (float side : {1.0f, -1.0f}) {
    const Region& r = side > 0.0f ? kHangarDoor : kMetal;
    // Fan centre of the end wall. Its texture point (0.5, 0.4) follows the same mapping as the
    // rim, s = x + 0.5 and t = y.
    glm::vec3 c(0.0f, 0.4f, side * 0.5f);
    glm::vec2 cuv = RegionUv(r, 0.5f, 0.4f);
    for (size_t i = 0; i + 1 < section.size(); ++i) {
      glm::vec2 a = section[i], b = section[i + 1];
      m.TriUv({a.x, a.y, side * 0.5f}, {b.x, b.y, side * 0.5f}, c, RegionUv(r, a.x + 0.5f, a.y),
              RegionUv(r, b.x + 0.5f, b.y), cuv, {0.0f, 0.0f, side});
    }
    // The section is open along the ground, so this triangle closes the fan.
    m.TriUv({-0.5f, 0.0f, side * 0.5f}, {0.5f, 0.0f, side * 0.5f}, c, RegionUv(r, 0.0f, 0.0f),
            RegionUv(r, 1.0f, 0.0f), cuv, {0.0f, 0.0f, side});
  }
}

// ---- Turret, radar, missile ----------------------------------------------------------------------------

// The turret in two parts, so that the head can turn and aim on a fixed base: the base's top is at y 0.26, the
// head's barrels lie along +z at y 0.39.
void BuildTurretBase(MeshBuilder& m) {
  const glm::vec3 X(1, 0, 0), Z(0, 0, 1);
  m.SetUv(PlanarUv());
  m.Group("base");
  m.SetColourFn([](const glm::vec3& c, const glm::vec3&) { return Vary(Rgb(0x8d8f8c), c, 0.06f, 5u); });
  // The first ring gets no cap, so the base is open underneath.
  Loft(m,
       {Circle({0, 0.0f, 0}, X, Z, 0.45f, 8, kPi / 8), Circle({0, 0.22f, 0}, X, Z, 0.38f, 8, kPi / 8),
        Circle({0, 0.26f, 0}, X, Z, 0.34f, 8, kPi / 8)},
       false, true);
}

void BuildTurretHead(MeshBuilder& m) {
  const glm::vec3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
  m.SetUv(PlanarUv());
  m.Group("head");
  m.SetColourFn([](const glm::vec3& c, const glm::vec3& n) {
    return Vary(n.y > 0.7f ? Rgb(0x6b7842) : Rgb(0x56623a), c, 0.05f, 6u);
  });
  // Housing: an octagonal drum, its front face sloped back.
  Loft(m,
       {Circle({0, 0.26f, 0}, X, Z, 0.3f, 8, kPi / 8), Circle({0, 0.48f, -0.02f}, X, Z, 0.26f, 8, kPi / 8)},
       false, true);
  // SetColour also clears the housing's colour function, so the parts from here on are plain.
  m.SetColour(Rgb(0x465030));
  Box(m, {-0.15f, 0.31f, 0.2f}, {0.15f, 0.45f, 0.33f});
  m.SetColour(Rgb(0x3a3d40));
  for (float x : {-0.075f, 0.075f}) {
    // The barrel is an open tube: its rear end sits inside the box and its front end inside the
    // muzzle sleeve, which has both caps.
    Loft(m, {Circle({x, 0.39f, 0.3f}, X, Y, 0.032f, 6), Circle({x, 0.39f, 0.74f}, X, Y, 0.032f, 6)}, false,
         false);
    Loft(m, {Circle({x, 0.39f, 0.7f}, X, Y, 0.046f, 6), Circle({x, 0.39f, 0.8f}, X, Y, 0.046f, 6)}, true,
         true);
  }
}

void BuildTurret(MeshBuilder& m) {
  // The head sets its own group, UV function and colours, so it does not inherit the base's.
  BuildTurretBase(m);
  BuildTurretHead(m);
}

void BuildRadar(MeshBuilder& m) {
  const glm::vec3 X(1, 0, 0), Z(0, 0, 1);
  m.SetUv(PlanarUv());
  m.Group("mast");
  m.SetColour(Rgb(0x6d7074));
  Box(m, {-0.28f, 0.0f, -0.28f}, {0.28f, 0.06f, 0.28f});
  // Tapered mast painted in warning bands.
  const float ys[] = {0.06f, 0.3f, 0.54f, 0.78f};
  for (int i = 0; i < 3; ++i) {
    // Half-width tapers in a straight line from 0.17 at y 0.06 to 0.06 at y 0.78. The factor 1.41
    // below turns it into a corner radius, since the mast is a four-sided ring turned by 45°.
    float r0 = 0.17f - 0.11f * (ys[i] - 0.06f) / 0.72f, r1 = 0.17f - 0.11f * (ys[i + 1] - 0.06f) / 0.72f;
    m.SetColour(i % 2 == 0 ? Rgb(0xc8382d) : Rgb(0xeeeeee));
    Loft(m,
         {Circle({0, ys[i], 0}, X, Z, r0 * 1.41f, 4, kPi / 4),
          Circle({0, ys[i + 1], 0}, X, Z, r1 * 1.41f, 4, kPi / 4)},
         false, i == 2);
  }
  m.Group("dish");
  m.SetColour(Rgb(0x55585c));
  Box(m, {-0.07f, 0.78f, -0.07f}, {0.07f, 0.9f, 0.07f});
  // Shallow bowl facing +z, tilted up by 20°, centred over the mast so it spins about the y axis.
  const float tilt = 20.0f * kPi / 180.0f;
  const glm::vec3 centre(0.0f, 1.02f, 0.0f);
  // `axis` is the bowl's facing direction and `up` is perpendicular to it; with X they form the
  // frame in which the dish is built.
  glm::vec3 axis(0.0f, std::sin(tilt), std::cos(tilt));
  glm::vec3 up(0.0f, std::cos(tilt), -std::sin(tilt));
  const int kSides = 12;
  const float rim = 0.42f, depth = 0.12f, thick = 0.025f;
  auto bowl = [&](float r, float offset) {
    // Parabolic depth: 0 at the hub, 0.033 at radius 0.22 and the full 0.12 at the rim.
    // Subtracting half the depth centres the bowl on `centre`.
    float sag = depth * (r / rim) * (r / rim);
    return Circle(centre + axis * (sag - depth * 0.5f + offset), X, up, r, kSides);
  };
  std::vector<std::vector<glm::vec3>> front = {bowl(0.08f, 0.0f), bowl(0.22f, 0.0f), bowl(rim, 0.0f)};
  std::vector<std::vector<glm::vec3>> back = {bowl(0.08f, -thick), bowl(0.22f, -thick), bowl(rim, -thick)};
  // Reference points in front of and behind the dish. The bowl is a thin curved shell, so its two
  // skins are oriented towards these points and not away from a common inner one.
  glm::vec3 focus = centre + axis * 0.4f, behind = centre - axis * 1.0f;
  glm::vec3 hubFront = centre - axis * (depth * 0.5f), hubBack = hubFront - axis * thick;
  m.SetColour(Rgb(0xe6e9ec));
  for (int k = 0; k < kSides; ++k)
    m.Tri(hubFront, front[0][size_t(k)], front[0][size_t((k + 1) % kSides)], axis);
  m.SetColour(Rgb(0xaab0b6));
  for (int k = 0; k < kSides; ++k)
    m.Tri(hubBack, back[0][size_t(k)], back[0][size_t((k + 1) % kSides)], -axis);
  m.SetColour(Rgb(0xe6e9ec));
  for (size_t i = 0; i + 1 < front.size(); ++i)
    for (int k = 0; k < kSides; ++k)
      m.Quad(front[i][size_t(k)], front[i][size_t((k + 1) % kSides)], front[i + 1][size_t((k + 1) % kSides)],
             front[i + 1][size_t(k)],
             focus - (front[i][size_t(k)] + front[i + 1][size_t((k + 1) % kSides)]) * 0.5f);
  m.SetColour(Rgb(0xaab0b6));
  for (size_t i = 0; i + 1 < back.size(); ++i)
    for (int k = 0; k < kSides; ++k)
      m.Quad(back[i][size_t(k)], back[i][size_t((k + 1) % kSides)], back[i + 1][size_t((k + 1) % kSides)],
             back[i + 1][size_t(k)],
             behind - (back[i][size_t(k)] + back[i + 1][size_t((k + 1) % kSides)]) * 0.5f);
  for (int k = 0; k < kSides; ++k) {
    glm::vec3 a = front[2][size_t(k)], b = front[2][size_t((k + 1) % kSides)];
    glm::vec3 c = back[2][size_t((k + 1) % kSides)], d = back[2][size_t(k)];
    // The rim strip faces away from the middle of the rim circle, so it closes the gap between the
    // two skins on the outside.
    m.Quad(a, b, c, d, (a + b + c + d) * 0.25f - (centre + axis * (depth * 0.5f)));
  }
  // Feed horn on a strut at the focus.
  m.SetColour(Rgb(0x3a3d40));
  // Equal to hubFront, so the strut starts on the bowl's surface; its other end is covered by the
  // capped horn.
  glm::vec3 s0 = centre + axis * (depth * 0.5f - depth), s1 = centre + axis * 0.34f;
  Loft(m, {Circle(s0, X, up, 0.015f, 4), Circle(s1, X, up, 0.015f, 4)}, false, false);
  Loft(m, {Circle(s1, X, up, 0.04f, 6), Circle(s1 + axis * 0.07f, X, up, 0.03f, 6)}, true, true);
}

void BuildMissile(MeshBuilder& m) {
  const glm::vec3 X(1, 0, 0), Y(0, 1, 0);
  m.SetUv(PlanarUv());
  m.Group("Missile");
  const float r = 0.045f;
  m.SetColour(Rgb(0x2a2a2c));
  Loft(m, {Circle({0, 0, -0.4f}, X, Y, 0.034f, 8), Circle({0, 0, -0.36f}, X, Y, 0.04f, 8)}, true, false);
  m.SetColour(Rgb(0xecedef));
  // The rear cap closes the body around the narrower nozzle, whose own front end is left open
  // against it. Later sections meet at equal radii and need no caps between them.
  Loft(m, {Circle({0, 0, -0.36f}, X, Y, r, 8), Circle({0, 0, 0.14f}, X, Y, r, 8)}, true, false);
  m.SetColour(Rgb(0xe8b923));
  Loft(m, {Circle({0, 0, 0.14f}, X, Y, r, 8), Circle({0, 0, 0.18f}, X, Y, r, 8)}, false, false);
  m.SetColour(Rgb(0xecedef));
  Loft(m, {Circle({0, 0, 0.18f}, X, Y, r, 8), Circle({0, 0, 0.24f}, X, Y, r, 8)}, false, false);
  m.SetColour(Rgb(0x4a4d52));
  Loft(m,
       {Circle({0, 0, 0.24f}, X, Y, r, 8), Circle({0, 0, 0.31f}, X, Y, 0.038f, 8),
        Circle({0, 0, 0.36f}, X, Y, 0.024f, 8), Circle({0, 0, 0.4f}, X, Y, 0.004f, 8)},
       false, true);
  // Tail fins and canards in an X.
  m.SetColour(Rgb(0x8a9096));
  for (int i = 0; i < 4; ++i) {
    float a = kPi / 4.0f + float(i) * kPi / 2.0f;
    glm::vec3 radial(std::cos(a), std::sin(a), 0.0f), normal(-std::sin(a), std::cos(a), 0.0f);
    // Fin roots start at 0.9 r, slightly inside the hull, so no gap shows where a flat fin meets
    // the faceted body.
    Plate(m, {0, 0, 0}, radial, normal,
          {{-0.36f, r * 0.9f}, {-0.22f, r * 0.9f}, {-0.31f, r + 0.08f}, {-0.36f, r + 0.08f}}, 0.008f);
    Plate(m, {0, 0, 0}, radial, normal,
          {{0.06f, r * 0.9f}, {0.12f, r * 0.9f}, {0.075f, r + 0.035f}, {0.06f, r + 0.035f}}, 0.006f);
  }
}

AssetJob ModelJob(std::string resource, bool colours, std::function<void(MeshBuilder&)> build) {
  AssetJob job;
  job.resource = resource;
  job.file = resource + ".obj";
  job.cost = 0.2f;
  // The closure holds its own copies of the name and builder function, since it runs after this
  // call has returned.
  job.run = [resource, colours, build = std::move(build)](const Context& ctx, std::string* error) {
    MeshBuilder mesh;
    build(mesh);
    return mesh.WriteObj(ctx.File(resource + ".obj"), resource, colours, error);
  };
  return job;
}

}  // namespace

void AddModelJobs(std::vector<AssetJob>& jobs) {
  jobs.push_back(ModelJob("Models/Fighter", false, [](MeshBuilder& m) { fighter::BuildFighter(m); }));
  for (int i = 0; i < 3; ++i) {
    // The index is captured by value; the job runs after the loop variable has gone.
    jobs.push_back(ModelJob("Models/Island_" + std::to_string(i), true, [i](MeshBuilder& m) {
      m.Group("Island_" + std::to_string(i));
      BuildIsland(m, IslandVariant(i));
    }));
  }
  jobs.push_back(ModelJob("Models/Rock", true, [](MeshBuilder& m) {
    m.Group("Rock");
    BuildRock(m);
  }));
  jobs.push_back(ModelJob("Models/Building_0", false, [](MeshBuilder& m) {
    m.Group("Building_0");
    BuildTower(m);
  }));
  jobs.push_back(ModelJob("Models/Building_1", false, [](MeshBuilder& m) {
    m.Group("Building_1");
    BuildBlock(m);
  }));
  jobs.push_back(ModelJob("Models/Building_2", false, [](MeshBuilder& m) {
    m.Group("Building_2");
    BuildHangar(m);
  }));
  // The turret is written whole and as separate base and head, from the same functions, so the
  // parts line up with the whole model.
  jobs.push_back(ModelJob("Models/Turret", true, BuildTurret));
  jobs.push_back(ModelJob("Models/TurretBase", true, BuildTurretBase));
  jobs.push_back(ModelJob("Models/TurretHead", true, BuildTurretHead));
  jobs.push_back(ModelJob("Models/Radar", true, BuildRadar));
  jobs.push_back(ModelJob("Models/Missile", true, BuildMissile));
}

}  // namespace assetgen
