// ReturnToPool: hands a projectile or effect back to the object pool, or destroys it when the pool did not
// spawn it (an instance built directly from its template).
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

}  // namespace tidewing
