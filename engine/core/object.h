// Objects, components, transforms and the weak handles (Ref) that read as null once their target is destroyed.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class GameObject;
class Transform;
class Scene;
class Engine;
class Routine;
class Collider;   // engine/physics
struct Collision;  // engine/physics

// ---------------------------------------------------------------------------------------------------------------
// Handles

namespace detail {
// One generation counter per handle slot; a slot's generation moves on when its object is destroyed.
std::vector<uint32_t>& HandleGenerations();
uint32_t AcquireHandleSlot();
void ReleaseHandleSlot(uint32_t index);

// Recycled memory blocks in 64-byte size classes up to 2 KiB, for what steady play makes and frees by the
// thousand (objects, components, routine frames); larger requests go straight to the heap.
void* PoolAllocate(std::size_t size);
void PoolFree(void* block, std::size_t size) noexcept;
}  // namespace detail

// Base of everything a Ref can point at.
class Object {
 public:
  Object() : handleIndex_(detail::AcquireHandleSlot()) { handleGeneration_ = detail::HandleGenerations()[handleIndex_]; }
  virtual ~Object() { InvalidateHandle(); }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Objects and components come from the block pool, so creating one once warmed up costs no heap allocation.
  static void* operator new(std::size_t size) { return detail::PoolAllocate(size); }
  static void operator delete(void* p, std::size_t size) noexcept { detail::PoolFree(p, size); }
  static void* operator new(std::size_t size, std::align_val_t al) { return ::operator new(size, al); }
  static void operator delete(void* p, std::size_t size, std::align_val_t al) noexcept {
    ::operator delete(p, size, al);
  }

  uint32_t handleIndex() const { return handleIndex_; }
  uint32_t handleGeneration() const { return handleGeneration_; }
  // False from the moment Destroy takes effect (or DestroyImmediate is called).
  bool alive() const { return handleValid_; }

 protected:
  void InvalidateHandle() {
    if (!handleValid_) return;
    handleValid_ = false;
    detail::ReleaseHandleSlot(handleIndex_);
  }

 private:
  uint32_t handleIndex_;
  uint32_t handleGeneration_;
  bool handleValid_ = true;
};

