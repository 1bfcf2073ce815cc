#include "game/combat/safe_point_chooser.h"

#include "game/combat/plane_ai_controller.h"
#include "game/core/game_manager.h"
#include "game/core/level_data.h"

namespace tidewing {

void SafePointChooser::OnSpawned() {
  auto* ai = GetComponent<PlaneAIController>();
  if (!ai) return;
  ai->safePoint = nullptr;
  GameManager* gm = GameManager::instance.get();
  LevelData* level = gm ? gm->currentLevelData.get() : nullptr;
  if (!level || level->safePoints.empty()) return;
  int count = static_cast<int>(level->safePoints.size());
  ai->safePoint = level->safePoints[static_cast<size_t>(engine::Random::Range(0, count))];
}

}  // namespace tidewing
