// Line: polylines with caps and miter, round or bevel joins; the structure build recomputes only stale parts.
#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "vellumpaint/internal.h"

namespace VellumPaint {

using namespace detail;

namespace {

constexpr float kTwoPi = 6.2831855f;

inline float Width_At(const std::vector<float>& per, float base, size_t k) {
  return k < per.size() ? per[k] : base;
}

// The strip colours of `segs` quads: quad k runs from the colour of point k to that of point k + 1, which is
// per[k] for the first `count` points and `base` after them. The colours travel in registers from load to
// store.
void Fill_Quad_Colors(glm::vec4* out, const glm::vec4* per, size_t count, glm::vec4 base, size_t segs) {
#if defined(__SSE2__)
  static_assert(sizeof(glm::vec4) == 4 * sizeof(float));
  const __m128 b = _mm_loadu_ps(&base.x);
  __m128 cA = count > 0 ? _mm_loadu_ps(&per[0].x) : b;
  float* o = &out[0].x;
  for (size_t k = 0; k < segs; ++k, o += 16) {
    const __m128 cB = k + 1 < count ? _mm_loadu_ps(&per[k + 1].x) : b;
    _mm_storeu_ps(o, cA);
    _mm_storeu_ps(o + 4, cB);
    _mm_storeu_ps(o + 8, cB);
    _mm_storeu_ps(o + 12, cA);
    cA = cB;
  }
#else
  glm::vec4 cA = count > 0 ? per[0] : base;
  for (size_t k = 0; k < segs; ++k) {
    const glm::vec4 cB = k + 1 < count ? per[k + 1] : base;
    out[4 * k] = cA;
    out[4 * k + 1] = cB;
    out[4 * k + 2] = cB;
    out[4 * k + 3] = cA;
    cA = cB;
  }
#endif
}

// A cap continues the plain quad end by the width at that end: before the first segment's start (half widths
// hA, width wA) and after the last segment's end (hB, wB).
[[gnu::always_inline]] inline void Cap_Quads(glm::vec3* capOut, Cap startCap, Cap endCap, bool first,
                                             bool last, glm::vec3 a, glm::vec3 b, glm::vec3 hA, glm::vec3 hB,
                                             float wA, float wB) {
  if (first && startCap != Cap::None) {
    const glm::vec3 e = a - Safe_Normalize(b - a) * wA;
    capOut[0] = e + hA;
    capOut[1] = a + hA;
    capOut[2] = a - hA;
    capOut[3] = e - hA;
  }
  if (last && endCap != Cap::None) {
    const glm::vec3 e = b + Safe_Normalize(b - a) * wB;
    glm::vec3* cq = capOut + (startCap != Cap::None ? 4 : 0);
    cq[0] = b + hB;
    cq[1] = e + hB;
    cq[2] = e - hB;
    cq[3] = b - hB;
  }
}

// Half widths of a segment's quad at its start (hA) and end (hB). The plain normal is the left-hand
// perpendicular in the xy-plane (`inv` = 1 / its length, 0 for a zero-length segment); the billboard normal
// faces the viewer.
template <bool billboard>
[[gnu::always_inline]] inline void Half_Widths(glm::vec3 a, glm::vec3 b, float inv, glm::vec3 viewer,
                                               float wA, float wB, glm::vec3& hA, glm::vec3& hB) {
  glm::vec3 n;
  if (billboard) {
    n = Safe_Normalize(glm::cross(b - a, viewer - a));
  } else {
    n = glm::vec3((a.y - b.y) * inv, (b.x - a.x) * inv, 0.0f);
  }
  hA = n * (wA * 0.5f);
  hB = n * (wB * 0.5f);
}

// The quads of segments [k0, k1) as no join has moved them yet, and their V insets (the U shifts are
// written by the joins). `w` holds the width at every point when they differ.
template <bool billboard, bool perWidths>
void Raw_Quads(const glm::vec3* vis, const float* invLength, const float* w, float wBase, glm::vec3 viewer,
               size_t k0, size_t k1, glm::vec3* out, glm::vec2* uvo) {
  float wA = perWidths ? w[k0] : wBase;
  size_t k = k0;
#if defined(__SSE2__)
  if constexpr (!billboard) {
    // The same arithmetic four lanes at a time (lane 3 unused). Each quad is stored with overlapping
    // four-float stores in order, so every lane 3 is overwritten by the next vertex, and the last vertex with
    // an exact three-float store; the last quad of the range is left to the plain loop below.
    auto load3 = [](const glm::vec3& v) {
      const __m128 xy = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&v.x));
      return _mm_movelh_ps(xy, _mm_load_ss(&v.z));
    };
    const __m128 zero = _mm_setzero_ps();
    __m128 a = k < k1 ? load3(vis[k]) : zero;
    for (; k + 1 < k1; ++k) {
      const __m128 b = load3(vis[k + 1]);
      const float wB = perWidths ? w[k + 1] : wBase;
      // n = (a.y - b.y, b.x - a.x, 0) / length, each lane as the plain normal computes it.
      const __m128 t = _mm_shuffle_ps(_mm_sub_ps(a, b), _mm_sub_ps(b, a), _MM_SHUFFLE(0, 0, 1, 1));
      const __m128 n =
          _mm_mul_ps(_mm_shuffle_ps(t, zero, _MM_SHUFFLE(0, 0, 2, 0)), _mm_set1_ps(invLength[k]));
      const __m128 hA = _mm_mul_ps(n, _mm_set1_ps(wA * 0.5f)), hB = _mm_mul_ps(n, _mm_set1_ps(wB * 0.5f));
      float* q = &out[4 * k].x;
      const __m128 q3 = _mm_sub_ps(a, hA);
      _mm_storeu_ps(q, _mm_add_ps(a, hA));
      _mm_storeu_ps(q + 3, _mm_add_ps(b, hB));
      _mm_storeu_ps(q + 6, _mm_sub_ps(b, hB));
      _mm_storel_pi(reinterpret_cast<__m64*>(q + 9), q3);
      _mm_store_ss(q + 11, _mm_movehl_ps(q3, q3));
      uvo[2 * k] = glm::vec2(0.0f, wB > wA ? (wB - wA) / (2.0f * wB) : 0.0f);
      uvo[2 * k + 1] = glm::vec2(0.0f, wA > wB ? (wA - wB) / (2.0f * wA) : 0.0f);
      a = b;
      wA = wB;
    }
  }
#endif
  for (; k < k1; ++k) {
    const glm::vec3 a = vis[k], b = vis[k + 1];
    const float wB = perWidths ? w[k + 1] : wBase;
    glm::vec3 hA, hB;
    Half_Widths<billboard>(a, b, billboard ? 0.0f : invLength[k], viewer, wA, wB, hA, hB);
    glm::vec3* q = out + 4 * k;
    q[0] = a + hA;
    q[1] = b + hB;
    q[2] = b - hB;
    q[3] = a - hA;
    uvo[2 * k] = glm::vec2(0.0f, wB > wA ? (wB - wA) / (2.0f * wB) : 0.0f);
    uvo[2 * k + 1] = glm::vec2(0.0f, wA > wB ? (wA - wB) / (2.0f * wA) : 0.0f);
    wA = wB;
  }
}

}  // namespace

Line::Line(std::string header, std::string name, Mode mode, bool /*canvas*/)
    : Stroke(Kind::Line, std::move(header), std::move(name), mode) {
  Initialize();
}

