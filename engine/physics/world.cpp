#include "engine/physics/world.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <LinearMath/btTransformUtil.h>

#include "engine/core/log.h"

namespace engine::physics_detail {

void InstallBulletAllocator();  // bullet_memory.cpp

namespace {

// Before main, ahead of any world or shape: every block the library frees was then given out by it.
const bool kBulletAllocatorInstalled = (InstallBulletAllocator(), true);

constexpr float kMinDimension = 1e-4f;
// Bullet pads every broadphase box by its contact breaking threshold; swept boxes get the same padding.
constexpr float kAabbPadding = 0.02f;
// How many steps of motion a moving object's broadphase box reaches ahead.
constexpr float kLookAhead = 5.0f;

const Proxy* ProxyOf(const btCollisionObject* o) {
  return static_cast<const Proxy*>(o->getUserPointer());
}

bool SamePose(const Pose& a, const Pose& b) {
  return a.position == b.position && a.rotation == b.rotation && a.scale == b.scale;
}

btTransform ToTransform(const WorldShape& s) {
  return btTransform(ToBt(s.rotation), ToBt(s.center));
}

// Each parked object's own box, far away (a pooled object coming back keeps its handle and allocates
// nothing).
void ParkBox(int slot, btVector3& lo, btVector3& hi) {
  float x = 1.0e6f + static_cast<float>(slot % 1024) * 4.0f;
  float z = 1.0e6f + static_cast<float>(slot / 1024) * 4.0f;
  lo = btVector3(x, 1.0e6f, z);
  hi = btVector3(x + 1.0f, 1.0e6f + 1.0f, z + 1.0f);
}

uint64_t IgnoreKey(const Collider& a, const Collider& b) {
  uint32_t x = a.handleIndex(), y = b.handleIndex();
  return x < y ? (uint64_t{x} << 32 | y) : (uint64_t{y} << 32 | x);
}

uint64_t PairKey(uint32_t a, uint32_t b) {
  return a < b ? (uint64_t{a} << 32 | b) : (uint64_t{b} << 32 | a);
}

// Bullet's allocations go through malloc either way; counting them shows whether a step allocates.
long long g_libraryAllocations = 0;
void* CountingAlloc(size_t size) {
  ++g_libraryAllocations;
  return std::malloc(size);
}
void CountingFree(void* p) {
  std::free(p);
}

class PairFilter final : public btOverlapFilterCallback {
 public:
  explicit PairFilter(const WorldImpl& w) : w_(w) {}
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
    const Proxy* pa = ProxyOf(static_cast<btCollisionObject*>(a->m_clientObject));
    const Proxy* pb = ProxyOf(static_cast<btCollisionObject*>(b->m_clientObject));
    return pa && pb && w_.NeedsPair(*pa, *pb);
  }

 private:
  const WorldImpl& w_;
};

struct SweepResult final : btCollisionWorld::ConvexResultCallback {
  bool hit = false;
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
    hit = true;
    m_closestHitFraction = r.m_hitFraction;
    return r.m_hitFraction;
  }
};

// The colliders a Bullet object stands for.
struct ColliderList {
  ColliderRec* const* items;
  size_t count;
};

ColliderList CollidersOf(const Proxy& p) {
  if (p.kind == Proxy::kCollider) return {&p.collider, 1};
  return {p.body->solids.data(), p.body->solids.size()};
}

}  // namespace

class Dispatcher final : public btCollisionDispatcher {
 public:
  Dispatcher(btCollisionConfiguration* config, WorldImpl& owner)
      : btCollisionDispatcher(config), owner_(owner) {
    setNearCallback(&Dispatcher::Near);
  }

 private:
  static void Near(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
    if (static_cast<Dispatcher&>(d).owner_.TestTriggerPair(pair)) return;
    btCollisionDispatcher::defaultNearCallback(pair, d, info);
  }
  WorldImpl& owner_;
};

// ---------------------------------------------------------------------------------------------------------------
// The Bullet world with our collision phase: swept boxes for fast triggers, then pairs, then contact
// collection (before the solver, so that ignored contacts can be dropped).

class DynamicsWorld final : public btDiscreteDynamicsWorld {
 public:
  DynamicsWorld(WorldImpl& owner, btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s,
                btCollisionConfiguration* c)
      : btDiscreteDynamicsWorld(d, b, s, c), owner_(owner) {}

  void performDiscreteCollisionDetection() override { owner_.Detect(*this); }

  void updateAabbs() override {
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
      btCollisionObject* o = m_collisionObjects[i];
      if (!o->isActive()) continue;
      auto* p = static_cast<Proxy*>(o->getUserPointer());
      if (p) {
        owner_.UpdateAabb(*o, *p);
      } else {
        updateSingleAabb(o);
      }
    }
  }

  void DispatchPairs() {
    m_dispatcher1->dispatchAllCollisionPairs(m_broadphasePairCache->getOverlappingPairCache(),
                                             getDispatchInfo(), m_dispatcher1);
  }
  const btAlignedObjectArray<btPersistentManifold*>& predictiveManifolds() const {
    return m_predictiveManifolds;
  }

 protected:
  // Kinematic bodies get their pose and velocity from the step itself, not from a motion state.
  void saveKinematicState(btScalar) override {}

 private:
  WorldImpl& owner_;
};

BodyRec::BodyRec(Rigidbody* r)
    : comp(r),
      transform(&r->transform()),
      body(btRigidBody::btRigidBodyConstructionInfo(1.0f, nullptr, &compound, btVector3(1, 1, 1))) {
  proxy.kind = Proxy::kBody;
  proxy.body = this;
  body.setUserPointer(&proxy);
  // Gravity is set per body (useGravity); the world's setGravity must not overwrite it.
  body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  body.setSleepingThresholds(0.0f, 0.0f);
}

// ---------------------------------------------------------------------------------------------------------------

WorldImpl::WorldImpl() {
  static const bool counting = [] {
    btAlignedAllocSetCustom(CountingAlloc, CountingFree);
    return true;
  }();
  (void)counting;
  btDefaultCollisionConstructionInfo info;
  // A fight keeps a handful of manifolds (bullets are triggers); 256 covers a crowded scene many times over,
  // and past the pool Bullet takes them from the heap. 8192 of each would hold about 9 MB for nothing.
  info.m_defaultMaxPersistentManifoldPoolSize = 256;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
  config_ = std::make_unique<btDefaultCollisionConfiguration>(info);
  dispatcher_ = std::make_unique<Dispatcher>(config_.get(), *this);
  broadphase_ = std::make_unique<btDbvtBroadphase>();
  // Most objects move every step: one pass over the moving tree per step finds pairs more cheaply than a
  // search per moved object.
  broadphase_->m_deferedcollide = false;
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  filter_ = std::make_unique<PairFilter>(*this);
  broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(filter_.get());
  world_ = std::make_unique<DynamicsWorld>(*this, dispatcher_.get(), broadphase_.get(), solver_.get(),
                                           config_.get());
  // Static boxes are updated when they move; the rest each step.
  world_->setForceUpdateAllAabbs(false);
  gravityApplied_ = GlobalSettings().gravity;
  world_->setGravity(ToBt(gravityApplied_));
  matrixStamp_ = GlobalSettings().matrixStamp;
  // Room for a busy fight's contacts from the start, so the first crowded step does not allocate.
  candidates_.reserve(512);
  current_.reserve(256);
  previous_.reserve(256);
  events_.reserve(128);
  enters_.reserve(128);
  contacts_.reserve(256);
  ignored_.reserve(1024);
  colliders_.reserve(512);
  bodies_.reserve(256);
  fastBodies_.reserve(256);
}

WorldImpl::~WorldImpl() {
  for (BodyRec* b : allBodies_) {
    if (b->added) world_->removeRigidBody(&b->body);
  }
  for (ColliderRec* r : allColliders_) {
    if (r->objectAdded) world_->removeCollisionObject(&r->object);
    r->comp->rec_ = nullptr;
  }
  for (BodyRec* b : allBodies_) {
    b->comp->rec_ = nullptr;
    delete b;
  }
  for (ColliderRec* r : allColliders_) delete r;
  world_.reset();
}

