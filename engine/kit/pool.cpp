/*
 * Reuses template instances. Each template name has a bucket that lists what was built for it and
 * what is parked, and a tag component on each instance's root records its template, whether it is
 * out and how often it has been spawned. Spawn takes a parked instance or builds one, marks the
 * tag, activates the object and then sends OnSpawned through its hierarchy. Despawn runs the other
 * way: it clears the mark, sends OnDespawned, deactivates, reparents to the holder and parks.
 * Callbacks may re-enter the pool at nearly any step, so state changes come before calls out, and
 * references are checked again afterwards.
 */
#include "engine/kit/pool.h"

#include "engine/kit/pool_system.h"

#include "engine/core/engine_internal.h"
#include "engine/core/log.h"

namespace engine {

namespace {

// Rides on the root of every pooled instance: which template it came from and whether it is handed out.
class PooledInstance final : public Component {
 public:
  // Key into the pool's buckets; Despawn uses it to find the parked list the instance returns to.
  std::string prefab;
  // Set before activation and cleared before OnDespawned, so callbacks that ask or despawn see the
  // new state.
  bool spawned = false;
  uint32_t life = 0;  // counts spawns, so a stale delayed despawn can tell it is too late
  // Stays false while a construction scope holds Awake back; Spawn then leaves the first OnSpawned
  // to Awake through notifyOnAwake.
  bool awoken = false;
  bool notifyOnAwake = false;

