/*
 * Shows and hides the level's popups and HUD, and stops or restarts the clock through the engine's
 * time scale. That scale is also the shared state: PauseGameWhenStart and PauseGame are toggles
 * that choose their direction from it, so a call made at the wrong moment does the opposite.
 * StartGame must set hpMax and ammoMax before the bars mean anything, since updates divide by
 * them. At the end of a run, ShowGameOverPopup books the result and starts a routine that counts
 * the credits up.
 */
#include "game/core/ingame_gui_manager.h"

#include <cmath>

#include "engine/audio/audio.h"
#include "engine/input/codes.h"
#include "engine/input/devices.h"
#include "engine/input/input_system.h"
#include "engine/ui/graphics.h"
#include "engine/ui/text.h"
#include "game/audio/audio_manager.h"
#include "game/combat/plane_controller.h"
#include "game/combat/player_damage_manager.h"
#include "game/core/data_manager.h"
#include "game/core/game_manager.h"
#include "game/core/script_utility.h"
#include "game/core/static_config.h"
#include "game/game.h"
#include "game/services/services.h"
#include "game/weapons/weapon_system.h"

namespace tidewing {

namespace {

void Show(const engine::Ref<engine::GameObject>& object, bool show) {
  if (object) object->SetActive(show);
}

// The audio sources the level-start pause stops: all of them except the audio manager's own channels.
const std::vector<engine::AudioSource*>& LevelAudioSources() {
  // Both lists are reused by later calls, so the returned reference holds its contents only until
  // the next call.
  static std::vector<engine::AudioSource*> all, out;
  engine::AudioSource::All(all);
  out.clear();
  for (engine::AudioSource* s : all) {
    // The test is on the root object, so sources on children of the audio manager are left out
    // too.
    if (s->gameObject().transform().root().gameObject().name != "_AudioManager") out.push_back(s);
  }
  return out;
}

}  // namespace

int InGameGUIManager::ComputeFinalCredits(float levelScore, int levelEnemiesKilled) {
  // With the factors 10 and 300, 12.34 seconds and 2 kills give 123.4 + 600 = 723.4, rounded up to
  // 724.
  float credits = levelScore * StaticConfig::SCORE_TIME_BONUS +
                  static_cast<float>(levelEnemiesKilled) * StaticConfig::SCORE_KILLED_BONUS;
  return static_cast<int>(std::ceil(credits));
}

void InGameGUIManager::Start() {
  Show(popupPausing, false);
  Show(tutorialPopup, false);
  Show(btnHidden, false);
  ShowGameOverPopup(false);
  // The listener captures a Ref and tests it before use, rather than relying on a raw this.
  engine::Ref<InGameGUIManager> self(this);
  windowListener_ = engine::Engine::Current().GetSubsystem<engine::InputSystem>().AddWindowListener(
      [self](const engine::WindowEvent& e) {
        if (!self) return;
        if (e.type == engine::WindowEvent::Type::FocusLost || e.type == engine::WindowEvent::Type::Minimized)
          self->OnFocusLost();
      });
}

void InGameGUIManager::OnDestroy() {
  // An id of 0 means no listener is registered, which also makes a second call harmless.
  if (windowListener_ == 0) return;
  if (auto* input = engine::Engine::Current().FindSubsystem<engine::InputSystem>())
    input->RemoveWindowListener(windowListener_);
  windowListener_ = 0;
}

void InGameGUIManager::OnFocusLost() {
  GameManager* gm = GameManager::instance.get();
  auto shown = [](const engine::Ref<engine::GameObject>& o) { return o && o->activeSelf(); };
  // Only a run in play: the loading hold, the tutorial, the summary and a pause already wait for the player.
  if (!gm || gm->CurrentGameState() != GameState::Playing || engine::Time::timeScale() != 1.0f) return;
  if (shown(popupLoading) || shown(tutorialPopup) || shown(popupGameOver) || shown(popupPausing)) return;
  // PauseGame is a toggle, so the time scale test above matters: if a minimise also reports lost
  // focus, the second event finds the clock stopped and returns instead of resuming.
  PauseGame();
}

void InGameGUIManager::Update() {
  using engine::Input;
  using engine::KeyCode;
  bool enter = Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::KeypadEnter);
  auto shown = [](const engine::Ref<engine::GameObject>& o) { return o && o->activeSelf(); };
  // One popup handles the keys per frame, the tutorial first. Escape with the pause popup open
  // reaches the last branch, because PauseGame leaves the game state at Playing, and so resumes.
  if (shown(tutorialPopup)) {
    if (enter) StartGameFromTutorial();
  } else if (shown(popupGameOver)) {
    if (enter) RestartCurrentLevel();
    else if (Input::GetKeyDown(KeyCode::Escape)) GoToMenu();
  } else if (!shown(popupLoading) && Input::GetKeyDown(KeyCode::Escape) && GameManager::instance &&
             GameManager::instance->CurrentGameState() == GameState::Playing) {
    PauseGame();  // not while the death camera shows how the run ended
  }
}

