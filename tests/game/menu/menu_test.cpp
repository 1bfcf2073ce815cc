// The menu scene driven frame by frame with injected clicks, keys and gamepad buttons: screens, button
// dispatch, level unlocks, the credits count-down, the error popup and the sound switch.
#include <set>

#include "../game_fixture.h"
#include "engine/audio/audio.h"
#include "engine/core/frame_pacer.h"
#include "engine/input/devices.h"
#include "engine/io/io.h"
#include "engine/render/light.h"
#include "engine/services/opener.h"
#include "engine/ui/widgets.h"
#include "game/audio/audio_manager.h"
#include "game/audio/music_manager.h"
#include "game/core/data_manager.h"
#include "game/core/script_utility.h"
#include "game/core/static_config.h"
#include "game/game.h"
#include "game/menu/gui_click_event_receiver.h"
#include "game/menu/level_item_gui.h"
#include "game/menu/menu_gui_manager.h"
#include "game/menu/menu_navigator.h"
#include "game/menu/shop_manager.h"
#include "game/services/services.h"

namespace tidewing {
namespace {

using engine::GamepadButton;
using engine::KeyCode;
using engine::ui::Button;

class MenuTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    links = std::make_shared<engine::services::RecordingLinkOpener>();
    engine::services::SetLinkOpener(links);
    OpenMenu();
  }
  void TearDown() override {
    engine::services::SetLinkOpener(nullptr);
    GameFixture::TearDown();
  }
  void OpenMenu() {
    ASSERT_TRUE(Launch(*engine, {}));
    engine->RunFrames(2);
    ASSERT_NE(MenuGUIManager::instance(), nullptr);
  }
  MenuGUIManager& menu() { return *MenuGUIManager::instance(); }
  DataManager& data() { return *DataManager::instance; }
  AudioManager& audio() { return *AudioManager::instance; }
  static bool Shown(const engine::Ref<engine::GameObject>& o) { return o && o->activeInHierarchy(); }
  template <class C>
  static bool Shown(const engine::Ref<C>& c) {
    return c && c->gameObject().activeInHierarchy();
  }

  // A left click at the middle of a control, pressed and released over two frames.
  void Click(engine::Component& control) {
    auto* rt = control.gameObject().GetComponent<engine::ui::RectTransform>();
    ASSERT_NE(rt, nullptr);
    ClickAt(rt->screenRect().center());
  }
  void ClickAt(engine::Vector2 at) {
    engine::Input::state().InjectMouseButton(engine::kMouseLeft, true, at);
    engine->Frame();
    engine::Input::state().InjectMouseButton(engine::kMouseLeft, false, at);
    engine->Frame();
  }
  void Key(KeyCode key) {
    engine::Input::state().InjectKey(key, true);
    engine->Frame();
    engine::Input::state().InjectKey(key, false);
    engine->Frame();
  }
  void Pad(GamepadButton button) {
    engine::Input::state().InjectGamepadButton(button, true);
    engine->Frame();
    engine::Input::state().InjectGamepadButton(button, false);
    engine->Frame();
  }
  // The visible button of that name on the screens shown now.
  Button* ButtonNamed(const std::string& name) {
    for (Button* b : engine->FindObjectsOfType<Button>()) {
      if (b->gameObject().name == name) return b;
    }
    return nullptr;
  }

  // The interface sounds: both channels silenced before an action, the clips playing after it.
  void QuietEffects() {
    for (auto& c : audio().soundEffectsAudio) c->Stop();
  }
  std::set<const engine::AudioClip*> PlayingEffects() {
    std::set<const engine::AudioClip*> out;
    for (auto& c : audio().soundEffectsAudio) {
      if (c->isPlaying()) out.insert(c->clip.get());
    }
    return out;
  }
  bool Plays(const std::shared_ptr<engine::AudioClip>& clip) {
    return PlayingEffects().count(clip.get()) > 0;
  }