  // Added last to a freshly built instance, so when a scene builder's construction scope holds every Awake
  // back, this one runs after the others: the first OnSpawned goes out only once the instance is awake.
  void Awake() override {
    awoken = true;
    if (notifyOnAwake) {
      notifyOnAwake = false;
      // An instance despawned again before it woke gets no OnSpawned.
      if (spawned) Engine::Current().GetSubsystem<PoolSystem>().NotifySpawned(gameObject());
    }
  }
};

PooledInstance* TagOf(const GameObject* g) {
  return g ? g->GetComponent<PooledInstance>() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// PoolHolder

void PoolHolder::Awake() {
  Engine::Current().GetSubsystem<PoolSystem>().RegisterHolder(*this);
}

// ---------------------------------------------------------------------------------------------------------------
// PoolSystem

void PoolSystem::RegisterHolder(PoolHolder& holder) {
  // A placed holder takes over from one the pool made for itself; otherwise the first live one stays.
  if (holder_.get() == &holder) return;
  if (!holder_ || holderAutoCreated_) {
    holder_ = &holder;
    holderAutoCreated_ = false;
  }
}

Transform& PoolSystem::Holder() {
  if (!holder_) {
    GameObject& g = GameObject::Create("Pool");
    DontDestroyOnLoad(g);
    holder_ = &g.AddComponent<PoolHolder>();  // its Awake may wait for an open construction scope
    // Set after AddComponent, because an immediate Awake goes through RegisterHolder, which clears
    // the flag.
    holderAutoCreated_ = true;
  }
  return holder_->transform();
}

void PoolSystem::Prune(std::vector<Ref<GameObject>>& list) {
  // A Ref tests false once its object is destroyed, so this drops the dead entries and keeps the
  // order of the rest.
  std::erase_if(list, [](const Ref<GameObject>& r) { return !r; });
}

GameObject* PoolSystem::Build(const Prefab& prefab, Bucket& bucket, const Vector3& position,
                              const Quaternion& rotation, Transform* parent) {
  GameObject* g = Engine::Current().Instantiate(prefab, position, rotation, parent);
  if (!g) return nullptr;
  auto& tag = g->AddComponent<PooledInstance>();
  tag.prefab = prefab.name;
  // Dead entries are swept just before the vector would have to grow, and not below 16 entries.
  // With 16 entries and room for 16, a sweep that finds one dead entry saves the reallocation.
  if (bucket.all.size() >= 16 && bucket.all.size() == bucket.all.capacity()) Prune(bucket.all);
  bucket.all.emplace_back(g);
  return g;
}

GameObject* PoolSystem::Spawn(const Prefab& prefab, const Vector3& position, const Quaternion& rotation,
                              Placement placement, Transform* parent) {
  Engine& engine = Engine::Current();
  // A missing parent falls back to the root of the active scene instead of failing.
  if (placement == Placement::UnderParent && !parent) placement = Placement::SceneRoot;
  Transform* target = placement == Placement::InsideHolder ? &Holder() : parent;
  if (placement == Placement::SceneRoot) target = nullptr;

  auto found = buckets_.find(prefab.name);
  if (found == buckets_.end()) {
    if (!engine.HasTemplate(prefab.name)) {
      // Let Instantiate log the missing template the way it always does.
      engine.Instantiate(prefab, position, rotation, target);
      return nullptr;
    }
    // The bucket is made only once the template is known, so a misspelt name leaves no empty
    // bucket behind.
    found = buckets_.emplace(prefab.name, Bucket{}).first;
  }
  // A std::map keeps its elements in place, so this reference holds even if callbacks during the
  // build spawn other templates and add buckets.
  Bucket& bucket = found->second;

  GameObject* g = nullptr;
  PooledInstance* tag = nullptr;
  // The most recently parked instance comes out first. Entries whose object was destroyed while
  // parked, or that are already out, are discarded on the way.
  while (!bucket.parked.empty() && !g) {
    GameObject* candidate = bucket.parked.back().get();
    bucket.parked.pop_back();
    PooledInstance* t = TagOf(candidate);
    if (candidate && t && !t->spawned) {
      g = candidate;
      tag = t;
    }
  }

  if (g) {
    Transform& tr = g->transform();
    if (tr.parent() != target) tr.SetParent(target, false);
    // Detaching alone doesn't choose a scene; the move makes the instance part of the active one.
    if (!target) internal::EngineAccess::MoveToScene(engine, *g, &engine.activeScene());
    tr.SetPositionAndRotation(position, rotation);
    // Marked as out before activation, so that an OnEnable that despawns it finds it spawned.
    tag->spawned = true;
    // Outdates delayed despawns of earlier lives: one queued in life 1 no longer matches life 2.
    ++tag->life;
    g->SetActive(true);
    // Activation runs component code, which may destroy the instance; the tag would then be gone
    // too.
    if (!g->alive()) return nullptr;
    if (tag->awoken) {
      NotifySpawned(*g);
    } else {
      // Possible for an instance preloaded and reused while its Awake is still held back.
      tag->notifyOnAwake = true;
    }
    return g->alive() ? g : nullptr;
  }

  g = Build(prefab, bucket, position, rotation, target);
  if (!g) return nullptr;
  tag = TagOf(g);
  tag->spawned = true;
  tag->life = 1;
  if (tag->awoken) {
    NotifySpawned(*g);
  } else {
    tag->notifyOnAwake = true;  // a construction scope is open; Awake will send it
  }
  // OnSpawned may have destroyed the new instance, so callers get null rather than a dead pointer.
  return g->alive() ? g : nullptr;
}

void PoolSystem::NotifySpawned(GameObject& instance) {
  Notify(instance, true);
}

void PoolSystem::Notify(GameObject& root, bool spawned) {
  // Takes the list of this nesting level and adds one when the depth is new. A callback that
  // spawns gets the next level, and the lists keep their capacity for later calls.
  if (scratchDepth_ == scratch_.size()) scratch_.emplace_back();
  std::vector<Ref<Component>>& list = scratch_[scratchDepth_++];
  list.clear();
  // Gather first: a callback may reparent, spawn or despawn.
  auto gather = [&list](auto& self, GameObject& g) -> void {
    // An inactive object cuts off its whole subtree.
    if (!g.activeInHierarchy()) return;
    for (const auto& c : g.components()) {
      // The pool's own tag is left out, as it has no use for the notifications.
      if (c->alive() && !dynamic_cast<PooledInstance*>(c.get())) list.emplace_back(c.get());
    }
    for (Transform* child : g.transform().children()) self(self, child->gameObject());
  };
  gather(gather, root);
  for (const Ref<Component>& r : list) {
    Component* c = r.get();
    // An earlier callback in this loop may have destroyed this component.
    if (!c) continue;
    if (spawned) {
      c->OnSpawned();
    } else {
      c->OnDespawned();
    }
  }
  list.clear();
  --scratchDepth_;
}

bool PoolSystem::Despawn(GameObject* instance) {
  if (!instance || !instance->alive()) return false;
  PooledInstance* tag = TagOf(instance);
  if (!tag) {
    Log::Warning("\"{}\" was not spawned by the pool and can't be despawned", instance->name);
    return false;
  }
  // A second despawn of the same instance ends here, so it can't be parked twice.
  if (!tag->spawned) return false;
  // Cleared before the callbacks, so a Despawn from within OnDespawned returns false instead of
  // recursing.
  tag->spawned = false;
  Ref<GameObject> self(instance);
  Notify(*instance, false);
  if (!self || tag->spawned) return true;  // destroyed, or handed out again, by a callback
  instance->SetActive(false);
  // OnDisable code may have destroyed the instance.
  if (!self) return true;
  Transform& holder = Holder();
  if (instance->transform().parent() != &holder) instance->transform().SetParent(&holder, false);
  auto found = buckets_.find(tag->prefab);
  // Parked last, when it is inactive and under the holder, so a Spawn from the callbacks above
  // can't pick it half put away.
  if (found != buckets_.end()) found->second.parked.emplace_back(instance);
  return true;
}

void PoolSystem::DespawnLater(GameObject* instance, float delay) {
  if (delay <= 0.0f) {
    Despawn(instance);
    return;
  }
  PooledInstance* tag = TagOf(instance);
  if (!instance || !tag) {
    if (instance) Log::Warning("\"{}\" was not spawned by the pool and can't be despawned", instance->name);
    return;
  }
  if (!tag->spawned) return;
  if (delayed_.capacity() == 0) delayed_.reserve(256);
  // Stores the current life with the due time. If the instance is despawned and spawned again
  // before then, life 3 has become 4 and the entry is dropped when due.
  delayed_.push_back({Ref<GameObject>(instance), tag->life, Time::timeAsDouble() + delay});
}

void PoolSystem::AfterRoutines() {
  if (delayed_.empty()) return;
  double now = Time::timeAsDouble();
  for (size_t i = 0; i < delayed_.size();) {
    // Copied and removed before Despawn runs, because its callbacks may add entries or clear the
    // list. The last entry fills the gap, so the index stays put to examine it next.
    Delayed d = delayed_[i];
    // The small slack lets an entry fire on the frame that reaches its time, despite rounding in
    // the summed clock.
    if (now + 1e-9 < d.at) {
      ++i;
      continue;
    }
    delayed_[i] = delayed_.back();
    delayed_.pop_back();
    PooledInstance* tag = TagOf(d.instance.get());
    if (tag && tag->spawned && tag->life == d.life) Despawn(d.instance.get());
  }
}

int PoolSystem::DespawnAll() {
  // Pending delayed despawns lose their purpose once everything out is taken back.
  delayed_.clear();
  if (scratchDepth_ == scratch_.size()) scratch_.emplace_back();
  // Gathers the tags first, since despawn callbacks may change the buckets while they are being
  // walked. Holding a scratch level makes the nested Notify calls use the next one.
  std::vector<Ref<Component>>& out = scratch_[scratchDepth_++];
  out.clear();
  for (auto& [name, bucket] : buckets_) {
    Prune(bucket.all);
    Prune(bucket.parked);
    for (const Ref<GameObject>& r : bucket.all) {
      PooledInstance* tag = TagOf(r.get());
      if (tag && tag->spawned) out.emplace_back(tag);
    }
  }
  int count = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    Component* tag = out[i].get();
    // Instances that an earlier callback destroyed or despawned are not counted.
    if (tag && Despawn(&tag->gameObject())) ++count;
  }
  out.clear();
  --scratchDepth_;
  return count;
}

bool PoolSystem::IsSpawned(const GameObject* instance) const {
  const PooledInstance* tag = instance && instance->alive() ? TagOf(instance) : nullptr;
  return tag && tag->spawned;
}

void PoolSystem::Preload(const Prefab& prefab, int count) {
  if (count <= 0) return;
  Engine& engine = Engine::Current();
  if (!engine.HasTemplate(prefab.name)) {
    Log::Error("The template \"{}\" you want to preload is not registered", prefab.name);
    return;
  }
  // Creates the bucket if this is the template's first use.
  Bucket& bucket = buckets_[prefab.name];
  Transform& holder = Holder();
  // Every instance may be parked at once later: room for that now, not when a fight ends.
  const size_t total = bucket.all.size() + static_cast<size_t>(count);
  if (bucket.all.capacity() < total) bucket.all.reserve(total);
  if (bucket.parked.capacity() < total) bucket.parked.reserve(total);
  if (delayed_.capacity() == 0) delayed_.reserve(256);  // the shots and effects of a busy fight
  for (int i = 0; i < count; ++i) {
    GameObject* g = Build(prefab, bucket, holder.position(), math::Identity(), &holder);
    // Stops at the first failure; instances parked so far stay usable.
    if (!g) return;
    g->SetActive(false);
    // Never marked as spawned, so its life is still 0 and its first Spawn makes it 1.
    bucket.parked.emplace_back(g);
  }
}

int PoolSystem::SpawnedCount() const {
  int n = 0;
  for (const auto& [name, bucket] : buckets_) {
    for (const Ref<GameObject>& r : bucket.all) n += IsSpawned(r.get()) ? 1 : 0;
  }
  return n;
}

int PoolSystem::InstanceCount(const Prefab& prefab) const {
  auto found = buckets_.find(prefab.name);
  if (found == buckets_.end()) return 0;
  int n = 0;
  // Destroyed instances may linger in the list until the next sweep, so live references are
  // counted, not entries.
  for (const Ref<GameObject>& r : found->second.all) n += r ? 1 : 0;
  return n;
}

// ---------------------------------------------------------------------------------------------------------------
// Pool facade

namespace {
// Looked up on every call rather than cached, so the facade follows whichever engine is current.
PoolSystem& System() {
  return Engine::Current().GetSubsystem<PoolSystem>();
}
}  // namespace

GameObject* Pool::Spawn(const Prefab& prefab, const Vector3& position, const Quaternion& rotation) {
  return System().Spawn(prefab, position, rotation, PoolSystem::Placement::InsideHolder);
}
GameObject* Pool::Spawn(const Prefab& prefab, const Vector3& position, const Quaternion& rotation,
                        Transform& parent) {
  return System().Spawn(prefab, position, rotation, PoolSystem::Placement::UnderParent, &parent);
}
GameObject* Pool::SpawnOutside(const Prefab& prefab, const Vector3& position, const Quaternion& rotation) {
  return System().Spawn(prefab, position, rotation, PoolSystem::Placement::SceneRoot);
}
bool Pool::Despawn(GameObject* instance) {
  return System().Despawn(instance);
}
void Pool::Despawn(GameObject* instance, float delay) {
  System().DespawnLater(instance, delay);
}
int Pool::DespawnAll() {
  return System().DespawnAll();
}
bool Pool::IsSpawned(const GameObject* instance) {
  return System().IsSpawned(instance);
}
void Pool::Preload(const Prefab& prefab, int count) {
  System().Preload(prefab, count);
}
Transform& Pool::Holder() {
  return System().Holder();
}
int Pool::SpawnedCount() {
  return System().SpawnedCount();
}
int Pool::InstanceCount(const Prefab& prefab) {
  return System().InstanceCount(prefab);
}

}  // namespace engine
