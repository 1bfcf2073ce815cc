// engine/physics: rigid bodies, box/sphere/capsule colliders, trigger and contact events, ray and sphere
// queries, named layers and tags. Bullet simulates behind this header; no Bullet type shows here.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/object.h"

namespace engine {

class Rigidbody;
class Collider;

namespace physics_detail {
struct ColliderRec;
struct BodyRec;
class WorldImpl;
}  // namespace physics_detail

// ---------------------------------------------------------------------------------------------------------------
// Layers and tags (process-wide; the game registers its own names at start-up)

// 32 layers; layer 0 is "Default" and layer 2 "Ignore Raycast" from the start, the rest are unnamed until
// registered. Names are looked up at run time: `Layers::NameToLayer("Enemy")`.
class Layers {
 public:
  static constexpr int kCount = 32;
  static constexpr int kDefault = 0;
  static constexpr int kIgnoreRaycast = 2;

  // Names layer `index` (0..31). An empty name clears it. Fails (false, an error line) for a bad index or a
  // name that another layer already has.
  static bool Register(int index, std::string_view name);
  // The layer with this name, or -1.
  static int NameToLayer(std::string_view name);
  // The layer's name, or "" for an unnamed or out-of-range layer.
  static std::string LayerToName(int layer);
  // Back to "Default" and "Ignore Raycast" only (tests).
  static void Reset();
};

// A set of layers as bits (bit n = layer n). Converts from an int, so `-1` means every layer.
struct LayerMask {
  uint32_t value = 0;

  constexpr LayerMask() = default;
  constexpr LayerMask(int bits) : value(static_cast<uint32_t>(bits)) {}  // NOLINT: masks are written as ints
  constexpr LayerMask(uint32_t bits) : value(bits) {}                    // NOLINT

  // The mask of the named layers; unknown names are left out (with a warning).
  static LayerMask GetMask(std::initializer_list<std::string_view> names);
  static constexpr LayerMask FromLayer(int layer) {
    return (layer >= 0 && layer < Layers::kCount) ? LayerMask(uint32_t{1} << layer) : LayerMask();
  }
  static constexpr LayerMask Everything() { return LayerMask(~uint32_t{0}); }
  static constexpr LayerMask Nothing() { return LayerMask(uint32_t{0}); }

  constexpr bool Contains(int layer) const {
    return layer >= 0 && layer < Layers::kCount && (value >> layer & 1u) != 0;
  }
  constexpr LayerMask operator|(LayerMask o) const { return LayerMask(value | o.value); }
  constexpr LayerMask operator&(LayerMask o) const { return LayerMask(value & o.value); }
  constexpr LayerMask operator~() const { return LayerMask(~value); }
  constexpr bool operator==(const LayerMask&) const = default;
};

// The tags objects may carry ("Untagged" and "MainCamera" from the start). GameObject::tag is a plain string
// and CompareTag works with any text; the list is there so that the game can declare and check its tags.
class Tags {
 public:
  static void Register(std::string_view tag);
  static bool Exists(std::string_view tag);
  static std::vector<std::string> All();
  static void Reset();
};

// ---------------------------------------------------------------------------------------------------------------
// Small value types

// Bounds and Ray are the engine's shared value types (engine/core/math.h).

// How a continuous force or torque is applied. Force and Acceleration act over the next physics step
// (velocity change = force × step / mass, or acceleration × step); Impulse (÷ mass) and VelocityChange act at
// once.
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Whether a query reports triggers: UseGlobal follows Physics::queriesHitTriggers() (true by default).
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// ---------------------------------------------------------------------------------------------------------------
// Rigidbody

// Makes its object (and the colliders on it and on its children, down to the next Rigidbody) a moving body.
// The body follows the Transform both ways: game code that moves the transform teleports the body before the
// next step, and each step writes the body's pose back. Fields are read at the start of every step.
// A kinematic body is not pushed by forces, contacts or gravity; it goes where its transform is put and also
// moves by a velocity set on it.
class Rigidbody final : public Component {
 public:
  float mass = 1.0f;
  float drag = 0.0f;  // linear damping: each step the velocity is divided by (1 + drag × step)
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  bool freezeRotation = false;  // contacts and torques never turn the body

  // World-space linear velocity in units per second.
  Vector3 velocity() const;
  void SetVelocity(const Vector3& v);
  // World-space angular velocity in radians per second.
  Vector3 angularVelocity() const;
  void SetAngularVelocity(const Vector3& w);

  void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  // A force given in the body's own axes.
  void AddRelativeForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
  // A push away from `position`: full strength at the centre, falling off linearly to nothing at `radius`
  // (measured to the nearest point of the body's colliders; radius 0 = full strength at any distance). The
  // direction is taken from a centre `upwardsModifier` units lower, which lifts what it pushes.
  void AddExplosionForce(float explosionForce, const Vector3& position, float radius,
                         float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);

  // The body's pose after the last step (the transform's, unless game code moved it since).
  Vector3 position() const;
  Quaternion rotation() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  ~Rigidbody() override;

 private:
  friend class physics_detail::WorldImpl;
  physics_detail::BodyRec* rec_ = nullptr;
};

// ---------------------------------------------------------------------------------------------------------------
// Colliders

enum class ColliderShape : uint8_t { Box, Sphere, Capsule };

// Base of the collider kinds (test the kind with dynamic_cast<BoxCollider*>). A collider belongs to the
// nearest Rigidbody on its object or above it; without one it is static. Deactivating or destroying its
// object (or disabling the component) takes it out of the world at once. Fields are read when the collider is
// enabled and at the start of every step (queries see them from then on).
class Collider : public Component {
 public:
  Vector3 center{0.0f};  // in the object's local space
  bool isTrigger = false;