void Line::Create_Game(std::unique_ptr<Line>& line, const char* name) {
  Create(line, name, Mode::Game, Kind::Line, "\" Create_Game: ");
}

void Line::Create_Editor(std::unique_ptr<Line>& line, const char* name) {
  Create(line, name, Mode::Editor, Kind::Line, "\" Create_Editor: ");
}

void Line::Reset_Kind() {
  Reset_Caps();
  segmentsRound_ = segmentsBevel_ = 0;
  miter_.clear();
  bevel_.clear();
  last_.clear();
  correction_.clear();
  roundBudget_.clear();
  limit_.clear();
  angle_.clear();
  inaccuracy_.clear();
  bevelTriangles_.clear();
  round_ = Buffers{};
  roundVertices_ = roundTriangles_ = 0;
  roundStale_ = false;
  joinsOrientation_.clear();
  joinsType_.clear();
  uvOffset_.clear();
  roundBase_.clear();
}

// ---- setters ----

void Line::Change_UV(int shape, float step, bool correction) {
  constexpr std::string_view tag = "\" Change_UV: ";
  if (!Ok(step >= 0.0f, tag, cond::kStep) || !Ok_Shape(shape, tag)) return;
  const auto s = static_cast<size_t>(shape);
  Grow(step_, s + 1, 0.0f);
  Grow(correction_, s + 1, false);
  step_[s] = step;
  correction_[s] = correction;
  Initialize_UV();
}

void Line::Change_Caps(int shape, Cap startCap, Cap endCap) {
  if (!Ok_Shape(shape, "\" Change_Caps: ")) return;
  const auto s = static_cast<size_t>(shape);
  Grow(startCap_, s + 1, Cap::None);
  Grow(endCap_, s + 1, Cap::None);
  startCap_[s] = startCap;
  endCap_[s] = endCap;
  Initialize_Caps();
}

void Line::Change_Joins(int shape, bool miter, int round, bool bevel, bool last, float limit, float angle,
                        float inaccuracy) {
  constexpr std::string_view tag = "\" Change_Joins: ";
  if (!Ok(round >= 0, tag, cond::kRound) || !Ok(limit > 0.0f, tag, cond::kLimit) ||
      !Ok(angle > 0.0f, tag, cond::kAngle) || !Ok(inaccuracy > 0.0f, tag, cond::kInaccuracy) ||
      !Ok_Shape(shape, tag))
    return;
  const auto s = static_cast<size_t>(shape);
  Grow(miter_, s + 1, false);
  Grow(roundBudget_, s + 1, 0);
  Grow(bevel_, s + 1, false);
  Grow(last_, s + 1, false);
  Grow(limit_, s + 1, 0.0f);
  Grow(angle_, s + 1, 0.0f);
  Grow(inaccuracy_, s + 1, 0.0f);
  miter_[s] = miter;
  roundBudget_[s] = round;
  bevel_[s] = bevel;
  last_[s] = last;
  limit_[s] = limit;
  angle_[s] = angle;
  inaccuracy_[s] = inaccuracy;
  Initialize_Joins();
}

// ---- generators ----

void Line::Positions_Rectangle(int shape, glm::vec3 position, float length) {
  constexpr std::string_view tag = "\" Positions_Rectangle: ";
  if (!Ok_Shape(shape, tag) || !Ok(length > 0.0f, tag, cond::kLength)) return;
  const auto p = Shape_Rectangle(position, length, length);
  Store(shape, p, tag);
}
void Line::Positions_Rectangle(int shape, glm::vec2 position, float length) {
  Positions_Rectangle(shape, glm::vec3(position, 0.0f), length);
}
void Line::Positions_Rectangle(int shape, glm::vec3 position, float width, float height) {
  constexpr std::string_view tag = "\" Positions_Rectangle: ";
  if (!Ok_Shape(shape, tag) || !Ok(width > 0.0f, tag, cond::kWidth) || !Ok(height > 0.0f, tag, cond::kHeight))
    return;
  const auto p = Shape_Rectangle(position, width, height);
  Store(shape, p, tag);
}
void Line::Positions_Rectangle(int shape, glm::vec2 position, float width, float height) {
  Positions_Rectangle(shape, glm::vec3(position, 0.0f), width, height);
}

void Line::Positions_Ellipse(int shape, glm::vec3 position, float length, int segments) {
  constexpr std::string_view tag = "\" Positions_Ellipse: ";
  if (!Ok_Shape(shape, tag) || !Ok(length > 0.0f, tag, cond::kLength) ||
      !Ok(segments >= 3, tag, cond::kSegments3))
    return;
  const auto p = Shape_Ellipse(position, length, length, segments);
  Store(shape, p, tag);
}
void Line::Positions_Ellipse(int shape, glm::vec2 position, float length, int segments) {
  Positions_Ellipse(shape, glm::vec3(position, 0.0f), length, segments);
}
void Line::Positions_Ellipse(int shape, glm::vec3 position, float width, float height, int segments) {
  constexpr std::string_view tag = "\" Positions_Ellipse: ";
  if (!Ok_Shape(shape, tag) || !Ok(width > 0.0f, tag, cond::kWidth) ||
      !Ok(height > 0.0f, tag, cond::kHeight) || !Ok(segments >= 3, tag, cond::kSegments3))
    return;
  const auto p = Shape_Ellipse(position, width, height, segments);
  Store(shape, p, tag);
}
void Line::Positions_Ellipse(int shape, glm::vec2 position, float width, float height, int segments) {
  Positions_Ellipse(shape, glm::vec3(position, 0.0f), width, height, segments);
}

void Line::Positions_CatmullRom(int shape, std::span<const glm::vec3> positions, int segments,
                                bool uniformly) {
  constexpr std::string_view tag = "\" Positions_CatmullRom: ";
  const long long n = static_cast<long long>(positions.size());
  if (!Ok_Shape(shape, tag) || !Ok(n >= 3, tag, cond::kLength3) ||
      !Ok(segments >= n - 1, tag, "must be \"segments >= positions.Length - 1\""))
    return;
  if (uniformly && !Ok(segments % (n - 1) == 0, tag, "must be \"segments % (positions.Length - 1) == 0\""))
    return;
  const auto p = Shape_CatmullRom(positions, segments, uniformly);
  Store(shape, p, tag);
}
void Line::Positions_CatmullRom(int shape, std::span<const glm::vec2> positions, int segments,
                                bool uniformly) {
  const auto p = ToVector3(positions);
  Positions_CatmullRom(shape, std::span<const glm::vec3>(p), segments, uniformly);
}

void Line::Positions_QuadraticBezier(int shape, std::span<const glm::vec3> positions, int segments,
                                     bool uniformly) {
  constexpr std::string_view tag = "\" Positions_QuadraticBezier: ";
  const long long n = static_cast<long long>(positions.size());
  if (!Ok_Shape(shape, tag) || !Ok(n >= 3, tag, cond::kLength3) ||
      !Ok((n - 1) % 2 == 0, tag, "must be \"(positions.Length - 1) % 2 == 0\"") ||
      !Ok(segments >= (n - 1) / 2, tag, "must be \"segments >= (positions.Length - 1) / 2\""))
    return;
  if (uniformly &&
      !Ok(segments % ((n - 1) / 2) == 0, tag, "must be \"segments % ((positions.Length - 1) / 2) == 0\""))
    return;
  const auto p = Shape_QuadraticBezier(positions, segments, uniformly);
  Store(shape, p, tag);
}
void Line::Positions_QuadraticBezier(int shape, std::span<const glm::vec2> positions, int segments,
                                     bool uniformly) {
  const auto p = ToVector3(positions);
  Positions_QuadraticBezier(shape, std::span<const glm::vec3>(p), segments, uniformly);
}

