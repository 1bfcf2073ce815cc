/*
 * Tops up the enemy count during play, one plane at a time. Update starts StartSpawnEnemy when
 * there is room, the routine waits and calls SpawnEnemy, and isSpawning keeps a second routine
 * from starting meanwhile. GameManager fills spawnPoints and sets isInited once a level is ready.
 */
#include "game/core/enemy_manager.h"

#include "engine/kit/kit.h"
#include "game/combat/plane_ai_controller.h"
#include "game/core/data_manager.h"
#include "game/core/game_manager.h"
#include "game/core/singleton.h"
#include "game/core/static_config.h"

namespace tidewing {

void EnemyManager::Awake() { ClaimPersistentInstance(this, instance); }

void EnemyManager::Reset() {
  currentEnemiesSpawned = 0;
  spawnPoints.clear();
}

void EnemyManager::Update() {
  GameManager* gm = GameManager::instance.get();
  if (currentEnemiesSpawned < StaticConfig::MAXIMUM_NORMAL_ENEMIES && isInited && !isSpawning && gm &&
      gm->CurrentGameState() == GameState::Playing) {
    StartRoutine(StartSpawnEnemy());
  }
}

engine::Routine EnemyManager::StartSpawnEnemy() {
  isSpawning = true;
  co_await engine::WaitForSeconds(timeBetweenSpawn);
  SpawnEnemy();
  // Cleared even when SpawnEnemy gave up, so Update tries again after another wait.
  isSpawning = false;
}

void EnemyManager::SpawnEnemy() {
  GameManager* gm = GameManager::instance.get();
  // Checked again because the player may have died or left during the wait.
  if (!gm || !gm->character || gm->CurrentGameState() != GameState::Playing) {
    engine::Log::Error("You must spawn character first!");
    return;
  }
  if (spawnPoints.empty()) {
    engine::Log::Warning("The level has no enemy spawn point; no enemy spawned");
    return;
  }
  // The last spawn point of the list is never used: the index is drawn from 0 to n - 2 (the game's own rule;
  // levels put a spare point last).
  int n = static_cast<int>(spawnPoints.size());
  // Four points draw from 0, 1 and 2; a single point is used as it is.
  int index = n > 1 ? engine::Random::Range(0, n - 1) : 0;
  engine::GameObject* point = spawnPoints[static_cast<size_t>(index)].get();
  if (!point || !DataManager::instance) return;
  engine::GameObject* enemy = engine::Pool::SpawnOutside(DataManager::instance->enemyTemplate,
                                                         point->transform().position(), engine::math::Identity());
  if (!enemy) return;
  if (auto* ai = enemy->GetComponent<PlaneAIController>()) {
    ai->target = &gm->character->transform();
    // Comes after the target is set and after the pool's spawn step, which has chosen the safe
    // point.
    ai->RestartAI();
  }
  ++currentEnemiesSpawned;
}

}  // namespace tidewing