// A weak handle: index + generation. Reads as null once the target is destroyed, never dangles.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) {  // NOLINT: implicit by design, like a pointer
    if (p) {
      ptr_ = p;
      index_ = p->handleIndex();
      generation_ = p->handleGeneration();
    }
  }
  Ref(T& p) : Ref(&p) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

  T* get() const {
    if (!ptr_) return nullptr;
    return detail::HandleGenerations()[index_] == generation_ ? ptr_ : nullptr;
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() { ptr_ = nullptr; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

 private:
  T* ptr_ = nullptr;
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

// ---------------------------------------------------------------------------------------------------------------
// Components

using RoutineId = uint64_t;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;
  const std::string& name() const;
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;

  template <class T> T* GetComponent() const;
  template <class T> T* GetComponentInParent() const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T> void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;

  // Routines run on the main thread, once per frame, until they finish or this object is deactivated or destroyed.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();

  // Lifecycle callbacks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void FixedUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnGUI() {}
  // Physics events (engine/physics).
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnCollisionExit(const Collision&) {}
  // Object pool notifications (engine/kit).
  virtual void OnSpawned() {}
  virtual void OnDespawned() {}

  // Message handlers, registered per instance (usually in the constructor) and called by SendMessage.
  template <class C>
  void OnMessage(std::string name, void (C::*fn)());
  template <class C, class Arg>
  void OnMessage(std::string name, void (C::*fn)(Arg));
  bool HandlesMessage(std::string_view name) const;

 private:
  friend class GameObject;
  friend class Engine;
  struct MessageHandler {
    std::string name;
    std::type_index argType;  // typeid(void) for no argument
    std::shared_ptr<const std::function<void(const void*)>> call;  // shared: delivery holds it without a copy
  };
  // Returns true when a handler with this name ran.
  bool DeliverMessage(std::string_view name, std::type_index argType, const void* arg);

  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not
  bool destroyed_ = false;
  bool startQueued_ = false;
  uint8_t callbacks_ = 0;  // which of Update, LateUpdate, FixedUpdate, OnGUI the type overrides
  uint32_t routineCount_ = 0;
  std::vector<MessageHandler> handlers_;
};

namespace detail {
enum CallbackBits : uint8_t { kUpdate = 1, kLateUpdate = 2, kFixedUpdate = 4, kOnGUI = 8 };

// A callback counts as overridden when T (or a base between T and Component) redeclares it. A callback that is
// not publicly visible is assumed overridden, which only costs an empty call.
#define TIDEWING_OVERRIDES(T, fn)                                                    \
  ([] {                                                                             \
    if constexpr (requires { &T::fn; })                                             \
      return !std::is_same_v<decltype(&T::fn), void (::engine::Component::*)()>;    \
    else                                                                            \
      return true;                                                                  \
  }())

template <class T>
constexpr uint8_t CallbackMask() {
  uint8_t m = 0;
  if (TIDEWING_OVERRIDES(T, Update)) m |= kUpdate;
  if (TIDEWING_OVERRIDES(T, LateUpdate)) m |= kLateUpdate;
  if (TIDEWING_OVERRIDES(T, FixedUpdate)) m |= kFixedUpdate;
  if (TIDEWING_OVERRIDES(T, OnGUI)) m |= kOnGUI;
  return m;
}
#undef TIDEWING_OVERRIDES
}  // namespace detail

// ---------------------------------------------------------------------------------------------------------------
// Transform

enum class Space { Self, World };

class Transform final : public Component {
 public:
  // Local pose, relative to the parent.
  const Vector3& localPosition() const { return localPosition_; }
  const Quaternion& localRotation() const { return localRotation_; }
  const Vector3& localScale() const { return localScale_; }
  void SetLocalPosition(const Vector3& p) { localPosition_ = p; }
  void SetLocalRotation(const Quaternion& q) { localRotation_ = glm::normalize(q); }
  void SetLocalScale(const Vector3& s) { localScale_ = s; }
  Vector3 localEulerAngles() const { return math::ToEuler(localRotation_); }
  void SetLocalEulerAngles(const Vector3& e) { localRotation_ = math::Euler(e); }

  // World pose.
  Vector3 position() const;
  Quaternion rotation() const;
  Vector3 lossyScale() const;
  void SetPosition(const Vector3& p);
  void SetRotation(const Quaternion& q);
  void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
  Vector3 eulerAngles() const { return math::ToEuler(rotation()); }
  void SetEulerAngles(const Vector3& e) { SetRotation(math::Euler(e)); }

  Vector3 forward() const { return rotation() * Vector3(0, 0, 1); }
  Vector3 right() const { return rotation() * Vector3(1, 0, 0); }
  Vector3 up() const { return rotation() * Vector3(0, 1, 0); }
  void SetForward(const Vector3& f) { SetRotation(math::LookRotation(f, Vector3(0, 1, 0))); }

  void Translate(const Vector3& delta, Space space = Space::Self);
  void Rotate(const Vector3& eulerDegrees, Space space = Space::Self);
  void Rotate(const Vector3& axis, float degrees, Space space = Space::Self);
  void LookAt(const Vector3& worldPoint, const Vector3& worldUp = Vector3(0, 1, 0));
  void LookAt(const Transform& target, const Vector3& worldUp = Vector3(0, 1, 0)) {
    LookAt(target.position(), worldUp);
  }

  Matrix4 localToWorldMatrix() const;
  Matrix4 worldToLocalMatrix() const;
  Vector3 TransformPoint(const Vector3& p) const;
  Vector3 InverseTransformPoint(const Vector3& p) const;
  Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
  Vector3 InverseTransformDirection(const Vector3& d) const { return glm::inverse(rotation()) * d; }
  Vector3 TransformVector(const Vector3& v) const;
  Vector3 InverseTransformVector(const Vector3& v) const;

  // Hierarchy.
  Transform* parent() const { return parent_; }
  // keepWorld: the world pose stays the same (the local pose is recomputed).
  void SetParent(Transform* parent, bool keepWorld = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const { return children_[static_cast<size_t>(i)]; }
  const std::vector<Transform*>& children() const { return children_; }
  // The direct child with this name, or a path "a/b/c" of names.
  Transform* Find(std::string_view path) const;
  Transform& root();
  bool IsChildOf(const Transform& other) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling() { SetSiblingIndex(1 << 30); }

 private:
  friend class GameObject;
  friend class Engine;
  void DetachFromParent();

  Vector3 localPosition_{0.0f};
  Quaternion localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  Vector3 localScale_{1.0f};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
};

// ---------------------------------------------------------------------------------------------------------------
// GameObject

class GameObject final : public Object {
 public:
  // Creates an object in the scene being built, else the active scene.
  static GameObject& Create(std::string name = "GameObject");
  ~GameObject() override;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;

  Transform& transform() const { return *transform_; }
  Scene* scene() const { return scene_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  bool CompareTag(std::string_view t) const { return tag == t; }

  template <class T, class... Args>
  T& AddComponent(Args&&... args);
  template <class T> T* GetComponent() const;
  template <class T> std::vector<T*> GetComponents() const;
  // Same, appended to the caller's vector (not cleared), so a hot path can reuse its capacity.
  template <class T> void GetComponents(std::vector<T*>& out) const;
  template <class T> T* GetComponentInParent() const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  // Same, into the caller's vector (cleared first), so a hot path can reuse its capacity.
  template <class T> void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Synchronous delivery to every component here that registered a handler of that name. No receiver is fine.
  void SendMessage(std::string_view message);
  template <class Arg>
  void SendMessage(std::string_view message, const Arg& arg);
  // Here, then each parent up to the root.
  void SendMessageUpwards(std::string_view message);
  template <class Arg>
  void SendMessageUpwards(std::string_view message, const Arg& arg);
  // Here and in every active descendant.
  template <class Arg>
  void BroadcastMessage(std::string_view message, const Arg& arg);
  void BroadcastMessage(std::string_view message);

 private:
  friend class Engine;
  friend class Scene;
  friend class Transform;
  friend class Component;
  GameObject();
  template <class T> void AppendComponentsInChildren(std::vector<T*>& out, bool includeInactive) const;
  void AttachComponent(std::unique_ptr<Component> c, uint8_t callbacks);
  void Deliver(std::string_view message, std::type_index type, const void* arg);
  void DeliverUpwards(std::string_view message, std::type_index type, const void* arg);
  void DeliverDown(std::string_view message, std::type_index type, const void* arg);
  // Recomputes activeInHierarchy for this subtree and runs OnEnable / OnDisable / Awake as it changes.
  void RefreshActive();

  std::vector<std::unique_ptr<Component>> components_;
  Transform* transform_ = nullptr;
  Scene* scene_ = nullptr;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyed_ = false;
  bool destroyQueued_ = false;
};

// ---------------------------------------------------------------------------------------------------------------
// Template definitions

template <class T, class... Args>
T& GameObject::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
  auto c = std::make_unique<T>(std::forward<Args>(args)...);
  T& ref = *c;
  AttachComponent(std::move(c), detail::CallbackMask<T>());
  return ref;
}

template <class T>
T* GameObject::GetComponent() const {
  for (const auto& c : components_) {
    if (c->destroyed_) continue;
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  for (const auto& c : components_) {
    if (c->destroyed_) continue;
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
  return out;
}

template <class T>
void GameObject::GetComponents(std::vector<T*>& out) const {
  for (const auto& c : components_) {
    if (c->destroyed_) continue;
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const Transform* t = transform_; t; t = t->parent()) {
    if (!t->gameObject().activeInHierarchy()) continue;
    if (T* c = t->gameObject().GetComponent<T>()) return c;
  }
  return nullptr;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (T* c = GetComponent<T>()) return c;
  for (Transform* child : transform_->children()) {
    if (T* c = child->gameObject().GetComponentInChildren<T>(includeInactive)) return c;
  }
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  GetComponentsInChildren<T>(out, includeInactive);
  return out;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  out.clear();
  AppendComponentsInChildren<T>(out, includeInactive);
}

template <class T>
void GameObject::AppendComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return;
  for (const auto& c : components_) {
    if (c->destroyed_) continue;
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
  for (Transform* child : transform_->children()) {
    child->gameObject().AppendComponentsInChildren<T>(out, includeInactive);
  }
}

template <class Arg>
void GameObject::SendMessage(std::string_view message, const Arg& arg) {
  Deliver(message, std::type_index(typeid(Arg)), &arg);
}
template <class Arg>
void GameObject::SendMessageUpwards(std::string_view message, const Arg& arg) {
  DeliverUpwards(message, std::type_index(typeid(Arg)), &arg);
}
template <class Arg>
void GameObject::BroadcastMessage(std::string_view message, const Arg& arg) {
  DeliverDown(message, std::type_index(typeid(Arg)), &arg);
}

template <class T> T* Component::GetComponent() const { return gameObject_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInParent() const { return gameObject_->GetComponentInParent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T> std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  return gameObject_->GetComponentsInChildren<T>(includeInactive);
}
template <class T> void Component::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  gameObject_->GetComponentsInChildren<T>(out, includeInactive);
}

template <class C>
void Component::OnMessage(std::string name, void (C::*fn)()) {
  C* self = static_cast<C*>(this);
  handlers_.push_back({std::move(name), std::type_index(typeid(void)),
                       std::make_shared<const std::function<void(const void*)>>(
                           [self, fn](const void*) { (self->*fn)(); })});
}

template <class C, class Arg>
void Component::OnMessage(std::string name, void (C::*fn)(Arg)) {
  using Plain = std::remove_cv_t<std::remove_reference_t<Arg>>;
  C* self = static_cast<C*>(this);
  handlers_.push_back({std::move(name), std::type_index(typeid(Plain)),
                       std::make_shared<const std::function<void(const void*)>>(
                           [self, fn](const void* a) { (self->*fn)(*static_cast<const Plain*>(a)); })});
}

}  // namespace engine