  ColliderShape shape() const { return shape_; }
  // The body this collider moves with, or null for a static collider.
  Rigidbody* attachedRigidbody() const;
  // World-space box around the collider, from its fields and transform now.
  Bounds bounds() const;
  // The point of the collider nearest to `point` (the point itself when inside).
  Vector3 ClosestPoint(const Vector3& point) const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  ~Collider() override;

 protected:
  explicit Collider(ColliderShape shape) : shape_(shape) {}

 private:
  friend class physics_detail::WorldImpl;
  ColliderShape shape_;
  physics_detail::ColliderRec* rec_ = nullptr;
};

class BoxCollider final : public Collider {
 public:
  BoxCollider() : Collider(ColliderShape::Box) {}
  Vector3 size{1.0f};
};

class SphereCollider final : public Collider {
 public:
  SphereCollider() : Collider(ColliderShape::Sphere) {}
  float radius = 0.5f;
};

class CapsuleCollider final : public Collider {
 public:
  CapsuleCollider() : Collider(ColliderShape::Capsule) {}
  float radius = 0.5f;
  float height = 2.0f;  // end to end, caps included
  int direction = 1;    // axis: 0 = X, 1 = Y, 2 = Z
};

// ---------------------------------------------------------------------------------------------------------------
// Events and query results (pointers are valid during the call that hands them out)

struct ContactPoint {
  Vector3 point{0.0f};
  Vector3 normal{0.0f};     // points from the other collider towards this one
  float separation = 0.0f;  // negative when penetrating
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

// What OnCollisionEnter/OnCollisionExit receive, seen from the receiving side: `collider`, `rigidbody`,
// `gameObject` are the other side's. Exit events carry no contacts.
struct Collision {
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // null when the other side is static
  GameObject* gameObject = nullptr;
  Transform* transform = nullptr;
  std::vector<ContactPoint> contacts;
  Vector3 relativeVelocity{0.0f};  // the other side's velocity minus this side's, before the contact

  int contactCount() const { return static_cast<int>(contacts.size()); }
  const ContactPoint& GetContact(int i) const { return contacts[static_cast<size_t>(i)]; }
};

struct RaycastHit {
  Collider* collider = nullptr;    // the collider hit: collider->gameObject() is the object it sits on
  Rigidbody* rigidbody = nullptr;  // its body, or null
  Transform* transform = nullptr;  // the body's transform, or the collider's when it is static
  Vector3 point{0.0f};
  Vector3 normal{0.0f};
  float distance = 0.0f;
};

// ---------------------------------------------------------------------------------------------------------------
// Queries and settings

// Queries see the world as of the last physics step (and colliders enabled since, where they were enabled);
// call SyncTransforms() first to see transforms and collider fields changed in between. A ray that starts
// inside a collider does not hit that collider.
class Physics {
 public:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();
  static constexpr int kAllLayers = -1;
  static constexpr int kDefaultRaycastLayers = ~(1 << Layers::kIgnoreRaycast);

  // The nearest hit within `maxDistance` among colliders on layers in `mask`.
  static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                      float maxDistance = kInfinity, LayerMask mask = kDefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = kInfinity,
                      LayerMask mask = kDefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                      LayerMask mask = kDefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Every collider the ray hits (one hit per collider), nearest first.
  static std::vector<RaycastHit> RaycastAll(
      const Vector3& origin, const Vector3& direction, float maxDistance = kInfinity,
      LayerMask mask = kDefaultRaycastLayers,
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Every collider touching the sphere. The handles read null for colliders destroyed since.
  static std::vector<Ref<Collider>> OverlapSphere(
      const Vector3& center, float radius, LayerMask mask = kAllLayers,
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // The same into a caller's vector (cleared first); returns the count.
  static int OverlapSphereNonAlloc(const Vector3& center, float radius, std::vector<Ref<Collider>>& results,
                                   LayerMask mask = kAllLayers,
                                   QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool CheckSphere(const Vector3& center, float radius, LayerMask mask = kAllLayers,
                          QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  // No contacts and no events between these two colliders while both exist (kept across deactivation).
  static void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
  static bool GetIgnoreCollision(const Collider& a, const Collider& b);
  // No contacts and no events between colliders on these layers (process-wide, like the layer names).
  static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layerA, int layerB);

  static Vector3 gravity();
  static void SetGravity(const Vector3& g);
  static bool queriesHitTriggers();
  static void SetQueriesHitTriggers(bool hit);

  // Pushes transforms and collider fields changed since the last step into the world now.
  static void SyncTransforms();
  // Restores gravity, trigger queries and the layer collision matrix to their defaults (tests).
  static void ResetSettings();
};

// The physics module of one engine: Engine::GetSubsystem<PhysicsWorld>(). Its FixedStep syncs bodies with
// their transforms, steps the simulation, writes poses back, then delivers the step's trigger and contact
// events.
class PhysicsWorld final : public Subsystem {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  void FixedStep(float step) override;

  struct Stats {
    int bodies = 0;           // enabled rigid bodies
    int colliders = 0;        // enabled colliders
    int touchingPairs = 0;    // trigger and contact pairs after the last step
    int broadphasePairs = 0;  // object pairs whose boxes overlap
    long long steps = 0;
    long long libraryAllocations = 0;  // heap allocations made inside the physics library so far (all worlds)
  };
  Stats stats() const;
  physics_detail::WorldImpl& impl() { return *impl_; }

 private:
  std::unique_ptr<physics_detail::WorldImpl> impl_;
};

}  // namespace engine
