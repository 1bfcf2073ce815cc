/*
 * Runs the object tree: handle slots, pooled memory, component state, transform maths and message
 * delivery. An Object takes a generation-counted slot when built and gives it up when invalidated,
 * which is how a Ref notices that its target has gone. GameObject::Create registers an object with
 * the engine and then attaches the Transform that the hierarchy code relies on. Parent links
 * decide both world poses, computed on demand from local ones, and active state, which
 * RefreshActive passes down from parent to child. Callbacks and handlers can change the lists
 * being walked, so those loops use indexes, snapshots or Refs.
 */
#include "engine/core/object.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/engine_internal.h"
#include "engine/core/log.h"

namespace engine {

// ---------------------------------------------------------------------------------------------------------------
// Handle slots

namespace detail {
namespace {
std::vector<uint32_t>& FreeSlots() {
  static std::vector<uint32_t> free;
  return free;
}
}  // namespace

std::vector<uint32_t>& HandleGenerations() {
  static std::vector<uint32_t> generations;
  return generations;
}

// A reused slot keeps the generation its release left behind. If slot 5 was at 1, the release made
// it 2, so the new object gets 2 and an old Ref holding 1 still reads null.
uint32_t AcquireHandleSlot() {
  auto& free = FreeSlots();
  if (!free.empty()) {
    uint32_t i = free.back();
    free.pop_back();
    return i;
  }
  auto& gens = HandleGenerations();
  gens.push_back(1);
  return static_cast<uint32_t>(gens.size() - 1);
}

// Call once per acquired slot: a second release would list the index twice and two live objects
// would share it. Object::InvalidateHandle guards this with handleValid_.
void ReleaseHandleSlot(uint32_t index) {
  ++HandleGenerations()[index];
  FreeSlots().push_back(index);
}

// Sanitizer builds skip the pools so a use after free stays visible.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolBlocks = false;
#else
constexpr bool kPoolBlocks = true;
#endif
namespace {
constexpr std::size_t kBlockClassBytes = 64;
constexpr std::size_t kBlockClasses = 32;
constexpr std::size_t kSlabBytes = 16384;
struct FreeBlock {
  FreeBlock* next;
};
// Per thread, so a block needs no lock; one freed on another thread simply joins that thread's list.
thread_local FreeBlock* t_freeBlocks[kBlockClasses] = {};

// Sizes 1 to 64 give class 0, 65 to 128 class 1, and 2048 gives 31, the last pooled class; 2049
// gives 32, which the callers send to the heap.
std::size_t BlockClass(std::size_t size) { return size == 0 ? 0 : (size - 1) / kBlockClassBytes; }
}  // namespace

void* PoolAllocate(std::size_t size) {
  std::size_t c = BlockClass(size);
  if (!kPoolBlocks || c >= kBlockClasses) return ::operator new(size);
  if (FreeBlock* b = t_freeBlocks[c]) {
    t_freeBlocks[c] = b->next;
    return b;
  }
  // An empty class takes a slab of blocks at once, so that a new high-water mark in play (the routines and
  // components of the busiest fight so far) seldom reaches the heap. Blocks are never given back, as before.
  const std::size_t bytes = (c + 1) * kBlockClassBytes;
  // Class 0 gets 16384 / 64 = 256 blocks and class 31 gets 16384 / 2048 = 8.
  const std::size_t count = std::max<std::size_t>(4, kSlabBytes / bytes);
  char* slab = static_cast<char*>(::operator new(bytes * count));
  // Pushing from the last block down leaves block 1 at the head, so later calls hand out rising
  // addresses. Block 0 is left off the list because it is returned to this caller.
  for (std::size_t i = count - 1; i > 0; --i) {
    auto* b = reinterpret_cast<FreeBlock*>(slab + i * bytes);
    b->next = t_freeBlocks[c];
    t_freeBlocks[c] = b;
  }
  return slab;
}

// The size must fall in the same class as the one allocated, since nothing in the block records
// it. Object's virtual destructor makes delete pass the size of the real type, even through a base
// pointer.
void PoolFree(void* block, std::size_t size) noexcept {
  if (!block) return;
  std::size_t c = BlockClass(size);
  if (!kPoolBlocks || c >= kBlockClasses) {
    ::operator delete(block);
    return;
  }
  // The link overwrites the first bytes of the block, so its old contents are lost from here on.
  auto* b = static_cast<FreeBlock*>(block);
  b->next = t_freeBlocks[c];
  t_freeBlocks[c] = b;
}
}  // namespace detail

// ---------------------------------------------------------------------------------------------------------------
// Component

Component::~Component() = default;

Transform& Component::transform() const { return gameObject_->transform(); }
const std::string& Component::name() const { return gameObject_->name; }
const std::string& Component::tag() const { return gameObject_->tag; }
bool Component::CompareTag(std::string_view t) const { return gameObject_->tag == t; }

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && gameObject_->activeInHierarchy();
}