// ---------------------------------------------------------------------------------------------------------------
// Bullet objects: adding, parking, refreshing pairs

void WorldImpl::AddObject(btCollisionObject& o, Proxy& p, bool& added, int activation) {
  p.parked = false;
  o.setUserPointer(&p);
  o.forceActivationState(activation);
  if (!added) {
    world_->addCollisionObject(&o, -1, -1);
    added = true;
  } else {
    Unpark(o, p, activation);
  }
}

void WorldImpl::Park(btCollisionObject& o, Proxy& p) {
  if (p.parked) return;
  p.parked = true;
  p.fatValid = false;
  o.forceActivationState(DISABLE_SIMULATION);
  // Moved away at the next step, not now: a pooled object that comes back within the frame then costs the
  // broadphase one move instead of two. Meanwhile the pair filter and the queries pass it by.
  if (o.getBroadphaseHandle()) toPark_.emplace_back(&o, &p);
}

// Parked objects keep their broadphase handle but wait far away, where nothing meets them; their pairs are
// not searched out (that walks every pair): the broadphase drops them within a few steps, and they yield
// nothing meanwhile.
void WorldImpl::FlushParking() {
  for (auto& [o, p] : toPark_) {
    if (!p->parked) continue;
    if (p->parkSlot < 0) p->parkSlot = nextParkSlot_++;
    btVector3 lo, hi;
    ParkBox(p->parkSlot, lo, hi);
    broadphase_->setAabb(o->getBroadphaseHandle(), lo, hi, dispatcher_.get());
  }
  toPark_.clear();
}

void WorldImpl::ForgetParking(const btCollisionObject& o) {
  toPark_.erase(std::remove_if(toPark_.begin(), toPark_.end(), [&](const auto& e) { return e.first == &o; }),
                toPark_.end());
}

void WorldImpl::Unpark(btCollisionObject& o, Proxy& p, int activation) {
  p.parked = false;
  p.fatValid = false;
  o.forceActivationState(activation);
  if (activation != ISLAND_SLEEPING) {
    // A moving object: its box comes back with the next box update (before the step, or before a query), in
    // one move instead of two.
    posesStale_ = true;
    return;
  }
  btBroadphaseProxy* h = o.getBroadphaseHandle();
  if (!h) return;
  btVector3 lo, hi;
  o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
  btVector3 pad(kAabbPadding, kAabbPadding, kAabbPadding);
  // Coming from far away, the broadphase looks for this object's pairs at once.
  broadphase_->setAabb(h, lo - pad, hi + pad, dispatcher_.get());
}

// The pair filter's answer for this object changed: drop its pairs and let the broadphase find them again (a
// teleport puts it among the moving objects, whose pairs are looked for at the next step).
void WorldImpl::RefreshPairs(btCollisionObject& o) {
  btBroadphaseProxy* h = o.getBroadphaseHandle();
  Proxy* p = static_cast<Proxy*>(o.getUserPointer());
  if (!h || !p || p->parked) return;
  p->fatValid = false;
  broadphase_->getOverlappingPairCache()->cleanProxyFromPairs(h, dispatcher_.get());
  if (p->parkSlot < 0) p->parkSlot = nextParkSlot_++;
  btVector3 lo, hi;
  ParkBox(p->parkSlot, lo, hi);
  broadphase_->setAabb(h, lo, hi, dispatcher_.get());
  o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
  btVector3 pad(kAabbPadding, kAabbPadding, kAabbPadding);
  broadphase_->setAabb(h, lo - pad, hi + pad, dispatcher_.get());
}

void WorldImpl::RefreshPairsOf(ColliderRec& r) {
  switch (r.mode) {
    case Mode::Static:
    case Mode::Trigger:
      RefreshPairs(r.object);
      break;
    case Mode::Solid:
      if (r.body->simulated) RefreshPairs(r.body->body);
      break;
    case Mode::Off:
      break;
  }
}

void WorldImpl::RefreshAllPairs() {
  for (ColliderRec* r : colliders_) RefreshPairsOf(*r);
}

// ---------------------------------------------------------------------------------------------------------------
// Colliders

WorldShape WorldImpl::BuildShape(ColliderRec& r, const Pose& pose) {
  const Collider& c = *r.comp;
  WorldShape s = ShapeAt(c, pose);
  switch (c.shape()) {
    case ColliderShape::Box: {
      const auto& box = static_cast<const BoxCollider&>(c);
      r.shape = std::make_unique<btBoxShape>(ToBt(glm::max(s.halfExtents, Vector3(kMinDimension))));
      r.builtSize = box.size;
      break;
    }
    case ColliderShape::Sphere: {
      const auto& sphere = static_cast<const SphereCollider&>(c);
      r.shape = std::make_unique<btSphereShape>(std::max(s.radius, kMinDimension));
      r.builtRadius = sphere.radius;
      break;
    }
    case ColliderShape::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(c);
      float radius = std::max(s.radius, kMinDimension);
      float height = 2.0f * s.halfSegment;
      int axis = math::Clamp(cap.direction, 0, 2);
      if (axis == 0) {
        r.shape = std::make_unique<btCapsuleShapeX>(radius, height);
      } else if (axis == 2) {
        r.shape = std::make_unique<btCapsuleShapeZ>(radius, height);
      } else {
        r.shape = std::make_unique<btCapsuleShape>(radius, height);
      }
      r.builtRadius = cap.radius;
      r.builtHeight = cap.height;
      r.builtDirection = cap.direction;
      break;
    }
  }
  r.builtScale = pose.scale;
  r.builtCenter = c.center;
  r.minExtent = std::max(MinExtent(s), kMinDimension);
  return s;
}

bool WorldImpl::ShapeChanged(const ColliderRec& r, const Pose& pose) const {
  if (pose.scale != r.builtScale) return true;
  const Collider& c = *r.comp;
  switch (c.shape()) {
    case ColliderShape::Box:
      return static_cast<const BoxCollider&>(c).size != r.builtSize;
    case ColliderShape::Sphere:
      return static_cast<const SphereCollider&>(c).radius != r.builtRadius;
    case ColliderShape::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(c);
      return cap.radius != r.builtRadius || cap.height != r.builtHeight || cap.direction != r.builtDirection;
    }
  }
  return false;
}

Rigidbody* WorldImpl::FindOwnerComponent(const Collider& c) const {
  for (const Transform* t = &c.transform(); t; t = t->parent()) {
    Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>();
    if (rb && rb->alive() && rb->isActiveAndEnabled()) return rb;
  }
  return nullptr;
}

BodyRec* WorldImpl::FindOwner(const Collider& c) const {
  Rigidbody* rb = FindOwnerComponent(c);
  return rb ? rb->rec_ : nullptr;
}

Rigidbody* WorldImpl::AttachedBody(const Collider& c) const {
  if (c.rec_ && c.rec_->mode != Mode::Off) return c.rec_->body ? c.rec_->body->comp : nullptr;
  return FindOwnerComponent(c);
}

void WorldImpl::EnableCollider(Collider& c) {
  if (!c.rec_) {
    c.rec_ = new ColliderRec(&c);
    allColliders_.insert(c.rec_);
  }
  if (c.rec_->mode == Mode::Off) Register(*c.rec_);
}

void WorldImpl::DisableCollider(Collider& c) {
  if (c.rec_) Unregister(*c.rec_);
}

void WorldImpl::ReleaseCollider(Collider& c) {
  ColliderRec* r = c.rec_;
  if (!r) return;
  Unregister(*r);
  Purge(c);
  ForgetParking(r->object);
  if (r->objectAdded) world_->removeCollisionObject(&r->object);
  allColliders_.erase(r);
  delete r;
  c.rec_ = nullptr;
}

