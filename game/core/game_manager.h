// Drives a run: loads a level behind the loading popup, populates it, holds the game state, counts the score,
// ends the run, restarts or returns to the menu, and shakes the camera.
#pragma once

#include <string>

#include "engine/core/core.h"
#include "game/core/death_cause.h"

namespace tidewing {

enum class GameState { InMenu = 0, Pausing = 1, Playing = 2, GameOver = 3, None = 4 };

class InGameGUIManager;
class LevelData;

class GameManager : public engine::Component {
 public:
  static inline engine::Ref<GameManager> instance;
  // Shows the menu's loading screen, when a menu is up, for a level started without a HUD. The menu sits
  // above the core, so it hands this in (from its constructor) rather than being called by name.
  static inline void (*showMenuLoading)() = nullptr;

  engine::Ref<engine::GameObject> character;
  engine::Ref<engine::GameObject> levelCamera;
  engine::Ref<engine::GameObject> levelInputController;
  GameState currentGameState = GameState::None;
  engine::Ref<LevelData> currentLevelData;
  engine::Ref<InGameGUIManager> inGameGUI;
  bool isCameraShaking = false;
  // What ended the current run (None while it goes on); set by the player's plane as it dies.
  DeathCause deathCause = DeathCause::None;
  // A level is being loaded: the clock waits for it to be populated.
  bool isLoadingLevel = false;

  GameState CurrentGameState() const { return currentGameState; }
  void SetCurrentGameState(GameState s) { currentGameState = s; }

  void Awake() override;
  void Update() override;

  void StartGame(const std::string& level);
  void RestartCurrentLevel();
  void LoadMenuScene();
  void GameOver();
  // The player's plane died at `where`, shot down or crashed by `killer` (null: nothing to show): the run ends at
  // once (state GameOver, the clock stops) and, before the summary opens, the camera eases for
  // `deathCameraSeconds` of real time to show the killer and the wreck in one frame while the world runs in
  // slow motion. The summary then books the run as GameOver does.
  void PlayerDied(engine::Ref<engine::GameObject> killer, const engine::Vector3& where);
  float deathCameraSeconds = 1.5f;
  float deathCameraTimeScale = 0.3f;
  bool showingDeath() const { return deathCamera_ != 0; }
  void ShakeCamera();
  void ShakeCameraWhenDead();
  void EndCameraShaking() { isCameraShaking = false; }

 private:
  engine::Routine LoadingRoutine(std::string level);
  engine::Routine DeathCamera(engine::Ref<engine::GameObject> killer, engine::Vector3 where);
  void EndDeathCamera();
  engine::RoutineId deathCamera_ = 0;
  engine::Ref<engine::GameObject> deathFocus_;
  void InitLevel();
};

}  // namespace tidewing
