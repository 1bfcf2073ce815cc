// The Bullet side of engine/physics: the records behind Collider and Rigidbody, the stepping world and its
// events. Included by the module's .cpp files only.
#pragma once

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/physics/geometry.h"
#include "engine/physics/physics.h"

namespace engine::physics_detail {

class DynamicsWorld;

inline btVector3 ToBt(const Vector3& v) {
  return btVector3(v.x, v.y, v.z);
}
inline Vector3 FromBt(const btVector3& v) {
  return Vector3(v.x(), v.y(), v.z());
}
inline btQuaternion ToBt(const Quaternion& q) {
  return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Quaternion FromBt(const btQuaternion& q) {
  return Quaternion(q.w(), q.x(), q.y(), q.z());
}
// Mass used for a body whose mass field is zero, negative or not a number.
inline float EffectiveMass(float m) {
  return m > 1e-4f ? m : 1e-4f;
}

// Process-wide settings behind Physics:: (like the layer names, they outlive any one engine).
struct Settings {
  Vector3 gravity{0.0f, -9.81f, 0.0f};
  bool queriesHitTriggers = true;
  uint32_t layerCollides[Layers::kCount];  // bit b of row a: layers a and b meet
  uint64_t matrixStamp = 1;
  Settings();
  bool LayersCollide(int a, int b) const {
    return a >= 0 && b >= 0 && a < Layers::kCount && b < Layers::kCount && (layerCollides[a] >> b & 1u) != 0;
  }
};
Settings& GlobalSettings();

// What a Bullet collision object stands for (its user pointer).
struct Proxy {
  enum Kind : uint8_t { kCollider, kBody } kind = kCollider;
  bool parked = false;
  int parkSlot = -1;
  // The box the broadphase holds: fattened along the motion, so that most steps need no update.
  bool fatValid = false;
  btVector3 fatLo{0, 0, 0}, fatHi{0, 0, 0};
  // The tight box of this step's collision phase (shape now and along the motion): moving objects only.
  long long tightStep = -1;
  btVector3 tightLo{0, 0, 0}, tightHi{0, 0, 0};
  ColliderRec* collider = nullptr;  // kCollider: a static collider or a trigger that follows its body
  BodyRec* body = nullptr;          // kBody: the body; its compound holds the solid colliders
};

// How a collider is in the world: not at all, as its own static object, as a child of its body's compound
// (solid), or as its own object that follows its body (trigger).
enum class Mode : uint8_t { Off, Static, Solid, Trigger };

struct ColliderRec {
  explicit ColliderRec(Collider* c) : comp(c), transform(&c->transform()), shapeType(c->shape()) {
    proxy.collider = this;
  }
  Collider* comp;
  Transform* transform;  // the component's, kept to save the walk through its object
  ColliderShape shapeType;
  Mode mode = Mode::Off;
  uint32_t serial = 0;  // new each time the collider enters the world; 0 while it is out
  BodyRec* body = nullptr;
  int child = -1;  // index in the body's compound (Solid)
  int activeIndex = -1;
  Proxy proxy;
  btCollisionObject object;  // Static and Trigger
  bool objectAdded = false;
  std::unique_ptr<btConvexShape> shape;

  // What the Bullet shape and pose were built from.
  Vector3 builtSize{0.0f}, builtScale{-1.0f}, builtCenter{0.0f};
  float builtRadius = 0.0f, builtHeight = 0.0f;
  int builtDirection = -1;
  bool builtTrigger = false;
  int layer = 0;
  const Transform* parent = nullptr;  // the object's parent when it entered the world

  Pose pose;         // Static: the object's world pose; attached: its pose relative to the body
  WorldShape world;  // Static: the shape in the world; attached: relative to the body
  float minExtent = 0.0f;
  long long sweepStep = -1;  // the step in which this collider moves far enough to be swept
  WorldShape stepShape;      // CurrentShape during the collision phase of step `stepShapeStamp`, and its box
  Bounds stepBounds;
  long long stepShapeStamp = -1;
};

struct BodyRec {
  explicit BodyRec(Rigidbody* r);
  Rigidbody* comp;
  Transform* transform;
  btCompoundShape compound{false};
  btRigidBody body;
  Proxy proxy;
  bool added = false;    // in the Bullet world (perhaps parked)
  bool enabled = false;  // the component is enabled on an active object
  int activeIndex = -1;
  std::vector<ColliderRec*> solids;  // index = compound child index
  std::vector<ColliderRec*> triggers;

  // Applied settings.
  float mass = -1.0f, drag = -1.0f, angularDrag = -1.0f, dampingStep = -1.0f;
  bool kinematic = false, gravityOn = false, freezeRotation = false;
  Vector3 gravityApplied{0.0f};
  float linearFactor = 1.0f, angularFactor = 1.0f;  // velocity kept per step after drag
  bool massDirty = true;
  // Simulated by Bullet: enabled, with solid colliders. Other bodies are moved by the step itself.
  bool simulated = false;

  // The pose Bullet has for the body (kept here to save reading it back from a matrix).
  Vector3 simPosition{0.0f};
  Quaternion simRotation{1.0f, 0.0f, 0.0f, 0.0f};
  // The transform pose the body last agreed with, and the object's world scale then.
  Vector3 syncedPosition{0.0f};
  Quaternion syncedRotation{1.0f, 0.0f, 0.0f, 0.0f};
  Vector3 worldScale{1.0f};
  bool teleported = false;  // since the last query refresh

  Vector3 acceleration{0.0f};  // continuous forces and torques until the next step
  Vector3 angularAcceleration{0.0f};

  Vector3 motion{0.0f};  // predicted for this step
  long long fastStep = -1;
  float minExtent = 0.0f;
};

enum class PairType : uint8_t { None, Trigger, Collision };

// A touching collider pair found in a step; one per contact point, so a pair may appear several times.
struct Candidate {
  uint64_t key;
  ColliderRec* a;  // lower serial
  ColliderRec* b;
  PairType type;
  int contact;  // index in contacts_, -1 for a swept overlap
  Vector3 velocityA, velocityB;
};

struct ContactData {
  Vector3 point;
  Vector3 normal;  // towards the pair's `a`
  float separation;
};

struct PairState {
  uint64_t key;
  Ref<Collider> a, b;
  PairType type;
  int first, last;  // candidate range (this step only)
};

struct Event {
  enum Kind : uint8_t { kTriggerEnter, kTriggerExit, kCollisionEnter, kCollisionExit } kind;
  uint64_t key;
  Ref<Collider> a, b;
  int first = 0, last = 0;
};

class WorldImpl {
 public:
  WorldImpl();
  ~WorldImpl();

  // Components.
  void EnableCollider(Collider& c);
  void DisableCollider(Collider& c);
  void ReleaseCollider(Collider& c);
  BodyRec& EnsureBody(Rigidbody& rb);
  void EnableBody(Rigidbody& rb);
  void DisableBody(Rigidbody& rb);
  void ReleaseBody(Rigidbody& rb);
  Rigidbody* AttachedBody(const Collider& c) const;
  // The collider's shape in the world as the simulation has it.
  WorldShape CurrentShape(const ColliderRec& r) const;

  // Stepping.
  void Step(float dt);
  void SyncTransforms();
  void PrepareQueries();

  // Queries.
  bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, LayerMask mask,
               bool triggers, RaycastHit* closest, std::vector<RaycastHit>* all);
  bool OverlapSphere(const Vector3& center, float radius, LayerMask mask, bool triggers,
                     std::vector<Ref<Collider>>* out);

  void SetIgnore(Collider& a, Collider& b, bool ignore);
  bool IsIgnored(const Collider& a, const Collider& b) const;

  // Called by the dynamics world inside a step and by the pair filter.
  void Detect(DynamicsWorld& w);
  bool NeedsPair(const Proxy& p0, const Proxy& p1) const;
  // The broadphase box of a moving object: its shape now and along this step's motion, with room ahead.
  void UpdateAabb(btCollisionObject& o, Proxy& p);
  // Runs before Bullet's narrowphase for each pair: pairs apart or out of the world are settled here, trigger
  // pairs with a sphere on one side tested exactly. Returns false to leave the pair to Bullet.
  bool TestTriggerPair(btBroadphasePair& pair);

  PhysicsWorld::Stats stats() const;

 private:
  void Register(ColliderRec& r);
  void Unregister(ColliderRec& r);
  BodyRec* FindOwner(const Collider& c) const;
  Rigidbody* FindOwnerComponent(const Collider& c) const;
  WorldShape BuildShape(ColliderRec& r, const Pose& pose);
  WorldShape Reshape(ColliderRec& r, const Pose& pose);
  bool ShapeChanged(const ColliderRec& r, const Pose& pose) const;
  void AddSolid(BodyRec& b, ColliderRec& r);
  void RemoveSolid(BodyRec& b, ColliderRec& r);
  void SetSimulated(BodyRec& b, bool simulated);
  void PlaceBody(BodyRec& b, const Vector3& position, const Quaternion& rotation);
  void UpdateBodyShape(BodyRec& b);
  void UpdateBodyMass(BodyRec& b);
  void ApplyBodySettings(BodyRec& b, float dt);
  void ApplyKinematicFlags(BodyRec& b);
  void UpdateMinExtent(BodyRec& b);
  bool IsFast(const Proxy& p) const;
  const WorldShape& DetectShape(ColliderRec& r) {
    if (r.stepShapeStamp != stepCount_) FillDetectShape(r);
    return r.stepShape;
  }
  void FillDetectShape(ColliderRec& r);
  bool IsSphereTriggerPair(const Proxy& p0, const Proxy& p1) const;
  void AddObject(btCollisionObject& o, Proxy& p, bool& added, int activation);
  void Park(btCollisionObject& o, Proxy& p);
  void FlushParking();
  void ForgetParking(const btCollisionObject& o);
  void Unpark(btCollisionObject& o, Proxy& p, int activation);
  void RefreshPairs(btCollisionObject& o);
  void RefreshPairsOf(ColliderRec& r);
  void RefreshAllPairs();
  void SyncAll(float dt, bool forStep);
  void SyncBody(BodyRec& b, float dt, bool forStep);
  // Returns false when the collider had to be placed again (the active list changed).
  bool SyncCollider(ColliderRec& r);
  void PlaceAttachedObject(ColliderRec& r);
  void WriteBack(float dt);
  void FlushPending();
  void ResyncSubtree(Transform& t, BodyRec& b);
  PairType Rule(const ColliderRec& a, const ColliderRec& b) const;
  ColliderRec* ChildOf(const Proxy& p, int index) const;
  void AddCandidate(ColliderRec* c0, ColliderRec* c1, PairType t, const ContactData* contact);
  void Sweep();
  void SweepPair(const Proxy& fast, const Proxy& other, btCollisionObject* otherObject);
  void Diff();
  void Dispatch();
  void Deliver(const Event& e, bool sideA);
  bool StillValid(const Event& e) const;
  void Purge(const Collider& c);
  btTransform ShapeTransform(const ColliderRec& r) const;
  static bool AtBodyOrigin(const ColliderRec& r);
  Vector3 BodyVelocity(const ColliderRec& r) const;

  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btOverlapFilterCallback> filter_;
  std::unique_ptr<DynamicsWorld> world_;

  std::unordered_set<ColliderRec*> allColliders_;
  std::unordered_set<BodyRec*> allBodies_;
  std::vector<ColliderRec*> colliders_;  // in the world
  std::vector<BodyRec*> bodies_;         // enabled
  std::vector<Ref<Collider>> pending_;   // colliders whose body went away: placed again before the next use
  std::vector<std::pair<btCollisionObject*, Proxy*>> toPark_;  // parked, to be moved away at the next step
  uint32_t nextSerial_ = 1;
  int nextParkSlot_ = 0;
  long long stepCount_ = 0;
  bool posesStale_ = false;
  bool anyFast_ = false;
  bool anyFastNonSphere_ = false;
  bool detecting_ = false;
  Vector3 gravityApplied_{0.0f, -9.81f, 0.0f};
  uint64_t matrixStamp_ = 0;
  const Settings* settings_ = &GlobalSettings();

  // Pairs of collider handle indices, sorted: a flat list with room made once, so the shots that ignore their
  // shooter when they first fly add no heap node.
  std::vector<uint64_t> ignored_;
  bool Ignored(uint64_t key) const { return std::binary_search(ignored_.begin(), ignored_.end(), key); }

  std::vector<Candidate> candidates_;
  std::vector<ContactData> contacts_;
  std::vector<PairState> current_, previous_;
  std::vector<Event> events_, enters_;
  std::vector<BodyRec*> fastBodies_;
  std::vector<const btPersistentManifold*> predictive_;
  Collision scratch_;
};

}  // namespace engine::physics_detail