// A collider coming back (a pooled object) keeps its Bullet shape unless its size changed.
WorldShape WorldImpl::Reshape(ColliderRec& r, const Pose& pose) {
  if (!r.shape || ShapeChanged(r, pose)) return BuildShape(r, pose);
  r.builtCenter = r.comp->center;
  return ShapeAt(*r.comp, pose);
}

void WorldImpl::Register(ColliderRec& r) {
  Collider& c = *r.comp;
  r.layer = c.gameObject().layer;
  r.builtTrigger = c.isTrigger;
  r.parent = c.transform().parent();
  r.serial = nextSerial_++;
  if (nextSerial_ == 0) nextSerial_ = 1;
  r.sweepStep = -1;
  if (Rigidbody* owner = FindOwnerComponent(c)) {
    BodyRec& b = EnsureBody(*owner);
    if (!b.enabled) EnableBody(*owner);  // the collider woke up before its body
    r.body = &b;
    Pose rel;
    if (&c.transform() == &owner->transform()) {
      rel.scale = b.worldScale;
    } else {
      PoseRelativeTo(c.transform(), owner->transform(), b.worldScale, rel);
    }
    r.pose = rel;
    r.world = Reshape(r, rel);
    if (c.isTrigger) {
      r.mode = Mode::Trigger;
      b.triggers.push_back(&r);
      r.object.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                 btCollisionObject::CF_NO_CONTACT_RESPONSE);
      r.object.setCollisionShape(r.shape.get());
      PlaceAttachedObject(r);
      AddObject(r.object, r.proxy, r.objectAdded, DISABLE_DEACTIVATION);
    } else {
      r.mode = Mode::Solid;
      AddSolid(b, r);
    }
    UpdateMinExtent(b);
  } else {
    Pose wp = WorldPose(c.transform());
    r.pose = wp;
    r.world = Reshape(r, wp);
    r.mode = Mode::Static;
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    r.object.setCollisionFlags(flags);
    r.object.setCollisionShape(r.shape.get());
    r.object.setWorldTransform(ToTransform(r.world));
    AddObject(r.object, r.proxy, r.objectAdded, ISLAND_SLEEPING);
  }
  r.activeIndex = static_cast<int>(colliders_.size());
  colliders_.push_back(&r);
}

void WorldImpl::Unregister(ColliderRec& r) {
  if (r.mode == Mode::Off) return;
  BodyRec* b = r.body;
  switch (r.mode) {
    case Mode::Static:
      Park(r.object, r.proxy);
      break;
    case Mode::Trigger: {
      Park(r.object, r.proxy);
      auto& list = b->triggers;
      list.erase(std::remove(list.begin(), list.end(), &r), list.end());
      break;
    }
    case Mode::Solid:
      RemoveSolid(*b, r);
      break;
    case Mode::Off:
      break;
  }
  r.mode = Mode::Off;
  r.serial = 0;
  r.body = nullptr;
  r.sweepStep = -1;
  size_t i = static_cast<size_t>(r.activeIndex);
  colliders_[i] = colliders_.back();
  colliders_[i]->activeIndex = static_cast<int>(i);
  colliders_.pop_back();
  r.activeIndex = -1;
  if (b) UpdateMinExtent(*b);
}

void WorldImpl::PlaceAttachedObject(ColliderRec& r) {
  // The usual bullet sits at its body's origin and simply shares the body's pose.
  btTransform t = AtBodyOrigin(r) ? r.body->body.getWorldTransform() : ShapeTransform(r);
  r.object.setWorldTransform(t);
  r.object.setInterpolationWorldTransform(t);
}

WorldShape WorldImpl::CurrentShape(const ColliderRec& r) const {
  WorldShape s = r.world;
  if (r.mode == Mode::Solid || r.mode == Mode::Trigger) {
    const Quaternion& q = r.body->simRotation;
    if (AtBodyOrigin(r)) {
      s.center = r.body->simPosition;
      s.rotation = q;
    } else {
      s.center = r.body->simPosition + q * s.center;
      s.rotation = q * s.rotation;
    }
    if (s.type == ColliderShape::Capsule) s.axis = q * s.axis;
  }
  return s;
}

btTransform WorldImpl::ShapeTransform(const ColliderRec& r) const {
  return ToTransform(CurrentShape(r));
}

bool WorldImpl::AtBodyOrigin(const ColliderRec& r) {
  return r.world.center == Vector3(0.0f) && r.world.rotation == math::Identity();
}

void WorldImpl::Purge(const Collider& c) {
  if (ignored_.empty()) return;
  uint64_t idx = c.handleIndex();
  std::erase_if(ignored_, [idx](uint64_t key) { return (key >> 32) == idx || (key & 0xffffffffu) == idx; });
}

void WorldImpl::SetIgnore(Collider& a, Collider& b, bool ignore) {
  if (&a == &b) return;
  uint64_t key = IgnoreKey(a, b);
  auto at = std::lower_bound(ignored_.begin(), ignored_.end(), key);
  const bool present = at != ignored_.end() && *at == key;
  if (present == ignore) return;
  if (ignore) {
    ignored_.insert(at, key);
  } else {
    ignored_.erase(at);
  }
  for (Collider* c : {&a, &b}) {
    if (c->rec_) RefreshPairsOf(*c->rec_);
  }
}

bool WorldImpl::IsIgnored(const Collider& a, const Collider& b) const {
  return !ignored_.empty() && Ignored(IgnoreKey(a, b));
}

// ---------------------------------------------------------------------------------------------------------------
// Bodies

BodyRec& WorldImpl::EnsureBody(Rigidbody& rb) {
  if (!rb.rec_) {
    rb.rec_ = new BodyRec(&rb);
    allBodies_.insert(rb.rec_);
    ApplyKinematicFlags(*rb.rec_);
  }
  return *rb.rec_;
}

void WorldImpl::EnableBody(Rigidbody& rb) {
  BodyRec& b = EnsureBody(rb);
  if (b.enabled) return;
  b.enabled = true;
  Pose p = WorldPose(rb.transform());
  b.worldScale = p.scale;
  b.syncedPosition = p.position;
  b.syncedRotation = p.rotation;
  PlaceBody(b, p.position, p.rotation);
  b.mass = -1.0f;  // apply everything afresh
  b.dampingStep = -1.0f;
  b.kinematic = rb.isKinematic;
  b.gravityOn = !rb.useGravity;
  b.freezeRotation = !rb.freezeRotation;
  ApplyBodySettings(b, Time::fixedDeltaTime());
  b.activeIndex = static_cast<int>(bodies_.size());
  bodies_.push_back(&b);
  bool simulate = !b.solids.empty();
  b.simulated = !simulate;  // force the change: parks or unparks the Bullet body
  SetSimulated(b, simulate);
  // Colliders below that belonged to another body (or none) move to this one.
  ResyncSubtree(rb.transform(), b);
}

void WorldImpl::ResyncSubtree(Transform& t, BodyRec& b) {
  for (const auto& comp : t.gameObject().components()) {
    auto* c = dynamic_cast<Collider*>(comp.get());
    if (!c || !c->rec_ || c->rec_->mode == Mode::Off || c->rec_->body == &b) continue;
    if (FindOwner(*c) == &b) {
      Unregister(*c->rec_);
      Register(*c->rec_);
    }
  }
  for (Transform* child : t.children()) ResyncSubtree(*child, b);
}

void WorldImpl::DisableBody(Rigidbody& rb) {
  BodyRec* bp = rb.rec_;
  if (!bp || !bp->enabled) return;
  BodyRec& b = *bp;
  // Its colliders leave with it; those still active come back (static, or on a body further up) before the
  // next step or query.
  while (!b.solids.empty()) {
    ColliderRec* r = b.solids.back();
    Unregister(*r);
    pending_.emplace_back(r->comp);
  }
  while (!b.triggers.empty()) {
    ColliderRec* r = b.triggers.back();
    Unregister(*r);
    pending_.emplace_back(r->comp);
  }
  b.enabled = false;
  if (b.added) Park(b.body, b.proxy);
  b.simulated = false;
  ApplyKinematicFlags(b);
  b.body.setLinearVelocity(btVector3(0, 0, 0));
  b.body.setAngularVelocity(btVector3(0, 0, 0));
  b.acceleration = b.angularAcceleration = Vector3(0.0f);
  b.fastStep = -1;
  size_t i = static_cast<size_t>(b.activeIndex);
  bodies_[i] = bodies_.back();
  bodies_[i]->activeIndex = static_cast<int>(i);
  bodies_.pop_back();
  b.activeIndex = -1;
}

