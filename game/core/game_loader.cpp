#include "game/core/game_loader.h"

#include "engine/kit/kit.h"
#include "game/services/services.h"

namespace tidewing {

void GameLoader::Start() {
  engine::DontDestroyOnLoad(gameObject());
  StartRoutine(Load());
}

void GameLoader::SetFill(float fill) {
  // The bar never moves back.
  if (progressBar && fill > progressBar->fillAmount) progressBar->fillAmount = fill;
}

engine::Routine GameLoader::Load() {
  engine::Tweens::Init();
  if (AdmobManager* ads = AdmobManager::instance.get()) {
    ads->InitAdmob();
  } else {
    engine::Log::Error("GameLoader: there is no AdmobManager; the ads stay off");
  }
  co_await engine::WaitForSeconds(2.0f);
  std::shared_ptr<engine::AsyncOperation> load = engine::Engine::Current().LoadSceneAsync("Menu");
  if (!load) {
    // The engine has logged why; the loader stops instead of waiting for a load that never comes.
    finished_ = true;
    co_return;
  }
  // Hold the switch until the full bar has been drawn once. Loads that must land on a fixed frame (replays,
  // --fixed-dt) switch when the engine says, whatever the bar shows.
  if (!engine::Engine::Current().options().deterministicLoads) load->allowSceneActivation = false;
  while (!load->isDone()) {
    if (load->progress() >= 0.9f) {
      SetFill(1.0f);
      if (!load->allowSceneActivation) {
        co_await engine::NextFrame();
        load->allowSceneActivation = true;
      }
    } else {
      SetFill(load->progress());
    }
    co_await engine::NextFrame();
  }
  co_await engine::NextFrame();
  finished_ = true;
}

}  // namespace tidewing
