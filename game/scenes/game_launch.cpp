#include <string>

#include "engine/audio/audio.h"
#include "engine/core/core.h"
#include "engine/io/resources.h"
#include "engine/render/mesh.h"
#include "engine/render/screen.h"
#include "engine/render/texture.h"
#include "engine/render/window.h"
#include "game/autopilot/autopilot.h"
#include "game/core/data_manager.h"
#include "game/core/game_manager.h"
#include "game/core/screen_manager.h"
#include "game/core/script_utility.h"
#include "game/core/static_config.h"
#include "game/fx/fps_counter.h"
#include "game/game.h"
#include "game/menu/menu_gui_manager.h"
#include "game/menu/shop_manager.h"
#include "game/scenes/boot_builder.h"
#include "game/scenes/level_builder.h"
#include "game/scenes/templates.h"

namespace tidewing {

namespace {
std::vector<RunRecord> g_runs;
std::vector<SceneRecord> g_scenes;

// Notes every scene that becomes active, for the report.
class SceneRecorder : public engine::Subsystem {
 public:
  void OnSceneLoaded(engine::Scene& scene) override { g_scenes.push_back({scene.name(), engine::Time::timeAsDouble()}); }
};

// Starts a level straight from the command line once the menu's managers are awake.
class LevelStarter : public engine::Component {
 public:
  std::string level;
  void Update() override {
    GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    gm->StartGame(level);
    engine::Destroy(gameObject());
  }
};
std::vector<std::string> g_levelNames;

// Opens the plane shop on one plane once the menu is up.
class ShopOpener : public engine::Component {
 public:
  int plane = 0;
  void Update() override {
    MenuGUIManager* menu = MenuGUIManager::instance();
    ShopManager* shop = ShopManager::instance();
    if (!menu || !shop || !shop->itemsScrolling || !shop->itemsScrolling->isInited) return;
    menu->ShowGUI(GUIState::Shop);
    shop->SetActiveItem("Plane_" + std::to_string(plane));
    menu->UpdateScrollShopUI(shop->GetSlectedItem().get());
    engine::Destroy(gameObject());
  }
};

// Opens a menu screen from the command line once the menu is up (pictures of each screen).
class MenuScreenOpener : public engine::Component {
 public:
  std::string screen;
  void Update() override {
    MenuGUIManager* menu = MenuGUIManager::instance();
    if (!menu) return;
    if (screen == "levels") menu->ShowGUI(GUIState::LevelSelection);
    if (screen == "settings") menu->ShowGUI(GUIState::Settings);
    if (screen == "error") {
      menu->ShowGUI(GUIState::LevelSelection);
      menu->ShowUnlockErrorPopop(StaticConfig::PLANE_COST);
    }
    engine::Destroy(gameObject());
  }
};

// Decodes what a level draws on the loading worker, so activation only builds objects. Reports progress from
// `from` to `to` of the load.
void PrepareLevelAssets(const LevelLayout& layout, engine::LoadProgress& progress, float from = 0.0f,
                        float to = 1.0f) {
  engine::render::RegisterResourceLoaders();
  std::vector<std::string> models;
  for (const auto* list : {&layout.islands, &layout.buildings, &layout.rocks}) {
    for (const LevelProp& p : *list) models.push_back("Models/" + p.model);
  }
  models.push_back("Models/Fighter");
  if (!layout.turrets.empty()) {
    models.push_back("Models/TurretBase");
    models.push_back("Models/TurretHead");
  }
  const float steps = static_cast<float>(models.size() + 2);
  float done = 0.0f;
  auto step = [&] { progress.Report(from + (to - from) * (++done / steps)); };
  for (const std::string& m : models) {
    engine::Resources::Load<engine::Mesh>(m);
    step();
  }
  engine::Resources::Load<engine::Texture>("Textures/Ocean");
  step();
  engine::Resources::Load<engine::Texture>("Textures/Building");
  step();
}

// The menu shows the first level's world and offers the fighter in every skin, over its music: all of it is
// decoded on the loading worker, so the loading bar moves with the real work.
void PrepareMenuAssets(engine::LoadProgress& progress) {
  std::vector<LevelLayout> levels = LoadAllLevelLayouts();
  if (!levels.empty()) PrepareLevelAssets(levels.front(), progress, 0.0f, 0.5f);
  engine::render::RegisterResourceLoaders();
  constexpr int kSkins = 10;
  for (int i = 0; i < kSkins; ++i) {
    ScriptUtility::LoadPlaneTextureByName("Plane_" + std::to_string(i));
    progress.Report(0.5f + 0.3f * static_cast<float>(i + 1) / kSkins);
  }
  engine::audio::RegisterResourceLoaders();
  engine::Resources::Load<engine::AudioClip>("Sounds/Music/Brasswind");
  progress.Report(1.0f);
}
}  // namespace

const std::vector<RunRecord>& FinishedRuns() { return g_runs; }
const std::vector<SceneRecord>& ActivatedScenes() { return g_scenes; }
void RecordFinishedRun(const RunRecord& run) {
  g_runs.push_back(run);
}

std::optional<RunRecord> RunInProgress() {
  GameManager* gm = GameManager::instance.get();
  DataManager* data = DataManager::instance.get();
  if (!gm || !data || gm->isLoadingLevel) return std::nullopt;
  if (gm->CurrentGameState() != GameState::Playing && !gm->showingDeath()) return std::nullopt;
  RunRecord run;
  run.cause = DeathCauseKey(gm->deathCause);  // "none" unless the death camera is still showing how it ended
  run.level = engine::Engine::Current().activeScene().name();
  run.seconds = data->LevelScore();
  run.kills = data->LevelEnemiesKilled();
  return run;
}
std::vector<std::string> LevelSceneNames() { return g_levelNames; }

bool Launch(engine::Engine& engine, const LaunchOptions& options) {
  g_runs.clear();
  g_runs.reserve(256);  // a long autoplay's runs, without growing at a game over
  g_scenes.clear();
  engine.GetSubsystem<SceneRecorder>();
  // One physics step per frame at 60 frames per second: planes moved by velocity glide without judder.
  engine::Time::SetFixedDeltaTime(1.0f / 60.0f);
  RegisterLayersAndTags();
  StaticConfig::LoadSettings();
  RegisterPlayerTemplates(engine);
  RegisterWeaponTemplates(engine);
  RegisterEnemyTemplates(engine);
  RegisterRingTemplates(engine);
  RegisterTurretTemplates(engine);

  engine.RegisterScene(kStartScene, [] { BuildStartScene(); });
  engine.RegisterScene("LoadingScene", [] { BuildLoadingScene(); });
  engine.RegisterScene("Menu", engine::SceneDefinition{[] { BuildMenuScene(); }, PrepareMenuAssets});
  g_levelNames.clear();
  for (const LevelLayout& layout : LoadAllLevelLayouts()) {
    g_levelNames.push_back(layout.sceneName);
    engine.RegisterScene(layout.sceneName,
                         engine::SceneDefinition{[layout] { BuildLevelScene(layout); },
                                                 [layout](engine::LoadProgress& p) { PrepareLevelAssets(layout, p); }});
  }
  if (!options.startLevel.empty() && !engine.HasScene(options.startLevel)) {
    engine::Log::Error("There is no level \"{}\"", options.startLevel);
    return false;
  }
  FPSCounter::startVisible = options.showFps;
  // A level from the command line starts from the menu's managers, without the boot.
  const bool boots = options.boot && options.startLevel.empty();
  engine.LoadScene(boots ? kStartScene : "Menu");
  // Without the boot's display set-up a window still renders at most 720 lines and scales the picture up.
  if (!boots && !engine::Screen::simulated()) {
    engine::GameObject& keeper = engine::GameObject::Create("_WindowResolutionKeeper");
    keeper.AddComponent<WindowResolutionKeeper>();
    engine::DontDestroyOnLoad(keeper);
  }
  if (options.autoplay) InstallAutopilot(/*drivesControls=*/!options.replaying);
  if (options.shopPlane >= 0 && options.startLevel.empty()) {
    engine::GameObject& opener = engine::GameObject::Create("ShopOpener");
    opener.AddComponent<ShopOpener>().plane = options.shopPlane;
    engine::DontDestroyOnLoad(opener);
  }
  if (!options.menuScreen.empty()) {
    engine::GameObject& opener = engine::GameObject::Create("MenuScreenOpener");
    opener.AddComponent<MenuScreenOpener>().screen = options.menuScreen;
    engine::DontDestroyOnLoad(opener);
  }
  if (!options.startLevel.empty()) {
    engine::GameObject& starter = engine::GameObject::Create("LevelStarter");
    starter.AddComponent<LevelStarter>().level = options.startLevel;
    engine::DontDestroyOnLoad(starter);
  }
  return true;
}

}  // namespace tidewing