void Line::Positions_CubicBezier(int shape, std::span<const glm::vec3> positions, int segments,
                                 bool uniformly) {
  constexpr std::string_view tag = "\" Positions_CubicBezier: ";
  const long long n = static_cast<long long>(positions.size());
  if (!Ok_Shape(shape, tag) || !Ok(n >= 4, tag, cond::kLength4) ||
      !Ok((n - 1) % 3 == 0, tag, "must be \"(positions.Length - 1) % 3 == 0\"") ||
      !Ok(segments >= (n - 1) / 3, tag, "must be \"segments >= (positions.Length - 1) / 3\""))
    return;
  if (uniformly &&
      !Ok(segments % ((n - 1) / 3) == 0, tag, "must be \"segments % ((positions.Length - 1) / 3) == 0\""))
    return;
  const auto p = Shape_CubicBezier(positions, segments, uniformly);
  Store(shape, p, tag);
}
void Line::Positions_CubicBezier(int shape, std::span<const glm::vec2> positions, int segments,
                                 bool uniformly) {
  const auto p = ToVector3(positions);
  Positions_CubicBezier(shape, std::span<const glm::vec3>(p), segments, uniformly);
}

// ---- structure build ----

bool Line::Generate(std::string_view method, bool billboard, glm::vec3 viewer) {
  Prepare_Normal(billboard, viewer);
  Flags& f = flags_;
  if (f.structureRight) return false;
  const size_t shapes = real_.size();
  roundStale_ = true;  // any part of the join buffers may be rebuilt below

  // 1. Segments.
  if (!f.segmentsMainRight) {
    size_t n = 0;
    for (const auto& r : real_)
      if (!r.empty()) n += r.size() - 1;
    Resize_Segments(n);
    joinsOrientation_.resize(shapes);
    joinsType_.resize(shapes);
    Grow_Base(shapes);
    Grow(correction_, shapes, false);
    Grow(startCap_, shapes, Cap::None);
    Grow(endCap_, shapes, Cap::None);
    Grow(miter_, shapes, false);
    Grow(roundBudget_, shapes, 0);
    Grow(bevel_, shapes, false);
    Grow(last_, shapes, false);
    Grow(limit_, shapes, 0.0f);
    Grow(angle_, shapes, 0.0f);
    Grow(inaccuracy_, shapes, 0.0f);
    uvOffset_.resize(shapes);
    for (size_t s = 0; s < shapes; ++s) Grow(uvOffset_[s], 2 * real_[s].size(), glm::vec2(0.0f));
    roundBase_.resize(shapes);
    f.visualRight = f.mainVerticesRight = f.mainUVRight = f.segmentsCapsRight = f.segmentsJoinsRight = false;
    f.segmentsMainRight = true;
  }

  // 2. Visual positions.
  if (!f.visualRight) Rebuild_Visual();

  // 3. Caps count. Only shapes with a segment carry caps.
  if (!f.segmentsCapsRight) {
    size_t n = 0;
    for (size_t s = 0; s < shapes; ++s) {
      if (visual_[s].size() < 2) continue;
      n += (startCap_[s] != Cap::None) + (endCap_[s] != Cap::None);
    }
    Resize_Caps(n);
    if (n > 0) f.capsVerticesRight = f.capsUVRight = f.capsColorsRight = f.mainVerticesRight = false;
    f.segmentsCapsRight = true;
  }

  // 4. Join counts. Joins move strip vertices in place, so rebuilding either means rebuilding both; and a
  // join switch always rebuilds the join buffers, so switched-off joins leave no geometry behind.
  if (!f.segmentsJoinsRight) {
    segmentsRound_ = segmentsBevel_ = 0;
    for (size_t s = 0; s < shapes; ++s) {
      const size_t pts = visual_[s].size();
      if (pts == 0) continue;
      segmentsRound_ += roundBudget_[s];
      if (bevel_[s]) segmentsBevel_ += static_cast<long long>(pts - 1);
    }
    f.joinsRight = false;
    f.segmentsJoinsRight = true;
  }
  if (!f.joinsRight || !f.mainVerticesRight) {
    f.joinsRight = false;
    f.mainVerticesRight = false;
    // Corrected UVs read the U shifts the joins write, so new joins mean new UVs.
    if (f.mainUVRight && std::find(correction_.begin(), correction_.end(), true) != correction_.end())
      f.mainUVRight = false;
  }

  // 5. Join buffers.
  if (!f.joinsRight || segmentsMain_ == 0) {
    f.roundRight = f.roundTrianglesRight = f.roundUVRight = f.roundColorsRight = f.bevelTrianglesRight =
        false;
    roundVertices_ = roundTriangles_ = 0;
    bevelTriangles_.clear();
    for (size_t s = 0; s < shapes; ++s) {
      const size_t joins = visual_[s].empty() ? 0 : visual_[s].size() - 1;
      joinsOrientation_[s].assign(joins, Orientation::None);
      joinsType_[s].assign(joins, 0);
      roundBase_[s] = 0;
    }
    pendingStrip_ |= kVertices | kTriangles | kUV | kColors;
  }

  // 6. Per shape.
  const bool vertices = !f.mainVerticesRight, capVertices = !f.capsVerticesRight;
  const bool colors = !f.mainColorsRight, joins = !f.joinsRight;
  if (vertices) pendingStrip_ |= kVertices;
  if (colors) pendingStrip_ |= kColors;
  if (!f.mainUVRight) pendingStrip_ |= kUV;
  if (capVertices) pendingCaps_ |= kVertices;
  if (!f.capsUVRight) pendingCaps_ |= kUV;
  if (!f.capsColorsRight) pendingCaps_ |= kColors;
  size_t seg = 0, cap = 0;
  for (size_t s = 0; s < shapes; ++s) {
    const size_t pts = visual_[s].size();
    if (pts < 2) continue;
    const bool features = miter_[s] || bevel_[s] || roundBudget_[s] > 0;
    if (joins) roundBase_[s] = roundVertices_;
    // Joins are rebuilt only together with the vertices (see step 4), so the sweep covers both.
    if (vertices || colors || !f.mainUVRight)
      Build_Shape(s, seg, cap, method, vertices, capVertices, colors, joins && features, !f.mainUVRight);
    if (joins) {
      Grow_To(scratchUV_, main_.vertices.size() + roundVertices_);
      Grow_To(scratchColors_, main_.vertices.size() + roundVertices_);
    }
    if (!f.capsUVRight) Build_Cap_UV(s, seg, cap);
    if (!f.capsColorsRight) Build_Cap_Colors(s, seg, cap);
    if (roundBudget_[s] > 0 && (!f.roundUVRight || !f.roundColorsRight))
      Build_Round_UV_Colors(s, seg, !f.roundUVRight, !f.roundColorsRight);
    seg += pts - 1;
    cap += (startCap_[s] != Cap::None) + (endCap_[s] != Cap::None);
  }
  return true;
}

