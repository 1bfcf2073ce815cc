// The level's screen layer: the HUD while playing (health, ammunition and energy bars, clock, kills), the
// loading, pause, tutorial and game-over popups, the run summary with its credits count-up.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/core.h"
#include "game/core/singleton.h"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

namespace tidewing {

class InGameGUIManager : public SingletonBehaviour<InGameGUIManager> {
 public:
  engine::Ref<engine::GameObject> playingGUI;
  engine::Ref<engine::GameObject> popupLoading;
  engine::Ref<engine::GameObject> popupGameOver;
  engine::Ref<engine::GameObject> popupPausing;
  engine::Ref<engine::GameObject> tutorialPopup;
  engine::Ref<engine::GameObject> btnHidden;
  engine::Ref<engine::ui::Image> healthBar;
  engine::Ref<engine::ui::Image> ammoBar;
  engine::Ref<engine::ui::Image> energyBar;
  engine::Ref<engine::ui::Text> txtScore;
  engine::Ref<engine::ui::Text> txtEnemiesKilled;
  engine::Ref<engine::ui::Text> txtFinalTime;
  engine::Ref<engine::ui::Text> txtFinalKilled;
  engine::Ref<engine::ui::Text> txtFinalCredits;
  engine::Ref<engine::ui::Text> txtDeathCause;  // what ended the run, on the summary
  engine::Ref<engine::GameObject> imgHighScore;
  int hpMax = 1;
  int ammoMax = 1;

  void Start() override;
  void OnDestroy() override;
  // The window lost focus or was minimised (on a phone: the app went to the background): a run in play pauses
  // with the pause popup and its sounds; it resumes only when the player says so.
  void OnFocusLost();
  // Desktop keys: Escape pauses and resumes, Enter dismisses the tutorial or plays again after a run.
  void Update() override;

  void StartGame();
  void UpdateHealthBarUI(int value);
  void UpdateAmmoUI(int value);
  // The boost and manoeuvre gauge: `fraction` of energyMax in use (0 = full gauge available).
  void UpdateEnergyUI(float fraction);
  void UpdateLevelScore(const std::string& score);
  void UpdateEnemiesKilled(int count);
  void ShowLoadingPopup(bool show);
  void ShowTutorialPopup(bool show);
  void PauseGameWhenStart();
  void ShowGameOverPopup(bool isShowing);
  void PauseGame();
  void StartGameFromTutorial();
  void RestartCurrentLevel();
  void GoToMenu();

  // The credits a run earns: ceil(seconds x 10 + kills x 300) in single precision.
  static int ComputeFinalCredits(float levelScore, int levelEnemiesKilled);

 private:
  engine::Routine CountUpCredits(int finalCredits);
  int windowListener_ = 0;
  // The sources the level-start hold paused: only those start again when it ends.
  std::vector<engine::Ref<engine::AudioSource>> heldSources_;
};

}  // namespace tidewing
