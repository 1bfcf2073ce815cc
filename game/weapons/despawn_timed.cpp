/*
 * Schedules an effect's removal after lifeTime; OnSpawned must come before Start, whose destroy is
 * skipped once the pool's despawn is scheduled.
 */
#include "game/weapons/despawn_timed.h"

#include "engine/kit/pool.h"

namespace tidewing {

void DespawnTimed::OnSpawned() {
  spawnedByPool_ = true;
  engine::Pool::Despawn(&gameObject(), lifeTime);
}

void DespawnTimed::Start() {
  if (!spawnedByPool_) engine::Destroy(gameObject(), lifeTime);
}

}  // namespace tidewing