void WorldImpl::ReleaseBody(Rigidbody& rb) {
  BodyRec* b = rb.rec_;
  if (!b) return;
  DisableBody(rb);
  ForgetParking(b->body);
  if (b->added) world_->removeRigidBody(&b->body);
  allBodies_.erase(b);
  delete b;
  rb.rec_ = nullptr;
}

void WorldImpl::ApplyKinematicFlags(BodyRec& b) {
  int f = b.body.getCollisionFlags() &
          ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  // A body out of the simulation is marked kinematic too, so that Bullet neither damps nor integrates it.
  if (b.kinematic || !b.simulated) f |= btCollisionObject::CF_KINEMATIC_OBJECT;
  b.body.setCollisionFlags(f);
}

void WorldImpl::SetSimulated(BodyRec& b, bool simulated) {
  if (b.simulated == simulated) return;
  b.simulated = simulated;
  ApplyKinematicFlags(b);
  if (simulated) {
    // Bodies without solid colliders stay out of Bullet's world (its per-step loops run over every body).
    if (!b.added) {
      b.proxy.parked = false;
      b.body.forceActivationState(DISABLE_DEACTIVATION);
      world_->addRigidBody(&b.body, -1, -1);
      b.added = true;
    } else {
      Unpark(b.body, b.proxy, DISABLE_DEACTIVATION);
    }
  } else if (b.added) {
    Park(b.body, b.proxy);
  }
  b.massDirty = true;
}

void WorldImpl::AddSolid(BodyRec& b, ColliderRec& r) {
  r.child = b.compound.getNumChildShapes();
  b.compound.addChildShape(ToTransform(r.world), r.shape.get());
  b.solids.push_back(&r);
  b.massDirty = true;
  UpdateBodyShape(b);
  if (b.enabled && !b.simulated) {
    SetSimulated(b, true);
  } else if (b.simulated) {
    RefreshPairs(b.body);
  }
}

void WorldImpl::RemoveSolid(BodyRec& b, ColliderRec& r) {
  size_t i = static_cast<size_t>(r.child);
  size_t last = b.solids.size() - 1;
  b.compound.removeChildShapeByIndex(static_cast<int>(i));  // moves the last child into slot i
  b.compound.recalculateLocalAabb();
  if (i != last) {
    b.solids[i] = b.solids[last];
    b.solids[i]->child = static_cast<int>(i);
  }
  b.solids.pop_back();
  r.child = -1;
  b.massDirty = true;
  if (b.solids.empty()) SetSimulated(b, false);
  UpdateBodyShape(b);
}

// Bullet's continuous collision only runs for convex body shapes: a body made of one collider sitting at its
// origin uses that collider's shape itself, any other body the compound.
void WorldImpl::UpdateBodyShape(BodyRec& b) {
  btCollisionShape* want = &b.compound;
  if (b.solids.size() == 1) {
    const WorldShape& w = b.solids[0]->world;
    if (w.center == Vector3(0.0f) && w.rotation == math::Identity()) want = b.solids[0]->shape.get();
  }
  if (b.body.getCollisionShape() == want) return;
  b.body.setCollisionShape(want);
  b.massDirty = true;
  if (b.simulated) RefreshPairs(b.body);  // the pair algorithms depend on the shape
}

void WorldImpl::UpdateMinExtent(BodyRec& b) {
  float m = 0.0f;
  for (const auto* list : {&b.solids, &b.triggers}) {
    for (const ColliderRec* r : *list) m = m == 0.0f ? r->minExtent : std::min(m, r->minExtent);
  }
  b.minExtent = m;
  b.massDirty = true;
}

void WorldImpl::UpdateBodyMass(BodyRec& b) {
  if (b.kinematic) {
    b.body.setMassProps(0.0f, btVector3(0, 0, 0));
  } else {
    btVector3 inertia(0, 0, 0);
    if (!b.solids.empty()) {
      b.body.getCollisionShape()->calculateLocalInertia(b.mass, inertia);
    } else {
      float i = 0.1f * b.mass;  // a ball of radius 0.5
      inertia = btVector3(i, i, i);
    }
    b.body.setMassProps(b.mass, inertia);
  }
  ApplyKinematicFlags(b);  // setMassProps marks a zero mass static
  b.body.updateInertiaTensor();
  b.body.setGravity(b.gravityOn && !b.kinematic ? ToBt(gravityApplied_) : btVector3(0, 0, 0));
  float ext = 0.0f;
  for (const ColliderRec* r : b.solids) ext = ext == 0.0f ? r->minExtent : std::min(ext, r->minExtent);
  // Continuous collision for solids: Bullet sweeps a sphere inside the shape when a step moves it further
  // than the shape is thick (up to that, the shapes of two steps overlap and nothing slips between them).
  b.body.setCcdMotionThreshold(ext);
  b.body.setCcdSweptSphereRadius(0.4f * ext);
  b.massDirty = false;
}

void WorldImpl::ApplyBodySettings(BodyRec& b, float dt) {
  const Rigidbody& rb = *b.comp;
  if (rb.isKinematic != b.kinematic) {
    b.kinematic = rb.isKinematic;
    if (b.kinematic) {
      // A body turned kinematic stops where it is.
      b.body.setLinearVelocity(btVector3(0, 0, 0));
      b.body.setAngularVelocity(btVector3(0, 0, 0));
    }
    b.massDirty = true;
    if (b.simulated) RefreshPairs(b.body);
  }
  float mass = EffectiveMass(rb.mass);
  if (mass != b.mass) {
    b.mass = mass;
    b.massDirty = true;
  }
  if (rb.freezeRotation != b.freezeRotation) {
    b.freezeRotation = rb.freezeRotation;
    b.body.setAngularFactor(b.freezeRotation ? 0.0f : 1.0f);
    if (b.freezeRotation) b.body.setAngularVelocity(btVector3(0, 0, 0));
  }
  if (rb.useGravity != b.gravityOn) {
    b.gravityOn = rb.useGravity;
    b.massDirty = true;
  }
  if (rb.drag != b.drag || rb.angularDrag != b.angularDrag || dt != b.dampingStep) {
    b.drag = rb.drag;
    b.angularDrag = rb.angularDrag;
    b.dampingStep = dt;
    b.linearFactor = 1.0f / (1.0f + std::max(0.0f, rb.drag) * dt);
    b.angularFactor = 1.0f / (1.0f + std::max(0.0f, rb.angularDrag) * dt);
    // Bullet damps by (1 - d)^dt per step.
    float lin = dt > 0.0f ? 1.0f - std::pow(b.linearFactor, 1.0f / dt) : 0.0f;
    float ang = dt > 0.0f ? 1.0f - std::pow(b.angularFactor, 1.0f / dt) : 0.0f;
    b.body.setDamping(math::Clamp01(lin), math::Clamp01(ang));
  }
  if (b.massDirty) UpdateBodyMass(b);
}

// ---------------------------------------------------------------------------------------------------------------
// Keeping Bullet in step with the transforms

void WorldImpl::FlushPending() {
  if (pending_.empty()) return;
  for (size_t i = 0; i < pending_.size(); ++i) {
    Collider* c = pending_[i].get();
    if (c && c->rec_ && c->rec_->mode == Mode::Off && c->isActiveAndEnabled()) Register(*c->rec_);
  }
  pending_.clear();
}

