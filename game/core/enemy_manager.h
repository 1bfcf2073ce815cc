// Keeps up to five enemy planes alive while a run is played, spawning one more a short wait after a place frees.
#pragma once

#include <vector>

#include "engine/core/core.h"

namespace tidewing {

class EnemyManager : public engine::Component {
 public:
  static inline engine::Ref<EnemyManager> instance;

  std::vector<engine::Ref<engine::GameObject>> spawnPoints;
  float timeBetweenSpawn = 0.5f;
  bool isInited = false;
  int currentEnemiesSpawned = 0;
  bool isSpawning = false;

  int CurrentEnemiesSpawned() const { return currentEnemiesSpawned; }
  void SetCurrentEnemiesSpawned(int v) { currentEnemiesSpawned = v; }

  void Awake() override;
  void Update() override;
  void Reset();
  void SpawnEnemy();
  engine::Routine StartSpawnEnemy();
};

}  // namespace tidewing
