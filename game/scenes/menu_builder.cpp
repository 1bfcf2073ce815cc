#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/audio/audio_manager.h"
#include "game/core/data_manager.h"
#include "game/core/script_utility.h"
#include "game/menu/menu_gui_manager.h"
#include "game/scenes/level_builder.h"
#include "game/scenes/shop_builder.h"
#include "game/scenes/ui_factory.h"
#include "game/services/services.h"

namespace tidewing {

using engine::GameObject;
using engine::Vector3;
namespace ui = engine::ui;
using namespace ui_factory;

namespace {

// The menu's backdrop camera circles slowly over the first level's sea.
class MenuCameraOrbit : public engine::Component {
 public:
  Vector3 center{0.0f};
  float radius = 60.0f, height = 34.0f, degreesPerSecond = 4.0f;
  void LateUpdate() override {
    float a = engine::Time::unscaledTime() * degreesPerSecond * engine::math::kDeg2Rad;
    transform().SetPosition(center + Vector3(std::sin(a) * radius, height, std::cos(a) * radius));
    transform().LookAt(center);
  }
};

// While a screenshot share is being prepared every menu button is inert.
bool ShareLoading() {
  GameServicesManager* gs = GameServicesManager::instance.get();
  return gs && gs->IsShareLoading();
}

// One level's entry: its title, and PLAY when unlocked, else UNLOCK with its price.
class LevelEntry : public engine::Component {
 public:
  LevelLayout level;
  engine::Ref<ui::Text> label;
  engine::Ref<ui::Text> status;
  engine::Ref<ui::Button> button;
  engine::Ref<ui::Text> credits;  // the menu's credits line
  engine::Ref<ui::Text> best;     // the menu's high score line