void WorldImpl::SyncBody(BodyRec& b, float dt, bool forStep) {
  ApplyBodySettings(b, dt);
  Pose p = WorldPose(*b.transform);
  b.worldScale = p.scale;
  if (p.position != b.syncedPosition || p.rotation != b.syncedRotation) {
    // Game code moved the transform: the body jumps there, keeping its velocity.
    PlaceBody(b, p.position, p.rotation);
    b.teleported = true;
    b.syncedPosition = p.position;
    b.syncedRotation = p.rotation;
    posesStale_ = true;
  }
  if (!forStep) return;
  btVector3 v = b.body.getLinearVelocity();
  btVector3 w = b.body.getAngularVelocity();
  if (!b.kinematic) {
    v += ToBt(b.acceleration * dt);
    w += ToBt(b.angularAcceleration * dt);
    if (!b.simulated) {
      // Moved by the step itself: gravity and drag here.
      if (b.gravityOn) v += ToBt(gravityApplied_ * dt);
      v *= b.linearFactor;
      w *= b.angularFactor;
    }
    if (b.freezeRotation) w.setZero();
    b.body.setLinearVelocity(v);
    b.body.setAngularVelocity(w);
  }
  b.acceleration = b.angularAcceleration = Vector3(0.0f);
  Vector3 vel = FromBt(v);
  if (b.simulated && !b.kinematic && b.gravityOn) vel += gravityApplied_ * dt;
  b.motion = vel * dt;
  float reach = b.minExtent;
  if (b.minExtent > 0.0f && glm::dot(b.motion, b.motion) > reach * reach) {
    b.fastStep = stepCount_;
    fastBodies_.push_back(&b);
    anyFast_ = true;
  }
}

bool WorldImpl::SyncCollider(ColliderRec& r) {
  Collider& c = *r.comp;
  const Transform& t = *r.transform;
  if (c.isTrigger != r.builtTrigger || t.parent() != r.parent) {
    Unregister(r);
    Register(r);
    return false;
  }
  int layer = c.gameObject().layer;
  if (layer != r.layer) {
    r.layer = layer;
    RefreshPairsOf(r);
  }
  if (r.mode == Mode::Static) {
    Pose wp = WorldPose(t);
    bool reshaped = ShapeChanged(r, wp);
    if (!reshaped && SamePose(wp, r.pose) && c.center == r.builtCenter) return true;
    r.pose = wp;
    if (reshaped) {
      r.world = BuildShape(r, wp);
      r.object.setCollisionShape(r.shape.get());
    } else {
      r.world = ShapeAt(c, wp);
      r.builtCenter = c.center;
    }
    r.object.setWorldTransform(ToTransform(r.world));
    if (reshaped) {
      RefreshPairs(r.object);
    } else {
      world_->updateSingleAabb(&r.object);
    }
    return true;
  }
  BodyRec& b = *r.body;
  const Transform& bt = *b.transform;
  Pose rel;
  if (&t == &bt) {
    rel.scale = b.worldScale;
  } else if (!PoseRelativeTo(t, bt, b.worldScale, rel)) {
    Unregister(r);  // moved out from under its body
    Register(r);
    return false;
  }
  bool reshaped = ShapeChanged(r, rel);
  if (reshaped || !SamePose(rel, r.pose) || c.center != r.builtCenter) {
    r.pose = rel;
    if (reshaped) {
      if (r.mode == Mode::Solid) {
        RemoveSolid(b, r);
        r.world = BuildShape(r, rel);
        AddSolid(b, r);
      } else {
        r.world = BuildShape(r, rel);
        r.object.setCollisionShape(r.shape.get());
      }
      UpdateMinExtent(b);
    } else {
      r.world = ShapeAt(c, rel);
      r.builtCenter = c.center;
      if (r.mode == Mode::Solid) {
        b.compound.updateChildTransform(r.child, ToTransform(r.world), true);
        UpdateBodyShape(b);
      }
    }
  }
  if (r.mode == Mode::Trigger) {
    PlaceAttachedObject(r);
    if (reshaped) RefreshPairs(r.object);
  }
  return true;
}

void WorldImpl::SyncAll(float dt, bool forStep) {
  FlushPending();
  FlushParking();
  Settings& s = GlobalSettings();
  if (s.matrixStamp != matrixStamp_) {
    matrixStamp_ = s.matrixStamp;
    RefreshAllPairs();
  }
  if (s.gravity != gravityApplied_) {
    gravityApplied_ = s.gravity;
    world_->setGravity(ToBt(gravityApplied_));
    for (BodyRec* b : bodies_) b->massDirty = true;
  }
  for (size_t i = 0; i < bodies_.size(); ++i) SyncBody(*bodies_[i], dt, forStep);
  for (size_t i = 0; i < colliders_.size();) {
    ColliderRec* r = colliders_[i];
    // A collider placed again went to the back of the list; the one now at i still needs its turn.
    if (SyncCollider(*r) || (i < colliders_.size() && colliders_[i] == r)) ++i;
  }
  for (BodyRec* b : bodies_) {
    if (b->massDirty) UpdateBodyMass(*b);
  }
}

void WorldImpl::SyncTransforms() {
  SyncAll(Time::fixedDeltaTime(), false);
  posesStale_ = true;
  PrepareQueries();
}

void WorldImpl::WriteBack(float dt) {
  for (BodyRec* b : bodies_) {
    const btVector3& v = b->body.getLinearVelocity();
    const btVector3& w = b->body.getAngularVelocity();
    if (!b->simulated || b->kinematic) {
      // Moved here, not by Bullet.
      if (v.isZero() && w.isZero()) continue;
      Vector3 pos = b->simPosition + FromBt(v) * dt;
      Quaternion rot = b->simRotation;
      Vector3 spin = FromBt(w);
      float rate = glm::length(spin);
      if (rate > 0.0f) rot = glm::normalize(glm::angleAxis(rate * dt, spin / rate) * rot);
      PlaceBody(*b, pos, rot);
    } else {
      const btTransform& wt = b->body.getWorldTransform();
      b->simPosition = FromBt(wt.getOrigin());
      if (!w.isZero()) b->simRotation = FromBt(wt.getRotation());
    }
    // Bullet renormalises quaternions: a rotation that only moved by rounding is left alone.
    bool turned = std::fabs(glm::dot(b->simRotation, b->syncedRotation)) < 1.0f - 1e-7f;
    if (b->simPosition == b->syncedPosition && !turned) continue;
    Transform& t = *b->transform;
    if (turned) {
      SetWorldPose(t, b->simPosition, b->simRotation);
      Pose back = WorldPose(t);
      b->syncedPosition = back.position;
      b->syncedRotation = back.rotation;
    } else {
      SetWorldPosition(t, b->simPosition);  // the rotation stays as it is, bit for bit
      b->syncedPosition = WorldPose(t).position;
    }
  }
  posesStale_ = true;
}

void WorldImpl::PlaceBody(BodyRec& b, const Vector3& position, const Quaternion& rotation) {
  b.simPosition = position;
  b.simRotation = rotation;
  btTransform t(ToBt(rotation), ToBt(position));
  b.body.setWorldTransform(t);
  b.body.setInterpolationWorldTransform(t);
}

// Queries take shapes from the bodies' poses and candidates from the broadphase boxes. A body that Bullet
// moved (contacts may have pushed it anywhere) or that turns gets fresh boxes; one moved by its velocity
// alone is still inside the box its last step gave it, which reaches ahead along that very motion.
void WorldImpl::PrepareQueries() {
  FlushPending();
  if (!posesStale_) return;
  posesStale_ = false;
  for (BodyRec* b : bodies_) {
    bool moved = b->simulated || b->teleported || !b->body.getAngularVelocity().isZero();
    b->teleported = false;
    for (ColliderRec* r : b->triggers) {
      if (!moved && r->proxy.fatValid) continue;
      PlaceAttachedObject(*r);
      UpdateAabb(r->object, r->proxy);
    }
    if (b->simulated) UpdateAabb(b->body, b->proxy);
  }
}

// ---------------------------------------------------------------------------------------------------------------
// The step