// Before Awake, or while the object is inactive, only the flag changes; for an awoken component
// RefreshActive runs OnEnable later, when the object becomes active.
void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled || destroyed_) return;
  enabled_ = enabled;
  if (!awoken_ || !gameObject_->activeInHierarchy()) return;
  if (enabled) {
    // Set before the callback, so that an OnEnable which calls SetEnabled(false) still gets its
    // matching OnDisable.
    enabledCalled_ = true;
    OnEnable();
    if (!started_) internal::EngineAccess::QueueStart(Engine::Current(), *this);
  } else if (enabledCalled_) {
    enabledCalled_ = false;
    OnDisable();
  }
}

RoutineId Component::StartRoutine(Routine routine) { return internal::EngineAccess::StartRoutine(Engine::Current(), *this, std::move(routine)); }
void Component::StopRoutine(RoutineId id) { internal::EngineAccess::StopRoutine(Engine::Current(), id); }
void Component::StopAllRoutines() { internal::EngineAccess::StopRoutinesOf(Engine::Current(), *this); }

bool Component::HandlesMessage(std::string_view name) const {
  for (const auto& h : handlers_) {
    if (h.name == name) return true;
  }
  return false;
}

bool Component::DeliverMessage(std::string_view name, std::type_index argType, const void* arg) {
  bool ran = false;
  // By index, with the size read again on each pass: a handler may append others, and one added
  // under the same name runs in this delivery too.
  for (size_t i = 0; i < handlers_.size(); ++i) {
    const MessageHandler& h = handlers_[i];
    if (h.name != name) continue;
    // A handler without a parameter accepts any argument. One with a parameter needs exactly that
    // type, so sending the message without an argument ends in the error below.
    if (h.argType == argType || h.argType == std::type_index(typeid(void))) {
      // Hold on to it: the handler may register further handlers and move the vector.
      std::shared_ptr<const std::function<void(const void*)>> call = h.call;
      (*call)(arg);
      ran = true;
    } else {
      Log::Error("Message \"{}\" on \"{}\" has a handler for another argument type", name, gameObject_->name);
    }
    if (destroyed_) break;
  }
  return ran;
}

// ---------------------------------------------------------------------------------------------------------------
// Transform

Matrix4 Transform::localToWorldMatrix() const {
  // Applied right to left: scale, then rotation, then translation. Nothing is cached, so each call
  // walks up to the root and costs more the deeper the object sits.
  Matrix4 local = glm::translate(Matrix4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                  glm::scale(Matrix4(1.0f), localScale_);
  return parent_ ? parent_->localToWorldMatrix() * local : local;
}

// Needs a nonzero scale on every axis, here and in each ancestor; otherwise the matrix has no
// inverse. SetPosition under a parent depends on this too.
Matrix4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vector3 Transform::position() const {
  return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

Quaternion Transform::rotation() const {
  return parent_ ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_;
}

// Multiplies axis by axis and ignores rotation, so it is approximate under a rotated, uneven
// scale. With a parent at (2,1,1) and a child turned 90 degrees about z, the child's y axis is
// stretched, yet this reports x.
Vector3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

void Transform::SetPosition(const Vector3& p) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
}

void Transform::SetRotation(const Quaternion& q) {
  localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : glm::normalize(q);
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
  SetPosition(p);
  SetRotation(q);
}

// Self turns delta by the world rotation but does not scale it, so its length stays in world
// units.
void Transform::Translate(const Vector3& delta, Space space) {
  SetPosition(position() + (space == Space::Self ? rotation() * delta : delta));
}

void Transform::Rotate(const Vector3& euler, Space space) {
  Quaternion r = math::Euler(euler);
  if (space == Space::Self) {
    // Multiplying on the right turns about the object's own axes; the World branch multiplies on
    // the left, turning about the world's.
    localRotation_ = glm::normalize(localRotation_ * r);
  } else {
    SetRotation(r * rotation());
  }
}

void Transform::Rotate(const Vector3& axis, float degrees, Space space) {
  Quaternion r = math::AngleAxis(degrees, axis);
  if (space == Space::Self) {
    localRotation_ = glm::normalize(localRotation_ * r);
  } else {
    SetRotation(r * rotation());
  }
}

void Transform::LookAt(const Vector3& worldPoint, const Vector3& worldUp) {
  Vector3 d = worldPoint - position();
  // The limit is on the squared distance, so a target closer than about 1e-6 units gives no
  // direction and the rotation is kept.
  if (math::SqrMagnitude(d) < 1e-12f) return;
  SetRotation(math::LookRotation(d, worldUp));
}

Vector3 Transform::TransformPoint(const Vector3& p) const { return Vector3(localToWorldMatrix() * Vector4(p, 1.0f)); }
Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
  return Vector3(worldToLocalMatrix() * Vector4(p, 1.0f));
}
// With w = 0 the translation drops out; rotation and scale still apply, unlike in
// TransformDirection, which only rotates.
Vector3 Transform::TransformVector(const Vector3& v) const { return Vector3(localToWorldMatrix() * Vector4(v, 0.0f)); }
Vector3 Transform::InverseTransformVector(const Vector3& v) const {
  return Vector3(worldToLocalMatrix() * Vector4(v, 0.0f));
}