  // A dispatcher on a button of its own, as every menu button carries one.
  GUIClickEventReceiver& Receiver(ClickType type) {
    engine::GameObject& go = engine::GameObject::Create("TestButton");
    auto& r = go.AddComponent<GUIClickEventReceiver>();
    r.clickType = type;
    return r;
  }

  std::shared_ptr<engine::services::RecordingLinkOpener> links;
};

TEST_F(MenuTest, EveryActionCodeDoesItsOneThingAndTheRightOnesTap) {
  StaticConfig::STORE_URL = "market://search?q=pub:Maker";
  StaticConfig::STORE_WEB_URL = "https://store.example/search?q=pub:Maker";
  StaticConfig::APP_URL = "https://store.example/app";
  StaticConfig::FACEBOOK_URL = "https://social.example/maker";
  StaticConfig::TWITTER_URL = "https://short.example/maker";
  struct Case {
    int code;
    GUIState screenAfter;  // the screen shown after the click, from the main menu
    bool tap;
    std::string link;  // the link opened, if any
  };
  const Case cases[] = {
      {0, GUIState::MainMenu, true, ""},
      {1, GUIState::Shop, true, ""},
      {2, GUIState::MainMenu, true, ""},
      {3, GUIState::MainMenu, true, ""},
      {4, GUIState::MainMenu, true, ""},
      {5, GUIState::MainMenu, true, ""},
      {6, GUIState::LevelSelection, true, ""},
      {7, GUIState::MainMenu, false, ""},
      {8, GUIState::Settings, true, ""},
      {9, GUIState::MainMenu, false, "https://store.example/search?q=pub:Maker"},
      {10, GUIState::MainMenu, false, "https://social.example/maker"},
      {11, GUIState::MainMenu, false, "https://short.example/maker"},
      {13, GUIState::MainMenu, false, "https://store.example/app"},
      {15, GUIState::MainMenu, true, ""},  // unknown codes act like StartGame
      {200, GUIState::MainMenu, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("click type " + std::to_string(c.code));
    menu().ShowGUI(GUIState::MainMenu);
    links->opened.clear();
    QuietEffects();
    Receiver(static_cast<ClickType>(c.code)).OnClick();
    EXPECT_EQ(menu().CurrentScreen(), c.screenAfter);
    EXPECT_EQ(Plays(audio().guiTap), c.tap);
    if (c.link.empty()) {
      EXPECT_TRUE(links->opened.empty());
    } else {
      EXPECT_EQ(links->opened, std::vector<std::string>{c.link});
    }
  }

  // The share starts a capture and plays nothing; quit stops the app with the preferences on disk.
  QuietEffects();
  Receiver(ClickType::NativeShare).OnClick();
  EXPECT_TRUE(NativeShare::instance->capturing());
  EXPECT_TRUE(PlayingEffects().empty());
  engine->RunFrames(400);  // the capture ends
  data().AdjustTotalCredits(1234);
  QuietEffects();
  Receiver(ClickType::Exit).OnClick();
  EXPECT_TRUE(engine->quitRequested());
  EXPECT_TRUE(PlayingEffects().empty());
  std::optional<std::string> saved =
      engine::ReadFile(engine::DataFolder::PathFor(engine::Preferences::kFileName));
  ASSERT_TRUE(saved);
  EXPECT_NE(saved->find("1234"), std::string::npos);
}

TEST_F(MenuTest, AStoreLinkWithoutAWebFormIsLoggedAndNothingOpens) {
  StaticConfig::APP_URL = "market://details?id=x";
  StaticConfig::APP_WEB_URL = "";
  engine::LogCapture log;
  Receiver(ClickType::RateUs).OnClick();
  EXPECT_TRUE(links->opened.empty());
  EXPECT_EQ(log.CountContaining("market://details?id=x"), 1);
}

TEST_F(MenuTest, NothingHappensWhileAScreenshotShareIsLoading) {
  GameServicesManager::instance->isShareLoading = true;
  menu().ShowGUI(GUIState::LevelSelection);
  QuietEffects();
  for (ClickType t : {ClickType::MainMenu, ClickType::GoShop, ClickType::StartGame, ClickType::Settings,
                      ClickType::Facebook, ClickType::Exit, ClickType::NativeShare}) {
    Receiver(t).OnClick();
  }
  Click(*ButtonNamed("BtnBack"));
  Key(KeyCode::Escape);
  EXPECT_EQ(menu().CurrentScreen(), GUIState::LevelSelection);
  menu().ShowGUI(GUIState::Settings);
  Click(*menu().audioSetting);
  EXPECT_TRUE(menu().audioSetting->isOn());
  EXPECT_TRUE(audio().AudioOn());
  EXPECT_TRUE(PlayingEffects().empty());
  EXPECT_TRUE(links->opened.empty());
  EXPECT_FALSE(engine->quitRequested());
  EXPECT_FALSE(NativeShare::instance->capturing());
  GameServicesManager::instance->isShareLoading = false;
}

TEST_F(MenuTest, ScreensShowTheirPanelsLightAndCredits) {
  data().AdjustTotalCredits(12345);
  // The main menu: neither the credits nor a back button.
  EXPECT_TRUE(Shown(menu().mainMenuGUI));
  EXPECT_FALSE(Shown(menu().userInfoGUI));
  EXPECT_FALSE(Shown(menu().btnBack));
  EXPECT_TRUE(Shown(menu().menuCamera));

  Click(*ButtonNamed("BtnPlay"));
  EXPECT_EQ(menu().CurrentScreen(), GUIState::LevelSelection);
  EXPECT_TRUE(Shown(menu().levelGUI) && Shown(menu().btnLeaderboard) && Shown(menu().userInfoGUI));
  EXPECT_FALSE(Shown(menu().mainMenuGUI));
  EXPECT_EQ(menu().txtTotalCredits->text, "CREDITS : 12,345");
  EXPECT_FLOAT_EQ(engine::RenderSettings::ambientIntensity(), menu().menuAmbientIntensity);
  Click(*ButtonNamed("BtnBack"));
  EXPECT_EQ(menu().CurrentScreen(), GUIState::MainMenu);

  // The shop opens on the selected plane under its own light; any other screen brings the menu's back.
  data().PurchasePlane("Plane_4");
  data().SetSelectedPlane("Plane_4");
  Click(*ButtonNamed("BtnShop"));
  EXPECT_EQ(menu().CurrentScreen(), GUIState::Shop);
  EXPECT_EQ(ShopManager::instance()->GetSlectedItem()->id, "Plane_4");
  EXPECT_FLOAT_EQ(engine::RenderSettings::ambientIntensity(), menu().shopAmbientIntensity);
  EXPECT_EQ(engine::RenderSettings::ambientLight(), menu().shopAmbientColor);
  EXPECT_TRUE(Shown(menu().shopCamera) && Shown(menu().btnBack) && Shown(menu().userInfoGUI));
  EXPECT_FALSE(Shown(menu().menuCamera) || Shown(menu().menuObject));
  EXPECT_TRUE(Shown(menu().btnSelected));
  EXPECT_FALSE(Shown(menu().btnSelect) || Shown(menu().btnUnlockPlane));
  menu().ShowGUI(GUIState::Settings);
  EXPECT_FLOAT_EQ(engine::RenderSettings::ambientIntensity(), menu().menuAmbientIntensity);
  EXPECT_EQ(engine::RenderSettings::ambientLight(), menu().menuAmbientColor);
  EXPECT_TRUE(Shown(menu().settingsGUI) && Shown(menu().btnMoreGames) && Shown(menu().menuCamera));

  // The loading popup alone.
  menu().ShowGUI(GUIState::Loading);
  EXPECT_TRUE(Shown(menu().popupLoading));
  EXPECT_FALSE(Shown(menu().settingsGUI) || Shown(menu().userInfoGUI) || Shown(menu().menuCamera));
}

TEST_F(MenuTest, EveryLabelFitsItsBox) {
  // Canvas units: the same at every display shape, which only widens or narrows the canvas around the boxes.
  engine::GameObject* canvas = engine->Find("MenuCanvas");
  ASSERT_NE(canvas, nullptr);
  int checked = 0;
  float widest = 0.0f;
  for (engine::ui::Text* text : canvas->GetComponentsInChildren<engine::ui::Text>(true)) {
    if (text->text.empty() || text->wrap) continue;
    auto* box = text->gameObject().GetComponent<engine::ui::RectTransform>();
    ASSERT_NE(box, nullptr);
    float width = text->preferredSize().x;
    EXPECT_LE(width, box->rect().width + 0.5f) << text->gameObject().name << ": " << text->text;
    widest = std::max(widest, width);
    ++checked;
  }
  EXPECT_GT(checked, 20);
  EXPECT_GT(widest, 100.0f);  // measured with the real font
}

TEST_F(MenuTest, ShopButtonsFollowThePlaneShown) {
  data().SetSelectedPlane("Plane_1");
  menu().ShowGUI(GUIState::Shop);
  struct Case {
    ItemData item;
    bool selected, select, unlock;
  };
  const Case cases[] = {
      {{"Plane_1", "", "", -1, "", false, true}, true, false, false},
      {{"Plane_2", "", "", -1, "", false, true}, false, true, false},
      {{"Plane_3", "", "", 20000, "", false, false}, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item.id);
    menu().UpdateScrollShopUI(&c.item);
    EXPECT_EQ(Shown(menu().btnSelected), c.selected);
    EXPECT_EQ(Shown(menu().btnSelect), c.select);
    EXPECT_EQ(Shown(menu().btnUnlockPlane), c.unlock);
  }
  EXPECT_EQ(menu().txtPlanePrice->text, "20,000");
}

TEST_F(MenuTest, OpeningTheMainMenuAgainKeepsTheMenuTrackPlaying) {
  engine->RunFrames(90);
  engine::AudioSource& music = *MusicManager::getMusicEmitter().GetComponent<engine::AudioSource>();
  ASSERT_TRUE(music.isPlaying());
  auto track = music.clip;
  float at = music.time();
  menu().ShowGUI(GUIState::Settings);
  menu().ShowGUI(GUIState::MainMenu);
  engine->RunFrames(30);
  EXPECT_EQ(MusicManager::getMusicPlayer().status, MusicPlayer::MusicPlayerStatus::Playing);
  EXPECT_EQ(music.clip, track);
  EXPECT_GT(music.time(), at);  // played on, not started again
}

TEST_F(MenuTest, UnlockingALevelSpendsItsPriceCountsTheLineDownAndLasts) {
  menu().ShowGUI(GUIState::LevelSelection);
  engine->Frame();
  ASSERT_GE(menu().levels.size(), 2u);
  LevelItemGUI& first = *menu().levels[0];
  LevelItemGUI& second = *menu().levels[1];
  // A fresh install: level 1 offers play, level 2 its price.
  EXPECT_TRUE(Shown(first.btnPlay));
  EXPECT_FALSE(Shown(first.btnUnlockLevel));
  EXPECT_FALSE(Shown(second.btnPlay));
  EXPECT_TRUE(Shown(second.btnUnlockLevel));
  EXPECT_EQ(second.txtPrice->text, ScriptUtility::FormatNumber(second.price));

  data().AdjustTotalCredits(second.price);  // exactly the price
  QuietEffects();
  Click(*second.btnUnlockLevel);
  EXPECT_TRUE(Plays(audio().buySuccess));
  EXPECT_EQ(data().GetTotalCredits(), 0);
  EXPECT_TRUE(data().IsLevelUnlocked(second.id));
  EXPECT_TRUE(Shown(second.btnPlay));
  EXPECT_FALSE(Shown(second.btnUnlockLevel));
  EXPECT_FALSE(menu().IsShowingErrorPopup());
  // The line counts from the old total down to 0 and stops there.
  for (int i = 0; i < 120 && menu().IsAdjustingCredits(); ++i) engine->Frame();
  EXPECT_FALSE(menu().IsAdjustingCredits());
  EXPECT_EQ(menu().txtTotalCredits->text, "CREDITS : 0");

  // After a relaunch the level still offers play.
  Relaunch();
  OpenMenu();
  menu().ShowGUI(GUIState::LevelSelection);
  EXPECT_TRUE(Shown(menu().levels[1]->btnPlay));
  EXPECT_FALSE(Shown(menu().levels[1]->btnUnlockLevel));
}

TEST_F(MenuTest, TooFewCreditsShowThePriceInAModalPopupWithTheErrorSound) {
  menu().ShowGUI(GUIState::LevelSelection);
  LevelItemGUI& locked = *menu().levels.back();
  data().AdjustTotalCredits(locked.price - 1);
  QuietEffects();
  Click(*locked.btnUnlockLevel);
  EXPECT_TRUE(Plays(audio().errorMessage));
  EXPECT_TRUE(menu().IsShowingErrorPopup());
  EXPECT_TRUE(Shown(menu().popupError));
  EXPECT_EQ(menu().txtUnlockErrorMsg->text,
            "NOT ENOUGH " + ScriptUtility::FormatNumber(locked.price) + " CREDITS TO UNLOCK THIS ITEM!");
  EXPECT_EQ(data().GetTotalCredits(), locked.price - 1);
  EXPECT_FALSE(data().IsLevelUnlocked(locked.id));

  // Clicks outside the popup reach nothing behind it.
  Button* back = ButtonNamed("BtnBack");
  ASSERT_NE(back, nullptr);
  Click(*back);
  EXPECT_EQ(menu().CurrentScreen(), GUIState::LevelSelection);
  EXPECT_TRUE(menu().IsShowingErrorPopup());
  Click(*ButtonNamed("BtnClose"));
  EXPECT_FALSE(menu().IsShowingErrorPopup());
  EXPECT_FALSE(Shown(menu().popupError));
}

TEST_F(MenuTest, CreditsCountDownRunsOnceAndAlwaysEnds) {
  // Two purchases in quick succession: one count-down, ending exactly at the new total.
  data().AdjustTotalCredits(10000);
  data().AdjustTotalCredits(-300);  // the store takes the price at once
  menu().AdjustCreditsAfterBuy(300);
  EXPECT_EQ(menu().txtTotalCredits->text,
            "CREDITS : 9,949");  // the first step from 10,000: a sixth, rounded up
  engine->Frame();
  data().AdjustTotalCredits(-200);
  menu().AdjustCreditsAfterBuy(200);
  EXPECT_TRUE(menu().IsAdjustingCredits());
  std::vector<std::string> shown;
  for (int i = 0; i < 200 && menu().IsAdjustingCredits(); ++i) {
    shown.push_back(menu().txtTotalCredits->text);
    engine->Frame();
  }
  EXPECT_FALSE(menu().IsAdjustingCredits());
  EXPECT_EQ(menu().txtTotalCredits->text, "CREDITS : 9,500");
  EXPECT_GT(shown.size(), 5u);  // eased over several frames

  // A remainder of 1: down by exactly 1 at once, over at the next step.
  menu().AdjustCreditsAfterBuy(1);  // from 9,501
  EXPECT_EQ(menu().txtTotalCredits->text, "CREDITS : 9,500");
  EXPECT_EQ(menu().TotalCreditsAdjust(), 0);
  EXPECT_TRUE(menu().IsAdjustingCredits());
  engine->Frame();
  EXPECT_FALSE(menu().IsAdjustingCredits());

  // Frame times of 0 and of far more than the count's pace still end it, never past the new total.
  for (double frame : {0.0, 0.3}) {
    SCOPED_TRACE(frame);
    engine->SetFrameTimeSource([frame](double) { return frame; });
    menu().AdjustCreditsAfterBuy(50);
    for (int i = 0; i < 100 && menu().IsAdjustingCredits(); ++i) engine->Frame();
    EXPECT_FALSE(menu().IsAdjustingCredits());
    EXPECT_EQ(menu().txtTotalCredits->text, "CREDITS : 9,500");
  }
  engine->SetFrameTimeSource(nullptr);
}

TEST_F(MenuTest, TheSoundSwitchStoresTheChoiceAndSilencesAtOnce) {
  menu().ShowGUI(GUIState::Settings);
  engine::ui::Toggle& toggle = *menu().audioSetting;
  EXPECT_TRUE(toggle.isOn());
  EXPECT_EQ(engine::AudioListener::volume(), 1.0f);
  QuietEffects();
  Click(toggle);
  EXPECT_FALSE(audio().AudioOn());
  EXPECT_EQ(engine::Preferences::GetInt("AudioOn", -1), 0);
  EXPECT_EQ(engine::AudioListener::volume(), 0.0f);
  EXPECT_TRUE(Plays(audio().toggleUI));  // played, inaudible at volume 0

  // The next launch starts silent and shows the switch off, without a toggle sound.
  Relaunch();
  OpenMenu();
  EXPECT_EQ(engine::AudioListener::volume(), 0.0f);
  QuietEffects();
  menu().ShowGUI(GUIState::Settings);
  EXPECT_FALSE(menu().audioSetting->isOn());
  EXPECT_TRUE(PlayingEffects().empty());
  Click(*menu().audioSetting);
  EXPECT_TRUE(audio().AudioOn());
  EXPECT_EQ(engine::AudioListener::volume(), 1.0f);
  EXPECT_EQ(engine::Preferences::GetInt("AudioOn", -1), 1);
}

TEST_F(MenuTest, KeysAndThePadMoveTheFocusPressAndGoBack) {
  auto* nav = engine->FindObjectOfType<MenuNavigator>();
  ASSERT_NE(nav, nullptr);
  EXPECT_FALSE(nav->outlineShown());
  // The first arrow shows the focus on the topmost button, Enter presses it.
  Key(KeyCode::DownArrow);
  EXPECT_TRUE(nav->outlineShown());
  ASSERT_NE(nav->focus(), nullptr);
  EXPECT_EQ(nav->focus()->gameObject().name, "BtnPlay");
  Key(KeyCode::DownArrow);
  Key(KeyCode::RightArrow);
  EXPECT_EQ(nav->focus()->gameObject().name, "BtnShare");
  Key(KeyCode::LeftArrow);
  Key(KeyCode::Return);
  EXPECT_EQ(menu().CurrentScreen(), GUIState::Settings);
  Key(KeyCode::Escape);
  EXPECT_EQ(menu().CurrentScreen(), GUIState::MainMenu);

  // The same with a gamepad: into the level selection, across the cards, back out.
  Pad(GamepadButton::DPadUp);
  EXPECT_EQ(nav->focus()->gameObject().name, "BtnPlay");
  Pad(GamepadButton::South);
  EXPECT_EQ(menu().CurrentScreen(), GUIState::LevelSelection);
  EXPECT_EQ(nav->focus(), menu().levels[0]->btnPlay.get());  // a new screen: its topmost, leftmost button
  Pad(GamepadButton::DPadRight);
  EXPECT_EQ(nav->focus(), menu().levels[1]->btnUnlockLevel.get());
  // Too few credits: the popup takes the focus, and back closes it first.
  Pad(GamepadButton::South);
  EXPECT_TRUE(menu().IsShowingErrorPopup());
  Pad(GamepadButton::DPadDown);
  EXPECT_EQ(nav->focus()->gameObject().name, "BtnClose");
  Pad(GamepadButton::East);
  EXPECT_FALSE(menu().IsShowingErrorPopup());
  EXPECT_EQ(menu().CurrentScreen(), GUIState::LevelSelection);
  Pad(GamepadButton::East);
  EXPECT_EQ(menu().CurrentScreen(), GUIState::MainMenu);

  // A mouse press hides the outline.
  ClickAt({5.0f, 5.0f});
  EXPECT_FALSE(nav->outlineShown());
}

}  // namespace
}  // namespace tidewing