  void Refresh() {
    DataManager* data = DataManager::instance.get();
    bool unlocked = level.price == 0 || (data && data->IsLevelUnlocked(level.number));
    if (status) {
      status->text = unlocked ? "PLAY" : "UNLOCK " + ScriptUtility::FormatNumber(level.price);
      // Bold capitals run about 0.7 em wide: shrink long labels to the button.
      float room = button ? button->gameObject().GetComponent<ui::RectTransform>()->sizeDelta.x - 36.0f : 240.0f;
      status->fontSize = std::min(34.0f, room / (0.7f * static_cast<float>(status->text.size())));
    }
    if (credits && data) credits->text = ScriptUtility::FormatNumber(data->GetTotalCredits()) + " CREDITS";
    if (best && data) best->text = "BEST " + ScriptUtility::FormatTime(data->GetHighScore());
  }
  void Start() override { Refresh(); }
  void Click() {
    if (ShareLoading()) return;
    DataManager* data = DataManager::instance.get();
    if (!data) return;
    bool unlocked = level.price == 0 || data->IsLevelUnlocked(level.number);
    AudioManager* audio = AudioManager::instance.get();
    if (unlocked) {
      if (auto* menu = MenuGUIManager::instance()) menu->StartGame(level.sceneName);
      return;
    }
    if (data->GetTotalCredits() >= level.price) {
      data->AdjustTotalCredits(-level.price);
      data->PurchaseLevel(level.number);
      if (audio) audio->PlaySoundEffect(SoundEffects::BuySuccess);
    } else if (audio) {
      audio->PlaySoundEffect(SoundEffects::ErrorMessage);
    }
    for (auto* e : engine::Engine::Current().FindObjectsOfType<LevelEntry>()) e->Refresh();
  }
};

}  // namespace

void BuildMenuScene() {
  PlaceManagers();
  std::vector<LevelLayout> levels = LoadAllLevelLayouts();
  if (!levels.empty()) BuildLevelWorld(levels.front(), false);

  GameObject& cam = GameObject::Create("MenuCamera");
  cam.tag = "MainCamera";
  auto& camera = cam.AddComponent<engine::Camera>();
  camera.fieldOfView = 55.0f;
  camera.backgroundColor = engine::Color(0.45f, 0.65f, 0.85f, 1.0f);
  auto& orbit = cam.AddComponent<MenuCameraOrbit>();
  // Circle the first island, a little off centre so the cards below leave it in view.
  if (!levels.empty() && !levels.front().islands.empty()) orbit.center = levels.front().islands.front().position;
  orbit.center.z -= 25.0f;

  GameObject& canvasGo = MakeCanvas("MenuCanvas", 0);
  auto& menu = canvasGo.AddComponent<MenuGUIManager>();
  // The menu screens keep the backdrop level's own light.
  if (!levels.empty()) {
    menu.menuAmbientColor = levels.front().ambient;
    menu.menuAmbientIntensity = 1.0f;
  }
  engine::Transform& canvas = canvasGo.transform();

  GameObject& main = MakeFullScreen(canvas, "MainMenu");
  menu.mainMenu = &main;
  auto logo = Sprite("Textures/Logo");
  GameObject& logoGo = MakeBox(main.transform(), "Logo", {0.5f, 1.0f}, {0.0f, -30.0f}, {640.0f, 220.0f});
  auto& logoImage = logoGo.AddComponent<ui::Image>();
  logoImage.texture = logo;
  logoImage.preserveAspect = true;
  if (!logo) {
    MakeLabel(logoGo.transform(), "Title", "TIDEWING: AIR COMBAT", {0.5f, 0.5f}, {0.0f, 0.0f}, {900.0f, 120.0f}, 72.0f,
              ui::TextAnchor::MiddleCenter, true, kAccent);
    logoImage.color = engine::Color(0.0f);
  }

  ui::Text& credits = MakeLabel(main.transform(), "Credits", "", {1.0f, 1.0f}, {-30.0f, -24.0f}, {420.0f, 56.0f}, 38.0f,
                                ui::TextAnchor::MiddleRight, true, kAccent);
  ui::Text& best = MakeLabel(main.transform(), "HighScore", "", {0.0f, 1.0f}, {30.0f, -24.0f}, {420.0f, 56.0f}, 38.0f,
                             ui::TextAnchor::MiddleLeft, true);

  MakeIconButton(main.transform(), "Leaderboard", "Icon_Leaderboard", {0.0f, 1.0f}, {30.0f, -92.0f}, 84.0f, [] {
    if (GameServicesManager* gs = GameServicesManager::instance.get(); gs && !ShareLoading()) gs->ShowLeaderBoard();
  });
  MakeIconButton(main.transform(), "Share", "Icon_Share", {0.0f, 1.0f}, {130.0f, -92.0f}, 84.0f, [] {
    if (NativeShare* share = NativeShare::instance.get(); share && !ShareLoading()) share->ShareScreenshotWithText();
  });

  float width = 330.0f, gap = 30.0f;
  float total = static_cast<float>(levels.size()) * width + static_cast<float>(levels.size() - 1) * gap;
  for (size_t i = 0; i < levels.size(); ++i) {
    float x = -total * 0.5f + width * 0.5f + static_cast<float>(i) * (width + gap);
    ui::Image& card = MakePanel(main.transform(), "Level" + std::to_string(levels[i].number), {0.5f, 0.0f}, {x, 60.0f},
                                {width, 300.0f});
    engine::Transform& ct = card.gameObject().transform();
    auto& entry = card.gameObject().AddComponent<LevelEntry>();
    entry.level = levels[i];
    entry.credits = &credits;
    entry.best = &best;
    entry.label = &MakeLabel(ct, "Title", levels[i].title, {0.5f, 1.0f}, {0.0f, -30.0f}, {width, 60.0f}, 40.0f,
                             ui::TextAnchor::MiddleCenter, true);
    MakeLabel(ct, "Number", "LEVEL " + std::to_string(levels[i].number), {0.5f, 1.0f}, {0.0f, -90.0f}, {width, 40.0f},
              26.0f, ui::TextAnchor::MiddleCenter, false, engine::Color(0.75f, 0.85f, 1.0f, 1.0f));
    LevelEntry* e = &entry;
    ui::Button& play = MakeButton(ct, "Play", "PLAY", {0.5f, 0.0f}, {0.0f, 30.0f}, {width - 60.0f, 96.0f},
                                  [e] { e->Click(); }, i == 0 ? kAccent : kButton);
    entry.button = &play;
    if (auto* t = play.gameObject().transform().Find("Label")) entry.status = t->gameObject().GetComponent<ui::Text>();
  }

  GameObject& loading = MakeFullScreen(canvas, "PopupLoading");
  auto& dim = loading.AddComponent<ui::Image>();
  dim.color = engine::Color(0.0f, 0.02f, 0.06f, 0.7f);
  MakeLabel(loading.transform(), "Text", "LOADING...", {0.5f, 0.5f}, {0.0f, 0.0f}, {800.0f, 120.0f}, 72.0f,
            ui::TextAnchor::MiddleCenter, true, kAccent);
  menu.popupLoading = &loading;
  loading.SetActive(false);
  menu.menuCamera = &camera;
  BuildShopScreen(menu, canvas);
}

}  // namespace tidewing