void InGameGUIManager::StartGame() {
  PlaneController* plane = PlaneController::instance();
  if (!plane) return;
  // The plane's hp at this moment becomes the full bar, so call this before it takes damage. The
  // floor of 1 keeps UpdateHealthBarUI from dividing by zero.
  if (PlayerDamageManager* dm = plane->DamageManager()) hpMax = std::max(1, dm->hp);
  if (plane->weaponSystem) ammoMax = std::max(1, plane->weaponSystem->ammoMax);
  UpdateHealthBarUI(hpMax);
  UpdateAmmoUI(ammoMax);
  UpdateEnergyUI(0.0f);
  UpdateEnemiesKilled(0);
}

void InGameGUIManager::UpdateHealthBarUI(int value) {
  // Casting before the division keeps the fraction: 30 of 120 fills 0.25, where integer division
  // would give 0.
  if (healthBar) healthBar->fillAmount = static_cast<float>(value) / static_cast<float>(hpMax);
}

void InGameGUIManager::UpdateAmmoUI(int value) {
  if (ammoBar) ammoBar->fillAmount = static_cast<float>(value) / static_cast<float>(ammoMax);
}

void InGameGUIManager::UpdateEnergyUI(float fraction) {
  // The bar shows what is left, so 0.25 in use fills 0.75.
  if (energyBar) energyBar->fillAmount = 1.0f - engine::math::Clamp01(fraction);
}

void InGameGUIManager::UpdateLevelScore(const std::string& score) {
  // Called every frame with the clock: only a changed text is copied (assign keeps the buffer).
  if (txtScore && txtScore->text != score) txtScore->text.assign(score);
}

void InGameGUIManager::UpdateEnemiesKilled(int count) {
  if (txtEnemiesKilled) txtEnemiesKilled->text = std::to_string(count);
}

void InGameGUIManager::ShowLoadingPopup(bool show) { Show(popupLoading, show); }

void InGameGUIManager::ShowTutorialPopup(bool show) {
  Show(tutorialPopup, show);
  Show(btnHidden, show);
}

void InGameGUIManager::PauseGameWhenStart() {
  // The first call starts the hold and the next one ends it.
  if (engine::Time::timeScale() == 1.0f) {
    engine::Time::SetTimeScale(0.0f);
    Show(popupPausing, false);
    // The summary hides the HUD and a restart does not bring it back itself; this does.
    Show(playingGUI, true);
    heldSources_.clear();
    for (engine::AudioSource* s : LevelAudioSources()) {
      // isPlaying has to be read before Pause, or the list of sources to start again would miss
      // this one.
      if (s->isPlaying()) heldSources_.emplace_back(s);
      s->Pause();
    }
  } else {
    engine::Time::SetTimeScale(1.0f);
    // Only what was playing when the hold began starts again: a stopped source (the music emitter, stopped
    // when the run started) would replay the previous track until the next one fades it out.
    for (auto& held : heldSources_) {
      if (engine::AudioSource* s = held.get()) s->Play();
    }
    heldSources_.clear();
  }
}

void InGameGUIManager::PauseGame() {
  // Any scale other than exactly 1 counts as paused, slow motion included, which is why callers
  // check the state first. The whole listener is paused here, so no list of sources is needed.
  if (engine::Time::timeScale() != 1.0f) {
    engine::Time::SetTimeScale(1.0f);
    Show(popupPausing, false);
    Show(playingGUI, true);
    engine::AudioListener::SetPause(false);
  } else {
    engine::Time::SetTimeScale(0.0f);
    Show(popupPausing, true);
    Show(playingGUI, false);
    engine::AudioListener::SetPause(true);
  }
}

