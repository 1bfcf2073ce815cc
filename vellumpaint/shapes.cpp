// Point generators and curve evaluators of Line, Lines and Points.
#include <cmath>

#include <glm/geometric.hpp>

#include "vellumpaint/internal.h"

namespace VellumPaint {

namespace detail {

// position is the corner of the bounding box, not the centre. From the origin, width 4, height 2
// and 4 segments give about (4, 1), (2, 2), (0, 1), (2, 0).
std::vector<glm::vec3> Ellipse(glm::vec3 position, float width, float height, int segments, bool closed) {
  std::vector<glm::vec3> out;
  if (segments <= 0) return out;
  out.reserve(static_cast<size_t>(segments) + (closed ? 1 : 0));
  const glm::vec3 c = position + glm::vec3(width / 2.0f, height / 2.0f, 0.0f);
  float theta = 0.0f;
  for (int i = 0; i < segments; ++i) {
    out.push_back(c + glm::vec3(width / 2.0f * std::cos(theta), height / 2.0f * std::sin(theta), 0.0f));
    // The step is recomputed and added each time, with 2 pi as the float 6.2831855.
    theta += 6.2831855f / static_cast<float>(segments);
  }
  // Copies the first point instead of computing the angle 2 pi, so rounding can't leave a gap at
  // the seam.
  if (closed) out.push_back(out.front());
  return out;
}

// Emits the start of each span, its inner points, then the final end point. If segments is at
// least the span count k, uneven mode yields segments + 1 points; if it is smaller, just the k + 1
// span ends remain.
std::vector<glm::vec3> Subdivide(Curve curve, std::span<const glm::vec3> p, int segments, bool uniformly) {
  const size_t n = p.size();
  // How many positions to advance from one span to the next. Neighbouring spans share the position
  // between them.
  const size_t per = curve == Curve::CatmullRom ? 1 : curve == Curve::Quadratic ? 2 : 3;
  // Also covers an empty input, for which n - 1 below would wrap around.
  if (n < per + 1 || segments < 0) return {};
  const size_t k = (n - 1) / per;  // spans
  const long long extra = static_cast<long long>(segments) - static_cast<long long>(k);
  std::vector<long long> counts(k, 0);
  if (extra > 0) {
    if (uniformly) {
      // The division drops any remainder: 7 extra points over 3 spans give 2 each and one is lost.
      // The uniform checks in Points::Positions_* refuse such counts beforehand.
      for (auto& c : counts) c = extra / static_cast<long long>(k);
    } else {
      std::vector<float> length(k, 0.0f);
      float total = 0.0f;
      for (size_t m = 0; m < k; ++m) {
        // Distances between control points stand in for the true curve length, which is enough to
        // share out points.
        for (size_t q = 0; q < per; ++q) length[m] += glm::distance(p[m * per + q], p[m * per + q + 1]);
        total += length[m];
      }
      long long remaining = extra;
      for (size_t m = 0; m < k; ++m) {
        // Every span of zero length: share the points evenly instead of dividing by zero.
        float share = total > 0.0f ? static_cast<float>(extra) * length[m] / total
                                   : static_cast<float>(extra / static_cast<long long>(k));
        // A control point at infinity makes inf / inf: no share at all rather than NaN cast to an integer
        // (the points such a curve yields are refused when they are stored).
        if (!(share >= 0.0f && share <= static_cast<float>(extra))) share = 0.0f;
        const auto c = static_cast<long long>(std::nearbyint(share));  // halves to the even neighbour
        const bool lastSpan = m + 1 == k;
        // Rounded shares may not add up to extra, so this settles the difference. Lengths 1, 1, 2
        // with 7 extra round to 2, 2, 4, and the last is cut to the 3 left. Three equal spans with
        // 4 extra get 1, 1, 2, the last taking the surplus. After a break, later spans keep 0.
        if (remaining - c < 0 || (remaining - c > 0 && lastSpan)) {
          counts[m] = remaining;
          break;
        }
        counts[m] = c;
        remaining -= c;
      }
    }
  }
  std::vector<glm::vec3> out;
  size_t total = k + 1;
  for (long long c : counts) total += static_cast<size_t>(c);
  out.reserve(total);
  for (size_t m = 0; m < k; ++m) {
    const size_t first = m * per;
    out.push_back(p[first]);
    const long long c = counts[m];
    for (long long j = 1; j <= c; ++j) {
      // Dividing by c + 1 leaves out both ends: c = 3 gives 0.25, 0.5 and 0.75. The ends are
      // pushed separately, so joints are not doubled.
      const float t = static_cast<float>(j) / static_cast<float>(c + 1);
      switch (curve) {
        case Curve::CatmullRom: {
          // The first and last spans lack an outer neighbour, so the end point itself is used
          // twice.
          const glm::vec3 a = m == 0 ? p[0] : p[m - 1];
          const glm::vec3 d = m + 2 < n ? p[m + 2] : p[n - 1];
          out.push_back(Line::Math_CatmullRom(a, p[m], p[m + 1], d, t));
          break;
        }
        case Curve::Quadratic:
          out.push_back(Line::Math_Bezier(p[first], p[first + 1], p[first + 2], t));
          break;
        case Curve::Cubic:
          out.push_back(Line::Math_Bezier(p[first], p[first + 1], p[first + 2], p[first + 3], t));
          break;
      }
    }
  }
  // The end of the last full span. Positions left over after it are ignored: 6 quadratic positions
  // make 2 spans and end at p[4].
  out.push_back(p[k * per]);
  return out;
}

}  // namespace detail

using namespace detail;

// The weights sum to 1, so t = 0 gives p0 and t = 1 gives p2. At t = 0.5 they are 0.25, 0.5 and
// 0.25.
glm::vec3 Line::Math_Bezier(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, float t) {
  const float u = 1.0f - t;
  return u * u * p0 + 2.0f * u * t * p1 + t * t * p2;
}

// At t = 0.5 the weights are 0.125, 0.375, 0.375 and 0.125.
glm::vec3 Line::Math_Bezier(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, float t) {
  const float u = 1.0f - t;
  return u * u * u * p0 + 3.0f * u * u * t * p1 + 3.0f * u * t * t * p2 + t * t * t * p3;
}

// The curve runs from p1 at t = 0 to p2 at t = 1. p0 and p3 have zero weight at both ends and just
// shape the slope, which at p1 is (p2 - p0) / 2.
glm::vec3 Line::Math_CatmullRom(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, float t) {
  const float t2 = t * t, t3 = t2 * t;
  return 0.5f * ((-t3 + 2.0f * t2 - t) * p0 + (3.0f * t3 - 5.0f * t2 + 2.0f) * p1 +
                 (-3.0f * t3 + 4.0f * t2 + t) * p2 + (t3 - t2) * p3);
}

float Line::Math_Orientation(glm::vec3 prev, glm::vec3 point, glm::vec3 next) {
  return Orientation_Of(prev, point, next);
}

float Line::Math_Divider(glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, glm::vec3 p4) {
  return Divider_Of(p1, p2, p3, p4);
}

glm::vec3 Line::Math_Intersection(glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, glm::vec3 p4, float divider) {
  return Intersection_Of(p1, p2, p3, p4, divider);
}

// Five points, the last repeating the first, so that the outline closes.
std::vector<glm::vec3> Line::Shape_Rectangle(glm::vec3 p, float width, float height) {
  return {p, p + glm::vec3(width, 0.0f, 0.0f), p + glm::vec3(width, height, 0.0f),
          p + glm::vec3(0.0f, height, 0.0f), p};
}

// Closed, so it returns segments + 1 points for a positive count.
std::vector<glm::vec3> Line::Shape_Ellipse(glm::vec3 position, float width, float height, int segments) {
  return Ellipse(position, width, height, segments, true);
}

std::vector<glm::vec3> Line::Shape_CatmullRom(std::span<const glm::vec3> positions, int segments,
                                              bool uniformly) {
  return Subdivide(Curve::CatmullRom, positions, segments, uniformly);
}

std::vector<glm::vec3> Line::Shape_QuadraticBezier(std::span<const glm::vec3> positions, int segments,
                                                   bool uniformly) {
  return Subdivide(Curve::Quadratic, positions, segments, uniformly);
}

std::vector<glm::vec3> Line::Shape_CubicBezier(std::span<const glm::vec3> positions, int segments,
                                               bool uniformly) {
  return Subdivide(Curve::Cubic, positions, segments, uniformly);
}

// Points are read in pairs, one pair per line: the diagonal from p, then the one from the corner
// at p.x + width.
std::vector<glm::vec3> Lines::Shape_Cross(glm::vec3 p, float width, float height) {
  return {p, p + glm::vec3(width, height, 0.0f), p + glm::vec3(width, 0.0f, 0.0f),
          p + glm::vec3(0.0f, height, 0.0f)};
}

// Two vertical lines, at x offsets 0 and width, both running upwards for a positive height.
std::vector<glm::vec3> Lines::Shape_Parallel(glm::vec3 p, float width, float height) {
  return {p, p + glm::vec3(0.0f, height, 0.0f), p + glm::vec3(width, 0.0f, 0.0f),
          p + glm::vec3(width, height, 0.0f)};
}

// Gives the inner dividers without the border, two points per line. Width 6 with 3 columns puts
// verticals at 2 and 4; one row and one column give an empty result.
std::vector<glm::vec3> Lines::Shape_Grid(glm::vec3 p, float width, float height, int rows, int columns) {
  std::vector<glm::vec3> out;
  if (rows < 1 || columns < 1) return out;
  out.reserve(2 * (static_cast<size_t>(rows) + static_cast<size_t>(columns) - 2));
  const float dx = width / static_cast<float>(columns);
  float x = 0.0f;
  for (int c = 1; c < columns; ++c) {
    x += dx;  // accumulated by repeated addition
    out.push_back(p + glm::vec3(x, 0.0f, 0.0f));
    out.push_back(p + glm::vec3(x, height, 0.0f));
  }
  const float dy = height / static_cast<float>(rows);
  float y = 0.0f;
  for (int r = 1; r < rows; ++r) {
    y += dy;
    out.push_back(p + glm::vec3(0.0f, y, 0.0f));
    out.push_back(p + glm::vec3(width, y, 0.0f));
  }
  return out;
}

// Left open, since a repeated first point would place a second sprite or stroke on top of the
// first.
std::vector<glm::vec3> Points::Shape_Ellipse(glm::vec3 position, float width, float height, int segments) {
  return Ellipse(position, width, height, segments, false);
}

// Subdivide counts steps and yields one point more, so segments - 1 makes segments the number of
// points here. Line passes its value unchanged.
std::vector<glm::vec3> Points::Shape_CatmullRom(std::span<const glm::vec3> positions, int segments,
                                                bool uniformly) {
  return Subdivide(Curve::CatmullRom, positions, segments - 1, uniformly);
}

std::vector<glm::vec3> Points::Shape_QuadraticBezier(std::span<const glm::vec3> positions, int segments,
                                                     bool uniformly) {
  return Subdivide(Curve::Quadratic, positions, segments - 1, uniformly);
}

std::vector<glm::vec3> Points::Shape_CubicBezier(std::span<const glm::vec3> positions, int segments,
                                                 bool uniformly) {
  return Subdivide(Curve::Cubic, positions, segments - 1, uniformly);
}

}  // namespace VellumPaint
