/*
 * Draws a random safe point for a plane leaving the pool.
 */
#include "game/combat/safe_point_chooser.h"

#include "game/combat/plane_ai_controller.h"
#include "game/core/game_manager.h"
#include "game/core/level_data.h"

namespace tidewing {

void SafePointChooser::OnSpawned() {
  auto* ai = GetComponent<PlaneAIController>();
  if (!ai) return;
  // Cleared first, since a reused plane still holds the point from its previous life and the
  // returns below would leave it in place.
  ai->safePoint = nullptr;
  GameManager* gm = GameManager::instance.get();
  LevelData* level = gm ? gm->currentLevelData.get() : nullptr;
  if (!level) return;
  if (const auto* point = engine::Random::Pick(level->safePoints)) ai->safePoint = *point;
}

}  // namespace tidewing