void WorldImpl::Step(float dt) {
  if (!(dt > 0.0f)) return;
  ++stepCount_;
  fastBodies_.clear();
  anyFast_ = false;
  anyFastNonSphere_ = false;
  SyncAll(dt, true);
  for (BodyRec* b : fastBodies_) {
    float len2 = glm::dot(b->motion, b->motion);
    for (const auto* list : {&b->solids, &b->triggers}) {
      for (ColliderRec* r : *list) {
        if (len2 > r->minExtent * r->minExtent) {
          r->sweepStep = stepCount_;
          if (r->shapeType != ColliderShape::Sphere) anyFastNonSphere_ = true;
        }
      }
    }
  }
  detecting_ = true;
  world_->stepSimulation(dt, 1, dt);
  detecting_ = false;
  WriteBack(dt);
  Diff();
  Dispatch();
}

void WorldImpl::UpdateAabb(btCollisionObject& o, Proxy& p) {
  btVector3 lo, hi;
  o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
  btVector3 pad(kAabbPadding, kAabbPadding, kAabbPadding);
  lo -= pad;
  hi += pad;
  const BodyRec* b = p.kind == Proxy::kBody ? p.body : p.collider->body;
  btVector3 m(0, 0, 0);
  if (b && detecting_) m = ToBt(b->motion);
  btVector3 tightLo = lo, tightHi = hi;
  tightLo.setMin(lo + m);
  tightHi.setMax(hi + m);
  if (detecting_) {
    p.tightLo = tightLo;
    p.tightHi = tightHi;
    p.tightStep = stepCount_;
  }
  bool inside = p.fatValid && p.fatLo.x() <= tightLo.x() && p.fatLo.y() <= tightLo.y() &&
                p.fatLo.z() <= tightLo.z() && tightHi.x() <= p.fatHi.x() && tightHi.y() <= p.fatHi.y() &&
                tightHi.z() <= p.fatHi.z();
  if (!inside) {
    // Room for a few steps of motion: the box then lasts that long before the broadphase must move it.
    p.fatLo = tightLo;
    p.fatHi = tightHi;
    p.fatLo.setMin(lo + kLookAhead * m);
    p.fatHi.setMax(hi + kLookAhead * m);
    p.fatValid = true;
  }
  // Handed over even when unchanged (then it costs a containment test): a box left alone for two steps would
  // move to the broadphase's tree of resting objects, and back again later, allocating both ways.
  broadphase_->setAabb(o.getBroadphaseHandle(), p.fatLo, p.fatHi, dispatcher_.get());
}

// A pair with a trigger on one side and a sphere in every collider pairing: no solver, and an exact test
// here. (TestTriggerPair also keeps pairs with a parked side away from the narrowphase.)
bool WorldImpl::IsSphereTriggerPair(const Proxy& p0, const Proxy& p1) const {
  bool trigger0 = p0.kind == Proxy::kCollider && p0.collider->builtTrigger;
  bool trigger1 = p1.kind == Proxy::kCollider && p1.collider->builtTrigger;
  if (!trigger0 && !trigger1) return false;  // solids: Bullet's narrowphase and solver
  ColliderList l0 = CollidersOf(p0), l1 = CollidersOf(p1);
  for (size_t i = 0; i < l0.count; ++i) {
    for (size_t j = 0; j < l1.count; ++j) {
      if (l0.items[i]->shapeType != ColliderShape::Sphere &&
          l1.items[j]->shapeType != ColliderShape::Sphere) {
        return false;  // box or capsule on both sides: Bullet's narrowphase finds the overlap
      }
    }
  }
  return true;
}

void WorldImpl::FillDetectShape(ColliderRec& r) {
  r.stepShape = CurrentShape(r);
  r.stepBounds = BoundsOf(r.stepShape);
  r.stepShapeStamp = stepCount_;
}

bool WorldImpl::TestTriggerPair(btBroadphasePair& pair) {
  auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  const Proxy* p0 = ProxyOf(o0);
  const Proxy* p1 = ProxyOf(o1);
  if (!p0 || !p1) return false;
  auto dropAlgorithm = [&] {
    if (!pair.m_algorithm) return;
    pair.m_algorithm->~btCollisionAlgorithm();
    dispatcher_->freeCollisionAlgorithm(pair.m_algorithm);
    pair.m_algorithm = nullptr;
  };
  if (p0->parked || p1->parked) {
    // Out of the world, though the broadphase may take a few steps to drop the pair: no contacts for the
    // solver.
    dropAlgorithm();
    return true;
  }
  // The broadphase keeps boxes fattened along the motion, so most of its pairs are apart; their tight boxes
  // (padded by as much as Bullet's contact threshold) tell at once.
  auto box = [this](const Proxy& p, const btBroadphaseProxy* h, btVector3& lo, btVector3& hi) {
    if (p.tightStep == stepCount_) {
      lo = p.tightLo;
      hi = p.tightHi;
    } else {
      lo = h->m_aabbMin;  // a resting object: the broadphase has its exact box
      hi = h->m_aabbMax;
    }
  };
  btVector3 lo0, hi0, lo1, hi1;
  box(*p0, pair.m_pProxy0, lo0, hi0);
  box(*p1, pair.m_pProxy1, lo1, hi1);
  if (!TestAabbAgainstAabb2(lo0, hi0, lo1, hi1)) {
    dropAlgorithm();
    return true;
  }
  if (!IsSphereTriggerPair(*p0, *p1)) return false;
  // Left from before, when Bullet tested the pair: its manifold must not speak for the pair any more.
  dropAlgorithm();
  ColliderList l0 = CollidersOf(*p0), l1 = CollidersOf(*p1);
  for (size_t i = 0; i < l0.count; ++i) {
    ColliderRec* a = l0.items[i];
    if (a->mode == Mode::Off) continue;
    for (size_t j = 0; j < l1.count; ++j) {
      ColliderRec* b = l1.items[j];
      if (b->mode == Mode::Off || Rule(*a, *b) != PairType::Trigger) continue;
      bool aSphere = a->shapeType == ColliderShape::Sphere;
      ColliderRec* sphereRec = aSphere ? a : b;
      ColliderRec* shapeRec = aSphere ? b : a;
      const WorldShape& sphere = DetectShape(*sphereRec);
      DetectShape(*shapeRec);
      bool sweep = a->sweepStep == stepCount_ || b->sweepStep == stepCount_;
      Vector3 motion(0.0f);  // of the sphere relative to the other shape
      if (sweep) {
        if (sphereRec->body) motion += sphereRec->body->motion;
        if (shapeRec->body) motion -= shapeRec->body->motion;
      }
      // Most pairs of fattened broadphase boxes are apart: a box test first.
      Bounds reach;
      reach.SetMinMax(glm::min(sphere.center, sphere.center + motion) - Vector3(sphere.radius),
                      glm::max(sphere.center, sphere.center + motion) + Vector3(sphere.radius));
      if (!reach.Intersects(shapeRec->stepBounds)) continue;
      const WorldShape& shape = shapeRec->stepShape;
      bool touching = SphereOverlaps(shape, sphere.center, sphere.radius);
      // A fast one may cross the other between two steps: sweep the sphere by the motion between them.
      if (!touching && sweep) touching = SweepSphere(shape, sphere.center, sphere.radius, motion);
      if (touching) AddCandidate(a, b, PairType::Trigger, nullptr);
    }
  }
  return true;
}

PairType WorldImpl::Rule(const ColliderRec& a, const ColliderRec& b) const {
  if (a.body == b.body) return PairType::None;  // parts of one body, or static against static
  if (!settings_->LayersCollide(a.layer, b.layer)) return PairType::None;
  if (!ignored_.empty() && Ignored(IgnoreKey(*a.comp, *b.comp))) return PairType::None;
  if (a.builtTrigger || b.builtTrigger) return PairType::Trigger;
  bool dynamicA = a.body && !a.body->kinematic;
  bool dynamicB = b.body && !b.body->kinematic;
  return dynamicA || dynamicB ? PairType::Collision : PairType::None;
}

