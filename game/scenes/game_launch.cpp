#include "engine/core/core.h"
#include "engine/io/resources.h"
#include "engine/render/render.h"
#include "game/autopilot/autopilot.h"
#include "game/core/game_manager.h"
#include "game/core/static_config.h"
#include "game/game.h"
#include "game/scenes/level_builder.h"
#include "game/scenes/templates.h"

namespace tidewing {

namespace {
std::vector<RunRecord> g_runs;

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

// Decodes what a level draws on the loading worker, so activation only builds objects.
void PrepareLevelAssets(const LevelLayout& layout, engine::LoadProgress& progress) {
  engine::render::RegisterResourceLoaders();
  std::vector<std::string> models;
  for (const auto* list : {&layout.islands, &layout.buildings, &layout.rocks}) {
    for (const LevelProp& p : *list) models.push_back("Models/" + p.model);
  }
  models.push_back("Models/Fighter");
  size_t done = 0;
  for (const std::string& m : models) {
    engine::Resources::Load<engine::Mesh>(m);
    progress.Report(static_cast<float>(++done) / static_cast<float>(models.size() + 2));
  }
  engine::Resources::Load<engine::Texture>("Textures/Ocean");
  engine::Resources::Load<engine::Texture>("Textures/Building");
  progress.Report(1.0f);
}
}  // namespace

const std::vector<RunRecord>& FinishedRuns() { return g_runs; }
void RecordFinishedRun(const RunRecord& run) { g_runs.push_back(run); }
std::vector<std::string> LevelSceneNames() { return g_levelNames; }

bool Launch(engine::Engine& engine, const LaunchOptions& options) {
  g_runs.clear();
  // One physics step per frame at 60 frames per second: planes moved by velocity glide without judder.
  engine::Time::SetFixedDeltaTime(1.0f / 60.0f);
  RegisterLayersAndTags();
  StaticConfig::LoadSettings();
  RegisterPlayerTemplates(engine);
  RegisterWeaponTemplates(engine);
  RegisterEnemyTemplates(engine);
  RegisterRingTemplates(engine);

  engine.RegisterScene("Menu", [] { BuildMenuScene(); });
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
  engine.LoadScene("Menu");
  if (options.autoplay) InstallAutopilot(/*drivesControls=*/!options.replaying);
  if (!options.startLevel.empty()) {
    engine::GameObject& starter = engine::GameObject::Create("LevelStarter");
    starter.AddComponent<LevelStarter>().level = options.startLevel;
    engine::DontDestroyOnLoad(starter);
  }
  return true;
}

}  // namespace tidewing