void Transform::DetachFromParent() {
  if (!parent_) return;
  // A parent that is being destroyed drops its whole list at once afterwards: erasing each child on its own
  // would make tearing down N children O(N^2).
  if (parent_->gameObject().destroyed_) {
    parent_ = nullptr;
    return;
  }
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
}

// Counts the transform as its own child, which is how SetParent also refuses to make an object its
// own parent.
bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_) {
    if (t == &other) return true;
  }
  return false;
}

void Transform::SetParent(Transform* parent, bool keepWorld) {
  if (parent == parent_) return;
  if (parent && parent->IsChildOf(*this)) {
    Log::Error("SetParent: \"{}\" cannot become a child of its own descendant", name());
    return;
  }
  // Read before detaching, because these follow the old parent chain.
  Vector3 wp = position();
  Quaternion wr = rotation();
  Vector3 ws = lossyScale();
  DetachFromParent();
  parent_ = parent;
  if (parent) parent->children_.push_back(this);
  if (keepWorld) {
    SetPosition(wp);
    SetRotation(wr);
    if (parent) {
      Vector3 ps = parent->lossyScale();
      // World scale 6 under a parent of 2 gives a local 3. A parent axis of 0 cannot be divided
      // by, so the world value is stored as it is.
      localScale_ = Vector3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z);
    } else {
      localScale_ = ws;
    }
  }
  GameObject& go = gameObject();
  Scene* target = parent ? parent->gameObject().scene() : internal::EngineAccess::SceneForNewObjects(Engine::Current());
  // Only a new parent moves the object to another scene; detaching to the root leaves it where it
  // is.
  if (parent && target != go.scene()) internal::EngineAccess::MoveToScene(Engine::Current(), go, target);
  // The new parent may differ in active state, so enable and disable callbacks can run before
  // SetParent returns.
  go.RefreshActive();
}

// An empty path returns this transform. The first child with a matching name is taken without
// backtracking: if two children are called "a", "a/b" searches only the first.
Transform* Transform::Find(std::string_view path) const {
  const Transform* at = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : at->children_) {
      if (c->name() == part) {
        next = c;
        break;
      }
    }
    if (!next) return nullptr;
    at = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(at);
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto& s = parent_->children_;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& s = parent_->children_;
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
  // Clamped after the removal, so the size is one less: with three siblings, index 5 becomes 2,
  // the last place.
  index = std::clamp(index, 0, static_cast<int>(s.size()));
  s.insert(s.begin() + index, this);
}

// ---------------------------------------------------------------------------------------------------------------
// GameObject

namespace {
// Emptied component lists of deleted objects, handed to new ones with their capacity.
using ComponentList = std::vector<std::unique_ptr<Component>>;
constexpr size_t kSpareComponentLists = 256;
std::vector<ComponentList>& SpareComponentLists() {
  thread_local auto* lists = new std::vector<ComponentList>();  // never freed: objects outlive statics
  return *lists;
}
}  // namespace

GameObject::GameObject() {
  if (!detail::kPoolBlocks) return;
  auto& spare = SpareComponentLists();
  if (!spare.empty()) {
    components_ = std::move(spare.back());
    spare.pop_back();
  }
}

GameObject::~GameObject() {
  // Destroys the components while the object's other members still exist, and leaves an empty list
  // that keeps its capacity.
  components_.clear();
  auto& spare = SpareComponentLists();
  if (detail::kPoolBlocks && components_.capacity() > 0 && spare.size() < kSpareComponentLists) {
    if (spare.capacity() == 0) spare.reserve(kSpareComponentLists);
    spare.push_back(std::move(components_));
  }
}