bool WorldImpl::NeedsPair(const Proxy& p0, const Proxy& p1) const {
  if (p0.parked || p1.parked) return false;
  ColliderList l0 = CollidersOf(p0), l1 = CollidersOf(p1);
  for (size_t i = 0; i < l0.count; ++i) {
    for (size_t j = 0; j < l1.count; ++j) {
      if (Rule(*l0.items[i], *l1.items[j]) != PairType::None) return true;
    }
  }
  return false;
}

ColliderRec* WorldImpl::ChildOf(const Proxy& p, int index) const {
  if (p.kind == Proxy::kCollider) return p.collider;
  const auto& solids = p.body->solids;
  if (index >= 0 && static_cast<size_t>(index) < solids.size()) return solids[static_cast<size_t>(index)];
  return solids.size() == 1 ? solids[0] : nullptr;
}

bool WorldImpl::IsFast(const Proxy& p) const {
  if (p.kind == Proxy::kCollider) return p.collider->sweepStep == stepCount_;
  return p.body->fastStep == stepCount_;
}

Vector3 WorldImpl::BodyVelocity(const ColliderRec& r) const {
  return r.body ? FromBt(r.body->body.getLinearVelocity()) : Vector3(0.0f);
}

void WorldImpl::AddCandidate(ColliderRec* c0, ColliderRec* c1, PairType t, const ContactData* contact) {
  bool swap = c0->serial > c1->serial;
  int index = -1;
  if (contact) {
    index = static_cast<int>(contacts_.size());
    contacts_.push_back(*contact);
    if (swap) contacts_.back().normal = -contacts_.back().normal;
  }
  if (swap) std::swap(c0, c1);
  Candidate cand{PairKey(c0->serial, c1->serial), c0, c1, t, index, Vector3(0.0f), Vector3(0.0f)};
  if (t == PairType::Collision) {
    cand.velocityA = BodyVelocity(*c0);
    cand.velocityB = BodyVelocity(*c1);
  }
  candidates_.push_back(cand);
}

void WorldImpl::Detect(DynamicsWorld& w) {
  candidates_.clear();
  contacts_.clear();
  w.updateAabbs();
  w.computeOverlappingPairs();
  w.DispatchPairs();  // trigger pairs with a sphere add their candidates here

  predictive_.clear();
  const auto& predictive = w.predictiveManifolds();
  for (int i = 0; i < predictive.size(); ++i) predictive_.push_back(predictive[i]);
  std::sort(predictive_.begin(), predictive_.end());

  int n = dispatcher_->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    // Contacts Bullet predicts for fast bodies are not touching yet.
    if (!predictive_.empty() && std::binary_search(predictive_.begin(), predictive_.end(), m)) continue;
    const Proxy* p0 = ProxyOf(m->getBody0());
    const Proxy* p1 = ProxyOf(m->getBody1());
    if (!p0 || !p1) continue;
    for (int j = m->getNumContacts() - 1; j >= 0; --j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      // Manifolds also keep points that are close but apart.
      if (pt.getDistance() > 0.0f) continue;
      ColliderRec* c0 = ChildOf(*p0, pt.m_index0);
      ColliderRec* c1 = ChildOf(*p1, pt.m_index1);
      if (!c0 || !c1 || c0->mode == Mode::Off || c1->mode == Mode::Off) continue;
      PairType t = Rule(*c0, *c1);
      if (t == PairType::None) {
        // Parts of two bodies that must not meet (ignored pair, layers): keep the solver out of it.
        if (!c0->builtTrigger && !c1->builtTrigger) m->removeContactPoint(j);
        continue;
      }
      ContactData cd{(FromBt(pt.getPositionWorldOnA()) + FromBt(pt.getPositionWorldOnB())) * 0.5f,
                     FromBt(pt.m_normalWorldOnB), pt.getDistance()};
      AddCandidate(c0, c1, t, &cd);
    }
  }
  if (anyFastNonSphere_) Sweep();
}

// Fast movers that are not spheres (spheres are swept in TestTriggerPair): a trigger crossing something thin
// between two steps overlaps nothing at either end, so each pair the swept broadphase boxes found is tested
// along the motion.
void WorldImpl::Sweep() {
  btBroadphasePairArray& pairs = broadphase_->getOverlappingPairCache()->getOverlappingPairArray();
  for (int i = 0; i < pairs.size(); ++i) {
    btBroadphasePair& pair = pairs[i];
    auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    const Proxy* p0 = ProxyOf(o0);
    const Proxy* p1 = ProxyOf(o1);
    if (!p0 || !p1 || IsSphereTriggerPair(*p0, *p1)) continue;  // swept where it was tested
    if (IsFast(*p0)) SweepPair(*p0, *p1, o1);
    if (IsFast(*p1)) SweepPair(*p1, *p0, o0);
  }
}