// The x and y of a quad's start corners, left (0) in lanes 0-1 and right (3) in lanes 2-3.
struct Line::Corners {
#if defined(__SSE2__)
  __m128 xy;
#endif
};

Line::Corners Line::Start_Corners(const glm::vec3* q) {
#if defined(__SSE2__)
  const __m128 lo = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&q[0].x));
  return Corners{_mm_loadh_pi(lo, reinterpret_cast<const __m64*>(&q[3].x))};
#else
  (void)q;
  return Corners{};
#endif
}

struct Line::JoinContext {
  glm::vec2* uvo;
  size_t first;  // uvOffset entries the first segment's start reads
  Orientation* sides;
  int* types;
  bool miter, bevel;
  float limit, limit2, angle, inaccuracy;
  long long budget;
  const glm::vec2* arcSteps;  // (cos, sin) of m * angle for m = 1 .. arcStepCount
  long long arcStepCount;
};

// UV rules of one shape (its strip UVs): mode, lengths and running offset.
struct Line::UVContext {
  glm::vec2* out;
  const glm::vec2* uvo;
  const float* length;
  size_t segs;
  float step, invStep, total, inv;
  bool finite, infinite, correction;
};

// Strip UVs of segment k; `before` is the summed length of the segments before it.
[[gnu::always_inline]] inline void Line::Write_UV(const UVContext& u, size_t k, float before) {
  const float L = u.length ? u.length[k] : 0.0f;
  float us = 0.0f, ue = 1.0f;
  if (u.finite) {
    ue = L * u.invStep;
  } else if (u.infinite) {
    us = before * u.inv;
    ue = (before + L) * u.inv;
  }
  float u0 = us, u3 = us, u1 = ue, u2 = ue;
  float v0 = 1.0f, v1 = 1.0f, v2 = 0.0f, v3 = 0.0f;
  if (u.correction) {
    const glm::vec2* o = u.uvo;
    const float D = u.finite ? u.step : u.infinite ? u.total : L;
    if (D > 0.0f) {
      const float invD = u.finite ? u.invStep : u.infinite ? u.inv : 1.0f / L;
      // Segment 0's start reads the entries a closing join writes.
      const glm::vec2 prevLeft = k == 0 ? o[2 * u.segs] : o[2 * (k - 1)];
      const glm::vec2 prevRight = k == 0 ? o[2 * u.segs + 1] : o[2 * (k - 1) + 1];
      u0 -= prevLeft.x * invD;
      u3 -= prevRight.x * invD;
      u1 += o[2 * k].x * invD;
      u2 += o[2 * k + 1].x * invD;
    }
    const float insetStart = o[2 * k].y, insetEnd = o[2 * k + 1].y;
    v0 = 1.0f - insetStart;
    v1 = 1.0f - insetEnd;
    v2 = insetEnd;
    v3 = insetStart;
  }
  glm::vec2* t = u.out + 4 * k;
  t[0] = glm::vec2(u0, v0);
  t[1] = glm::vec2(u1, v1);
  t[2] = glm::vec2(u2, v2);
  t[3] = glm::vec2(u3, v3);
}

Line::UVContext Line::Prepare_UV(size_t s, size_t seg, bool& plainInverse) {
  const std::vector<glm::vec3>& vis = visual_[s];
  UVContext u{};
  u.segs = vis.size() - 1;
  u.out = main_.uv.data() + 4 * seg;
  u.uvo = uvOffset_[s].data();
  u.step = step_[s];
  u.correction = correction_[s];
  u.infinite = std::isinf(u.step);
  u.finite = !u.infinite && u.step > 0.0f;
  u.invStep = u.finite ? 1.0f / u.step : 0.0f;
  if (u.finite || u.infinite || u.correction) {
    // The plain normal's squared length, when wanted, is the segment's in the xy-plane: the first two terms
    // of its squared length, so one pass gives both.
    lengths_.resize(u.segs);
    if (plainInverse) invLength_.resize(u.segs);
    for (size_t k = 0; k < u.segs; ++k) {
      const float dx = vis[k].x - vis[k + 1].x, dy = vis[k].y - vis[k + 1].y, dz = vis[k].z - vis[k + 1].z;
      const float xy = dx * dx + dy * dy;
      if (plainInverse) invLength_[k] = xy;
      lengths_[k] = xy + dz * dz;
    }
    if (plainInverse) Inverse_Sqrt_Or_Zero(invLength_.data(), u.segs);
    Sqrt_In_Place(lengths_.data(), u.segs);
    for (size_t k = 0; k < u.segs; ++k) u.total += lengths_[k];
    u.length = lengths_.data();
  } else {
    plainInverse = false;
  }
  // A shape of zero total length maps every U to 0 instead of dividing by zero.
  u.inv = u.total > 0.0f ? 1.0f / u.total : 0.0f;
  return u;
}

[[gnu::always_inline]] inline void Line::Refresh_Colors_UV(size_t s, size_t segs, glm::vec4* col,
                                                           const UVContext& u, bool colors, bool uv) {
  if (colors) {
    const std::vector<glm::vec4>& cPer = colors_[s];
    Fill_Quad_Colors(col, cPer.data(), std::min(cPer.size(), segs + 1), color_[s], segs);
  }
  if (uv) {
    float before = 0.0f;
    for (size_t k = 0; k < segs; ++k) {
      Write_UV(u, k, before);
      if (u.length) before += u.length[k];
    }
  }
}

// Inverse lengths of the plain normals, computed a few lanes at a time.
[[gnu::always_inline]] inline void Line::Plain_Inverse_Lengths(const std::vector<glm::vec3>& vis,
                                                               size_t segs) {
  invLength_.resize(segs);
  for (size_t k = 0; k < segs; ++k) {
    const float nx = vis[k].y - vis[k + 1].y, ny = vis[k + 1].x - vis[k].x;
    invLength_[k] = nx * nx + ny * ny;
  }
  Inverse_Sqrt_Or_Zero(invLength_.data(), segs);
}

// After the sweep: the closing join links the last quad to the first one (for shapes whose last point
// repeats the first), the last UVs follow it, and a spent round budget is reported.
[[gnu::always_inline]] inline void Line::Close_Shape(JoinContext& c, size_t s, size_t seg,
                                                     std::string_view method, bool joins, const UVContext& u,
                                                     bool uv, float before) {
  const std::vector<glm::vec3>& vis = visual_[s];
  const size_t pts = vis.size();
  const size_t segs = pts - 1;
  const bool closing = joins && last_[s] && pts >= 3;
  if (closing) {
    glm::vec3* out = main_.vertices.data() + 4 * seg;
    Quad& lastQ = *reinterpret_cast<Quad*>(out + 4 * (segs - 1));
    Quad& firstQ = *reinterpret_cast<Quad*>(out);
    Join(c, lastQ, firstQ, seg + segs - 1, seg, segs - 1, true, vis[pts - 2], vis[pts - 1], vis[1],
         Width_At(widths_[s], width_[s], pts - 1));
  }
  if (uv) {
    Write_UV(u, segs - 1, before);
    if (closing && segs > 1) Write_UV(u, 0, 0.0f);
  }
  if (joins && roundBudget_[s] > 0 && c.budget == 0) {
    std::string text = "used all \"round[";
    text += std::to_string(s);
    text += "]\"";
    Warn(method, text);
  }
}

