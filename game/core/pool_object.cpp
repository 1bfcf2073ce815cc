/*
 * Claims the one persistent instance through the shared singleton helper.
 */
#include "game/core/pool_object.h"

#include "game/core/singleton.h"

namespace tidewing {

void PoolObject::Start() { ClaimPersistentInstance(this, instance); }

}  // namespace tidewing