void InGameGUIManager::StartGameFromTutorial() {
  ShowTutorialPopup(false);
  // Relies on the level-start hold being in place: with the clock already at 1, this toggle would
  // stop the game.
  PauseGameWhenStart();
  if (AudioManager* audio = AudioManager::instance.get()) audio->PlayBackgroundMusic(MusicState::InGame);
  if (DataManager* data = DataManager::instance.get()) data->SetShowTutorial(true);
}

void InGameGUIManager::ShowGameOverPopup(bool isShowing) {
  Show(popupGameOver, isShowing);
  // Hiding ends here; showing goes on to book the run, so show the popup once per run.
  if (!isShowing) return;
  Show(playingGUI, false);
  DataManager* data = DataManager::instance.get();
  if (!data) return;
  // Compared before data->GameOver books the run, so the score is measured against the earlier
  // record. Equalling it does not count as a new one.
  bool newHighScore = data->LevelScore() > data->GetHighScore();
  Show(imgHighScore, newHighScore);
  int finalCredits = ComputeFinalCredits(data->LevelScore(), data->LevelEnemiesKilled());
  data->GameOver(finalCredits);
  DeathCause cause = GameManager::instance ? GameManager::instance->deathCause : DeathCause::None;
  RecordFinishedRun({engine::Engine::Current().activeScene().name(), data->LevelScore(), data->LevelEnemiesKilled(),
                     finalCredits, newHighScore, std::string(DeathCauseKey(cause))});
  if (txtDeathCause) txtDeathCause->text = DeathCauseText(cause);
  if (txtFinalTime) txtFinalTime->text = ScriptUtility::FormatTime(data->LevelScore());
  if (txtFinalKilled) txtFinalKilled->text = ScriptUtility::FormatNumber(data->LevelEnemiesKilled());
  // Clears the previous total until the count-up writes its first step; a run worth 0 credits
  // leaves it blank.
  if (txtFinalCredits) txtFinalCredits->text.clear();
  StartRoutine(CountUpCredits(finalCredits));
}

engine::Routine InGameGUIManager::CountUpCredits(int finalCredits) {
  int totalCreditsAdjust = finalCredits;
  int startCredits = 0;
  float a = 10.0f / static_cast<float>(finalCredits);
  // Above 100 credits, 10 / finalCredits drops below 0.1 and the floor takes over, so larger
  // totals share the same pace.
  float textBaseCreditsIncreaseAnimationSpeed = std::max(a, 0.1f);
  float waitTime = a * 0.1f;
  while (totalCreditsAdjust >= 1) {
    float creditsMultiplier = engine::Time::deltaTime() / textBaseCreditsIncreaseAnimationSpeed;
    float creditsAdd = creditsMultiplier * static_cast<float>(totalCreditsAdjust);
    // Each step adds a share of what is left, so the count slows towards the end, and rounding up
    // keeps it moving by at least 1 while time advances. For 724 credits at 0.016 seconds a frame
    // the share is 0.16: 115.84 becomes 116, then 97.28 of the remaining 608 becomes 98.
    int creditsAddRound = static_cast<int>(std::ceil(creditsAdd));
    // A long frame would add more than is left and show more credits than the run earned: never overshoot.
    creditsAddRound = std::min(creditsAddRound, totalCreditsAdjust);
    startCredits += creditsAddRound;
    totalCreditsAdjust -= creditsAddRound;
    if (txtFinalCredits) txtFinalCredits->text = ScriptUtility::FormatNumber(startCredits) + " CREDITS";
    co_await engine::WaitForSeconds(waitTime);
  }
}

void InGameGUIManager::RestartCurrentLevel() {
  if (AdmobManager* ads = AdmobManager::instance.get()) ads->HideSmartTopBanner();
  if (GameManager* gm = GameManager::instance.get()) gm->RestartCurrentLevel();
  // Passing false only hides the summary, so nothing is booked twice.
  ShowGameOverPopup(false);
}

void InGameGUIManager::GoToMenu() {
  if (AdmobManager* ads = AdmobManager::instance.get()) ads->HideSmartTopBanner();
  if (AudioManager* audio = AudioManager::instance.get()) audio->PlaySoundEffect(SoundEffects::GUITapSoundEffect);
  // Unlike a restart, this leaves the summary popup as it is.
  if (GameManager* gm = GameManager::instance.get()) gm->LoadMenuScene();
}

}  // namespace tidewing