// One shape's stale parts. When its vertices are rebuilt, quads, joins, colours and UVs are made in one sweep
// (each join needs only the two quads around it, each UV only the joins at its two ends), so the buffers are
// walked once while they are hot in the cache.
void Line::Build_Shape(size_t s, size_t seg, size_t cap, std::string_view method, bool vertices,
                       bool capVertices, bool colors, bool joins, bool uv) {
  const std::vector<glm::vec3>& vis = visual_[s];
  const size_t pts = vis.size();
  const size_t segs = pts - 1;
  glm::vec4* col = main_.colors.data() + 4 * seg;
  UVContext u{};
  // Plain normals' inverse lengths come with the UV lengths when both are wanted.
  bool plainInverse = vertices && !billboard_;
  if (uv) {
    u = Prepare_UV(s, seg, plainInverse);
  } else {
    plainInverse = false;
  }

  if (!vertices) {
    Refresh_Colors_UV(s, segs, col, u, colors, uv);
    return;
  }

  const std::vector<float>& wPer = widths_[s];
  const float wBase = width_[s];
  const bool perWidths = !wPer.empty();
  glm::vec3* out = main_.vertices.data() + 4 * seg;
  glm::vec2* uvo = uvOffset_[s].data();
  const bool bb = billboard_;
  const glm::vec3 viewer = viewer_;
  const Cap startCap = startCap_[s], endCap = endCap_[s];
  glm::vec3* capOut = caps_.vertices.data() + 4 * cap;
  JoinContext c{uvo,
                2 * segs,
                joinsOrientation_[s].data(),
                joinsType_[s].data(),
                miter_[s],
                bevel_[s],
                limit_[s],
                limit_[s] * limit_[s],
                angle_[s],
                inaccuracy_[s],
                roundBudget_[s],
                nullptr,
                0};
  if (joins && roundBudget_[s] > 0) {
    Prepare_Arc_Steps(angle_[s]);
    c.arcSteps = arcSteps_.data();
    c.arcStepCount = static_cast<long long>(arcSteps_.size());
  }
  // The entries the first segment's start reads are written only by a closing join.
  uvo[2 * segs] = glm::vec2(0.0f);
  uvo[2 * segs + 1] = glm::vec2(0.0f);

  if (colors) Refresh_Colors_UV(s, segs, col, u, true, false);
  if (!bb && !plainInverse) Plain_Inverse_Lengths(vis, segs);
  const float* invLength = invLength_.data();
  const float* w = nullptr;
  if (perWidths) {
    widthAt_.resize(pts);
    for (size_t k = 0; k < pts; ++k) widthAt_[k] = Width_At(wPer, wBase, k);
    w = widthAt_.data();
  }
  if (capVertices) {
    // The caps continue the plain quad ends, so they are made from the normals before any join.
    auto caps = [&](size_t k) {
      const float wA = perWidths ? w[k] : wBase, wB = perWidths ? w[k + 1] : wBase;
      glm::vec3 hA, hB;
      if (bb) {
        Half_Widths<true>(vis[k], vis[k + 1], 0.0f, viewer, wA, wB, hA, hB);
      } else {
        Half_Widths<false>(vis[k], vis[k + 1], invLength[k], viewer, wA, wB, hA, hB);
      }
      Cap_Quads(capOut, startCap, endCap, k == 0, k + 1 == segs, vis[k], vis[k + 1], hA, hB, wA, wB);
    };
    caps(0);
    if (segs > 1) caps(segs - 1);
  }
  auto raw = bb ? (perWidths ? &Raw_Quads<true, true> : &Raw_Quads<true, false>)
                : (perWidths ? &Raw_Quads<false, true> : &Raw_Quads<false, false>);

  // Block by block, so that the quads are still in the cache when their joins and UVs are made: the raw
  // quads first, then the joins between them (each moves the corners of the two quads around it), then the
  // UVs of the segments whose both joins are done.
  constexpr size_t kBlock = 256;
  float before = 0.0f;
  size_t uvNext = 0;
  for (size_t k0 = 0; k0 < segs; k0 += kBlock) {
    const size_t k1 = std::min(segs, k0 + kBlock);
    raw(vis.data(), invLength, w, wBase, viewer, k0, k1, out, uvo);
    if (joins) {
      const size_t first = std::max<size_t>(k0, 1);
      Corners starts = Start_Corners(out + 4 * (first - 1));
      for (size_t k = first; k < k1; ++k)
        Join_Open(c, out + 4 * (k - 1), out + 4 * k, seg + k - 1, seg + k, k - 1, vis[k - 1], vis[k],
                  vis[k + 1], perWidths ? w[k] : wBase, starts);
    }
    if (uv) {
      for (; uvNext + 1 < k1; ++uvNext) {
        Write_UV(u, uvNext, before);
        if (u.length) before += u.length[uvNext];
      }
    }
  }
  Close_Shape(c, s, seg, method, joins, u, uv, before);
}

[[gnu::always_inline]] inline void Line::Join(JoinContext& c, Quad& qa, Quad& qb, size_t a, size_t b,
                                              size_t j, bool closing, glm::vec3 prev, glm::vec3 p,
                                              glm::vec3 next, float widthAtP) {
  // Quad a's edges run from its corners as the previous join left them: where that join pulled an edge's
  // start onto its end, the edge is a point and this join has no intersection to move to.
  const glm::vec3 aStartLeft = qa.v[0], aStartRight = qa.v[3];
  const float o = Orientation_Of(prev, p, next);
  if (o > c.inaccuracy) {
    Join_Turn<true>(c, qa, qb, a, b, j, closing, aStartLeft, aStartRight, p, widthAtP);
  } else if (o < -c.inaccuracy) {
    Join_Turn<false>(c, qa, qb, a, b, j, closing, aStartLeft, aStartRight, p, widthAtP);
  }
  // Otherwise straight within the tolerance: no join.
}

