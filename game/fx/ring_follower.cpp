/*
 * Copies only the plane's x and z, so the ring stays at its own height however high the plane
 * flies.
 */
#include "game/fx/ring_follower.h"

#include "game/core/game_manager.h"

namespace tidewing {

void RingFollower::LateUpdate() {
  GameManager* manager = GameManager::instance.get();
  engine::GameObject* plane = manager ? manager->character.get() : nullptr;
  const bool show = plane && plane->activeInHierarchy();
  if (show) {
    const engine::Vector3 p = plane->transform().position();
    transform().SetPosition(engine::Vector3(p.x, height, p.z));
  }
  // Switches the ring only on a change of state.
  if (engine::GameObject* r = ring.get(); r && r->activeSelf() != show) r->SetActive(show);
}

}  // namespace tidewing