namespace tidewing {
namespace {

TEST_F(MenuTest, TheDisplayPanelSetsFrameCapVSyncAndVolumesAndKeepsThem) {
  menu().ShowGUI(GUIState::Settings);
  engine->Frame();
  Button* cap = ButtonNamed("BtnFrameCap");
  Button* vsync = ButtonNamed("BtnVSync");
  ASSERT_NE(cap, nullptr);
  ASSERT_NE(vsync, nullptr);
  auto label = [](Button* b) { return b->gameObject().GetComponentInChildren<engine::ui::Text>()->text; };
  EXPECT_EQ(label(cap), "NO CAP");
  Click(*cap);
  EXPECT_EQ(label(cap), "30 FPS");
  EXPECT_EQ(engine::FramePacer::targetFrameRate(), 30);
  EXPECT_EQ(label(vsync), "ON");
  Click(*vsync);
  EXPECT_EQ(label(vsync), "OFF");

  // A press a quarter of the way along the music slider sets the music to a quarter.
  engine::ui::Slider* music = nullptr;
  for (auto* s : engine->FindObjectsOfType<engine::ui::Slider>()) {
    if (s->gameObject().name == "MUSICSlider") music = s;
  }
  ASSERT_NE(music, nullptr);
  engine::Rect r = music->gameObject().GetComponent<engine::ui::RectTransform>()->screenRect();
  ClickAt({r.x + r.width * 0.25f, r.y + r.height * 0.5f});
  EXPECT_NEAR(audio().MusicVolume(), 0.25f, 0.02f);
  EXPECT_NEAR(engine::AudioListener::channelVolume(engine::AudioChannel::Music), 0.25f, 0.02f);
  EXPECT_EQ(audio().EffectsVolume(), 1.0f);

  engine::Preferences::Save();
  Relaunch();
  OpenMenu();
  menu().ShowGUI(GUIState::Settings);
  engine->Frame();
  EXPECT_EQ(label(ButtonNamed("BtnFrameCap")), "30 FPS");
  EXPECT_EQ(label(ButtonNamed("BtnVSync")), "OFF");
  EXPECT_NEAR(audio().MusicVolume(), 0.25f, 0.02f);

  // With the keys: down to the music slider, right moves it a tenth and keeps the focus on it.
  auto* nav = engine->FindObjectOfType<MenuNavigator>();
  ASSERT_NE(nav, nullptr);
  Key(KeyCode::DownArrow);
  for (int i = 0; i < 8 && nav->focus() && nav->focus()->gameObject().name != "MUSICSlider"; ++i) {
    Key(nav->focus()->gameObject().name == "BtnFrameCap" || nav->focus()->gameObject().name == "BtnVSync"
            ? KeyCode::DownArrow
            : KeyCode::RightArrow);
  }
  ASSERT_NE(nav->focus(), nullptr);
  ASSERT_EQ(nav->focus()->gameObject().name, "MUSICSlider");
  Key(KeyCode::RightArrow);
  EXPECT_NEAR(audio().MusicVolume(), 0.35f, 0.02f);
  EXPECT_EQ(nav->focus()->gameObject().name, "MUSICSlider");
  engine::FramePacer::SetTargetFrameRate(0);
  engine::AudioListener::SetChannelVolume(engine::AudioChannel::Music, 1.0f);
}

}  // namespace
}  // namespace tidewing
