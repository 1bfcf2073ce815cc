// The progress store: the only writer of the player's lasting progress (credits, high score, owned planes and
// levels, selection, tutorial flag, pending leaderboard submission, play count) and the run's counters.
#pragma once

#include <string>

#include "engine/core/core.h"

namespace tidewing {

class DataManager : public engine::Component {
 public:
  static inline engine::Ref<DataManager> instance;

  // Templates the level is populated from.
  engine::Prefab characterTemplate;
  engine::Prefab enemyTemplate;
  engine::Prefab levelCameraTemplate;
  engine::Prefab inputControllerTemplate;

  float levelScore = 0.0f;
  int levelEnemiesKilled = 0;
  bool needToSubmitScore = false;
  int currentPlayCount = 0;

  float LevelScore() const { return levelScore; }
  void SetLevelScore(float v) { levelScore = v; }
  int LevelEnemiesKilled() const { return levelEnemiesKilled; }
  void SetLevelEnemiesKilled(int v) { levelEnemiesKilled = v; }
  int CurrentPlayCount() const { return currentPlayCount; }

  void Awake() override;
  void Start() override;

  std::string GetSelectedPlane() const;
  void SetSelectedPlane(const std::string& id);
  // -1 when the plane is owned, else the plane price.
  int GetPlaneCost(const std::string& id) const;
  void PurchasePlane(const std::string& id);
  int GetSelectedLevel() const;
  void SetSelectedLevel(int id);
  bool IsLevelUnlocked(int id) const;
  void PurchaseLevel(int id);
  float GetHighScore() const;
  int GetTotalCredits() const;
  // Adds `amount` (may be negative); the total never goes below 0.
  void AdjustTotalCredits(int amount);
  // Books a finished run: high score (and its submission), credits, play count, banner or full-screen ad.
  void GameOver(int finalCredits);
  void ReSubmitScore();
  void NoteToSubmitScore(bool value);
  bool GetShowTutorial() const;
  void SetShowTutorial(bool value);
  // Zeroes the run's counters when a level starts.
  void Reset();

  static std::string PlanePurchasedKey(const std::string& id) { return "PlanePurchased" + id; }
  static std::string LevelPurchasedKey(int id) { return "LevelPurchased" + std::to_string(id); }
};

}  // namespace tidewing
