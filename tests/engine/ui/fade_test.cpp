#include "engine/core/log.h"
#include "tests/engine/ui/support.h"

namespace {

using namespace engine;
using namespace uitest;

class Fade : public UITest {
 protected:
  Fade() {
    engine.RegisterScene("Start", [] { GameObject::Create("StartThing"); });
    engine.RegisterScene("LoadingScene", [] { GameObject::Create("LoadingThing"); });
    engine.LoadScene("Start");
    Frame();
  }
};

// The boot hands over like this: cover at once, switch scenes, uncover over half a second.
TEST_F(Fade, StepsRunInOrderAcrossTheSceneChange) {
  auto& fade = ui::ScreenFade::instance();
  fade.FadeIn(0.0f).LoadScene("LoadingScene").FadeOut(0.5f);
  EXPECT_TRUE(fade.isBusy());
  Frame();
  EXPECT_FLOAT_EQ(fade.alpha(), 1.0f);  // covered in the first frame, and the load is asked for
  EXPECT_EQ(engine.activeScene().name(), "LoadingScene");  // the switch happens at the end of that frame
  EXPECT_NE(engine.Find("LoadingThing"), nullptr);
  EXPECT_EQ(engine.Find("StartThing"), nullptr);
  ASSERT_EQ(ui::ScreenFade::existing(), &fade);  // it survived the change

  // The fade out runs in real time: 30 frames of 1/60 s, also while the game is paused.
  Time::SetTimeScale(0.0f);
  std::vector<float> alphas;
  for (int i = 0; i < 32; ++i) {
    Frame();
    alphas.push_back(fade.alpha());
  }
  EXPECT_FLOAT_EQ(alphas[0], 1.0f);  // the frame that saw the new scene arrive
  EXPECT_NEAR(alphas[15], 0.5f, 0.04f);
  EXPECT_TRUE(std::is_sorted(alphas.rbegin(), alphas.rend()));
  EXPECT_FLOAT_EQ(alphas.back(), 0.0f);
  EXPECT_FALSE(fade.isBusy());
  Time::SetTimeScale(1.0f);

  // The covered screen is drawn as one quad of the fade colour over everything.
  fade.SetAlpha(0.5f);
  auto list = Draw();
  ASSERT_FALSE(list.vertices().empty());
  EXPECT_EQ(list.vertices().back().color, Color(0, 0, 0, 0.5f));
  EXPECT_EQ(list.vertices().back().position, Vector2(0, 720));
}

TEST_F(Fade, UnknownSceneLogsAndTheStepsGoOn) {
  LogCapture log;
  auto& fade = ui::ScreenFade::instance();
  bool done = false;
  fade.FadeIn(0.1f).LoadScene("Nowhere").FadeOut(0.0f).Then([&] { done = true; });
  Frame(10);
  EXPECT_TRUE(done);
  EXPECT_FLOAT_EQ(fade.alpha(), 0.0f);
  EXPECT_EQ(engine.activeScene().name(), "Start");
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);
}

TEST_F(Fade, ASecondFadeRemovesItself) {
  auto& first = ui::ScreenFade::instance();
  GameObject& extra = GameObject::Create("AnotherFade");
  extra.AddComponent<ui::ScreenFade>();
  Frame();
  EXPECT_EQ(ui::ScreenFade::existing(), &first);
  EXPECT_EQ(engine.Find("AnotherFade"), nullptr);
}

}  // namespace