// A join between two quads that share their corner points (every join but the closing one), its two corner
// intersections at once: lanes 0-1 hold the left edges' (x, y), lanes 2-3 the right edges'. Each lane does
// Divider_Of's and Intersection_Inv's arithmetic in their order, so the corners come out as Join_Turn makes
// them; the decisions and stores follow Join_Turn too.
// `starts` holds the x and y of quad a's start corners (0 and 3) as the previous join left them, and gets
// quad b's: carried in a register, the next join does not wait for them to travel through memory.
[[gnu::always_inline]] inline void Line::Join_Open(JoinContext& c, glm::vec3* qa, glm::vec3* qb, size_t a,
                                                   size_t b, size_t j, glm::vec3 prev, glm::vec3 p,
                                                   glm::vec3 next, float widthAtP, Corners& starts) {
#if defined(__SSE2__)
  // Edges p1 -> p2 of quad a and p3 -> p4 of quad b: left a0 -> a1, b0 -> b1; right a3 -> a2, b3 -> b2.
  const __m128 v1 = starts.xy, v3 = Start_Corners(qb).xy;
  starts.xy = v3;
  const float o = Orientation_Of(prev, p, next);
  const bool right = o > c.inaccuracy;
  if (!right && !(o < -c.inaccuracy)) return;  // straight within the tolerance: no join
  auto pair = [](const glm::vec3& l, const glm::vec3& r) {
    const __m128 lo = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&l.x));
    return _mm_loadh_pi(lo, reinterpret_cast<const __m64*>(&r.x));
  };
  const __m128 v2 = pair(qa[1], qa[2]), v4 = pair(qb[1], qb[2]);
  constexpr int kSwap = _MM_SHUFFLE(2, 3, 0, 1), kFirst = _MM_SHUFFLE(2, 2, 0, 0);
  const __m128 d12 = _mm_sub_ps(v1, v2), d34 = _mm_sub_ps(v3, v4);
  const __m128 pd = _mm_mul_ps(d12, _mm_shuffle_ps(d34, d34, kSwap));
  const __m128 divider = _mm_sub_ps(pd, _mm_shuffle_ps(pd, pd, kSwap));  // lanes 0 and 2
  const __m128 pa = _mm_mul_ps(v1, _mm_shuffle_ps(v2, v2, kSwap));
  const __m128 pb = _mm_mul_ps(v3, _mm_shuffle_ps(v4, v4, kSwap));
  const __m128 av = _mm_sub_ps(pa, _mm_shuffle_ps(pa, pa, kSwap)),
               bv = _mm_sub_ps(pb, _mm_shuffle_ps(pb, pb, kSwap));
  const __m128 inv = _mm_div_ps(_mm_set1_ps(1.0f), _mm_shuffle_ps(divider, divider, kFirst));
  const __m128 num = _mm_sub_ps(_mm_mul_ps(_mm_shuffle_ps(av, av, kFirst), d34),
                                _mm_mul_ps(d12, _mm_shuffle_ps(bv, bv, kFirst)));
  const __m128 xy = _mm_mul_ps(num, inv);
  // Squared distances to the ends of quad a's edges (their z difference is 0), in lanes 0 and 2.
  const __m128 e = _mm_sub_ps(xy, v2), e2 = _mm_mul_ps(e, e);
  const __m128 dist = _mm_add_ps(e2, _mm_shuffle_ps(e2, e2, kSwap));
  const int ok = _mm_movemask_ps(_mm_cmpneq_ps(divider, _mm_setzero_ps())) &
                 _mm_movemask_ps(_mm_cmplt_ps(dist, _mm_set1_ps(c.limit2)));
  if (!(ok & (right ? 4 : 1))) return;  // no inner intersection, or too far away
  const __m128 root = _mm_sqrt_ps(dist);
  const float rootLeft = _mm_cvtss_f32(root), rootRight = _mm_cvtss_f32(_mm_movehl_ps(root, root));
  auto pull_left = [&] {
    _mm_storel_pi(reinterpret_cast<__m64*>(&qa[1].x), xy);
    _mm_storel_pi(reinterpret_cast<__m64*>(&qb[0].x), xy);
    qb[0].z = qa[1].z;
  };
  auto pull_right = [&] {
    _mm_storeh_pi(reinterpret_cast<__m64*>(&qa[2].x), xy);
    _mm_storeh_pi(reinterpret_cast<__m64*>(&qb[3].x), xy);
    qb[3].z = qa[2].z;
  };
  const Orientation side = right ? Orientation::Right : Orientation::Left;
  glm::vec2* uvo = c.uvo;
  if (c.miter && (ok & (right ? 1 : 4))) {
    pull_left();
    pull_right();
    starts.xy = xy;
    c.sides[j] = side;
    c.types[j] = -1;
    // U shifts: the outer side forwards, the inner side back.
    uvo[2 * j].x = right ? rootLeft : -rootLeft;
    uvo[2 * j + 1].x = right ? -rootRight : rootRight;
    return;
  }
  const size_t A = 4 * a, B = 4 * b;
  const auto C = static_cast<std::uint32_t>(B + (right ? 3 : 0));
  const int type =
      right ? Join_Round_Bevel<true>(c, static_cast<std::uint32_t>(A + 1), C, static_cast<std::uint32_t>(B),
                                     qa[1], qb[0], p, widthAtP)
            : Join_Round_Bevel<false>(c, static_cast<std::uint32_t>(A + 2), C,
                                      static_cast<std::uint32_t>(B + 3), qa[2], qb[3], p, widthAtP);
  if (type != 0) {
    c.sides[j] = side;
    c.types[j] = type;
    if (right) {
      pull_right();
      starts.xy = _mm_shuffle_ps(v3, xy, _MM_SHUFFLE(3, 2, 1, 0));
    } else {
      pull_left();
      starts.xy = _mm_shuffle_ps(xy, v3, _MM_SHUFFLE(3, 2, 1, 0));
    }
    uvo[2 * j].x = right ? 0.0f : -rootLeft;
    uvo[2 * j + 1].x = right ? -rootRight : 0.0f;
  }
#else
  (void)starts;
  Join(c, *reinterpret_cast<Quad*>(qa), *reinterpret_cast<Quad*>(qb), a, b, j, false, prev, p, next,
       widthAtP);
#endif
}

// The corner indices are constants per side, so both quads stay in registers.
template <bool right>
[[gnu::always_inline]] inline void Line::Join_Turn(JoinContext& c, Quad& qa, Quad& qb, size_t a, size_t b,
                                                   size_t j, bool closing, glm::vec3 aStartLeft,
                                                   glm::vec3 aStartRight, glm::vec3 p, float widthAtP) {
  const size_t A = 4 * a, B = 4 * b;
  // Right turns have their inner edges on the right (3 -> 2), left turns on the left (0 -> 1).
  constexpr size_t aInE = right ? 2 : 1, bInS = right ? 3 : 0, bInE = right ? 2 : 1;
  constexpr size_t aOutE = right ? 1 : 2, bOutS = right ? 0 : 3, bOutE = right ? 1 : 2;
  const glm::vec3 aInStart = right ? aStartRight : aStartLeft;
  const glm::vec3 aOutStart = right ? aStartLeft : aStartRight;

  // Both corner intersections up front: they are independent, so their divisions overlap.
  const glm::vec3 aIn = qa.v[aInE], bIn = qb.v[bInS], aOut = qa.v[aOutE], bOut = qb.v[bOutS];
  const float d = Divider_Of(aInStart, aIn, bIn, qb.v[bInE]);
  const float d2 = c.miter ? Divider_Of(aOutStart, aOut, bOut, qb.v[bOutE]) : 0.0f;
  if (d == 0.0f) return;
  const bool outerValid = d2 != 0.0f;
  float invInner, invOuter;
  Reciprocal2(d, outerValid ? d2 : 1.0f, invInner, invOuter);
  // The intersections are kept as separate floats and stored a component at a time: as vectors they would
  // make a round trip through the stack before every store.
  float ix, iy, ox = 0.0f, oy = 0.0f;
  Intersection_XY(aInStart, aIn, bIn, qb.v[bInE], invInner, ix, iy);
  if (outerValid) Intersection_XY(aOutStart, aOut, bOut, qb.v[bOutE], invOuter, ox, oy);
  const float iz = aIn.z, oz = outerValid ? aOut.z : 0.0f;
  const float di2 = Distance2_Of(ix, iy, iz, aIn);
  const float diB2 = closing ? Distance2_Of(ix, iy, iz, bIn) : di2;
  if (!(di2 < c.limit2) || !(diB2 < c.limit2)) return;
  const Orientation side = right ? Orientation::Right : Orientation::Left;
  glm::vec2* uvo = c.uvo;
  // U shifts: left side in entry 2j, right side in 2j + 1; a closing join also feeds the first segment's
  // start.
  auto shift = [&](float outerA, float innerA, float outerB, float innerB) {
    uvo[2 * j].x = right ? outerA : innerA;
    uvo[2 * j + 1].x = right ? innerA : outerA;
    if (closing) {
      uvo[c.first].x = right ? outerB : innerB;
      uvo[c.first + 1].x = right ? innerB : outerB;
    }
  };
  auto record = [&](int type) {
    c.sides[j] = side;
    c.types[j] = type;
  };
  auto put = [](glm::vec3& v, float x, float y, float z) {
    v.x = x;
    v.y = y;
    v.z = z;
  };
  auto pull_inner = [&] {
    put(qa.v[aInE], ix, iy, iz);
    put(qb.v[bInS], ix, iy, iz);
  };
  const auto C = static_cast<std::uint32_t>(B + bInS);

  if (outerValid) {
    const float dO2 = Distance2_Of(ox, oy, oz, aOut);
    const float dOB2 = closing ? Distance2_Of(ox, oy, oz, bOut) : dO2;
    if (dO2 < c.limit2 && dOB2 < c.limit2) {
      put(qa.v[aOutE], ox, oy, oz);
      put(qb.v[bOutS], ox, oy, oz);
      pull_inner();
      record(-1);
      float dO = dO2, di = di2, dOB = dOB2, diB = diB2;
      Sqrt4(dO, di, dOB, diB);
      shift(dO, -di, dOB, -diB);
      return;
    }
  }

  // Round or bevel: the slower path, kept out of line so the miter path stays in registers.
  const int type = Join_Round_Bevel<right>(c, static_cast<std::uint32_t>(A + aOutE), C,
                                           static_cast<std::uint32_t>(B + bOutS), aOut, bOut, p, widthAtP);
  if (type != 0) {
    record(type);
    pull_inner();
    float di = di2, diB = diB2, unused0 = 0.0f, unused1 = 0.0f;
    Sqrt4(di, diB, unused0, unused1);
    shift(0.0f, -di, 0.0f, -diB);
  }
}

