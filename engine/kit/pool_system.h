// Internal to engine/kit: the subsystem behind Pool's static calls, one per engine. Games use Pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/kit/pool.h"

namespace engine {

// The pool of one engine (Engine::GetSubsystem<PoolSystem>()); Pool's static calls forward here.
class PoolSystem : public Subsystem {
 public:
  enum class Placement { InsideHolder, UnderParent, SceneRoot };

  GameObject* Spawn(const Prefab& prefab, const Vector3& position, const Quaternion& rotation,
                    Placement placement, Transform* parent = nullptr);
  bool Despawn(GameObject* instance);
  void DespawnLater(GameObject* instance, float delay);
  int DespawnAll();
  bool IsSpawned(const GameObject* instance) const;
  void Preload(const Prefab& prefab, int count);
  Transform& Holder();
  int SpawnedCount() const;
  int InstanceCount(const Prefab& prefab) const;

  void AfterRoutines() override;  // delayed despawns

  // Called by PoolHolder and by the pool's own per-instance component.
  void RegisterHolder(PoolHolder& holder);
  void NotifySpawned(GameObject& instance);

 private:
  struct Bucket {
    std::vector<Ref<GameObject>> all;     // every instance built for this template (dead ones pruned lazily)
    std::vector<Ref<GameObject>> parked;  // despawned instances ready for reuse
  };
  struct Delayed {
    Ref<GameObject> instance;
    uint32_t life;  // the spawn it was meant for
    double at;
  };
  GameObject* Build(const Prefab& prefab, Bucket& bucket, const Vector3& position, const Quaternion& rotation,
                    Transform* parent);
  void Notify(GameObject& root, bool spawned);
  static void Prune(std::vector<Ref<GameObject>>& list);

  std::map<std::string, Bucket, std::less<>> buckets_;
  std::vector<Delayed> delayed_;
  Ref<PoolHolder> holder_;
  bool holderAutoCreated_ = false;
  // One scratch list per nesting level, so callbacks that spawn or despawn don't clobber the caller's list.
  std::deque<std::vector<Ref<Component>>> scratch_;  // deque: nested levels never move the outer ones
  size_t scratchDepth_ = 0;
};

}  // namespace engine
