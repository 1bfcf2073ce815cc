#include "engine/core/math.h"

#include <glm/gtx/quaternion.hpp>

namespace engine::math {

float Angle(const Vector3& from, const Vector3& to) {
  float denom = std::sqrt(SqrMagnitude(from) * SqrMagnitude(to));
  if (denom < 1e-15f) return 0.0f;
  float d = Clamp(glm::dot(from, to) / denom, -1.0f, 1.0f);
  return std::acos(d) * kRad2Deg;
}

Quaternion AngleAxis(float degrees, const Vector3& axis) {
  Vector3 n = Normalized(axis);
  if (SqrMagnitude(n) < kEpsilon) return Identity();
  return glm::angleAxis(degrees * kDeg2Rad, n);
}

Quaternion Euler(float x, float y, float z) {
  // The right-handed rotation formulas give exactly the engine's conventions: +y turns forward to the right,
  // +x lowers the nose, +z rolls the right wing up.
  Quaternion qx = glm::angleAxis(x * kDeg2Rad, Vector3(1, 0, 0));
  Quaternion qy = glm::angleAxis(y * kDeg2Rad, Vector3(0, 1, 0));
  Quaternion qz = glm::angleAxis(z * kDeg2Rad, Vector3(0, 0, 1));
  return glm::normalize(qy * qx * qz);
}

static float Wrap360(float degrees) {
  float r = Repeat(degrees, 360.0f);
  // Values a hair below 360 read as 0 so that tiny rounding never shows up as 359.99999.
  return r > 360.0f - 1e-4f ? 0.0f : r;
}

Vector3 ToEuler(const Quaternion& q) {
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // GLM is column-major: m[col][row]. For R = Ry * Rx * Rz: R(1,2) = -sin x.
  float m12 = m[2][1];
  float sx = Clamp(-m12, -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  if (std::fabs(sx) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);  // R(0,2), R(2,2)
    z = std::atan2(m[0][1], m[1][1]);  // R(1,0), R(1,1)
  } else {
    // Gimbal lock: put the whole turn into yaw.
    y = std::atan2(-m[0][2], m[0][0]);  // -R(2,0), R(0,0)
    z = 0.0f;
  }
  return Vector3(Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg));
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
  Vector3 f = Normalized(forward);
  if (SqrMagnitude(f) < kEpsilon) return Identity();
  Vector3 r = glm::cross(up, f);
  if (SqrMagnitude(r) < 1e-8f) {
    // Looking straight along `up`: pick any right axis perpendicular to forward.
    r = glm::cross(std::fabs(f.x) < 0.9f ? Vector3(1, 0, 0) : Vector3(0, 0, 1), f);
  }
  r = glm::normalize(r);
  Vector3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: the rotated X, Y and Z axes
  return glm::normalize(glm::quat_cast(m));
}

Quaternion FromToRotation(const Vector3& from, const Vector3& to) {
  Vector3 a = Normalized(from), b = Normalized(to);
  if (SqrMagnitude(a) < kEpsilon || SqrMagnitude(b) < kEpsilon) return Identity();
  float d = glm::dot(a, b);
  if (d > 0.999999f) return Identity();
  if (d < -0.999999f) {
    Vector3 axis = glm::cross(Vector3(1, 0, 0), a);
    if (SqrMagnitude(axis) < 1e-6f) axis = glm::cross(Vector3(0, 1, 0), a);
    return glm::angleAxis(kPi, glm::normalize(axis));
  }
  return glm::rotation(a, b);
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
  return glm::normalize(glm::slerp(a, b, Clamp01(t)));
}

Quaternion Nlerp(const Quaternion& a, const Quaternion& b, float t) {
  t = Clamp01(t);
  Quaternion bb = glm::dot(a, b) < 0.0f ? -b : b;
  return glm::normalize(Quaternion(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t,
                                   a.z + (bb.z - a.z) * t));
}

float Angle(const Quaternion& a, const Quaternion& b) {
  float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
  d = Clamp(d, 0.0f, 1.0f);
  return d > 1.0f - 1e-7f ? 0.0f : 2.0f * std::acos(d) * kRad2Deg;
}

Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
  float angle = Angle(from, to);
  if (angle < 1e-4f) return to;
  return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

}  // namespace engine::math
