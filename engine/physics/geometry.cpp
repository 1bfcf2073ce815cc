/*
 * Places colliders in space as boxes, spheres or capsules and answers ray, nearest-point, overlap
 * and sweep questions about them by direct calculation. A pose composed up the parent chain is
 * combined with a collider's fields in ShapeAt(), and the tests then work from the resulting
 * WorldShape alone. SphereOverlaps() rests on ClosestPointOn(), and SweepSphere() turns a moving
 * sphere into a ray against a grown shape for RayShape(). Ray directions must be unit length,
 * because ray parameters are compared with distances as they are.
 */
#include "engine/physics/geometry.h"

#include <cmath>

namespace engine::physics_detail {

namespace {

// Projects p onto the line and clamps to the ends. For a = (0, 0, 0), b = (0, 4, 0) and p = (1, 3,
// 0), t is 12 / 16 = 0.75 and the result is (0, 3, 0).
Vector3 ClosestOnSegment(const Vector3& a, const Vector3& b, const Vector3& p) {
  Vector3 ab = b - a;
  float len2 = glm::dot(ab, ab);
  // A capsule no longer than its diameter has both cap centres at one point; dividing by that
  // length would give NaN.
  if (len2 < 1e-12f) return a;
  float t = math::Clamp01(glm::dot(p - a, ab) / len2);
  return a + ab * t;
}

// Ray against a sphere the origin is known to be outside of.
bool RaySphere(const Vector3& c, float r, const Vector3& o, const Vector3& d, float& t) {
  // Solves t² + 2bt + cc = 0 for a unit d and takes the nearer root. Starting 5 units before the
  // centre of a sphere of radius 1 gives b = -5, cc = 24, disc = 1 and t = 4.
  Vector3 m = o - c;
  float b = glm::dot(m, d);
  float cc = glm::dot(m, m) - r * r;
  // Outside the sphere and heading away from its centre: both roots would lie behind the origin.
  if (cc > 0.0f && b > 0.0f) return false;
  float disc = b * b - cc;
  if (disc < 0.0f) return false;
  // Rounding can put the root of an origin on the surface slightly below zero, hence the clamp.
  t = std::max(0.0f, -b - std::sqrt(disc));
  return true;
}

}  // namespace

namespace {
// Holders such as the object pool's sit at the origin unturned and unscaled.
bool IsIdentity(const Transform& t) {
  // The comparison is exact, but a near match only costs time: it goes through the full
  // composition, so skipping never changes a pose.
  return t.localPosition() == Vector3(0.0f) && t.localRotation() == math::Identity() &&
         t.localScale() == Vector3(1.0f);
}
}  // namespace

Pose WorldPose(const Transform& t) {
  Pose p{t.localPosition(), t.localRotation(), t.localScale()};
  for (const Transform* a = t.parent(); a; a = a->parent()) {
    if (IsIdentity(*a)) continue;
    // Scale, then rotate, then translate, as each parent does to its children. A child at (1, 0,
    // 0) under an unrotated parent at (5, 0, 0) with scale 2 ends up at (7, 0, 0).
    p.position = a->localRotation() * (a->localScale() * p.position) + a->localPosition();
    p.rotation = a->localRotation() * p.rotation;
    p.scale = a->localScale() * p.scale;
  }
  return p;
}

bool PoseRelativeTo(const Transform& t, const Transform& stop, const Vector3& stopScale, Pose& out) {
  Pose p;
  for (const Transform* a = &t; a; a = a->parent()) {
    // Tested before the ancestor is applied, so the position and rotation of `stop` stay out of
    // the result and only `stopScale` enters. When `t` is `stop` itself, the offset is zero and
    // the scale is `stopScale`.
    if (a == &stop) {
      p.position = stopScale * p.position;
      p.scale = stopScale * p.scale;
      out = p;
      return true;
    }
    p.position = a->localRotation() * (a->localScale() * p.position) + a->localPosition();
    p.rotation = a->localRotation() * p.rotation;
    p.scale = a->localScale() * p.scale;
  }
  // `out` is left untouched here.
  return false;
}

void SetWorldPose(Transform& t, const Vector3& position, const Quaternion& rotation) {
  Transform* parent = t.parent();
  if (!parent) {
    t.SetLocalPosition(position);
    t.SetLocalRotation(rotation);
    return;
  }
  // Undoes the parent's steps in reverse order: subtract its position, turn back, divide by its
  // scale. Under an unrotated parent at (5, 0, 0) with scale 2, the world point (7, 0, 0) becomes
  // local (1, 0, 0).
  Pose pp = WorldPose(*parent);
  Quaternion inv = glm::inverse(pp.rotation);
  Vector3 local = inv * (position - pp.position);
  // An axis scaled to zero cannot be inverted; leaving the offset undivided keeps infinities and
  // NaN out of the transform.
  for (int i = 0; i < 3; ++i) local[i] = pp.scale[i] != 0.0f ? local[i] / pp.scale[i] : local[i];
  t.SetLocalPosition(local);
  t.SetLocalRotation(inv * rotation);
}

void SetWorldPosition(Transform& t, const Vector3& position) {
  Transform* parent = t.parent();
  if (!parent) {
    t.SetLocalPosition(position);
    return;
  }
  // The same inversion as in SetWorldPose(), but the local rotation is not written, so the object
  // keeps its orientation.
  Pose pp = WorldPose(*parent);
  Vector3 local = glm::inverse(pp.rotation) * (position - pp.position);
  for (int i = 0; i < 3; ++i) local[i] = pp.scale[i] != 0.0f ? local[i] / pp.scale[i] : local[i];
  t.SetLocalPosition(local);
}

WorldShape ShapeAt(const Collider& c, const Pose& pose) {
  WorldShape s;
  s.type = c.shape();
  // Sizes use the absolute scale while the centre offset keeps the sign, so mirroring moves the
  // collider without turning it inside out: at x scale -2, a centre of 1 lands at -2 and a box of
  // size 1 gets half extent 1.
  Vector3 scale = glm::abs(pose.scale);
  s.rotation = pose.rotation;
  s.center = pose.position + pose.rotation * (pose.scale * c.center);
  switch (c.shape()) {
    case ColliderShape::Box: {
      const auto& box = static_cast<const BoxCollider&>(c);
      s.halfExtents = glm::abs(box.size) * scale * 0.5f;
      break;
    }
    case ColliderShape::Sphere: {
      const auto& sphere = static_cast<const SphereCollider&>(c);
      // The largest axis wins so that the sphere stays round: scale (1, 3, 2) makes a radius of
      // 0.5 into 1.5.
      s.radius = std::fabs(sphere.radius) * std::max(scale.x, std::max(scale.y, scale.z));
      break;
    }
    case ColliderShape::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(c);
      // An out-of-range direction would index past the vector's three components.
      int axis = math::Clamp(cap.direction, 0, 2);
      float across = 0.0f;
      for (int i = 0; i < 3; ++i) {
        if (i != axis) across = std::max(across, scale[i]);
      }
      s.radius = std::fabs(cap.radius) * across;
      float half = std::fabs(cap.height) * scale[axis] * 0.5f;
      // The height includes the caps, so height 2 with radius 0.5 leaves a half segment of 0.5. A
      // height below the diameter gives 0, and the capsule becomes a sphere.
      s.halfSegment = std::max(0.0f, half - s.radius);
      Vector3 local(0.0f);
      local[axis] = 1.0f;
      s.axis = pose.rotation * local;
      break;
    }
  }
  return s;
}

