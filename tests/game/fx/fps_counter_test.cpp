/*
 * Checks the frame-rate counter in two ways: its colour choice, by calling it directly with a
 * rate, and a live counter driven through the game fixture. The fixture registers a scene that
 * creates a counter, loads it and runs one frame, so a test starts with the static instance in
 * place. Tests then advance frames, change the time scale or inject input, and read the counter's
 * fields directly.
 */
#include <cmath>

#include "../game_fixture.h"
#include "engine/input/input.h"
#include "engine/render/screen.h"
#include "engine/ui/ui.h"
#include "game/fx/fps_counter.h"

namespace tidewing {
namespace {

using engine::Color;

TEST(FPSCounterColour, GreenFrom30RedAbove10YellowBelow) {
  const Color green(0, 1, 0, 1), red(1, 0, 0, 1);
  struct Case {
    float fps;
    const char* expect;
  };
  // The bounds differ in kind: exactly 30 is already green, while exactly 10 is still yellow and
  // 10.01 is red.
  const Case cases[] = {{30.0f, "green"},  {29.99f, "red"},  {20.0f, "red"},  {10.01f, "red"},
                        {10.0f, "yellow"}, {0.0f, "yellow"}, {60.0f, "green"}};
  for (const Case& c : cases) {
    Color got = FPSCounter::ColorFor(c.fps);
    // Green and red must match exactly; yellow is accepted as a range, so its shade may be tuned
    // slightly.
    std::string name = got == green                                   ? "green"
                       : got == red                                   ? "red"
                       : (got.r == 1 && got.g > 0.9f && got.b < 0.1f) ? "yellow"
                                                                      : "other";
    EXPECT_EQ(name, c.expect) << c.fps << " fps";
  }
}

class FPSCounterTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    engine->GetSubsystem<engine::ui::UISystem>();
    engine->RegisterScene("A", [] { engine::GameObject::Create("Counter").AddComponent<FPSCounter>(); });
    engine->LoadScene("A");
    engine->Frame();
  }
  void TearDown() override {
    // The time scale is static and would carry a pause into the next test.
    engine::Time::SetTimeScale(1.0f);
    GameFixture::TearDown();
  }
  FPSCounter& counter() { return *FPSCounter::instance; }
  engine::InputState& in() { return engine::Input::state(); }
};

TEST_F(FPSCounterTest, FirstSampleReadsZeroThenEveryHalfSecondTheRate) {
  ASSERT_TRUE(FPSCounter::instance);
  engine->Frame();  // the first sample is taken at start, before any frame was counted
  EXPECT_EQ(counter().sFPS, "0.0");
  EXPECT_EQ(counter().color, FPSCounter::ColorFor(0.0f));
  // At 60 frames a second, 31 frames are just over half a second, so the next sample falls due.
  engine->RunFrames(31);
  EXPECT_EQ(counter().sFPS, "60.0");
  EXPECT_EQ(counter().color, Color(0, 1, 0, 1));
  counter().nbDecimal = 40;  // used within 0..10
  engine->RunFrames(30);
  ASSERT_NE(counter().sFPS.find('.'), std::string::npos);
  // Counts the digits after the point: "60.0000000000" has 13 characters with the point at index
  // 2, and 13 - 2 - 1 = 10.
  EXPECT_EQ(counter().sFPS.size() - counter().sFPS.find('.') - 1, 10u);
}

TEST_F(FPSCounterTest, WhilePausedNothingIsAddedAndTheSampleWaits) {
  engine->RunFrames(20);
  engine::Time::SetTimeScale(0.0f);
  float accum = counter().accum;
  std::string shown = counter().sFPS;
  // Unpaused, 120 frames would cover four sampling periods. The NaN check catches a zero time step
  // reaching a division.
  engine->RunFrames(120);
  EXPECT_EQ(counter().accum, accum);
  EXPECT_FALSE(std::isnan(counter().accum));
  EXPECT_EQ(counter().sFPS, shown);  // game time stands still, so does the sampling
  engine::Time::SetTimeScale(1.0f);
  engine->RunFrames(40);
  EXPECT_NE(counter().sFPS.find('.'), std::string::npos);
  EXPECT_FALSE(std::isnan(std::stof(counter().sFPS)));
}

TEST_F(FPSCounterTest, HiddenUntilF3AndASecondCounterRemovesItselfKeepingTheDraggedWindow) {
  EXPECT_FALSE(counter().visible);
  // Press and release each get their own frame, so F3 counts as one toggle.
  in().InjectKey(engine::KeyCode::F3, true);
  engine->Frame();
  in().InjectKey(engine::KeyCode::F3, false);
  engine->Frame();
  ASSERT_TRUE(counter().visible);
  engine->RunFrames(2);
  // Drag the window from (40, 30) (top-left coordinates) by (100, 50).
  const float h = static_cast<float>(engine::Screen::height());
  // Injected mouse positions count y up from the bottom, so h - 30 is 30 below the top and moving
  // to h - 80 drags down by 50.
  in().InjectMouseButton(engine::kMouseLeft, true, {40, h - 30});
  engine->RunFrames(2);
  in().InjectMouseMove({140, h - 80});
  engine->RunFrames(2);
  in().InjectMouseButton(engine::kMouseLeft, false, {140, h - 80});
  engine->RunFrames(2);
  // The window starts at (10, 10), so the drag gives 10 + 100 and 10 + 50.
  EXPECT_NEAR(counter().startRect.x, 110.0f, 0.5f);
  EXPECT_NEAR(counter().startRect.y, 60.0f, 0.5f);

  FPSCounter* first = &counter();
  engine->LoadScene("A");  // the scene places another counter
  engine->RunFrames(3);
  EXPECT_EQ(FPSCounter::instance.get(), first);
  EXPECT_EQ(engine->FindObjectsOfType<FPSCounter>().size(), 1u);
  EXPECT_NEAR(first->startRect.x, 110.0f, 0.5f);
  EXPECT_TRUE(first->visible);
}

}  // namespace
}  // namespace tidewing
