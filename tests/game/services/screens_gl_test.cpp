// The services' screens drawn into an off-screen window at 1280 x 720: the banner over the game-over screen,
// the full-screen ad of the fifth run, the leaderboard and the share toast. Checks the pixels that show them
// and writes each picture to $TIDEWING_SCREENSHOT_DIR (for looking at).
#include <cstdlib>

#include "../game_fixture.h"
#include "engine/render/render.h"
#include "engine/services/services.h"
#include "engine/ui/ui.h"
#include "game/core/data_manager.h"
#include "game/core/game_manager.h"
#include "game/core/ingame_gui_manager.h"
#include "game/core/static_config.h"
#include "game/game.h"
#include "game/services/leaderboard_screen.h"
#include "game/services/services.h"

namespace tidewing {
namespace {

namespace services = engine::services;

class ServicesScreensTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    engine::render::WindowOptions o;
    o.hidden = true;
    o.vsync = false;
    ASSERT_TRUE(engine::render::OpenWindow(o)) << "no GL context (set SDL_VIDEODRIVER=offscreen)";
    engine->GetSubsystem<engine::ui::UISystem>();
    engine::ScreenCapture::SetFolder(engine::DataFolder::Path());
  }
  void LaunchMenu(services::DesktopOptions options = {}) {
    services::Services::Get().Configure(options);
    ASSERT_TRUE(Launch(*engine, {}));
    engine->RunFrames(3);
    DataManager::instance->SetShowTutorial(true);
  }
  GameManager& gm() { return *GameManager::instance; }
  void PlayLevel() {
    if (engine->activeScene().name() != "Level1") gm().StartGame("Level1");
    FramesUntil([&] { return gm().character && engine->activeScene().name() == "Level1"; });
    engine->RunFrames(70);  // the level-start hold
    ASSERT_EQ(gm().CurrentGameState(), GameState::Playing);
  }
  void EndRun(float seconds) {
    DataManager::instance->SetLevelScore(seconds);
    gm().GameOver();
    engine->RunFrames(5);
  }
  // The frame as last drawn; saved as `name` when a folder for pictures is given.
  std::shared_ptr<engine::Texture> Picture(const char* name) {
    std::shared_ptr<engine::Texture> frame = engine::ScreenCapture::CaptureScreenshotAsTexture();
    if (const char* dir = std::getenv("TIDEWING_SCREENSHOT_DIR")) {
      std::filesystem::create_directories(dir);
      frame->SavePng(std::filesystem::path(dir) / name);
    }
    return frame;
  }
  // The "AD" tag at the banner's left end is the game's amber.
  static bool BannerDrawn(const engine::Texture& frame) {
    engine::Color c = frame.GetPixel(24, 720 - 22);
    return c.r > 0.85f && c.g > 0.55f && c.b < 0.35f;
  }
  static bool Bright(engine::Color c) { return c.r + c.g + c.b > 1.2f; }
  bool Shown(const char* path) {
    engine::GameObject* host = engine::Engine::Current().Find("_AdmobManager");
    engine::Transform* t = host ? host->transform().Find(path) : nullptr;
    return t && t->gameObject().activeSelf();
  }
};

TEST_F(ServicesScreensTest, BannerAfterRunsOneToFourFullScreenAdOnRunFiveAndRestartIsNeverHeld) {
  LaunchMenu();
  for (int run = 1; run <= 5; ++run) {
    SCOPED_TRACE(run);
    PlayLevel();
    EndRun(20.0f + static_cast<float>(run));
    std::shared_ptr<engine::Texture> frame = Picture(run == 1 ? "banner_gameover.png" : "run.png");
    EXPECT_EQ(Shown("HouseAds/Banner"), run < 5);
    EXPECT_EQ(BannerDrawn(*frame), run < 5);
    EXPECT_EQ(Shown("HouseAds/Interstitial"), run == 5);
    if (run == 5) {
      Picture("fullscreen_ad.png");
      // The card covers the summary: the middle of the screen is the ad's dark card, not the popup's text.
      engine::Color middle = frame->GetPixel(640, 120);
      EXPECT_LT(middle.r + middle.g + middle.b, 0.6f);
    }
    InGameGUIManager::instance()->RestartCurrentLevel();  // at once, also under the full-screen ad
    EXPECT_FALSE(Shown("HouseAds/Banner"));
  }
  engine->RunFrames(3);
  EXPECT_FALSE(Shown("HouseAds/Interstitial"));  // the restart closed it
}

TEST_F(ServicesScreensTest, WithoutAdsTheGameOverScreenHasNone) {
  services::DesktopOptions options;
  options.ads = false;
  LaunchMenu(options);
  PlayLevel();
  EndRun(12.0f);
  EXPECT_FALSE(BannerDrawn(*Picture("no_ads.png")));
  EXPECT_FALSE(Shown("HouseAds/Banner"));
}

TEST_F(ServicesScreensTest, TheLeaderboardOverTheMenuWithThePlayersBestHighlighted) {
  services::DesktopOptions options;
  options.playerName = "you";
  const char* names[] = {"Maverick", "Skye",      "Goose", "you",     "Iceman",  "Viper",
                         "Jester",   "Hollywood", "you",   "Wolfman", "Sundown", "Merlin"};
  services::LocalLeaderboard board(dataDir / "leaderboard.json");
  for (int i = 0; i < 12; ++i) {
    board.Submit(StaticConfig::LEADERBOARD_NAME,
                 {names[i], 240000 - 15731 * i, "2026-12-2" + std::to_string(i % 5) + "T10:00:00Z"});
  }
  LaunchMenu(options);
  GameServicesManager::instance->ShowLeaderBoard();
  engine->RunFrames(3);
  LeaderboardScreen* screen = LeaderboardScreen::Open();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->highlightedRow, 3);
  std::shared_ptr<engine::Texture> frame = Picture("leaderboard.png");
  // The fourth row's band is amber, the fifth's is not.
  int rowY = 720 - 322;  // the fourth row's middle
  engine::Color best = frame->GetPixel(640 - 360, rowY);
  engine::Color next = frame->GetPixel(640 - 360, rowY - 44);
  EXPECT_TRUE(best.r > 0.8f && best.g > 0.5f && best.b < 0.4f) << best.r << " " << best.g << " " << best.b;
  EXPECT_FALSE(next.r > 0.8f && next.g > 0.5f);
}

TEST_F(ServicesScreensTest, AShareFromTheGameOverScreenLeavesThePictureAndShowsWhereItWent) {
  LaunchMenu();
  PlayLevel();
  EndRun(33.0f);
  NativeShare::instance->ShareScreenshotWithText();
  EXPECT_TRUE(GameServicesManager::instance->IsShareLoading());
  engine->RunFrames(4);
  EXPECT_FALSE(GameServicesManager::instance->IsShareLoading());
  std::vector<std::string> kinds;
  for (const auto& e : std::filesystem::directory_iterator(dataDir / "shares"))
    kinds.push_back(e.path().extension());
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(kinds, (std::vector<std::string>{".png", ".txt"}));
  std::shared_ptr<engine::Texture> frame = Picture("share_toast.png");
  EXPECT_TRUE(BannerDrawn(*frame));  // back once the picture was handed over
  int bright = 0;                    // the toast's share icon, bottom left
  for (int y = 26; y < 74; ++y)
    for (int x = 144; x < 192; ++x) bright += Bright(frame->GetPixel(x, y)) ? 1 : 0;
  EXPECT_GT(bright, 100);
}

}  // namespace
}  // namespace tidewing