Bounds BoundsOf(const WorldShape& s) {
  Vector3 ext(0.0f);
  switch (s.type) {
    case ColliderShape::Box: {
      // glm matrices are indexed column first, so r[0][i], r[1][i] and r[2][i] run along one row.
      // A unit cube turned 45° about Y gets x and z extents of about 0.707.
      glm::mat3 r = glm::mat3_cast(s.rotation);
      for (int i = 0; i < 3; ++i) {
        // Row i of |R| times the half extents.
        ext[i] = std::fabs(r[0][i]) * s.halfExtents.x + std::fabs(r[1][i]) * s.halfExtents.y +
                 std::fabs(r[2][i]) * s.halfExtents.z;
      }
      break;
    }
    case ColliderShape::Sphere:
      ext = Vector3(s.radius);
      break;
    case ColliderShape::Capsule:
      ext = glm::abs(s.axis) * s.halfSegment + Vector3(s.radius);
      break;
  }
  Bounds b;
  b.center = s.center;
  b.extents = ext;
  return b;
}

float MinExtent(const WorldShape& s) {
  switch (s.type) {
    case ColliderShape::Box:
      return 2.0f * std::min(s.halfExtents.x, std::min(s.halfExtents.y, s.halfExtents.z));
    case ColliderShape::Sphere:
    case ColliderShape::Capsule:
      // The segment only adds length along the axis, so a capsule is never thinner than its
      // diameter.
      return 2.0f * s.radius;
  }
  return 0.0f;
}