// Appends the round fan (or the bevel triangle) of one join; returns the join type recorded: n > 0 arc
// vertices, -2 bevel, 0 nothing.
template <bool right>
[[gnu::noinline]] int Line::Join_Round_Bevel(JoinContext& c, std::uint32_t aOutIndex, std::uint32_t C,
                                             std::uint32_t bOutIndex, glm::vec3 aOut, glm::vec3 bOut,
                                             glm::vec3 p, float widthAtP) {
  if (c.budget > 0) {
    const glm::vec3 oa = aOut, ob = bOut;
    const float a1 = std::atan2(oa.y - p.y, oa.x - p.x);
    float a2 = std::atan2(ob.y - p.y, ob.x - p.x);
    float turn;
    if (right) {
      if (a1 < a2) a2 -= kTwoPi;
      turn = a1 - a2;
    } else {
      if (a2 < a1) a2 += kTwoPi;
      turn = a2 - a1;
    }
    const float angle = c.angle;
    if (turn >= angle) {
      // Counted in double so that a tiny angle cannot overflow the arc count.
      const double cf = std::floor(static_cast<double>(turn) / static_cast<double>(angle));
      if (static_cast<double>(c.budget) - cf >= 1.0) {
        const auto n = static_cast<long long>(cf);
        c.budget -= n;
        const float r = widthAtP * 0.5f;
        const size_t base = roundVertices_;
        const auto firstArc = static_cast<std::uint32_t>(main_.vertices.size() + base);
        // Written straight after the strip vertices in the strip mesh's own buffer, sized once per join; the
        // join UVs and colours are sized after the sweep.
        roundVertices_ += static_cast<size_t>(n);
        Grow_To(scratchVertices_, main_.vertices.size() + roundVertices_);
        glm::vec3* arc = scratchVertices_.data() + firstArc;
        // The arc turns the direction from P to a's outer end by m steps: its cosine and sine come from
        // that direction itself and the shape's table of step rotations, which is as exact as evaluating
        // cos and sin of the summed angle, and much cheaper.
        const float dx = oa.x - p.x, dy = oa.y - p.y, len2 = dx * dx + dy * dy;
        const float invLen = len2 > 0.0f ? 1.0f / std::sqrt(len2) : 0.0f;
        const float ca = len2 > 0.0f ? dx * invLen : 1.0f, sa = dy * invLen;
        if (n <= c.arcStepCount) {
          const glm::vec2* rot = c.arcSteps;
          for (long long m = 0; m < n; ++m) {
            const float cm = rot[m].x, sm = right ? -rot[m].y : rot[m].y;
            arc[m] = glm::vec3(p.x + r * (ca * cm - sa * sm), p.y + r * (sa * cm + ca * sm), p.z);
          }
        } else {
          for (long long m = 1; m <= n; ++m) {
            const float step = static_cast<float>(m) * angle;
            const float theta = right ? a1 - step : a1 + step;
            arc[m - 1] = glm::vec3(p.x + r * std::cos(theta), p.y + r * std::sin(theta), p.z);
          }
        }
        const float lastAngle =
            right ? a1 - static_cast<float>(n) * angle : a1 + static_cast<float>(n) * angle;
        const float left = right ? lastAngle - a2 : a2 - lastAngle;
        const bool closingTriangle = left > c.inaccuracy;
        const size_t triBase = main_.triangles.size() + roundTriangles_;
        roundTriangles_ += 3 * static_cast<size_t>(n + (closingTriangle ? 1 : 0));
        Grow_To(scratchTriangles_, main_.triangles.size() + roundTriangles_);
        std::uint32_t* t = scratchTriangles_.data() + triBase;
        auto tri = [&t](std::uint32_t x, std::uint32_t y, std::uint32_t z) {
          t[0] = x;
          t[1] = y;
          t[2] = z;
          t += 3;
        };
        if (right) {
          tri(C, aOutIndex, firstArc);
          for (long long m = 2; m <= n; ++m)
            tri(C, firstArc + static_cast<std::uint32_t>(m - 2),
                firstArc + static_cast<std::uint32_t>(m - 1));
        } else {
          tri(C, firstArc, aOutIndex);
          for (long long m = 2; m <= n; ++m)
            tri(C, firstArc + static_cast<std::uint32_t>(m - 1),
                firstArc + static_cast<std::uint32_t>(m - 2));
        }
        if (closingTriangle) {
          const auto lastArc = firstArc + static_cast<std::uint32_t>(n - 1);
          if (right) {
            tri(C, lastArc, bOutIndex);
          } else {
            tri(C, bOutIndex, lastArc);
          }
          c.budget -= 1;
        }
        return static_cast<int>(n);
      }
      c.budget = 0;
    }
  }

  if (c.bevel) {
    bevelTriangles_.push_back(C);
    bevelTriangles_.push_back(right ? aOutIndex : bOutIndex);
    bevelTriangles_.push_back(right ? bOutIndex : aOutIndex);
    return -2;
  }
  return 0;
}

// The step rotations of a round join: a turn of less than a full circle needs at most 2 pi / angle steps.
// Very fine angles (more than kMaxArcSteps steps) are left to the per-vertex cos and sin.
void Line::Prepare_Arc_Steps(float angle) {
  constexpr double kMaxArcSteps = 4096.0;
  if (angle == arcAngle_ && !arcSteps_.empty()) return;
  const double steps = std::floor(6.283185307179586 / static_cast<double>(angle)) + 1.0;
  arcSteps_.resize(steps <= kMaxArcSteps ? static_cast<size_t>(steps) : 0);
  for (size_t m = 0; m < arcSteps_.size(); ++m) {
    const double t = static_cast<double>(m + 1) * static_cast<double>(angle);
    arcSteps_[m] = glm::vec2(static_cast<float>(std::cos(t)), static_cast<float>(std::sin(t)));
  }
  arcAngle_ = angle;
}

