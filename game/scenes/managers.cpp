/*
 * Creates the game's manager objects, one root object per service, each carrying the component
 * that does the work. BuildMenuScene calls it before it builds anything else, so the menu code
 * that looks managers up through their `instance` runs after they exist. Data flows in one
 * direction here: template names go to DataManager and loaded clips go to AudioManager.
 */
#include "engine/audio/audio.h"
#include "engine/io/resources.h"
#include "engine/kit/kit.h"
#include "game/audio/audio_manager.h"
#include "game/core/data_manager.h"
#include "game/core/enemy_manager.h"
#include "game/core/game_manager.h"
#include "game/core/pool_object.h"
#include "game/fx/fps_counter.h"
#include "game/scenes/level_builder.h"
#include "game/services/services.h"

namespace tidewing {

using engine::GameObject;

void PlaceManagers() {
  // The games service connects before DataManager retries a pending submission in its own first frame.
  GameObject::Create("_GameServicesManager").AddComponent<GameServicesManager>();
  {
    GameObject& go = GameObject::Create("_DataManager");
    auto& data = go.AddComponent<DataManager>();
    // Names, not objects: the player, camera and input strings must match those passed to
    // RegisterTemplate in RegisterPlayerTemplates.
    data.characterTemplate = "PlayerPlane";
    data.enemyTemplate = "EnemyPlane";
    data.levelCameraTemplate = "LevelCamera";
    data.inputControllerTemplate = "InputControls";
  }
  GameObject::Create("_AdmobManager").AddComponent<AdmobManager>();
  GameObject::Create("_NativeShare").AddComponent<NativeShare>();
  GameObject::Create("_GameManager").AddComponent<GameManager>();
  GameObject::Create("_EnemyManager").AddComponent<EnemyManager>();
  {
    // The name matters: the level-start pause leaves this object's sources alone.
    GameObject& go = GameObject::Create("_AudioManager");
    // Both channels exist before AudioManager is added, and playOnAwake is cleared so neither
    // starts by itself.
    for (int i = 0; i < 2; ++i) {
      auto& channel = go.AddComponent<engine::AudioSource>();
      channel.playOnAwake = false;
    }
    auto& audio = go.AddComponent<AudioManager>();
    auto clip = [](const char* path) { return engine::Resources::Load<engine::AudioClip>(path); };
    audio.guiTap = clip("Sounds/GUITap");
    audio.startGame = clip("Sounds/StartGame");
    audio.toggleUI = clip("Sounds/ToggleUI");
    audio.buySuccess = clip("Sounds/BuySuccess");
    audio.errorMessage = clip("Sounds/ErrorMessage");
  }
  {
    GameObject& go = GameObject::Create("_Pool");
    go.AddComponent<engine::PoolHolder>();
    go.AddComponent<PoolObject>();
  }
  GameObject::Create("_FPSCounter").AddComponent<FPSCounter>();
}

}  // namespace tidewing