// `t` and `normal` are written only when the result is true.
bool RayShape(const WorldShape& s, const Vector3& origin, const Vector3& dir, float maxDistance, float& t,
              Vector3& normal) {
  switch (s.type) {
    case ColliderShape::Box: {
      // The ray is moved into the box's frame. Rotation keeps lengths, so a distance found there
      // holds in the world too.
      Quaternion inv = glm::inverse(s.rotation);
      Vector3 o = inv * (origin - s.center);
      Vector3 d = inv * dir;
      const Vector3& h = s.halfExtents;
      float tmin = -std::numeric_limits<float>::infinity();
      float tmax = std::numeric_limits<float>::infinity();
      int axis = -1;
      float side = 0.0f;
      for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces never crosses them: it either runs between them all
        // the way or misses. This also avoids dividing by zero.
        if (std::fabs(d[i]) < 1e-12f) {
          if (o[i] < -h[i] || o[i] > h[i]) return false;
          continue;
        }
        float inv_d = 1.0f / d[i];
        float t1 = (-h[i] - o[i]) * inv_d;
        float t2 = (h[i] - o[i]) * inv_d;
        // `side` is the sign of the face entered: the low face unless the ray runs towards
        // negative and the crossings swap. With half extent 1 and a start at -3 moving towards +X,
        // the crossings are 2 and 4, so the hit is at 2 with side -1.
        float s1 = -1.0f;
        if (t1 > t2) {
          std::swap(t1, t2);
          s1 = 1.0f;
        }
        // The ray is inside the box only once it is between all pairs of faces, so the latest
        // entry decides the distance and the face.
        if (t1 > tmin) {
          tmin = t1;
          axis = i;
          side = s1;
        }
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
      }
      if (axis < 0 || tmin < 0.0f || tmin > maxDistance) return false;  // inside, behind or too far
      Vector3 n(0.0f);
      n[axis] = side;
      t = tmin;
      normal = s.rotation * n;
      return true;
    }
    case ColliderShape::Sphere: {
      Vector3 m = origin - s.center;
      if (glm::dot(m, m) <= s.radius * s.radius) return false;
      float hit;
      if (!RaySphere(s.center, s.radius, origin, dir, hit) || hit > maxDistance) return false;
      t = hit;
      normal = math::Normalized(origin + dir * hit - s.center);
      return true;
    }
    case ColliderShape::Capsule: {
      Vector3 a = s.center - s.axis * s.halfSegment;
      Vector3 b = s.center + s.axis * s.halfSegment;
      Vector3 q = ClosestOnSegment(a, b, origin);
      // An origin exactly on the surface counts as inside, as it does for the sphere.
      if (glm::dot(origin - q, origin - q) <= s.radius * s.radius) return false;
      float best = std::numeric_limits<float>::infinity();
      Vector3 bestN(0.0f);
      Vector3 ba = b - a;
      float baba = glm::dot(ba, ba);
      if (baba > 1e-12f) {
        // Side of the cylinder between the caps.
        Vector3 oc = origin - a;
        float bard = glm::dot(ba, dir);
        float baoc = glm::dot(ba, oc);
        // Coefficients of k2·t² + 2·k1·t + k0 = 0 for the infinite cylinder, multiplied through by
        // baba so that the axis need not be normalised.
        float k2 = baba - bard * bard;
        float k1 = baba * glm::dot(oc, dir) - baoc * bard;
        float k0 = baba * glm::dot(oc, oc) - baoc * baoc - s.radius * s.radius * baba;
        // Near zero the ray runs along the axis and can only enter through a cap.
        if (std::fabs(k2) > 1e-12f) {
          float h = k1 * k1 - k2 * k0;
          if (h >= 0.0f) {
            float tc = (-k1 - std::sqrt(h)) / k2;
            // `y` is the position along the segment, scaled to run from 0 to baba. Hits outside
            // that range lie on the endless cylinder but not on the capsule, and are left to the
            // caps.
            float y = baoc + tc * bard;
            if (tc >= 0.0f && y > 0.0f && y < baba) {
              best = tc;
              bestN = (oc + dir * tc - ba * (y / baba)) / s.radius;
            }
          }
        }
      }
      // Whole spheres are tested, not just the outer halves: the inner half lies within the
      // cylinder, so a ray from outside has met the side earlier and that smaller distance wins.
      for (const Vector3& c : {a, b}) {
        float tc;
        if (RaySphere(c, s.radius, origin, dir, tc) && tc < best) {
          best = tc;
          bestN = math::Normalized(origin + dir * tc - c);
        }
      }
      if (best > maxDistance) return false;
      t = best;
      normal = math::Normalized(bestN);
      return true;
    }
  }
  return false;
}