void Line::Build_Cap_UV(size_t s, size_t seg, size_t cap) {
  (void)seg;
  const bool correction = correction_[s];
  const glm::vec2* uvo = uvOffset_[s].data();
  const size_t segs = visual_[s].size() - 1;
  glm::vec2* out = caps_.uv.data() + 4 * cap;
  if (startCap_[s] != Cap::None) {
    const float uo = startCap_[s] == Cap::Right ? 1.0f : 0.0f;
    const float i = correction ? uvo[0].y : 0.0f;
    out[0] = glm::vec2(uo, 1.0f - i);
    out[1] = glm::vec2(0.5f, 1.0f - i);
    out[2] = glm::vec2(0.5f, i);
    out[3] = glm::vec2(uo, i);
    out += 4;
  }
  if (endCap_[s] != Cap::None) {
    const float uo = endCap_[s] == Cap::Right ? 1.0f : 0.0f;
    const float i = correction ? uvo[2 * (segs - 1) + 1].y : 0.0f;
    out[0] = glm::vec2(0.5f, 1.0f - i);
    out[1] = glm::vec2(uo, 1.0f - i);
    out[2] = glm::vec2(uo, i);
    out[3] = glm::vec2(0.5f, i);
  }
}

void Line::Build_Cap_Colors(size_t s, size_t seg, size_t cap) {
  const size_t segs = visual_[s].size() - 1;
  const glm::vec4* strip = main_.colors.data();
  glm::vec4* out = caps_.colors.data() + 4 * cap;
  if (startCap_[s] != Cap::None) {
    const glm::vec4 left = strip[4 * seg], right = strip[4 * seg + 3];
    out[0] = out[1] = left;
    out[2] = out[3] = right;
    out += 4;
  }
  if (endCap_[s] != Cap::None) {
    const size_t last = seg + segs - 1;
    const glm::vec4 left = strip[4 * last + 1], right = strip[4 * last + 2];
    out[0] = out[1] = left;
    out[2] = out[3] = right;
  }
}

void Line::Build_Round_UV_Colors(size_t s, size_t seg, bool uv, bool colors) {
  const size_t pts = visual_[s].size();
  const std::vector<int>& types = joinsType_[s];
  const std::vector<Orientation>& sides = joinsOrientation_[s];
  size_t v = roundBase_[s];
  // Interior joins j = 0 .. pts - 3 come first, the closing join (j = pts - 2) last: the order they were
  // built.
  for (size_t j = 0; j + 1 < pts && j < types.size(); ++j) {
    const int c = types[j];
    if (c <= 0) continue;
    const bool closing = j + 2 == pts;
    const size_t a = seg + j, b = closing ? seg : seg + j + 1;
    const bool right = sides[j] == Orientation::Right;
    const size_t aOut = right ? 4 * a + 1 : 4 * a + 2;
    const size_t bOut = right ? 4 * b : 4 * b + 3;
    const glm::vec2 ua = main_.uv[aOut], ub = main_.uv[bOut];
    const glm::vec4 ca = main_.colors[aOut], cb = main_.colors[bOut];
    glm::vec2* ruv = scratchUV_.data() + main_.uv.size() + v;
    glm::vec4* rcol = scratchColors_.data() + main_.colors.size() + v;
    // The fan's vertices that exist (all of them unless the buffers were cut short), in plain loops without
    // per-vertex checks so the divisions run a few lanes at a time.
    const size_t have = v < roundVertices_ ? roundVertices_ - v : 0;
    const int n = static_cast<size_t>(c) < have ? c : static_cast<int>(have);
    const float den = static_cast<float>(c + 1);
    if (uv) {
      const float du = ub.x - ua.x;
      for (int m = 1; m <= n; ++m) ruv[m - 1] = glm::vec2(ua.x + du * (static_cast<float>(m) / den), ua.y);
    }
    if (colors) {
      if (closing) {
        const glm::vec4 dc = cb - ca;
        for (int m = 1; m <= n; ++m) rcol[m - 1] = ca + dc * (static_cast<float>(m) / den);
      } else {
        for (int m = 0; m < n; ++m) rcol[m] = ca;
      }
    }
    if (n < c) return;
    v += static_cast<size_t>(c);
  }
}

// The join data lives in the strip mesh's buffers, after the strip's own: only the strip part is copied in
// when it changed.
void Line::Assemble() {
  strip_.name = name_;
  const std::uint32_t pending = pendingStrip_;
  const size_t nv = main_.vertices.size(), nt = main_.triangles.size();
  if (roundVertices_ == 0) {
    strip_.vertices = main_.vertices;
    strip_.uv = main_.uv;
    strip_.colors = main_.colors;
  } else {
    if (pending & kVertices)
      std::copy(main_.vertices.begin(), main_.vertices.end(), scratchVertices_.begin());
    if (pending & kUV) std::copy(main_.uv.begin(), main_.uv.end(), scratchUV_.begin());
    if (pending & kColors) std::copy(main_.colors.begin(), main_.colors.end(), scratchColors_.begin());
    strip_.vertices = std::span<const glm::vec3>(scratchVertices_.data(), nv + roundVertices_);
    strip_.uv = std::span<const glm::vec2>(scratchUV_.data(), nv + roundVertices_);
    strip_.colors = std::span<const glm::vec4>(scratchColors_.data(), nv + roundVertices_);
  }
  if (roundTriangles_ == 0 && bevelTriangles_.empty()) {
    strip_.triangles = main_.triangles;
  } else {
    const size_t total = nt + roundTriangles_ + bevelTriangles_.size();
    if (pending & (kTriangles | kVertices)) {
      Grow_To(scratchTriangles_, total);
      std::copy(main_.triangles.begin(), main_.triangles.end(), scratchTriangles_.begin());
      std::copy(bevelTriangles_.begin(), bevelTriangles_.end(),
                scratchTriangles_.begin() + static_cast<std::ptrdiff_t>(nt + roundTriangles_));
    }
    strip_.triangles = std::span<const std::uint32_t>(scratchTriangles_.data(), total);
  }
  Finish_Mesh(strip_, pending, stripNormals_, stripTangents_);
  Assemble_Caps();
}

// The join buffers are copied out of the strip mesh's buffers only when asked for.
const Buffers& Line::Get_Round() const {
  if (roundStale_) {
    const size_t nv = main_.vertices.size(), nt = main_.triangles.size();
    const auto from = [](const auto& v, size_t at, size_t n) {
      return std::vector<typename std::decay_t<decltype(v)>::value_type>(
          v.begin() + static_cast<std::ptrdiff_t>(at), v.begin() + static_cast<std::ptrdiff_t>(at + n));
    };
    round_.vertices = from(scratchVertices_, nv, roundVertices_);
    round_.uv = from(scratchUV_, nv, roundVertices_);
    round_.colors = from(scratchColors_, nv, roundVertices_);
    round_.triangles = from(scratchTriangles_, nt, roundTriangles_);
    roundStale_ = false;
  }
  return round_;
}

}  // namespace VellumPaint
