/*
 * Takes the game through its start on a simulated display, from the logo through the loading scene
 * to the menu, and checks what each stage leaves for the next. The scaling rule is tested on its
 * own as plain arithmetic, the rest by running frames of a launched engine. Logo and waiting times
 * are measured in engine time, but the load itself depends on a worker thread and therefore needs
 * real time as well. The display has to be set before the launch, and it is put back after each
 * test because that setting outlives the engine's scenes.
 */
#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "../game_fixture.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/core/game_loader.h"
#include "game/core/screen_manager.h"
#include "game/game.h"
#include "game/menu/menu_gui_manager.h"
#include "game/scenes/boot_builder.h"
#include "game/services/services.h"

namespace tidewing {
namespace {

using engine::Screen;

TEST(ScreenManagerResolution, LargeScreensComeDownToA720PixelShortSide) {
  struct Case {
    int w, h, expectW, expectH;
  };
  const Case cases[] = {{1920, 1080, 1280, 720}, {2560, 1440, 1280, 720}, {1920, 1200, 1152, 720},
                        {2048, 1536, 960, 720},  {1366, 768, 1281, 720},  {1280, 720, 1280, 720},
                        {1024, 600, 1024, 600},  {1080, 2400, 720, 1600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
    EXPECT_EQ(ScreenManager::ScaledResolution(c.w, c.h), (ScreenManager::Size{c.expectW, c.expectH}));
    EXPECT_LE(ScreenManager::ScaleFor(c.w, c.h), 1.0f);
  }
}

class BootTest : public testing::GameFixture {
 protected:
  void TearDown() override {
    GameFixture::TearDown();
    Screen::SetSimulatedDisplay(1280, 720, 96.0f);
  }
  void Boot(int width, int height) {
    Screen::SetSimulatedDisplay(width, height, 420.0f);
    engine->GetSubsystem<engine::ui::UISystem>();
    LaunchOptions options;
    options.boot = true;
    ASSERT_TRUE(Launch(*engine, options));
  }
  std::string Scene() { return engine->activeScene().name(); }
  // Gives null once the start scene and its ScreenManager are gone, so callers check the scene or
  // the pointer before reading alpha.
  engine::ui::CanvasGroup* Logo() {
    auto* m = engine->FindObjectOfType<ScreenManager>();
    return m ? m->logo.get() : nullptr;
  }
  // Frames until `done`, giving the loading worker real time (it decodes files while frames are cheap).
  bool RunUntil(const std::function<bool()>& done, const std::function<void()>& each) {
    // The limit is 20 s of real time, since a stuck load would otherwise loop for ever. The
    // sampler also runs after the frame that makes the condition true.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      engine->Frame();
      each();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
};

TEST_F(BootTest, LogoFadesInAndOutThenTheLoaderBringsUpTheMenu) {
  Boot(1920, 1080);
  engine->Frame();
  EXPECT_EQ(Scene(), kStartScene);
  // The managers come with the start scene, so the ads exist before the loader runs.
  EXPECT_TRUE(AdmobManager::instance);
  // The new render size is in place by the second frame, while screenWidth keeps the display's own
  // 1920.
  engine->Frame();
  EXPECT_EQ(Screen::width(), 1280);
  EXPECT_EQ(Screen::height(), 720);
  EXPECT_TRUE(Screen::fullScreen());  // a phone's screen runs full screen
  EXPECT_EQ(ScreenManager::screenWidth, 1920);
  EXPECT_FLOAT_EQ(ScreenManager::screenDPI, 420.0f);

  // Steps to a point in engine time. The small margin keeps rounding in the summed frame times
  // from costing one frame more.
  auto at = [&](double seconds) {
    while (engine::Time::timeAsDouble() < seconds - 1e-6) engine->Frame();
  };
  at(0.9);
  ASSERT_NE(Logo(), nullptr);
  EXPECT_EQ(Logo()->alpha, 0.0f);
  at(2.0);
  EXPECT_EQ(Logo()->alpha, 1.0f);
  at(3.2);
  EXPECT_EQ(Scene(), kStartScene);
  EXPECT_GT(Logo()->alpha, 0.0f);
  // The logo has faded out completely before the start scene goes with it, at about 3.25 s.
  float lastAlpha = Logo()->alpha;
  while (engine::Time::timeAsDouble() < 3.3 - 1e-6) {
    engine->Frame();
    // The scene is tested first because the logo no longer exists after the change. What remains
    // is the alpha of the last frame that still showed it.
    if (Scene() == kStartScene) lastAlpha = Logo()->alpha;
  }
  EXPECT_EQ(lastAlpha, 0.0f);
  EXPECT_EQ(Scene(), "LoadingScene");
  const auto& scenes = ActivatedScenes();
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_EQ(scenes[0].name, kStartScene);
  EXPECT_NEAR(scenes[0].at, 0.0, 0.02);
  EXPECT_EQ(scenes[1].name, "LoadingScene");
  EXPECT_NEAR(scenes[1].at, 3.27, 0.04);
  EXPECT_TRUE(AdmobManager::instance);

  GameLoader* loader = GameLoader::instance();
  ASSERT_NE(loader, nullptr);
  // Held as a Ref because the bar disappears with the loading scene while sampling goes on. The
  // Ref then turns false and the sampler skips it.
  engine::Ref<engine::ui::Image> bar = loader->progressBar;
  ASSERT_TRUE(bar);
  at(5.2);  // the loader waits 2 s before it starts the load
  EXPECT_EQ(bar->fillAmount, 0.0f);
  std::vector<float> fills;
  auto menuUp = [&] { return Scene() == "Menu"; };
  auto sample = [&] {
    if (bar) fills.push_back(bar->fillAmount);
  };
  ASSERT_TRUE(RunUntil(menuUp, sample));
  ASSERT_FALSE(fills.empty());
  // The bar may stand still but must not run backwards.
  for (size_t i = 1; i < fills.size(); ++i) ASSERT_GE(fills[i], fills[i - 1]) << "frame " << i;
  EXPECT_EQ(fills.back(), 1.0f);  // the full bar is drawn before the menu replaces it
  // The bar moved through the real steps of the load instead of jumping from empty to full.
  EXPECT_GT(std::count_if(fills.begin(), fills.end(), [](float f) { return f > 0.0f && f < 0.9f; }), 0);
  EXPECT_EQ(ActivatedScenes().back().name, "Menu");
  EXPECT_GT(ActivatedScenes().back().at, 5.25);
  engine->RunFrames(3);
  EXPECT_NE(MenuGUIManager::instance(), nullptr);
  EXPECT_EQ(GameLoader::instance(), loader);  // it survives the change and stays idle
  EXPECT_TRUE(loader->finished());
}

TEST_F(BootTest, AScreenBelow720KeepsItsSize) {
  Boot(1024, 600);
  engine->RunFrames(3);
  EXPECT_EQ(Screen::width(), 1024);
  EXPECT_EQ(Screen::height(), 600);
  EXPECT_FLOAT_EQ(ScreenManager::screenScaleLow, 1.0f);
}

TEST_F(BootTest, WithoutTheBootTheMenuOpensAtOnce) {
  ASSERT_TRUE(Launch(*engine, {}));
  engine->Frame();
  EXPECT_EQ(Scene(), "Menu");
}

// Only the loading scene is registered, so the load of the menu must fail. The 150 frames, about
// 2.5 s, outlast the loader's wait of 2 s. Exactly one message shows that it gives up instead of
// trying again each frame, and it still counts as finished.
TEST_F(BootTest, ALoaderWithNoMenuToLoadLogsAndStops) {
  engine->GetSubsystem<engine::ui::UISystem>();
  engine->RegisterScene("LoadingScene", [] { BuildLoadingScene(); });
  engine->LoadScene("LoadingScene");
  // Capturing starts before the first frame, so the loader's message cannot be missed.
  engine::LogCapture log;
  engine->RunFrames(150);
  GameLoader* loader = GameLoader::instance();
  ASSERT_NE(loader, nullptr);
  EXPECT_TRUE(loader->finished());
  EXPECT_EQ(log.CountContaining("\"Menu\""), 1);
  EXPECT_EQ(Scene(), "LoadingScene");
}

}  // namespace
}  // namespace tidewing