// Bare contact counts. A centre inside the shape is its own nearest point, so the distance is 0
// and any radius overlaps.
bool SphereOverlaps(const WorldShape& s, const Vector3& center, float radius) {
  Vector3 q = ClosestPointOn(s, center);
  Vector3 d = center - q;
  return glm::dot(d, d) <= radius * radius;
}

Vector3 ClosestPointOn(const WorldShape& s, const Vector3& p) {
  switch (s.type) {
    case ColliderShape::Box: {
      Vector3 local = glm::inverse(s.rotation) * (p - s.center);
      // Clamping in the box's frame leaves an inside point alone and moves an outside one to the
      // surface: with half extents of 1, (3, 0.5, 0) becomes (1, 0.5, 0).
      Vector3 q = glm::clamp(local, -s.halfExtents, s.halfExtents);
      return s.center + s.rotation * q;
    }
    case ColliderShape::Sphere: {
      Vector3 d = p - s.center;
      float len = glm::length(d);
      // Returning `p` for inside points also covers the exact centre, where the division would be
      // by zero.
      return len <= s.radius ? p : s.center + d * (s.radius / len);
    }
    case ColliderShape::Capsule: {
      Vector3 c = ClosestOnSegment(s.center - s.axis * s.halfSegment, s.center + s.axis * s.halfSegment, p);
      Vector3 d = p - c;
      float len = glm::length(d);
      return len <= s.radius ? p : c + d * (s.radius / len);
    }
  }
  return p;
}

bool SweepSphere(const WorldShape& s, const Vector3& from, float radius, const Vector3& motion) {
  float len = glm::length(motion);
  if (len < 1e-9f) return false;
  Vector3 dir = motion / len;
  float t;
  Vector3 n;
  if (s.type != ColliderShape::Box) {
    // Against a sphere or capsule, the moving sphere is a ray against the shape grown by its radius.
    WorldShape grown = s;
    grown.radius += radius;
    // A sphere that touches at the start puts the ray's origin inside the grown shape, which
    // RayShape() reports as no hit.
    return RayShape(grown, from, dir, len, t, n);
  }
  // Against a box: a ray against the box grown by the radius, exact on the faces; near an edge or a corner
  // the grown box is too big, and the ray is tested against the capsules round the edges instead.
  if (SphereOverlaps(s, from, radius)) return false;
  Quaternion inv = glm::inverse(s.rotation);
  Vector3 o = inv * (from - s.center);
  Vector3 d = inv * dir;
  const Vector3& h = s.halfExtents;
  WorldShape grown;
  grown.type = ColliderShape::Box;
  grown.rotation = math::Identity();
  grown.center = Vector3(0.0f);
  grown.halfExtents = h + Vector3(radius);
  // The start can lie in a corner pocket of the grown box without touching the real one.
  // RayShape() would call that inside and miss, so the box test is skipped; any way in from there
  // crosses an edge capsule.
  bool inside = glm::all(glm::lessThanEqual(glm::abs(o), grown.halfExtents));
  if (!inside) {
    if (!RayShape(grown, o, d, len, t, n)) return false;
    Vector3 p = o + d * t;
    int outside = 0;
    // Counts the axes on which the entry point lies beyond the real box. With half extents 1 and
    // radius 0.5, (1.5, 0.2, 0) is over a face and counts 1. (1.5, 1.3, 0) counts 2, and at about
    // 0.58 from the edge it is not yet a touch.
    for (int i = 0; i < 3; ++i) outside += std::fabs(p[i]) > h[i] ? 1 : 0;
    if (outside <= 1) return true;
  }
  WorldShape edge;
  edge.type = ColliderShape::Capsule;
  edge.rotation = math::Identity();
  edge.radius = radius;
  // Three axes with four sign pairs give the box's twelve edges, in the same local frame as `o`
  // and `d`. The capsule caps round off the corners.
  for (int axis = 0; axis < 3; ++axis) {
    int u = (axis + 1) % 3, v = (axis + 2) % 3;
    edge.axis = Vector3(0.0f);
    edge.axis[axis] = 1.0f;
    edge.halfSegment = h[axis];
    for (float su : {-1.0f, 1.0f}) {
      for (float sv : {-1.0f, 1.0f}) {
        edge.center = Vector3(0.0f);
        edge.center[u] = su * h[u];
        edge.center[v] = sv * h[v];
        // Only whether something is touched matters, so the first edge hit will do, even if
        // another is nearer.
        if (RayShape(edge, o, d, len, t, n)) return true;
      }
    }
  }
  return false;
}

}  // namespace engine::physics_detail
