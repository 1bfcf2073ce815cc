/*
 * Takes a run from loading through play to its end. StartGame clears the counters and starts
 * LoadingRoutine, which loads the scene and lets InitLevel build the character, camera, controls
 * and spawner; Update then adds the time survived to the score. PlayerDied goes to GameOver at
 * once or lets DeathCamera play first in slow motion. currentGameState and isLoadingLevel gate the
 * clock, and starting, restarting, ending or leaving a run calls EndDeathCamera so that no slow
 * motion or late popup carries over.
 */
#include "game/core/game_manager.h"

#include "engine/audio/audio.h"
#include "engine/kit/kit.h"
#include "engine/render/camera.h"
#include "game/audio/audio_manager.h"
#include "game/combat/input_controller.h"
#include "game/combat/plane_controller.h"
#include "game/core/data_manager.h"
#include "game/core/enemy_manager.h"
#include "game/core/ingame_gui_manager.h"
#include "game/core/level_data.h"
#include "game/core/script_utility.h"
#include "game/core/singleton.h"
#include "game/core/static_config.h"
#include "game/fx/cameras.h"

namespace tidewing {

using engine::Engine;

void GameManager::Awake() { ClaimPersistentInstance(this, instance); }

void GameManager::StartGame(const std::string& level) {
  if (AudioManager* audio = AudioManager::instance.get()) {
    audio->StopBackgroundMusic();
    audio->PlaySoundEffect(SoundEffects::StartGame);
  }
  // A death camera still running would otherwise open its game over popup over the new level.
  EndDeathCamera();
  if (DataManager* data = DataManager::instance.get()) data->Reset();
  // The old level may still be Playing while the new one loads; its last frames must not count towards the new
  // run's score.
  isLoadingLevel = true;
  StartRoutine(LoadingRoutine(level));
}

// The name is taken by value: a coroutine keeps its own copy, while a reference could dangle after
// the first co_await.
engine::Routine GameManager::LoadingRoutine(std::string level) {
  if (InGameGUIManager* hud = InGameGUIManager::instance()) {
    hud->ShowLoadingPopup(true);
  } else if (showMenuLoading) {
    showMenuLoading();
  }
  std::shared_ptr<engine::AsyncOperation> load = Engine::Current().LoadSceneAsync(level);
  if (!load) {
    // The current scene goes on, so its clock must be allowed to run again.
    isLoadingLevel = false;
    co_return;  // an unknown scene was logged by the engine; the current scene stays
  }
  while (!load->isDone()) co_await engine::NextFrame();

  currentLevelData = nullptr;
  if (engine::GameObject* holder = Engine::Current().FindWithTag(StaticConfig::LEVEL_DATA_TAG)) {
    currentLevelData = holder->GetComponent<LevelData>();
  }
  // InitLevel uses currentLevelData without testing it, so a scene that has none must skip it.
  if (currentLevelData) InitLevel();
  isLoadingLevel = false;

  // Looked up afresh, because the scene change may have replaced the HUD used before the load.
  InGameGUIManager* hud = InGameGUIManager::instance();
  if (hud) {
    hud->PauseGameWhenStart();
    hud->ShowLoadingPopup(true);
  }
  co_await engine::NextFrame();
  // Real time passes whatever the time scale is, so this one-second wait ends even while the game
  // is paused.
  double start = engine::Time::realtimeAsDouble();
  while (engine::Time::realtimeAsDouble() - start < 1.0) co_await engine::NextFrame();
  hud = InGameGUIManager::instance();
  if (hud) hud->ShowLoadingPopup(false);
  DataManager* data = DataManager::instance.get();
  // A stored true goes straight on to the music; false opens the tutorial popup instead.
  if (data && data->GetShowTutorial()) {
    if (hud) hud->PauseGameWhenStart();
    if (AudioManager* audio = AudioManager::instance.get()) audio->PlayBackgroundMusic(MusicState::InGame);
  } else if (hud) {
    hud->ShowTutorialPopup(true);
  }
}

void GameManager::InitLevel() {
  currentGameState = GameState::Playing;
  // One focus object serves later deaths too; it is created here only when the reference is empty,
  // and stays inactive until needed.
  if (!deathFocus_) {
    deathFocus_ = &engine::GameObject::Create("DeathCameraFocus");
    deathFocus_->SetActive(false);
  }
  // Keeps the previous run's cause off the next summary.
  deathCause = DeathCause::None;
  inGameGUI = nullptr;
  if (engine::GameObject* canvas = Engine::Current().Find(StaticConfig::INGAME_GUI_OBJECT)) {
    inGameGUI = canvas->GetComponent<InGameGUIManager>();
  }
  DataManager* data = DataManager::instance.get();

  if (character) engine::Destroy(character.get());
  character = nullptr;
  // Without the data store or a spawn point the character stays null, and the camera and control
  // blocks below log an error and build nothing.
  if (data && currentLevelData->playerSpawnPoint) {
    character = engine::Instantiate(data->characterTemplate, currentLevelData->playerSpawnPoint->transform().position(),
                                    engine::math::Identity());
    if (character) {
      if (auto* plane = character->GetComponent<PlaneController>()) plane->ChangeTexture(data->GetSelectedPlane());
    }
  }

  if (!character) {
    engine::Log::Error("You must spawn character first!");
  } else {
    if (levelCamera) engine::Destroy(levelCamera.get());
    // data needs no test here: a character exists only if data was non-null above.
    levelCamera = Engine::Current().Instantiate(data->levelCameraTemplate);
    if (levelCamera) {
      if (auto* cam = levelCamera->GetComponent<MobileARPGCameraController>()) cam->target = &character->transform();
    }
  }

  if (!character) {
    engine::Log::Error("You must spawn character first!");
  } else {
    if (levelInputController) engine::Destroy(levelInputController.get());
    levelInputController = Engine::Current().Instantiate(data->inputControllerTemplate);
    if (levelInputController) {
      if (auto* input = levelInputController->GetComponent<InputController>()) {
        input->planeControl = character->GetComponent<PlaneController>();
      }
    }
  }

  if (EnemyManager* enemies = EnemyManager::instance.get()) {
    // Reset empties spawnPoints, so it must come before the new list is assigned. isInited then
    // lets the spawner start.
    enemies->Reset();
    enemies->spawnPoints = currentLevelData->enemySpawnPoints;
    enemies->isInited = true;
  }
  if (InGameGUIManager* hud = InGameGUIManager::instance()) hud->StartGame();
  if (AudioManager* audio = AudioManager::instance.get()) audio->RefreshAudioListener();
  // A shake cut off along with the old camera may never report its end, and a flag left true would
  // block ShakeCamera for the whole run.
  isCameraShaking = false;
}

void GameManager::Update() {
  if (currentGameState != GameState::Playing || isLoadingLevel) return;
  DataManager* data = DataManager::instance.get();
  if (!data) return;
  // The score is survived seconds in scaled time, so it stands still while the time scale is 0.
  data->SetLevelScore(data->LevelScore() + engine::Time::deltaTime());
  if (InGameGUIManager* hud = InGameGUIManager::instance()) hud->UpdateLevelScore(ScriptUtility::FormatTime(data->LevelScore()));
}

void GameManager::GameOver() {
  EndDeathCamera();
  if (AudioManager* audio = AudioManager::instance.get()) audio->StopBackgroundMusic();
  currentGameState = GameState::GameOver;
  if (InGameGUIManager* hud = inGameGUI.get()) hud->ShowGameOverPopup(true);
}

void GameManager::PlayerDied(engine::Ref<engine::GameObject> killer, const engine::Vector3& where) {
  // The duration test also protects DeathCamera, which divides by this value.
  if (deathCameraSeconds <= 0.0f || !levelCamera) {
    GameOver();
    return;
  }
  EndDeathCamera();
  if (AudioManager* audio = AudioManager::instance.get()) audio->StopBackgroundMusic();
  // Set before the slow motion, so that the score clock and the enemy spawner stop while it plays.
  currentGameState = GameState::GameOver;
  if (InGameGUIManager* hud = inGameGUI.get(); hud && hud->playingGUI) hud->playingGUI->SetActive(false);
  if (engine::GameObject* controls = levelInputController.get()) controls->SetActive(false);
  deathCamera_ = StartRoutine(DeathCamera(killer, where));
}

engine::Routine GameManager::DeathCamera(engine::Ref<engine::GameObject> killer, engine::Vector3 where) {
  // The cameras follow a focus point of their own from now on: between the wreck and the killer.
  // Made with the level and parked between deaths, so a death in play makes no object.
  engine::GameObject* parked = deathFocus_.get();
  engine::GameObject& focus = parked ? *parked : engine::GameObject::Create("DeathCameraFocus");
  focus.SetActive(true);
  focus.transform().SetPosition(where);
  deathFocus_ = &focus;
  engine::Ref<MobileARPGCameraController> rig;
  float startDistance = 0.0f, fieldOfView = 60.0f;
  if (engine::GameObject* cameraObject = levelCamera.get()) {
    rig = cameraObject->GetComponent<MobileARPGCameraController>();
    if (auto* camera = cameraObject->GetComponentInChildren<engine::Camera>()) fieldOfView = camera->fieldOfView;
    // Both followers move to the focus, because the plane they were tracking is destroyed at the
    // end of the frame.
    if (auto* chase = cameraObject->GetComponentInChildren<SmoothFollow>()) chase->target = &focus.transform();
  }
  if (MobileARPGCameraController* r = rig.get()) {
    r->target = &focus.transform();
    startDistance = r->startingDistance;
  }
  engine::Time::SetTimeScale(deathCameraTimeScale);
  // Without an active killer both ends are the wreck, so the focus stays where the plane died.
  engine::Vector3 killerAt = killer && killer->activeInHierarchy() ? killer->transform().position() : where;
  // Unscaled time makes deathCameraSeconds real seconds, however slow the game runs.
  const double start = engine::Time::unscaledTimeAsDouble();
  while (true) {
    float t = engine::math::Clamp01(static_cast<float>((engine::Time::unscaledTimeAsDouble() - start) /
                                                       deathCameraSeconds));
    // Follows a killer that keeps flying; if it disappears midway, its last position is kept and
    // the camera does not jump.
    if (engine::GameObject* k = killer.get(); k && k->activeInHierarchy()) killerAt = k->transform().position();
    // Eases in and out: t = 0.25 gives about 0.16, 0.5 gives 0.5 and 1 gives 1.
    float ease = t * t * (3.0f - 2.0f * t);
    engine::Vector3 middle = (where + killerAt) * 0.5f;
    focus.transform().SetPosition(where + (middle - where) * ease);
    if (MobileARPGCameraController* r = rig.get()) {
      // Far enough back that both fit, with room around them.
      float half = glm::length(killerAt - where) * 0.5f + 4.0f;
      // For planes 40 apart and a field of view of 60 degrees, half is 24 and fit is 24 / 0.577,
      // about 41.6. With a starting distance of 10 the next line caps that at 30.
      float fit = half / std::tan(engine::math::Clamp(fieldOfView, 20.0f, 120.0f) * 0.5f * engine::math::kDeg2Rad);
      float wanted = std::clamp(fit, startDistance, startDistance * 3.0f);
      r->startingDistance = startDistance + (wanted - startDistance) * ease;
    }
    // Tested after the move, so the last step lands exactly on the end position.
    if (t >= 1.0f) break;
    co_await engine::NextFrame();
  }
  // The routine is about to end by itself; zero tells EndDeathCamera that there is nothing left to
  // stop.
  deathCamera_ = 0;
  engine::Time::SetTimeScale(1.0f);
  if (InGameGUIManager* hud = inGameGUI.get()) hud->ShowGameOverPopup(true);
}

void GameManager::EndDeathCamera() {
  // The time scale is restored only if a death camera was running, so a pause set elsewhere is
  // left alone.
  if (deathCamera_ != 0) {
    StopRoutine(deathCamera_);
    deathCamera_ = 0;
    engine::Time::SetTimeScale(1.0f);
  }
  // Done in either case, since a death camera that ran to its end leaves the focus active.
  if (engine::GameObject* focus = deathFocus_.get()) focus->SetActive(false);
}

void GameManager::RestartCurrentLevel() {
  EndDeathCamera();
  // Hands pooled objects back before the scene is loaded again, so the new run does not begin with
  // the old one's planes and effects.
  engine::Pool::DespawnAll();
  StartGame(Engine::Current().activeScene().name());
}

void GameManager::LoadMenuScene() {
  EndDeathCamera();
  engine::Pool::DespawnAll();
  // Leaving from the pause popup must not take the pause along: a paused listener would silence the menu
  // and every later run, and a run left Playing would keep its clock and spawner going in the menu.
  engine::Time::SetTimeScale(1.0f);
  engine::AudioListener::SetPause(false);
  currentGameState = GameState::InMenu;
  if (EnemyManager* enemies = EnemyManager::instance.get()) {
    // A spawn already waiting would come due in the menu, with no level to spawn into.
    enemies->StopAllRoutines();
    // The stopped routine never reaches the line that clears this flag; left true, it would keep
    // the next run without enemies.
    enemies->isSpawning = false;
    enemies->isInited = false;
    enemies->Reset();
  }
  Engine::Current().LoadScene("Menu");
}

void GameManager::ShakeCamera() {
  // One ordinary shake at a time: hits that land during a shake do not stack another on the
  // camera.
  if (isCameraShaking) return;
  engine::Camera* cam = engine::Camera::main();
  if (!cam) return;
  isCameraShaking = true;
  engine::Tweens::ShakePosition(cam->transform(), 0.5f, 0.5f, 20.0f, 90.0f).OnComplete([this] { EndCameraShaking(); });
}

void GameManager::ShakeCameraWhenDead() {
  engine::Camera* cam = engine::Camera::main();
  if (!cam) return;
  // The death shake does not wait its turn as ShakeCamera does; it ends the running tween first,
  // so that two shakes never move the camera together.
  engine::Tweens::Kill(cam->transform(), true);
  engine::Tweens::ShakePosition(cam->transform(), 0.65f, 1.0f, 20.0f, 90.0f).OnComplete([this] { EndCameraShaking(); });
}

}  // namespace tidewing