void WorldImpl::SweepPair(const Proxy& fast, const Proxy& other, btCollisionObject* otherObject) {
  ColliderList fl = CollidersOf(fast), ol = CollidersOf(other);
  for (size_t i = 0; i < fl.count; ++i) {
    ColliderRec* f = fl.items[i];
    if (f->sweepStep != stepCount_ || f->mode == Mode::Off) continue;
    const WorldShape& fs = DetectShape(*f);
    Bounds fb = BoundsOf(fs);
    for (size_t j = 0; j < ol.count; ++j) {
      ColliderRec* o = ol.items[j];
      if (o->mode == Mode::Off || Rule(*f, *o) != PairType::Trigger) continue;  // solids: the solver's sweep
      Vector3 motion = f->body->motion;
      if (o->body && o->body->fastStep == stepCount_) motion -= o->body->motion;
      if (glm::dot(motion, motion) < 1e-12f) continue;
      const WorldShape& os = DetectShape(*o);
      Bounds swept;
      swept.SetMinMax(glm::min(fb.min(), fb.min() + motion), glm::max(fb.max(), fb.max() + motion));
      if (!swept.Intersects(BoundsOf(os))) continue;
      bool hit;
      if (fs.type == ColliderShape::Sphere) {
        hit = SweepSphere(os, fs.center, fs.radius, motion);  // the usual bullet, exactly and cheaply
      } else {
        btTransform from = ToTransform(fs);
        btTransform to = from;
        to.setOrigin(from.getOrigin() + ToBt(motion));
        SweepResult result;
        btCollisionWorld::objectQuerySingle(f->shape.get(), from, to, otherObject, o->shape.get(),
                                            ToTransform(os), result, 0.0f);
        hit = result.hit;
      }
      if (hit) AddCandidate(f, o, PairType::Trigger, nullptr);
    }
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Events

void WorldImpl::Diff() {
  std::sort(candidates_.begin(), candidates_.end(), [](const Candidate& x, const Candidate& y) {
    return x.key < y.key || (x.key == y.key && x.contact < y.contact);
  });
  current_.clear();
  for (size_t i = 0; i < candidates_.size();) {
    size_t j = i + 1;
    while (j < candidates_.size() && candidates_[j].key == candidates_[i].key) ++j;
    const Candidate& c = candidates_[i];
    current_.push_back({c.key, Ref<Collider>(c.a->comp), Ref<Collider>(c.b->comp), c.type,
                        static_cast<int>(i), static_cast<int>(j)});
    i = j;
  }
  auto kind = [](PairType t, bool enter) {
    if (t == PairType::Trigger) return enter ? Event::kTriggerEnter : Event::kTriggerExit;
    return enter ? Event::kCollisionEnter : Event::kCollisionExit;
  };
  // Exits first (an object leaving one trigger for another hears about the first one first), then enters.
  events_.clear();
  enters_.clear();
  size_t p = 0, c = 0;
  while (p < previous_.size() || c < current_.size()) {
    if (c == current_.size() || (p < previous_.size() && previous_[p].key < current_[c].key)) {
      const PairState& s = previous_[p++];
      Event e{kind(s.type, false), s.key, s.a, s.b, 0, 0};
      if (StillValid(e)) events_.push_back(e);
    } else if (p == previous_.size() || current_[c].key < previous_[p].key) {
      const PairState& s = current_[c++];
      enters_.push_back({kind(s.type, true), s.key, s.a, s.b, s.first, s.last});
    } else {
      ++p;
      ++c;
    }
  }
  events_.insert(events_.end(), enters_.begin(), enters_.end());
  std::swap(previous_, current_);
}

// Both colliders still in the world as they were when the pair was found (a collider taken out and put back
// gets a new serial, so an old pair never applies to it).
bool WorldImpl::StillValid(const Event& e) const {
  const Collider* a = e.a.get();
  const Collider* b = e.b.get();
  return a && b && a->rec_ && b->rec_ && a->rec_->serial == static_cast<uint32_t>(e.key >> 32) &&
         b->rec_->serial == static_cast<uint32_t>(e.key & 0xffffffffu);
}

void WorldImpl::Dispatch() {
  for (size_t i = 0; i < events_.size(); ++i) {
    Event e = events_[i];
    Deliver(e, true);
    Deliver(e, false);
  }
}

void WorldImpl::Deliver(const Event& e, bool sideA) {
  if (!StillValid(e)) return;
  Collider* self = (sideA ? e.a : e.b).get();
  Collider* other = (sideA ? e.b : e.a).get();
  bool collision = e.kind == Event::kCollisionEnter || e.kind == Event::kCollisionExit;
  if (collision) {
    scratch_.contacts.clear();
    scratch_.relativeVelocity = Vector3(0.0f);
    if (e.kind == Event::kCollisionEnter) {
      for (int k = e.first; k < e.last; ++k) {
        const Candidate& cand = candidates_[static_cast<size_t>(k)];
        if (cand.contact < 0) continue;
        const ContactData& cd = contacts_[static_cast<size_t>(cand.contact)];
        scratch_.contacts.push_back({cd.point, sideA ? cd.normal : -cd.normal, cd.separation, self, other});
      }
      const Candidate& first = candidates_[static_cast<size_t>(e.first)];
      scratch_.relativeVelocity =
          sideA ? first.velocityB - first.velocityA : first.velocityA - first.velocityB;
    }
  }
  // The collider's own object hears it, and so does its body's object when that is another one.
  Ref<GameObject> targets[2] = {Ref<GameObject>(&self->gameObject()), Ref<GameObject>()};
  if (Rigidbody* rb = AttachedBody(*self); rb && &rb->gameObject() != &self->gameObject()) {
    targets[1] = Ref<GameObject>(&rb->gameObject());
  }
  for (const Ref<GameObject>& target : targets) {
    for (size_t i = 0;; ++i) {
      // Each call may deactivate or destroy either side: look again before the next one.
      if (!StillValid(e)) return;
      GameObject* go = target.get();
      if (!go || !go->activeInHierarchy()) break;
      const auto& comps = go->components();
      if (i >= comps.size()) break;
      Component* comp = comps[i].get();
      if (!comp->alive() || !comp->enabled()) continue;
      switch (e.kind) {
        case Event::kTriggerEnter:
          comp->OnTriggerEnter(*other);
          break;
        case Event::kTriggerExit:
          comp->OnTriggerExit(*other);
          break;
        case Event::kCollisionEnter:
        case Event::kCollisionExit:
          scratch_.collider = other;
          scratch_.rigidbody = AttachedBody(*other);
          scratch_.gameObject = &other->gameObject();
          scratch_.transform = &other->transform();
          if (e.kind == Event::kCollisionEnter) {
            comp->OnCollisionEnter(scratch_);
          } else {
            comp->OnCollisionExit(scratch_);
          }
          break;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Queries

namespace {

struct RayVisitor final : btBroadphaseRayCallback {
  const WorldImpl* world;
  Vector3 origin, dir;
  float maxDistance;
  LayerMask mask;
  bool triggers;
  RaycastHit* closest;
  std::vector<RaycastHit>* all;
  bool found = false;

  bool process(const btBroadphaseProxy* proxy) override {
    const Proxy* p = ProxyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    if (!p || p->parked) return true;
    ColliderList list = CollidersOf(*p);
    for (size_t i = 0; i < list.count; ++i) {
      const ColliderRec& r = *list.items[i];
      if (r.mode == Mode::Off || !mask.Contains(r.comp->gameObject().layer)) continue;
      if (r.comp->isTrigger && !triggers) continue;
      float t;
      Vector3 n;
      if (!RayShape(world->CurrentShape(r), origin, dir, maxDistance, t, n)) continue;
      if (closest && found && t >= closest->distance) continue;
      RaycastHit hit;
      hit.collider = r.comp;
      hit.rigidbody = r.body ? r.body->comp : nullptr;
      hit.transform = hit.rigidbody ? &hit.rigidbody->transform() : &r.comp->transform();
      hit.point = origin + dir * t;
      hit.normal = n;
      hit.distance = t;
      found = true;
      if (closest) *closest = hit;
      if (all) all->push_back(hit);
    }
    return true;
  }
};

struct SphereVisitor final : btBroadphaseAabbCallback {
  const WorldImpl* world;
  Vector3 center;
  float radius;
  LayerMask mask;
  bool triggers;
  std::vector<Ref<Collider>>* out;
  bool found = false;

  bool process(const btBroadphaseProxy* proxy) override {
    const Proxy* p = ProxyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    if (!p || p->parked) return true;
    ColliderList list = CollidersOf(*p);
    for (size_t i = 0; i < list.count; ++i) {
      const ColliderRec& r = *list.items[i];
      if (r.mode == Mode::Off || !mask.Contains(r.comp->gameObject().layer)) continue;
      if (r.comp->isTrigger && !triggers) continue;
      if (!SphereOverlaps(world->CurrentShape(r), center, radius)) continue;
      found = true;
      if (out) out->emplace_back(r.comp);
    }
    return true;
  }
};

}  // namespace

bool WorldImpl::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, LayerMask mask,
                        bool triggers, RaycastHit* closest, std::vector<RaycastHit>* all) {
  float len = glm::length(direction);
  if (!(len > 1e-8f) || !(maxDistance > 0.0f)) return false;
  PrepareQueries();
  RayVisitor v;
  v.world = this;
  v.origin = origin;
  v.dir = direction / len;
  v.maxDistance = maxDistance;
  v.mask = mask;
  v.triggers = triggers;
  v.closest = closest;
  v.all = all;
  float reach = std::min(maxDistance, 1.0e6f);
  btVector3 from = ToBt(origin), to = ToBt(origin + v.dir * reach);
  btVector3 d = ToBt(v.dir);
  for (int i = 0; i < 3; ++i) {
    v.m_rayDirectionInverse[i] = d[i] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / d[i];
    v.m_signs[i] = v.m_rayDirectionInverse[i] < 0.0f;
  }
  v.m_lambda_max = d.dot(to - from);
  broadphase_->rayTest(from, to, v);
  if (all) {
    std::sort(all->begin(), all->end(),
              [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  }
  return v.found;
}

bool WorldImpl::OverlapSphere(const Vector3& center, float radius, LayerMask mask, bool triggers,
                              std::vector<Ref<Collider>>* out) {
  if (!(radius >= 0.0f)) return false;
  PrepareQueries();
  SphereVisitor v;
  v.world = this;
  v.center = center;
  v.radius = radius;
  v.mask = mask;
  v.triggers = triggers;
  v.out = out;
  btVector3 r(radius, radius, radius);
  broadphase_->aabbTest(ToBt(center) - r, ToBt(center) + r, v);
  return v.found;
}

PhysicsWorld::Stats WorldImpl::stats() const {
  PhysicsWorld::Stats s;
  s.bodies = static_cast<int>(bodies_.size());
  s.colliders = static_cast<int>(colliders_.size());
  s.touchingPairs = static_cast<int>(previous_.size());
  s.broadphasePairs = broadphase_->getOverlappingPairCache()->getNumOverlappingPairs();
  s.steps = stepCount_;
  s.libraryAllocations = g_libraryAllocations;
  return s;
}

}  // namespace engine::physics_detail
