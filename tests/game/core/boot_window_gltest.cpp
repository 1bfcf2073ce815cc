// The start scene in a real (off-screen) window: a desktop window keeps its own full-screen state, and a
// phone's screen simulated in the window gets the phone's render size and full-screen flag without touching
// the window.
#include "../game_fixture.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/core/screen_manager.h"
#include "game/game.h"

namespace tidewing {
namespace {

using engine::Screen;

class BootWindowTest : public testing::GameFixture {
 protected:
  void TearDown() override {
    GameFixture::TearDown();
    Screen::SetSimulatedDisplay(1280, 720, 96.0f);
    Screen::ResetResolution();
  }
  void Open(int width, int height) {
    engine::render::WindowOptions o;
    o.width = width;
    o.height = height;
    o.hidden = true;
    o.vsync = false;
    o.highDpi = false;
    ASSERT_TRUE(engine::render::OpenWindow(o)) << "no GL context (set SDL_VIDEODRIVER=offscreen)";
    engine->GetSubsystem<engine::ui::UISystem>();
  }
  void Boot() {
    LaunchOptions options;
    options.boot = true;
    ASSERT_TRUE(Launch(*engine, options));
    engine->RunFrames(3);
  }
};

TEST_F(BootWindowTest, ADesktopWindowKeepsItsOwnFullScreenState) {
  Open(1600, 900);
  ASSERT_FALSE(Screen::simulated());
  ASSERT_FALSE(Screen::fullScreen());
  Boot();
  EXPECT_EQ(ScreenManager::screenWidth, 1600);
  EXPECT_EQ(Screen::width(), 1280);
  EXPECT_EQ(Screen::height(), 720);
  EXPECT_FALSE(Screen::fullScreen());
  EXPECT_EQ(Screen::windowWidth(), 1600);
}

TEST_F(BootWindowTest, APhoneScreenSimulatedInTheWindowRunsFullScreenInsideIt) {
  Open(1280, 576);
  Screen::SetSimulatedDisplay(2400, 1080, 420.0f, true);
  ASSERT_TRUE(Screen::simulated());
  Boot();
  EXPECT_EQ(ScreenManager::screenWidth, 2400);
  EXPECT_FLOAT_EQ(ScreenManager::screenDPI, 420.0f);
  EXPECT_EQ(Screen::width(), 1600);
  EXPECT_EQ(Screen::height(), 720);
  EXPECT_TRUE(Screen::fullScreen());       // the phone's flag
  EXPECT_EQ(Screen::windowWidth(), 1280);  // the desktop window is left alone
  // A point in the window maps into the phone's picture fitted into it.
  engine::Vector2 centre = Screen::WindowToScreenPoint(640.0f, 288.0f);
  EXPECT_NEAR(centre.x, 800.0f, 1.0f);
  EXPECT_NEAR(centre.y, 360.0f, 1.0f);
}

TEST_F(BootWindowTest, ALevelStartedWithoutTheBootStillRendersAtMost720Lines) {
  Open(1600, 900);
  LaunchOptions options;
  options.startLevel = "Level1";
  ASSERT_TRUE(Launch(*engine, options));
  engine->RunFrames(3);
  EXPECT_EQ(Screen::width(), 1280);
  EXPECT_EQ(Screen::height(), 720);
  EXPECT_EQ(Screen::windowWidth(), 1600);
}

}  // namespace
}  // namespace tidewing
