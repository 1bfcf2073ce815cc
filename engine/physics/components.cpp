/*
 * Connects the physics components and the static Physics calls to the WorldImpl owned by the
 * PhysicsWorld subsystem. Enabling a component or changing its motion fetches the world directly,
 * while the disable, destroy and destructor paths only look for one that already exists.
 * Continuous forces collect on the body's record as accelerations, whereas impulses and velocity
 * changes go straight into the Bullet body. Queries turn their trigger option into a yes or no,
 * pass the rest through to the world, and answer false or empty when no engine runs.
 */
#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/world.h"

namespace engine {

using physics_detail::FromBt;
using physics_detail::ToBt;
using physics_detail::WorldImpl;

namespace {

// Needs a current engine: unlike FindWorld(), it calls Engine::Current() without testing Exists()
// first.
WorldImpl& World() {
  return Engine::Current().GetSubsystem<PhysicsWorld>().impl();
}

// The world when one exists (teardown paths must not create one).
WorldImpl* FindWorld() {
  if (!Engine::Exists()) return nullptr;
  PhysicsWorld* w = Engine::Current().FindSubsystem<PhysicsWorld>();
  return w ? &w->impl() : nullptr;
}

// Queries outside a running engine answer nothing.
WorldImpl* QueryWorld() {
  // Tested before World() is reached, because that helper assumes an engine. Callers get null and
  // must turn it into an empty answer.
  if (!Engine::Exists()) {
    Log::Error("Physics queries need a running engine");
    return nullptr;
  }
  return &World();
}

// The global flag is read at each call, so a change through SetQueriesHitTriggers() applies from
// the next query on. Ignore matches neither test and gives false.
bool HitsTriggers(QueryTriggerInteraction q) {
  return q == QueryTriggerInteraction::Collide ||
         (q == QueryTriggerInteraction::UseGlobal && Physics::queriesHitTriggers());
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Rigidbody

void Rigidbody::OnEnable() {
  World().EnableBody(*this);
}

void Rigidbody::OnDisable() {
  if (WorldImpl* w = FindWorld()) w->DisableBody(*this);
}

void Rigidbody::OnDestroy() {
  if (WorldImpl* w = FindWorld()) w->ReleaseBody(*this);
}

// A component without a record has nothing to give back, so the world is not even looked up.
// FindWorld() is used because the component may be destroyed after the engine is gone.
Rigidbody::~Rigidbody() {
  if (!rec_) return;
  if (WorldImpl* w = FindWorld()) w->ReleaseBody(*this);
}

// Reads the Bullet body directly, so an Impulse shows at once, while a pending ForceMode::Force
// does not: that one still waits in the record's acceleration.
Vector3 Rigidbody::velocity() const {
  return rec_ ? FromBt(rec_->body.getLinearVelocity()) : Vector3(0.0f);
}

// Goes through EnsureBody() instead of rec_, so the caller need not check for a record first.
void Rigidbody::SetVelocity(const Vector3& v) {
  World().EnsureBody(*this).body.setLinearVelocity(ToBt(v));
}

Vector3 Rigidbody::angularVelocity() const {
  return rec_ ? FromBt(rec_->body.getAngularVelocity()) : Vector3(0.0f);
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
  // With freezeRotation set, zero is written instead of skipping the call, so a spin the body
  // already had is cleared.
  World().EnsureBody(*this).body.setAngularVelocity(ToBt(freezeRotation ? Vector3(0.0f) : w));
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
  // Returns before EnsureBody(), so a push on a kinematic body is dropped and not stored for a
  // later switch to dynamic.
  if (isKinematic) return;
  physics_detail::BodyRec& b = World().EnsureBody(*this);
  // The mass is read now: changing the field afterwards does not rescale acceleration that has
  // already been added up.
  float m = physics_detail::EffectiveMass(mass);
  // With an effective mass of 2 and a force of 10 along X, Force adds 5 to the pending
  // acceleration and Impulse adds 5 to the velocity at once. Acceleration and VelocityChange use
  // the full 10 in the same two places.
  switch (mode) {
    case ForceMode::Force:
      b.acceleration += force / m;
      break;
    case ForceMode::Acceleration:
      b.acceleration += force;
      break;
    case ForceMode::Impulse:
      b.body.setLinearVelocity(b.body.getLinearVelocity() + ToBt(force / m));
      break;
    case ForceMode::VelocityChange:
      b.body.setLinearVelocity(b.body.getLinearVelocity() + ToBt(force));
      break;
  }
}

void Rigidbody::AddRelativeForce(const Vector3& force, ForceMode mode) {
  // The local axes are those of the transform now, not of the simulated pose that rotation() may
  // return.
  AddForce(physics_detail::WorldPose(transform()).rotation * force, mode);
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
  if (isKinematic || freezeRotation) return;
  physics_detail::BodyRec& b = World().EnsureBody(*this);
  // The inverse inertia plays the part that 1 / mass plays in AddForce(), but it depends on
  // orientation. A Force torque is converted with the tensor as it stands at this call, and only
  // the resulting acceleration is stored.
  auto byInertia = [&](const Vector3& t) { return FromBt(b.body.getInvInertiaTensorWorld() * ToBt(t)); };
  switch (mode) {
    case ForceMode::Force:
      b.angularAcceleration += byInertia(torque);
      break;
    case ForceMode::Acceleration:
      b.angularAcceleration += torque;
      break;
    case ForceMode::Impulse:
      b.body.setAngularVelocity(b.body.getAngularVelocity() + ToBt(byInertia(torque)));
      break;
    case ForceMode::VelocityChange:
      b.body.setAngularVelocity(b.body.getAngularVelocity() + ToBt(torque));
      break;
  }
}

void Rigidbody::AddRelativeTorque(const Vector3& torque, ForceMode mode) {
  AddTorque(physics_detail::WorldPose(transform()).rotation * torque, mode);
}

void Rigidbody::AddExplosionForce(float explosionForce, const Vector3& position, float radius,
                                  float upwardsModifier, ForceMode mode) {
  if (isKinematic) return;
  // The direction of the push is taken from the transform's position even when the distance below
  // comes from a collider's surface.
  Vector3 center = physics_detail::WorldPose(transform()).position;
  float distance = glm::distance(center, position);
  // Without an enabled record there are no shapes to measure, and the distance to the transform's
  // position stands.
  if (rec_ && rec_->enabled) {
    // Measured to the nearest point of the body, so that a large body reaching into the blast is pushed.
    WorldImpl& w = World();
    bool any = false;
    float nearest = 0.0f;
    for (const auto* list : {&rec_->solids, &rec_->triggers}) {
      for (const physics_detail::ColliderRec* r : *list) {
        float d = glm::distance(physics_detail::ClosestPointOn(w.CurrentShape(*r), position), position);
        // The first shape sets the value outright; taking the minimum with the initial 0 would
        // make every body count as touching the centre.
        nearest = any ? std::min(nearest, d) : d;
        any = true;
      }
    }
    if (any) distance = nearest;
  }
  // Beyond the radius the scale would turn negative and pull the body inwards. A radius of zero or
  // less switches both the limit and the falloff off.
  if (radius > 0.0f && distance > radius) return;
  // With radius 10 and the nearest point 4 away, the scale is 0.6, so an explosionForce of 500
  // pushes with 300.
  float scale = radius > 0.0f ? 1.0f - distance / radius : 1.0f;
  // For a blast at the origin, a body at (3, 0, 0) and a modifier of 4, the push starts from (0,
  // -4, 0) and points along (0.6, 0.8, 0).
  Vector3 from = position - Vector3(0.0f, upwardsModifier, 0.0f);
  Vector3 dir = math::Normalized(center - from);
  // A body exactly on the lowered centre has no direction of its own, so it is pushed straight up.
  if (dir == Vector3(0.0f)) dir = Vector3(0.0f, 1.0f, 0.0f);
  AddForce(dir * (explosionForce * scale), mode);
}

Vector3 Rigidbody::position() const {
  // An enabled body answers with the simulated pose; a disabled or unregistered one falls back to
  // the transform. rotation() follows the same rule.
  if (rec_ && rec_->enabled) return rec_->simPosition;
  return physics_detail::WorldPose(transform()).position;
}

Quaternion Rigidbody::rotation() const {
  if (rec_ && rec_->enabled) return rec_->simRotation;
  return physics_detail::WorldPose(transform()).rotation;
}

// ---------------------------------------------------------------------------------------------------------------
// Collider

void Collider::OnEnable() {
  World().EnableCollider(*this);
}

void Collider::OnDisable() {
  if (WorldImpl* w = FindWorld()) w->DisableCollider(*this);
}

void Collider::OnDestroy() {
  if (WorldImpl* w = FindWorld()) w->ReleaseCollider(*this);
}

Collider::~Collider() {
  if (!rec_) return;
  if (WorldImpl* w = FindWorld()) w->ReleaseCollider(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
  WorldImpl* w = FindWorld();
  return w ? w->AttachedBody(*this) : nullptr;
}

// Built from the fields and the transform alone, so it needs neither a world nor a record and also
// works on a disabled collider.
Bounds Collider::bounds() const {
  return physics_detail::BoundsOf(physics_detail::ShapeAt(*this, physics_detail::WorldPose(transform())));
}

Vector3 Collider::ClosestPoint(const Vector3& point) const {
  return physics_detail::ClosestPointOn(
      physics_detail::ShapeAt(*this, physics_detail::WorldPose(transform())), point);
}

// ---------------------------------------------------------------------------------------------------------------
// Physics

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      LayerMask mask, QueryTriggerInteraction triggers) {
  WorldImpl* w = QueryWorld();
  // One world call serves both forms: here a single hit is filled and no list is given, while
  // RaycastAll() passes a list and no single hit.
  return w && w->Raycast(origin, direction, maxDistance, mask, HitsTriggers(triggers), &hit, nullptr);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, LayerMask mask,
                      QueryTriggerInteraction triggers) {
  RaycastHit hit;
  return Raycast(origin, direction, hit, maxDistance, mask, triggers);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, LayerMask mask,
                      QueryTriggerInteraction triggers) {
  return Raycast(ray.origin, ray.direction, hit, maxDistance, mask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction,
                                            float maxDistance, LayerMask mask,
                                            QueryTriggerInteraction triggers) {
  std::vector<RaycastHit> hits;
  if (WorldImpl* w = QueryWorld())
    w->Raycast(origin, direction, maxDistance, mask, HitsTriggers(triggers), nullptr, &hits);
  return hits;
}

std::vector<Ref<Collider>> Physics::OverlapSphere(const Vector3& center, float radius, LayerMask mask,
                                                  QueryTriggerInteraction triggers) {
  std::vector<Ref<Collider>> out;
  OverlapSphereNonAlloc(center, radius, out, mask, triggers);
  return out;
}

int Physics::OverlapSphereNonAlloc(const Vector3& center, float radius, std::vector<Ref<Collider>>& results,
                                   LayerMask mask, QueryTriggerInteraction triggers) {
  // Cleared before the world is looked up, so a failed lookup leaves an empty vector and a count
  // of 0, not the results of an earlier call.
  results.clear();
  if (WorldImpl* w = QueryWorld()) w->OverlapSphere(center, radius, mask, HitsTriggers(triggers), &results);
  return static_cast<int>(results.size());
}

bool Physics::CheckSphere(const Vector3& center, float radius, LayerMask mask,
                          QueryTriggerInteraction triggers) {
  WorldImpl* w = QueryWorld();
  // No result list is passed, as only the yes or no answer matters.
  return w && w->OverlapSphere(center, radius, mask, HitsTriggers(triggers), nullptr);
}

void Physics::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
  if (WorldImpl* w = QueryWorld()) w->SetIgnore(a, b, ignore);
}

bool Physics::GetIgnoreCollision(const Collider& a, const Collider& b) {
  // FindWorld() keeps this check silent without an engine, where QueryWorld() would log an error.
  WorldImpl* w = FindWorld();
  return w && w->IsIgnored(a, b);
}

void Physics::SyncTransforms() {
  if (WorldImpl* w = QueryWorld()) w->SyncTransforms();
}

// ---------------------------------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<WorldImpl>()) {}
// Defined here because destroying the unique_ptr needs the full WorldImpl type, which the public
// header only declares.
PhysicsWorld::~PhysicsWorld() = default;
void PhysicsWorld::FixedStep(float step) {
  impl_->Step(step);
}
PhysicsWorld::Stats PhysicsWorld::stats() const {
  return impl_->stats();
}

}  // namespace engine