GameObject& GameObject::Create(std::string name) {
  Engine& engine = Engine::Current();
  auto* go = new GameObject();
  go->name = std::move(name);
  internal::EngineAccess::AddObject(engine, go, internal::EngineAccess::SceneForNewObjects(engine));
  // transform_ is still null while the engine is told of the object and of this first component,
  // so neither step may call transform().
  go->transform_ = &go->AddComponent<Transform>();
  return *go;
}

void GameObject::AttachComponent(std::unique_ptr<Component> c, uint8_t callbacks) {
  Component& ref = *c;
  // Set only after the component's constructor has run, so a constructor must not use gameObject()
  // or anything that goes through it.
  ref.gameObject_ = this;
  ref.callbacks_ = callbacks;
  components_.push_back(std::move(c));
  internal::EngineAccess::OnComponentAttached(Engine::Current(), ref);
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active || destroyed_) return;
  activeSelf_ = active;
  RefreshActive();
}

void GameObject::RefreshActive() {
  Transform* p = transform_->parent();
  // Trusts the parent's stored flag, so a parent must be updated before its children. If the
  // result is unchanged, the subtree's state is unaffected and the walk stops here.
  bool now = activeSelf_ && (!p || p->gameObject().activeInHierarchy_);
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  Engine& engine = Engine::Current();
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->destroyed_) continue;
    if (now) {
      if (!c->awoken_) {
        internal::EngineAccess::TryAwake(engine, *c);  // awakens now, or when the open construction scope closes
      } else if (c->enabled_ && !c->enabledCalled_) {
        c->enabledCalled_ = true;
        c->OnEnable();
      }
    } else {
      if (c->routineCount_ > 0) internal::EngineAccess::StopRoutinesOf(engine, *c);
      if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->OnDisable();
      }
    }
    if (activeInHierarchy_ != now) return;  // a callback flipped the state again and already handled the rest
  }
  // Snapshot: callbacks of children may re-parent. Nested calls share one buffer, each snapshot on top of its
  // caller's, so a warmed-up buffer costs no allocation.
  static std::vector<Transform*> kids;
  // With three children the outer call holds 0 to 2 and a nested call starts at 3, then shrinks
  // the buffer back to 3. Entries are read by index because a nested insert may move the buffer.
  // Being shared, it allows one thread only.
  const size_t begin = kids.size();
  kids.insert(kids.end(), transform_->children().begin(), transform_->children().end());
  const size_t end = kids.size();
  for (size_t i = begin; i < end; ++i) kids[i]->gameObject().RefreshActive();
  kids.resize(begin);
}

void GameObject::SendMessage(std::string_view message) { Deliver(message, std::type_index(typeid(void)), nullptr); }
void GameObject::SendMessageUpwards(std::string_view message) {
  DeliverUpwards(message, std::type_index(typeid(void)), nullptr);
}
void GameObject::BroadcastMessage(std::string_view message) {
  DeliverDown(message, std::type_index(typeid(void)), nullptr);
}

void GameObject::Deliver(std::string_view message, std::type_index type, const void* arg) {
  if (destroyed_ || !activeInHierarchy_) return;
  Ref<GameObject> self(this);
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->destroyed_) continue;
    c->DeliverMessage(message, type, arg);
    // self is tested first: if a handler deleted this object, reading destroyed_ would touch freed
    // memory.
    if (!self || destroyed_) return;
  }
}

void GameObject::DeliverUpwards(std::string_view message, std::type_index type, const void* arg) {
  Ref<GameObject> at(this);
  while (at) {
    Transform* parent = at->transform().parent();
    // Taken before delivery, as a handler may destroy or re-parent this object. Inactive objects
    // on the way receive nothing, but the climb goes on past them.
    Ref<GameObject> next = parent ? &parent->gameObject() : nullptr;
    at->Deliver(message, type, arg);
    at = next;
  }
}

void GameObject::DeliverDown(std::string_view message, std::type_index type, const void* arg) {
  if (destroyed_ || !activeInHierarchy_) return;
  Deliver(message, type, arg);
  std::vector<Ref<GameObject>> kids;
  // Collected after this object's own handlers, so children they add are included. Held as Refs
  // because one child's handler may destroy a sibling still waiting its turn.
  for (Transform* t : transform_->children()) kids.emplace_back(&t->gameObject());
  for (auto& k : kids) {
    if (k) k->DeliverDown(message, type, arg);
  }
}

}  // namespace engine
