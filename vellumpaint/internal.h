// VellumPaint internals shared by Line, Lines and Points: condition texts of the log lines and small geometry
// helpers. Not part of the public interface.
#pragma once

#include <cmath>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

#include <glm/geometric.hpp>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "vellumpaint/vellumpaint.h"

namespace VellumPaint::detail {

namespace cond {
inline constexpr std::string_view kShape = "must be \"shape >= 0\"";
inline constexpr std::string_view kShapeBelow = "must be \"shape < positions.Length\"";
inline constexpr std::string_view kPosition = "must be \"position >= 0\"";
inline constexpr std::string_view kShapeLimit = "must be \"shape < Get_Shapes() + 65536\"";
inline constexpr std::string_view kPositionLimit = "must be \"position < Get_Positions(shape) + 65536\"";
inline constexpr std::string_view kSegmentLimit = "must be \"segment < Get_Positions(shape) + 65536\"";
inline constexpr std::string_view kFinite = "must be \"|positions| <= 1e9\"";
inline constexpr std::string_view kPointsFinite = "must be \"positions finite\"";
inline constexpr std::string_view kPositionFinite = "must be \"position finite\"";
inline constexpr std::string_view kOffsetFinite = "must be \"|offset| <= 1e9\"";
inline constexpr std::string_view kWidthFinite = "must be \"width <= 1e9\"";
inline constexpr std::string_view kHeightFinite = "must be \"height < Scalar.Infinity\"";
inline constexpr std::string_view kLengthFinite = "must be \"length < Scalar.Infinity\"";
inline constexpr std::string_view kSegment = "must be \"segment >= 0\"";
inline constexpr std::string_view kNotEditor = "must be \"!Editor\"";
inline constexpr std::string_view kNotEditorTexture = "must be \"!Editor\" and \"!Texture\"";
inline constexpr std::string_view kGame = "must be \"Game\"";
inline constexpr std::string_view kEditor = "must be \"Editor\"";
inline constexpr std::string_view kTexture = "must be \"Texture\"";
inline constexpr std::string_view kNotTexture = "must be \"!Texture\"";
inline constexpr std::string_view kNotCanvas = "must be \"!Canvas\"";
inline constexpr std::string_view kNotCanvasTexture = "must be \"!Canvas\" and \"!Texture\"";
inline constexpr std::string_view kNumber = "must be \"number >= 0\"";
inline constexpr std::string_view kNumberBelow = "must be \"number < 2\"";
inline constexpr std::string_view kTangents = "must be \"normals == true\", when \"tangents == true\"";
inline constexpr std::string_view kStep = "must be \"step >= 0f\"";
inline constexpr std::string_view kStepFinite = "must be \"step < Scalar.Infinity\"";
inline constexpr std::string_view kRound = "must be \"round >= 0\"";
inline constexpr std::string_view kLimit = "must be \"limit > 0f\"";
inline constexpr std::string_view kAngle = "must be \"angle > 0f\"";
inline constexpr std::string_view kInaccuracy = "must be \"inaccuracy > 0f\"";
inline constexpr std::string_view kWidth = "must be \"width > 0f\"";
inline constexpr std::string_view kHeight = "must be \"height > 0f\"";
inline constexpr std::string_view kLength = "must be \"length > 0f\"";
inline constexpr std::string_view kLength1 = "must be \"positions.Length >= 1\"";
inline constexpr std::string_view kLength2 = "must be \"positions.Length >= 2\"";
inline constexpr std::string_view kLength3 = "must be \"positions.Length >= 3\"";
inline constexpr std::string_view kLength4 = "must be \"positions.Length >= 4\"";
inline constexpr std::string_view kEven = "must be \"positions.Length % 2 == 0\"";
inline constexpr std::string_view kTime = "must be \"time >= 0f\"";
inline constexpr std::string_view kScaleX = "must be \"scale.x > 0f\"";
inline constexpr std::string_view kScaleY = "must be \"scale.y > 0f\"";
inline constexpr std::string_view kName = "must be \"name != null";
inline constexpr std::string_view kSegments3 = "must be \"segments >= 3\"";
inline constexpr std::string_view kCounts = "must be \"counts >= 2\"";
inline constexpr std::string_view kRows = "must be \"rows >= 2\"";
inline constexpr std::string_view kColumns = "must be \"columns >= 2\"";
inline constexpr std::string_view kOpacityLow = "must be \"opacity >= 0f\"";
inline constexpr std::string_view kOpacityHigh = "must be \"opacity <= 1f\"";
inline constexpr std::string_view kSize = "must be \"size >= 0\"";
inline constexpr std::string_view kSizeNull = "must be \"size == 0\", when \"image == null\"";
inline constexpr std::string_view kTextureNull = "must be \"texture != null";
}  // namespace cond

// "VellumPaint Game Line \"" and its siblings.
std::string Header(Mode mode, Kind kind);

// Logs the error of a Create_* call with a null name.
void Report_Null_Name(Mode mode, Kind kind, std::string_view tag);

std::unique_ptr<Host> Make_Host(Kind kind, Mode mode, const std::string& name, const std::string& nameCaps);

// The Create_* calls: a fresh object in `out`, or the null-name error and `out` left as it was.
template <class T>
void Create(std::unique_ptr<T>& out, const char* name, Mode mode, Kind kind, std::string_view tag) {
  if (name == nullptr) return Report_Null_Name(mode, kind, tag);
  out = std::make_unique<T>(Header(mode, kind), name, mode, false);
}

// Coordinates, widths and offsets up to 1e9: the join and intersection maths multiply up to four of them,
// which stays far below the float range, so no finite input overflows into an infinity or a NaN.
inline constexpr float kMaxMagnitude = 1e9f;
inline bool Finite(glm::vec3 v) {
  return std::fabs(v.x) <= kMaxMagnitude && std::fabs(v.y) <= kMaxMagnitude &&
         std::fabs(v.z) <= kMaxMagnitude;
}

// Unit vector, or zero for a zero (or non-finite) vector: a zero-length segment gets a flat quad, never NaN.
inline glm::vec3 Safe_Normalize(glm::vec3 v) {
  const float l2 = glm::dot(v, v);
  if (!(l2 > 0.0f) || !std::isfinite(l2)) return glm::vec3(0.0f);
  return v * (1.0f / std::sqrt(l2));
}

// The 2D tests of the join builder (Line::Math_Orientation and friends), inline for the hot loop.
inline float Orientation_Of(glm::vec3 prev, glm::vec3 point, glm::vec3 next) {
  return (point.y - prev.y) * (next.x - prev.x) - (point.x - prev.x) * (next.y - prev.y);
}
inline float Divider_Of(glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, glm::vec3 p4) {
  return (p1.x - p2.x) * (p3.y - p4.y) - (p1.y - p2.y) * (p3.x - p4.x);
}
inline glm::vec3 Intersection_Of(glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, glm::vec3 p4, float divider) {
  const float a = p1.x * p2.y - p1.y * p2.x;
  const float b = p3.x * p4.y - p3.y * p4.x;
  const float inv = 1.0f / divider;
  return glm::vec3((a * (p3.x - p4.x) - (p1.x - p2.x) * b) * inv,
                   (a * (p3.y - p4.y) - (p1.y - p2.y) * b) * inv, p2.z);
}
// The same intersection given 1 / divider, for callers that invert several dividers at once.
inline glm::vec3 Intersection_Inv(glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, glm::vec3 p4, float inv) {
  const float a = p1.x * p2.y - p1.y * p2.x;
  const float b = p3.x * p4.y - p3.y * p4.x;
  return glm::vec3((a * (p3.x - p4.x) - (p1.x - p2.x) * b) * inv,
                   (a * (p3.y - p4.y) - (p1.y - p2.y) * b) * inv, p2.z);
}

// 1 / a and 1 / b, and four square roots, each in one packed instruction where the CPU allows. The values
// travel in registers (no round trip through memory).
inline void Reciprocal2(float a, float b, float& ra, float& rb) {
#if defined(__SSE2__)
  const __m128 r = _mm_div_ps(_mm_set1_ps(1.0f), _mm_set_ps(1.0f, 1.0f, b, a));
  ra = _mm_cvtss_f32(r);
  rb = _mm_cvtss_f32(_mm_shuffle_ps(r, r, _MM_SHUFFLE(1, 1, 1, 1)));
#else
  ra = 1.0f / a;
  rb = 1.0f / b;
#endif
}
inline void Sqrt4(float& a, float& b, float& c, float& d) {
#if defined(__SSE2__)
  const __m128 r = _mm_sqrt_ps(_mm_set_ps(d, c, b, a));
  a = _mm_cvtss_f32(r);
  b = _mm_cvtss_f32(_mm_shuffle_ps(r, r, _MM_SHUFFLE(1, 1, 1, 1)));
  c = _mm_cvtss_f32(_mm_shuffle_ps(r, r, _MM_SHUFFLE(2, 2, 2, 2)));
  d = _mm_cvtss_f32(_mm_shuffle_ps(r, r, _MM_SHUFFLE(3, 3, 3, 3)));
#else
  a = std::sqrt(a);
  b = std::sqrt(b);
  c = std::sqrt(c);
  d = std::sqrt(d);
#endif
}

// Intersection_Inv's x and y, as two floats.
[[gnu::always_inline]] inline void Intersection_XY(glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, glm::vec3 p4,
                                                   float inv, float& x, float& y) {
  const float a = p1.x * p2.y - p1.y * p2.x;
  const float b = p3.x * p4.y - p3.y * p4.x;
  x = (a * (p3.x - p4.x) - (p1.x - p2.x) * b) * inv;
  y = (a * (p3.y - p4.y) - (p1.y - p2.y) * b) * inv;
}

// Distance2 from the point (x, y, z).
[[gnu::always_inline]] inline float Distance2_Of(float x, float y, float z, glm::vec3 b) {
  const float dx = x - b.x, dy = y - b.y, dz = z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

inline float Distance2(glm::vec3 a, glm::vec3 b) {
  const glm::vec3 d = a - b;
  return d.x * d.x + d.y * d.y + d.z * d.z;
}

// At least n entries; entries already there keep their values.
template <class T>
inline void Grow_To(std::vector<T>& v, size_t n) {
  if (v.size() < n) v.resize(n);
}

template <class T>
inline void Grow(std::vector<T>& v, size_t n, const T& fill) {
  if (v.size() < n) v.resize(n, fill);
}

// A parameter kept per shape (`base`, grown with `fill`) and per position or segment (`per`). Set_Shape gives
// shape s one value and drops its per-position values; Set_Positions sets entries [p, p + count) of shape s,
// the entries it has to add before them taking the shape's value.
template <class T>
void Set_Shape(std::vector<T>& base, PerShape<T>& per, size_t s, std::type_identity_t<T> value,
               std::type_identity_t<T> fill) {
  Grow(base, s + 1, fill);
  base[s] = value;
  if (s < per.size()) per[s].clear();
}
template <class T>
void Set_Positions(std::vector<T>& base, PerShape<T>& per, size_t s, size_t p, size_t count,
                   std::type_identity_t<T> value, std::type_identity_t<T> fill) {
  Grow(base, s + 1, fill);
  if (per.size() <= s) per.resize(s + 1);
  const T shapeValue = base[s];
  Grow(per[s], p + count, shapeValue);
  for (size_t i = p; i < p + count; ++i) per[s][i] = value;
}

// Resizes a quad set to n quads: new vertex, UV and colour arrays of 4n, the triangle list extended in place
// with the quad pattern (4i, 4i+1, 4i+3), (4i+3, 4i+1, 4i+2).
void Resize_Quads(Buffers& b, size_t n);

// v[i] = 1 / sqrt(v[i]) for v[i] > 0, else 0; and v[i] = sqrt(v[i]). Packed where the CPU allows (same IEEE
// results as the scalar forms, several lanes per instruction).
void Inverse_Sqrt_Or_Zero(float* v, size_t n);
void Sqrt_In_Place(float* v, size_t n);

// Axis-aligned bounds of a vertex list (zero bounds when empty).
Bounds Bounds_Of(std::span<const glm::vec3> vertices);

// Span subdivision shared by the curve generators (see Line::Shape_CatmullRom).
enum class Curve { CatmullRom, Quadratic, Cubic };
std::vector<glm::vec3> Subdivide(Curve curve, std::span<const glm::vec3> p, int segments, bool uniformly);

// Closed (Line) or open (Points) ellipse outline.
std::vector<glm::vec3> Ellipse(glm::vec3 position, float width, float height, int segments, bool closed);

}  // namespace VellumPaint::detail
