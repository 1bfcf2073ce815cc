// Pooled objects seen by the weapons: ReturnToPool hands a projectile or effect back to the object pool (or
// destroys one the pool did not spawn); HierarchyRoot finds the root of an object that may sit under the
// pool.
#pragma once

#include "engine/core/core.h"
#include "engine/kit/pool.h"

namespace tidewing {

// `spawnedByPool`: the instance has had its spawn notification. A pooled instance already back in the pool is
// left alone (the pool ignores a second despawn).
inline void ReturnToPool(engine::GameObject& instance, bool spawnedByPool) {
  if (spawnedByPool) {
    engine::Pool::Despawn(&instance);
  } else if (instance.activeInHierarchy()) {
    engine::Destroy(instance);
  }
}

// The root of the hierarchy `t` belongs to. The pool's holder is not part of it: an instance the pool parks
// or spawns inside the holder is its own root.
inline engine::GameObject& HierarchyRoot(engine::Transform& t) {
  engine::Transform* at = &t;
  while (engine::Transform* parent = at->parent()) {
    if (parent->gameObject().GetComponent<engine::PoolHolder>()) break;
    at = parent;
  }
  return at->gameObject();
}

}  // namespace tidewing
