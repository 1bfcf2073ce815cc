// Vector, quaternion and scalar helpers in the engine's frame: Y up, Z forward, X right (left-handed),
// Euler angles in degrees applied about Z, then X, then Y, and read back in [0, 360).
#pragma once

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;
using Color = glm::vec4;  // r, g, b, a in 0..1

// An axis-aligned box.
struct Bounds {
  Vector3 center{0.0f};
  Vector3 extents{0.0f};  // half the size

  Bounds() = default;
  Bounds(const Vector3& c, const Vector3& size) : center(c), extents(size * 0.5f) {}
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  Vector3 size() const { return extents * 2.0f; }
  void SetMinMax(const Vector3& lo, const Vector3& hi) {
    center = (lo + hi) * 0.5f;
    extents = (hi - lo) * 0.5f;
  }
  void Encapsulate(const Vector3& p) { SetMinMax(glm::min(min(), p), glm::max(max(), p)); }
  void Encapsulate(const Bounds& b) { SetMinMax(glm::min(min(), b.min()), glm::max(max(), b.max())); }
  bool Contains(const Vector3& p) const {
    return glm::all(glm::lessThanEqual(min(), p)) && glm::all(glm::lessThanEqual(p, max()));
  }
  bool Intersects(const Bounds& b) const {
    return glm::all(glm::lessThanEqual(min(), b.max())) && glm::all(glm::lessThanEqual(b.min(), max()));
  }
};

// A ray (direction normalised).
struct Ray {
  Vector3 origin{0.0f};
  Vector3 direction{0.0f, 0.0f, 1.0f};
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

namespace math {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
inline constexpr float kEpsilon = 1e-6f;

inline float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
inline int Clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
// Lerp clamps t to [0, 1]; LerpUnclamped does not.
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
inline Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * Clamp01(t); }
inline Color Lerp(const Color& a, const Color& b, float t) { return a + (b - a) * Clamp01(t); }
inline float InverseLerp(float a, float b, float v) { return a == b ? 0.0f : Clamp01((v - a) / (b - a)); }
inline float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
inline bool Approximately(float a, float b) {
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f * 8.0f);
}
// Wraps v into [0, length).
inline float Repeat(float v, float length) {
  float r = v - std::floor(v / length) * length;
  return r >= length ? 0.0f : r;
}
// Shortest signed difference between two angles in degrees, in (-180, 180].
inline float DeltaAngle(float from, float to) {
  float d = Repeat(to - from, 360.0f);
  return d > 180.0f ? d - 360.0f : d;
}
inline float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }
inline float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + Sign(target - current) * maxDelta;
}
inline float SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  t = t * t * (3.0f - 2.0f * t);
  return from + (to - from) * t;
}

// Vectors.
inline float Magnitude(const Vector3& v) { return glm::length(v); }
inline float SqrMagnitude(const Vector3& v) { return glm::dot(v, v); }
inline float Distance(const Vector3& a, const Vector3& b) { return glm::length(a - b); }
// A zero vector stays zero instead of turning into NaN.
inline Vector3 Normalized(const Vector3& v) {
  float len = glm::length(v);
  return len > 1e-5f ? v / len : Vector3(0.0f);
}
inline Vector2 Normalized(const Vector2& v) {
  float len = glm::length(v);
  return len > 1e-5f ? v / len : Vector2(0.0f);
}
// Unsigned angle between two directions in degrees.
float Angle(const Vector3& from, const Vector3& to);
inline Vector3 ProjectOnPlane(const Vector3& v, const Vector3& normal) {
  float n2 = glm::dot(normal, normal);
  return n2 < kEpsilon ? v : v - normal * (glm::dot(v, normal) / n2);
}
inline Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
  float l2 = glm::dot(v, v);
  return l2 > maxLength * maxLength ? v * (maxLength / std::sqrt(l2)) : v;
}
inline Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDelta) {
  Vector3 d = target - current;
  float len = glm::length(d);
  return (len <= maxDelta || len < kEpsilon) ? target : current + d / len * maxDelta;
}

// Quaternions.
inline Quaternion Identity() { return Quaternion(1.0f, 0.0f, 0.0f, 0.0f); }
Quaternion AngleAxis(float degrees, const Vector3& axis);
// Rotation about Z, then X, then Y (degrees).
Quaternion Euler(float x, float y, float z);
inline Quaternion Euler(const Vector3& e) { return Euler(e.x, e.y, e.z); }
// Euler angles of a rotation, each in [0, 360); pitch comes out in [0, 90] or [270, 360).
Vector3 ToEuler(const Quaternion& q);
// Rotation whose forward (+Z) is `forward` and whose up is as close to `up` as possible.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3(0, 1, 0));
Quaternion FromToRotation(const Vector3& from, const Vector3& to);
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);  // t clamped
Quaternion Nlerp(const Quaternion& a, const Quaternion& b, float t);  // t clamped
// Angle in degrees between two rotations.
float Angle(const Quaternion& a, const Quaternion& b);
Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);

}  // namespace math
}  // namespace engine
