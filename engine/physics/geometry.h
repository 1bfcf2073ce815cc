// Collider geometry in world space and the exact ray / sphere tests the queries use (no Bullet here).
#pragma once

#include "engine/physics/physics.h"

namespace engine::physics_detail {

// A collider's shape placed in the world.
struct WorldShape {
  ColliderShape type = ColliderShape::Box;
  Vector3 center{0.0f};
  Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
  Vector3 halfExtents{0.5f};       // box
  float radius = 0.5f;             // sphere, capsule
  float halfSegment = 0.0f;        // capsule: half the distance between the cap centres
  Vector3 axis{0.0f, 1.0f, 0.0f};  // capsule, world space, unit
};

// A pose with scale, composed down a hierarchy (rotation and scale do not shear).
struct Pose {
  Vector3 position{0.0f};
  Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
  Vector3 scale{1.0f};
};

// The world pose of `t`, walking its parents with quaternions (cheaper than the matrix path).
Pose WorldPose(const Transform& t);
// The pose of `t` in the frame of its ancestor `stop` taken without scale (a body's frame); `stopScale` is
// the ancestor's world scale, which stays on offsets and sizes. Returns false when `stop` is not above `t`.
bool PoseRelativeTo(const Transform& t, const Transform& stop, const Vector3& stopScale, Pose& out);
// Sets the world position and rotation of `t` through its local pose.
void SetWorldPose(Transform& t, const Vector3& position, const Quaternion& rotation);
void SetWorldPosition(Transform& t, const Vector3& position);

// The shape of `c` in a frame where its object sits at `pose` (a world pose, or one relative to a body).
WorldShape ShapeAt(const Collider& c, const Pose& pose);

Bounds BoundsOf(const WorldShape& s);
// Smallest full extent of the shape (how far it can move before it may skip something).
float MinExtent(const WorldShape& s);
// Nearest hit along a unit direction within maxDistance; none when the origin is inside the shape.
bool RayShape(const WorldShape& s, const Vector3& origin, const Vector3& dir, float maxDistance, float& t,
              Vector3& normal);
bool SphereOverlaps(const WorldShape& s, const Vector3& center, float radius);
Vector3 ClosestPointOn(const WorldShape& s, const Vector3& p);
// Whether a sphere starting at `from` and moving by `motion` touches the shape on the way. A sphere that
// already touches it at the start does not count (the step's overlap test sees that one).
bool SweepSphere(const WorldShape& s, const Vector3& from, float radius, const Vector3& motion);

}  // namespace engine::physics_detail
