/*
 * Builds the whole menu scene in code: a backdrop world with a circling camera, and one canvas
 * holding the screens, the credit line and the popups. BuildMenuScene drives it, and each screen
 * builder stores pointers to what it makes in the shared MenuGUIManager, which is why that
 * component is created before them. Clicks take one of two paths: through a GUIClickEventReceiver
 * with a ClickType, or through a lambda that calls a component directly. Those lambdas outlive the
 * builders, so they hold engine::Ref handles, copied values or a fresh instance lookup instead of
 * local references.
 */
#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/core/data_manager.h"
#include "game/core/script_utility.h"
#include "game/menu/display_settings_gui.h"
#include "game/menu/gui_click_event_receiver.h"
#include "game/menu/level_item_gui.h"
#include "game/menu/menu_gui_manager.h"
#include "game/menu/menu_navigator.h"
#include "game/scenes/level_builder.h"
#include "game/scenes/menu_screens.h"
#include "game/scenes/shop_builder.h"
#include "game/scenes/ui_factory.h"
#include "game/services/services.h"

namespace tidewing {

using engine::GameObject;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;
namespace ui = engine::ui;
using namespace ui_factory;

namespace {

// The menu's backdrop camera circles slowly over the first level's sea. It stands well back with a long lens
// and looks only a little down, at a point above the island, so towers stand upright and the sky shows.
class MenuCameraOrbit : public engine::Component {
 public:
  Vector3 center{0.0f};
  // At 3 degrees per second a full circle takes 120 seconds. The camera stands 29 units above its
  // look point and 120 away from it, so it looks down by about 14 degrees.
  float radius = 120.0f, height = 38.0f, lookHeight = 9.0f, degreesPerSecond = 3.0f;
  void LateUpdate() override {
    // The angle comes from absolute time, so no error builds up from frame to frame, and unscaled
    // time keeps the camera moving when the game's time scale is zero. At 30 seconds the angle is
    // 90 degrees and the camera stands at center + (120, 38, 0).
    float a = engine::Time::unscaledTime() * degreesPerSecond * engine::math::kDeg2Rad;
    transform().SetPosition(center + Vector3(std::sin(a) * radius, height, std::cos(a) * radius));
    transform().LookAt(center + Vector3(0.0f, lookHeight, 0.0f));
  }
};

// While a screenshot share is being prepared every menu button is inert.
bool ShareLoading() {
  // With no games service the answer is false, so the menu stays usable. The play, unlock, popup
  // close and sound switch handlers ask at the moment of the press, not when they are built.
  GameServicesManager* gs = GameServicesManager::instance.get();
  return gs && gs->IsShareLoading();
}

// The label of the sound switch follows its state.
class SwitchLabel : public engine::Component {
 public:
  engine::Ref<ui::Toggle> toggle;
  engine::Ref<ui::Text> label;
  // Reads the toggle every frame instead of listening for changes, because SetIsOnWithoutNotify,
  // used when a press is refused, raises no event and the label would otherwise show the wrong
  // state.
  void LateUpdate() override {
    if (!toggle || !label) return;
    const char* text = toggle->isOn() ? "ON" : "OFF";
    // Assigns only on a real change, so an unchanged label is not written every frame.
    if (label->text != text) label->text = text;
  }
};

// The best time on the level selection.
class BestTimeLine : public engine::Component {
 public:
  engine::Ref<ui::Text> label;
  // Refreshes whenever the component is enabled, so a record set since the last visit appears.
  // BuildLevelScreen assigns `label` after adding the component, hence the null check. A high
  // score of zero or less counts as no record and leaves the line blank.
  void OnEnable() override {
    DataManager* data = DataManager::instance.get();
    if (!label || !data) return;
    label->text =
        data->GetHighScore() > 0.0f ? "BEST " + ScriptUtility::FormatTime(data->GetHighScore()) : "";
  }
};

}  // namespace

ui::Button& MakeActionButton(Transform& parent, const std::string& name, const std::string& label,
                             Vector2 anchor, Vector2 position, Vector2 size, ClickType type, Color color,
                             const std::string& icon) {
  // No click handler is passed to MakeButton; the listener below is the button's link to its
  // receiver. The receiver lives on the button's own object, and the Ref turns a click into
  // nothing if it has been destroyed.
  ui::Button& button = MakeButton(parent, name, label, anchor, position, size, nullptr, color, icon);
  auto& receiver = button.gameObject().AddComponent<GUIClickEventReceiver>();
  receiver.clickType = type;
  engine::Ref<GUIClickEventReceiver> ref(&receiver);
  button.onClick.AddListener([ref] {
    if (ref) ref->OnClick();
  });
  return button;
}

namespace {

// Shared by the level and settings screens so that both titles sit at the same place and size.
ui::Text& ScreenTitle(Transform& parent, const std::string& text) {
  return MakeLabel(parent, "Title", text, {0.0f, 1.0f}, {36.0f, -24.0f}, {560.0f, 64.0f}, 48.0f,
                   ui::TextAnchor::MiddleLeft, true, kAccent);
}

void BuildMainScreen(MenuGUIManager& menu, Transform& canvas) {
  GameObject& main = MakeFullScreen(canvas, "MainMenu");
  menu.mainMenuGUI = &main;
  auto logo = Sprite("Textures/Logo");
  GameObject& logoGo = MakeBox(main.transform(), "Logo", {0.5f, 1.0f}, {0.0f, -20.0f}, {600.0f, 206.0f});
  auto& logoImage = logoGo.AddComponent<ui::Image>();
  logoImage.texture = logo;
  logoImage.preserveAspect = true;
  logoImage.raycastTarget = false;
  // Without a logo texture the game's name is written as text in its place. The image stays but
  // its colour is zeroed, so that no blank rectangle shows behind the words.
  if (!logo) {
    MakeLabel(logoGo.transform(), "Title", "TIDEWING: AIR COMBAT", {0.5f, 0.5f}, {0.0f, 0.0f},
              {900.0f, 120.0f}, 64.0f, ui::TextAnchor::MiddleCenter, true, kAccent);
    logoImage.color = engine::Color(0.0f);
  }
  // Thumb-sized buttons along the bottom: play on top, the three smaller ones below it.
  MakeActionButton(main.transform(), "BtnPlay", "PLAY", {0.5f, 0.0f}, {0.0f, 164.0f}, {440.0f, 116.0f},
                   ClickType::LevelSelection, kAccent, "Icon_Play");
  // Three buttons 290 wide at steps of 310 leave gaps of 20. Their tops reach 36 + 100 = 136,
  // which is 28 below the play button at 164. Change these numbers together.
  MakeActionButton(main.transform(), "BtnShop", "SHOP", {0.5f, 0.0f}, {-310.0f, 36.0f}, {290.0f, 100.0f},
                   ClickType::GoShop, kButton, "Icon_Shop");
  MakeActionButton(main.transform(), "BtnSettings", "SETTINGS", {0.5f, 0.0f}, {0.0f, 36.0f}, {290.0f, 100.0f},
                   ClickType::Settings, kButton, "Icon_Settings");
  MakeActionButton(main.transform(), "BtnShare", "SHARE", {0.5f, 0.0f}, {310.0f, 36.0f}, {290.0f, 100.0f},
                   ClickType::NativeShare, kButton, "Icon_Share");
}

// Makes one card per layout, in the order given, and registers each card's LevelItemGUI in
// menu.levels. An empty list still gives a working screen with its title and back button.
void BuildLevelScreen(MenuGUIManager& menu, Transform& canvas, const std::vector<LevelLayout>& levels) {
  GameObject& screen = MakeFullScreen(canvas, "LevelSelection");
  menu.levelGUI = &screen;
  ScreenTitle(screen.transform(), "SELECT LEVEL");
  ui::Text& best = MakeLabel(screen.transform(), "BestTime", "", {0.0f, 1.0f}, {36.0f, -86.0f},
                             {420.0f, 44.0f}, 30.0f, ui::TextAnchor::MiddleLeft, true);
  screen.AddComponent<BestTimeLine>().label = &best;

  float width = 330.0f, gap = 30.0f;
  float count = static_cast<float>(levels.size());
  // Centres the row on the screen. Three levels need 3 * 330 + 2 * 30 = 1050 units, so the cards'
  // centres land at -360, 0 and 360. The max keeps the gap term from going negative when there are
  // no levels.
  float total = count * width + std::max(0.0f, count - 1.0f) * gap;
  for (size_t i = 0; i < levels.size(); ++i) {
    const LevelLayout& level = levels[i];
    float x = -total * 0.5f + width * 0.5f + static_cast<float>(i) * (width + gap);
    ui::Image& card = MakePanel(screen.transform(), "Level" + std::to_string(level.number), {0.5f, 0.5f},
                                {x, 10.0f}, {width, 290.0f});
    card.raycastTarget = false;
    Transform& ct = card.gameObject().transform();
    // Long titles shrink to fit, counting each character as 0.7 of the font size. With 290 units
    // available, 10 characters would allow 41.4 and are capped at 40, while 20 characters get
    // about 20.7. An empty title counts as one character, which avoids dividing by zero.
    MakeLabel(ct, "Name", level.title, {0.5f, 1.0f}, {0.0f, -24.0f}, {width - 20.0f, 60.0f},
              std::min(40.0f, (width - 40.0f) /
                                  (0.7f * static_cast<float>(std::max<size_t>(1, level.title.size())))),
              ui::TextAnchor::MiddleCenter, true);
    MakeLabel(ct, "Number", "LEVEL " + std::to_string(level.number), {0.5f, 1.0f}, {0.0f, -88.0f},
              {width, 40.0f}, 26.0f, ui::TextAnchor::MiddleCenter, false,
              engine::Color(0.75f, 0.85f, 1.0f, 1.0f));

    auto& item = card.gameObject().AddComponent<LevelItemGUI>();
    // The id is the level's number in the progress store, not its index in the list, so gaps in
    // the numbering do no harm.
    item.id = level.number;
    item.price = level.price;
    // The lambda needs its own copy of the name: `levels` is a local of BuildMenuScene and is gone
    // by the time anyone presses play.
    std::string scene = level.sceneName;
    item.btnPlay = &MakeButton(
        ct, "BtnPlay", "PLAY", {0.5f, 0.0f}, {0.0f, 28.0f}, {width - 60.0f, 100.0f},
        [scene] {
          MenuGUIManager* m = MenuGUIManager::instance();
          if (m && !ShareLoading()) m->StartGame(scene);
        },
        kAccent, "Icon_Play");
    engine::Ref<LevelItemGUI> ref(&item);
    // Occupies exactly the same rectangle as the play button, so the two overlap whenever both are
    // active. LevelItemGUI receives pointers to both.
    ui::Button& unlock = MakeButton(
        ct, "BtnUnlock", "", {0.5f, 0.0f}, {0.0f, 28.0f}, {width - 60.0f, 100.0f},
        [ref] {
          if (ref && !ShareLoading()) ref->UnlockLevel();
        },
        kButton, "Icon_Coin");
    item.btnUnlockLevel = &unlock;
    // The price, right of the coin; the digits of every level price fit at this size.
    item.txtPrice = &MakeLabel(unlock.transform(), "Price", "", {0.0f, 0.5f}, {84.0f, 0.0f},
                               {width - 60.0f - 100.0f, 100.0f}, 36.0f, ui::TextAnchor::MiddleCenter, true);
    menu.levels.emplace_back(&item);
  }

  // Parented to the canvas, not to this screen, so hiding the level selection does not hide it.
  // The menu keeps the pointer to control it separately.
  menu.btnLeaderboard =
      &MakeActionButton(canvas, "BtnLeaderboard", "LEADERBOARD", {1.0f, 0.0f}, {-30.0f, 30.0f},
                        {390.0f, 92.0f}, ClickType::OpenLeaderboard, kButton, "Icon_Leaderboard");
  MakeActionButton(screen.transform(), "BtnBack", "BACK", {0.0f, 0.0f}, {30.0f, 30.0f}, {230.0f, 92.0f},
                   ClickType::MainMenu, kButton, "Icon_Back");
}

// The settings screen's right-hand panel: frame cap, VSync and the two volumes.
void BuildDisplaySettings(Transform& screen) {
  // Spans 240 to 630 from the screen's centre, while the main settings panel ends at 185, which
  // leaves 55 units between them. Widening either panel means moving the other.
  ui::Image& panel = MakePanel(screen, "DisplayPanel", {0.5f, 0.5f}, {435.0f, -4.0f}, {390.0f, 456.0f});
  panel.raycastTarget = false;
  Transform& p = panel.gameObject().transform();
  auto& gui = panel.gameObject().AddComponent<DisplaySettingsGUI>();
  // Every handler below captures this handle by value. The local reference `gui` ends with the
  // function, and the handle also covers a component destroyed before its button.
  engine::Ref<DisplaySettingsGUI> ref(&gui);
  // Only the left-hand label is made here; the caller places the matching control at the same y.
  // Rows step down by 100 from the panel's top edge.
  auto row = [&](const char* label, float y) {
    MakeLabel(p, std::string(label) + "Label", label, {0.0f, 1.0f}, {28.0f, y}, {170.0f, 70.0f}, 30.0f,
              ui::TextAnchor::MiddleLeft, true);
  };
  row("FRAMES", -24.0f);
  ui::Button& cap = MakeButton(p, "BtnFrameCap", "NO CAP", {1.0f, 1.0f}, {-24.0f, -24.0f}, {186.0f, 70.0f},
                               [ref] { if (ref) ref->CycleFrameCap(); }, kButton);
  // MakeButton returns just the button, so its caption is looked up among the children for
  // DisplaySettingsGUI to rewrite. The captions passed above are starting values.
  gui.frameCapLabel = cap.gameObject().GetComponentInChildren<ui::Text>();
  row("VSYNC", -124.0f);
  ui::Button& vsync = MakeButton(p, "BtnVSync", "ON", {1.0f, 1.0f}, {-24.0f, -124.0f}, {186.0f, 70.0f},
                                 [ref] { if (ref) ref->ToggleVSync(); }, kButton);
  gui.vsyncLabel = vsync.gameObject().GetComponentInChildren<ui::Text>();
  auto slider = [&](const char* label, float y, engine::Color color) -> ui::Slider& {
    row(label, y);
    // The extra 22 units bring the 28-high bar close to the middle of its 70-high row.
    ui::Image& fill = MakeBar(p, std::string(label) + "Slider", {1.0f, 1.0f}, {-24.0f, y - 22.0f}, {170.0f, 28.0f},
                              color);
    // MakeBar returns the innermost fill image, and the bar's own object is two parents up. This
    // relies on MakeBar's nesting: with another depth the slider and its press area would land on
    // the wrong object.
    GameObject& bar = fill.gameObject().transform().parent()->parent()->gameObject();
    auto& hit = bar.AddComponent<ui::Image>();
    hit.color = engine::Color(0.0f, 0.0f, 0.0f, 0.0f);  // invisible: it only takes the presses
    auto& s = bar.AddComponent<ui::Slider>();
    s.targetGraphic = &fill;
    s.fill = &fill;
    return s;
  };
  gui.musicVolume = &slider("MUSIC", -224.0f, kAccent);
  // Attached after the slider is fully set up, and forwards the new value straight to the settings
  // component.
  gui.musicVolume->onValueChanged.AddListener([ref](float v) { if (ref) ref->OnMusicVolume(v); });
  gui.effectsVolume = &slider("EFFECTS", -324.0f, kHealth);
  gui.effectsVolume->onValueChanged.AddListener([ref](float v) { if (ref) ref->OnEffectsVolume(v); });
}

void BuildSettingsScreen(MenuGUIManager& menu, Transform& canvas) {
  GameObject& screen = MakeFullScreen(canvas, "Settings");
  menu.settingsGUI = &screen;
  ScreenTitle(screen.transform(), "SETTINGS");
  ui::Image& panel = MakePanel(screen.transform(), "Panel", {0.5f, 0.5f}, {-215.0f, -4.0f}, {800.0f, 456.0f});
  panel.raycastTarget = false;
  Transform& p = panel.gameObject().transform();
  BuildDisplaySettings(screen.transform());

  // Row 1: the sound switch.
  MakeIcon(p, "SoundIcon", "Icon_Sound", {0.0f, 1.0f}, {40.0f, -30.0f}, {72.0f, 72.0f});
  MakeLabel(p, "SoundLabel", "SOUND", {0.0f, 1.0f}, {130.0f, -30.0f}, {260.0f, 80.0f}, 38.0f,
            ui::TextAnchor::MiddleLeft, true);
  GameObject& toggleGo = MakeBox(p, "AudioToggle", {1.0f, 1.0f}, {-40.0f, -30.0f}, {250.0f, 84.0f});
  auto& track = toggleGo.AddComponent<ui::Image>();
  track.texture = Sprite("UI/Button");
  // Slicing needs a texture; without one the track falls back to a plain rectangle.
  track.type = track.texture ? ui::Image::Type::Sliced : ui::Image::Type::Simple;
  track.border = engine::Vector4(40.0f);
  track.borderScale = 0.5f;
  track.color = engine::Color(0.08f, 0.14f, 0.22f, 1.0f);
  auto& toggle = toggleGo.AddComponent<ui::Toggle>();
  toggle.targetGraphic = &track;
  // The checkmark fills the whole track, inset by 6 on each side: 250 by 84 becomes 238 by 72. It
  // takes its look from the track, so the track must be set up first, and it ignores presses so
  // that they reach the toggle.
  GameObject& knobGo = MakeFullScreen(toggleGo.transform(), "Checkmark");
  knobGo.GetComponent<ui::RectTransform>()->Stretch(6.0f);
  auto& knob = knobGo.AddComponent<ui::Image>();
  knob.texture = track.texture;
  knob.type = track.type;
  knob.border = track.border;
  knob.borderScale = track.borderScale;
  knob.color = kHealth;
  knob.raycastTarget = false;
  toggle.checkmark = &knob;
  ui::Text& state = MakeLabel(toggleGo.transform(), "State", "ON", {0.5f, 0.5f}, {0.0f, 0.0f},
                              {250.0f, 84.0f}, 36.0f, ui::TextAnchor::MiddleCenter, true);
  auto& switchLabel = toggleGo.AddComponent<SwitchLabel>();
  switchLabel.toggle = &toggle;
  switchLabel.label = &state;
  menu.audioSetting = &toggle;
  engine::Ref<MenuGUIManager> menuRef(&menu);
  engine::Ref<ui::Toggle> toggleRef(&toggle);
  toggle.onValueChanged.AddListener([menuRef, toggleRef](bool on) {
    if (ShareLoading()) {
      // Inert like every other menu control while a share is being prepared: the switch flips back.
      if (toggleRef) toggleRef->SetIsOnWithoutNotify(!on);
      return;
    }
    if (menuRef) menuRef->OnAudioSettingChange();
  });

  // Rows 2 to 4: the links and exit, two columns.
  Vector2 size{370.0f, 84.0f};
  // Buttons 370 wide at plus and minus 196 leave 22 units between the columns and 19 to each edge
  // of the 800-wide panel.
  float left = -196.0f, right = 196.0f;
  menu.btnMoreGames = &MakeActionButton(p, "BtnMoreGames", "MORE GAMES", {0.5f, 1.0f}, {left, -134.0f}, size,
                                        ClickType::MoreGamesFromUs, kButton, "Icon_Star");
  MakeActionButton(p, "BtnRateUs", "RATE US", {0.5f, 1.0f}, {right, -134.0f}, size, ClickType::RateUs,
                   kButton, "Icon_Star");
  MakeActionButton(p, "BtnFacebook", "FACEBOOK", {0.5f, 1.0f}, {left, -234.0f}, size, ClickType::Facebook,
                   kButton, "Icon_Share");
  MakeActionButton(p, "BtnTwitter", "TWITTER", {0.5f, 1.0f}, {right, -234.0f}, size, ClickType::Twitter,
                   kButton, "Icon_Share");
  MakeActionButton(p, "BtnExit", "EXIT GAME", {0.5f, 1.0f}, {0.0f, -340.0f}, size, ClickType::Exit, kDanger,
                   "Icon_Home");
  MakeActionButton(screen.transform(), "BtnBack", "BACK", {0.0f, 0.0f}, {30.0f, 30.0f}, {230.0f, 92.0f},
                   ClickType::MainMenu, kButton, "Icon_Back");
}

// The credit line hangs on the canvas so that it is not tied to one screen. Its text starts empty,
// and the menu gets pointers to both the text and the panel.
void BuildUserInfo(MenuGUIManager& menu, Transform& canvas) {
  ui::Image& info = MakePanel(canvas, "UserInfo", {1.0f, 1.0f}, {-24.0f, -20.0f}, {460.0f, 72.0f});
  info.raycastTarget = false;
  MakeIcon(info.gameObject().transform(), "Coin", "Icon_Coin", {0.0f, 0.5f}, {14.0f, 0.0f}, {48.0f, 48.0f});
  menu.txtTotalCredits =
      &MakeLabel(info.gameObject().transform(), "Credits", "", {1.0f, 0.5f}, {-18.0f, 0.0f}, {380.0f, 64.0f},
                 32.0f, ui::TextAnchor::MiddleRight, true, kAccent);
  menu.userInfoGUI = &info.gameObject();
}

void BuildPopups(MenuGUIManager& menu, Transform& canvas) {
  // The error popup is modal: its dim layer takes every press outside the panel.
  GameObject& error = MakeFullScreen(canvas, "PopupError");
  auto& dim = error.AddComponent<ui::Image>();
  dim.color = engine::Color(0.0f, 0.02f, 0.06f, 0.65f);
  ui::Image& panel = MakePanel(error.transform(), "Panel", {0.5f, 0.5f}, {0.0f, 0.0f}, {720.0f, 330.0f},
                               engine::Color(0.06f, 0.12f, 0.2f, 0.98f));
  Transform& p = panel.gameObject().transform();
  MakeLabel(p, "Title", "OOPS!", {0.5f, 1.0f}, {0.0f, -22.0f}, {680.0f, 56.0f}, 44.0f,
            ui::TextAnchor::MiddleCenter, true, kDanger);
  ui::Text& message = MakeLabel(p, "Message", "", {0.5f, 1.0f}, {0.0f, -86.0f}, {640.0f, 110.0f}, 32.0f,
                                ui::TextAnchor::MiddleCenter, true);
  // The message varies at run time, so it wraps inside its box instead of running past the panel.
  message.wrap = true;
  menu.txtUnlockErrorMsg = &message;
  engine::Ref<MenuGUIManager> menuRef(&menu);
  MakeButton(
      p, "BtnClose", "CLOSE", {0.5f, 0.0f}, {0.0f, 26.0f}, {280.0f, 92.0f},
      [menuRef] {
        if (menuRef && !ShareLoading()) menuRef->CloseUnlockErrorPopup();
      },
      kAccent);
  menu.popupError = &error;
  // Hidden only after its children are built and the menu holds its pointer, which lets it be
  // shown later without a search by name.
  error.SetActive(false);

  GameObject& loading = MakeFullScreen(canvas, "PopupLoading");
  // The full-screen shade keeps its raycastTarget, so presses do not reach the menu while loading
  // is shown.
  auto& shade = loading.AddComponent<ui::Image>();
  shade.color = engine::Color(0.0f, 0.02f, 0.06f, 0.7f);
  MakeLabel(loading.transform(), "Text", "LOADING...", {0.5f, 0.5f}, {0.0f, 0.0f}, {800.0f, 120.0f}, 72.0f,
            ui::TextAnchor::MiddleCenter, true, kAccent);
  menu.popupLoading = &loading;
  loading.SetActive(false);
}

}  // namespace

void BuildMenuScene() {
  PlaceManagers();
  std::vector<LevelLayout> levels = LoadAllLevelLayouts();
  // The layouts are sorted by number, so the backdrop is the lowest-numbered level that loaded. If
  // none did, `world` is null and the menu is built without a backdrop.
  GameObject* world = levels.empty() ? nullptr : &BuildLevelWorld(levels.front(), false);

  GameObject& cam = GameObject::Create("MenuCamera");
  cam.tag = "MainCamera";
  auto& camera = cam.AddComponent<engine::Camera>();
  camera.fieldOfView = 30.0f;
  camera.backgroundColor = engine::Color(0.45f, 0.65f, 0.85f, 1.0f);
  auto& orbit = cam.AddComponent<MenuCameraOrbit>();
  // Circle the first island, a little off centre so the panels leave it in view.
  if (!levels.empty() && !levels.front().islands.empty())
    orbit.center = levels.front().islands.front().position;
  // Applied even when there is no island, in which case the camera circles (0, 0, -25).
  orbit.center.z -= 25.0f;

  GameObject& canvasGo = MakeCanvas("MenuCanvas", 0);
  auto& menu = canvasGo.AddComponent<MenuGUIManager>();
  menu.menuCamera = &camera;
  menu.menuObject = world;
  // The backdrop keeps the level's own light: its ambient colour, scaled down by the menu's intensity.
  if (!levels.empty()) {
    engine::Color a = levels.front().ambient;
    // Dividing by the intensity cancels a later multiplication by it: with an intensity of 1.5, a
    // channel of 0.45 is stored as 0.3 and comes back as 0.45. The intensity must not be zero.
    float k = 1.0f / menu.menuAmbientIntensity;
    menu.menuAmbientColor = engine::Color(a.r * k, a.g * k, a.b * k, 1.0f);
  }
  Transform& canvas = canvasGo.transform();

  // Creation order is the order of the canvas's children, so the popups go last to lie over every
  // screen.
  BuildMainScreen(menu, canvas);
  BuildLevelScreen(menu, canvas, levels);
  BuildSettingsScreen(menu, canvas);
  BuildShopScreen(menu, canvas);
  BuildUserInfo(menu, canvas);
  BuildPopups(menu, canvas);
  // Added once all the builders have filled in the menu's pointers.
  canvasGo.AddComponent<MenuNavigator>();
}

}  // namespace tidewing
